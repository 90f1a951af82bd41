// SPDX-License-Identifier: MIT

#include "schedule/entry.h"

RegistEntry* RegistTable = nullptr;

SettingsRecord ProfileSettings = {
    5,                      // watchInterval
    PositionCentre,         // signalPosition
    1,                      // autoErase
    3,                      // eraseSeconds
    RGB(0x80, 0x80, 0xFF),  // signalTextColor: light blue
    RGB(0x00, 0x00, 0x80),  // signalBackColor: dark blue
    // customColors: the colour dialog's sixteen custom colours, all white.
    // clang-format off
    {
        RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF),
        RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF),
        RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF),
        RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF),
    },
    // clang-format on
};

const char* const DayNames[8] = {"日", "月", "火", "水", "木", "金", "土", "--"};

LPCSTR DayName(int day)
{
    // This program only ever stores the codes 0 to 7; any other code comes
    // from a profile file that it did not write, and is shown as unknown
    // rather than looked up past the end of the labels.
    if (day < 0 || day > DayEveryDay)
        return "??";
    return DayNames[day];
}

int16_t FindFreeSlot()
{
    for (int16_t slot = 0; slot < RegistSlotCount; ++slot) {
        if (RegistTable[slot].title[0] == '\0')
            return slot;
    }
    return -1;
}

int FieldLength(const char* field, int width)
{
    return Cp932FitLength(field, width);
}

int CopyField(LPSTR dst, const char* field, int width)
{
    Cp932CopyCut(dst, field, width);
    return FieldLength(field, width);
}
