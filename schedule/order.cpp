// SPDX-License-Identifier: MIT

#include "schedule/order.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "schedule/entry.h"
#include "shell/app.h"
#include "shell/mainwnd.h"

// The sort key of one slot: time, day digit and title as one text, which
// compares byte by byte in the table's order.
struct SortKey {
    int16_t slot;
    bool inUse;
    char text[54];
};

static const char NoMemoryText[] = "ソートに必要なメモリが確保できません\nただちに終了してください";

// Every day sorts before the weekdays, and the weekdays from Sunday on.
static int DayDigit(int16_t day)
{
    return day == DayEveryDay ? 0 : day + 1;
}

static void MakeKey(SortKey* key, int16_t slot)
{
    const RegistEntry& entry = RegistTable[slot];
    key->slot = slot;
    key->inUse = entry.title[0] != '\0';
    if (!key->inUse) {
        strcpy(key->text, "99999");
        return;
    }
    // Values out of range come only from a file that this program did not
    // write; they must still neither overrun the key nor read past the title.
    // Their longer digits then cut the title's part of the key short, which
    // only matters between such entries.
    int length = snprintf(key->text, sizeof key->text, "%02d%02d%1d%.*s", entry.hour, entry.minute, DayDigit(entry.day),
                          TitleWidth, entry.title);
    if (length < 0)
        key->text[0] = '\0';
}

// Entries in use come before free slots whatever their fields hold; among
// them the key text decides, and equal keys keep their slot order so that a
// sort never shuffles identical entries.
static int CompareKeys(const void* a, const void* b)
{
    const SortKey* left = (const SortKey*)a;
    const SortKey* right = (const SortKey*)b;
    if (left->inUse != right->inUse)
        return left->inUse ? -1 : 1;
    int order = strcmp(left->text, right->text);
    if (order != 0)
        return order;
    return left->slot - right->slot;
}

int16_t SortRegistTable(int16_t keySlot)
{
    SortKey keys[RegistSlotCount];
    for (int16_t slot = 0; slot < RegistSlotCount; ++slot)
        MakeKey(&keys[slot], slot);
    qsort(keys, RegistSlotCount, sizeof keys[0], CompareKeys);

    HGLOBAL block = GlobalAlloc(GMEM_FIXED, RegistTableBytes);
    RegistEntry* copy = block ? (RegistEntry*)GlobalLock(block) : nullptr;
    if (copy == nullptr) {
        if (block)
            GlobalFree(block);
        MessageBox(0, NoMemoryText, AppTitle, MB_ICONEXCLAMATION | MB_OK);
        return 0;
    }

    memcpy(copy, RegistTable, RegistTableBytes);
    int16_t result = 0;
    for (int16_t position = 0; position < RegistSlotCount; ++position) {
        if (keys[position].slot == keySlot)
            result = position;
        RegistTable[position] = copy[keys[position].slot];
    }
    GlobalUnlock(block);
    GlobalFree(block);
    return result;
}

// The list line of an entry: time, day and title in columns; a time-signal
// entry's title carries an asterisk.
static void FormatListLine(char* line, int size, const RegistEntry* entry)
{
    const char* format = entry->timeSignal ? "%02d:%02d\t%s\t*%.*s" : "%02d:%02d\t%s\t%.*s";
    snprintf(line, (size_t)size, format, entry->hour, entry->minute, DayName(entry->day),
             FieldLength(entry->title, TitleWidth), entry->title);
}

void FillRegistList()
{
    SendMessage(hList, LB_RESETCONTENT, 0, 0);
    for (int16_t slot = 0; slot < RegistSlotCount; ++slot) {
        const RegistEntry* entry = &RegistTable[slot];
        if (entry->title[0] == '\0')
            continue;
        char line[256];
        FormatListLine(line, sizeof line, entry);
        int16_t index = (int16_t)SendMessage(hList, LB_ADDSTRING, 0, (LPARAM)line);
        SendMessage(hList, LB_SETITEMDATA, (WPARAM)index, (LPARAM)slot);
    }
    char label[16];
    snprintf(label, sizeof label, "%02d/%02d", (int)(int16_t)SendMessage(hList, LB_GETCOUNT, 0, 0), RegistSlotCount);
    SendMessage(hCountLabel, WM_SETTEXT, 0, (LPARAM)label);
}
