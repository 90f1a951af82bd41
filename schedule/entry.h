// SPDX-License-Identifier: MIT

// The schedule's data: one entry, the table of 30 entries, the user settings
// and the day labels.  The profile file stores these records byte for byte,
// so their layout is a file format as well as the layout in memory.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "win16/win16.h"

// Day codes 0 to 6 count like the weekday of the standard library's local
// time (0 is Sunday), so a day code compares directly with it; 7 is every day.
enum : int16_t { DaySunday = 0, DaySaturday = 6, DayEveryDay = 7 };

// Position codes of the time-signal window on the screen, as signalPosition
// keeps them; the settings dialog has one button for each code.
enum : int16_t {
    PositionTopLeft = 0,
    PositionTopRight = 1,
    PositionCentre = 2,
    PositionBottomLeft = 3,
    PositionBottomRight = 4,
    PositionCount = 5
};

// Widths of the text fields, each including its terminating 0 byte.
constexpr int TitleWidth = 48;
constexpr int PathWidth = 128;

// One schedule entry.  It is in use exactly when the first byte of its title
// is not 0; a deleted entry is 442 zero bytes.
struct RegistEntry {
    char title[TitleWidth];   // shown title, at most 47 bytes of text
    char command[PathWidth];  // program to start
    char params[PathWidth];   // parameters handed to the program
    char workDir[PathWidth];  // start directory of the program
    int16_t day;              // day code, see above
    int16_t hour;             // 0 to 23
    int16_t minute;           // 0 to 59
    int16_t startMinimized;   // 1: the program starts as a minimized window
    int16_t timeSignal;       // 1: the entry shows the time signal instead
};

// The layout is fixed by the profile file: every field at its offset, no
// padding, integers little-endian.
static_assert(std::endian::native == std::endian::little, "the records are stored little-endian");
static_assert(sizeof(RegistEntry) == 442);
static_assert(offsetof(RegistEntry, title) == 0);
static_assert(offsetof(RegistEntry, command) == 48);
static_assert(offsetof(RegistEntry, params) == 176);
static_assert(offsetof(RegistEntry, workDir) == 304);
static_assert(offsetof(RegistEntry, day) == 432);
static_assert(offsetof(RegistEntry, hour) == 434);
static_assert(offsetof(RegistEntry, minute) == 436);
static_assert(offsetof(RegistEntry, startMinimized) == 438);
static_assert(offsetof(RegistEntry, timeSignal) == 440);

constexpr int RegistSlotCount = 30;
constexpr int RegistTableBytes = RegistSlotCount * (int)sizeof(RegistEntry);
static_assert(RegistTableBytes == 13260);

// The 30 slots, one block from the heap that start-up obtains and exit frees;
// null until then.  Slot i is RegistTable[i].
extern RegistEntry* RegistTable;

// The user settings, kept and stored as one 80-byte block.
struct SettingsRecord {
    int16_t watchInterval;      // seconds between watch timer ticks, 1 to 30
    int16_t signalPosition;     // position code, see above
    int16_t autoErase;          // 1: the time-signal window closes by itself
    int16_t eraseSeconds;       // seconds before it does, 2 to 10
    COLORREF signalTextColor;   // text colour of the time-signal window
    COLORREF signalBackColor;   // its background colour
    COLORREF customColors[16];  // the colour picker's custom colours
};

static_assert(sizeof(SettingsRecord) == 80);
static_assert(offsetof(SettingsRecord, watchInterval) == 0);
static_assert(offsetof(SettingsRecord, signalPosition) == 2);
static_assert(offsetof(SettingsRecord, autoErase) == 4);
static_assert(offsetof(SettingsRecord, eraseSeconds) == 6);
static_assert(offsetof(SettingsRecord, signalTextColor) == 8);
static_assert(offsetof(SettingsRecord, signalBackColor) == 12);
static_assert(offsetof(SettingsRecord, customColors) == 16);

// The settings of this run: the defaults until a valid profile file is read.
extern SettingsRecord ProfileSettings;

// The labels of the day codes 0 to 7 (Sunday to Saturday, and "--" for
// every day), CP932.
extern const char* const DayNames[8];

// The label of a day code; a code outside 0 to 7 is shown as "??".
LPCSTR DayName(int day);

// The lowest free slot, or -1 when all 30 are in use.
int16_t FindFreeSlot();

// Copies the text of a fixed-width field into dst, which must hold
// width + 1 bytes, and ends it with a 0 byte.  A field without a 0 byte
// inside its width is taken as cut at its width; the copy never ends in half
// a double-byte character.  Returns the length copied.
int CopyField(LPSTR dst, const char* field, int width);

// The length of a field's text, looking no further than its width.
int FieldLength(const char* field, int width);
