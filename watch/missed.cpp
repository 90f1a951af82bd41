// SPDX-License-Identifier: MIT
// The notice of the entries that did not run.  Its summary is
// "実行されなかった予定"; its lines, in time order, give each entry's time
// and title, "07:40 会議の時間 (時報)" for a time signal and
// "07:45 バックアップ (backup.sh)" for a program, whose name is the last
// part of its command, the file's name without its folder.  A minute of
// another day than the pass's carries its date, "12/15 07:40 ...".  At most
// the ten latest entries are listed, and "ほか N 件" counts the rest.
#include "watch/missed.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "schedule/entry.h"

// How many entries the notice lists, and how many it keeps in memory: an
// entry missed again is found among those and listed once.
constexpr int MissedShown = 10;
constexpr int MissedKept = 2 * RegistSlotCount;
// An entry's words after its time: the title, " (", the program's name, ")".
constexpr int MissedTextWidth = TitleWidth + PathWidth + 8;

static const char MissedSummary[] = "実行されなかった予定";

struct MissedEntry {
    int32_t minute;              // the latest local minute it missed
    char text[MissedTextWidth];  // its line after the time
};

static struct MissedEntry missedEntries[MissedKept];  // the notice's entries, in the order noted
static int16_t missedCount = 0;                       // how many of them are in use
static int32_t missedDropped = 0;                     // entries noted beyond those kept, only counted
static BOOL missedNew = FALSE;                        // noted since the last report

static void DescribeEntry(char* text, const RegistEntry* entry)
{
    char title[TitleWidth + 1], command[PathWidth + 1];
    CopyField(title, entry->title, TitleWidth);
    if (entry->timeSignal != 0) {
        snprintf(text, MissedTextWidth, "%s (時報)", title);
        return;
    }
    CopyField(command, entry->command, PathWidth);
    const char* name = strrchr(command, '/');
    name = name != NULL ? name + 1 : command;
    if (*name == '\0')
        snprintf(text, MissedTextWidth, "%s", title);
    else
        snprintf(text, MissedTextWidth, "%s (%s)", title, name);
}

static void DropOldestMissed()
{
    int16_t oldest = 0;
    for (int16_t i = 1; i < missedCount; ++i)
        if (missedEntries[i].minute < missedEntries[oldest].minute)
            oldest = i;
    memmove(&missedEntries[oldest], &missedEntries[oldest + 1],
            sizeof(struct MissedEntry) * (size_t)(missedCount - oldest - 1));
    --missedCount;
    ++missedDropped;
}

void NoteMissedEntry(int16_t slot, int32_t minute)
{
    // The first entry after a report starts a new list unless the notice
    // that named the last ones is still open: its replacement names both.
    if (!missedNew) {
        if (!NoticeOpen()) {
            missedCount = 0;
            missedDropped = 0;
        }
        missedNew = TRUE;
    }
    char text[MissedTextWidth];
    DescribeEntry(text, &RegistTable[slot]);
    for (int16_t i = 0; i < missedCount; ++i) {
        if (strcmp(missedEntries[i].text, text) == 0) {
            if (minute > missedEntries[i].minute)
                missedEntries[i].minute = minute;
            return;
        }
    }
    if (missedCount == MissedKept)
        DropOldestMissed();
    missedEntries[missedCount].minute = minute;
    memcpy(missedEntries[missedCount].text, text, sizeof text);
    ++missedCount;
}

// Appends one line for the entry: its time, with the date when that is not
// the pass's day, and its words.
static void AppendMissedLine(char* body, size_t size, const struct MissedEntry* entry, int32_t nowMinute)
{
    size_t used = strlen(body);
    if (entry->minute / 1440 == nowMinute / 1440) {
        snprintf(body + used, size - used, "%02d:%02d %s\n", (int)(entry->minute / 60 % 24), (int)(entry->minute % 60),
                 entry->text);
        return;
    }
    // The local minute counts days of 24 hours from 1970, as UTC does.
    time_t day = (time_t)entry->minute * 60;
    struct tm date = *gmtime(&day);
    snprintf(body + used, size - used, "%d/%d %02d:%02d %s\n", date.tm_mon + 1, date.tm_mday, date.tm_hour, date.tm_min,
             entry->text);
}

void ReportMissedEntries(HWND hwnd, int32_t nowMinute)
{
    if (!missedNew)
        return;
    missedNew = FALSE;
    // Time order; entries of one minute stay in the order noted, which is
    // the table's.
    int16_t order[MissedKept];
    for (int16_t i = 0; i < missedCount; ++i) {
        int16_t at = i;
        while (at > 0 && missedEntries[order[at - 1]].minute > missedEntries[i].minute) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = i;
    }
    char body[MissedShown * (MissedTextWidth + 16) + 32] = "";
    int16_t first = missedCount > MissedShown ? (int16_t)(missedCount - MissedShown) : 0;
    for (int16_t i = first; i < missedCount; ++i)
        AppendMissedLine(body, sizeof body, &missedEntries[order[i]], nowMinute);
    int32_t others = first + missedDropped;
    size_t used = strlen(body);
    if (others > 0)
        snprintf(body + used, sizeof body - used, "ほか %ld 件", (long)others);
    else if (used > 0)
        body[used - 1] = '\0';
    ShowNotice(hwnd, MissedSummary, body);
}
