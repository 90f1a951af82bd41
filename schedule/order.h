// SPDX-License-Identifier: MIT

// The table's order: entries in use first, by time of day, then every day
// before the weekdays, Sunday to Saturday, then by title; free slots last.
#pragma once

#include "win16/win16.h"

// Sorts RegistTable and returns the slot that now holds the entry that was in
// keySlot before.  When the memory for sorting cannot be had the user is told,
// the table stays as it was and the result is 0.
int16_t SortRegistTable(int16_t keySlot);

// Rebuilds the main window's list from the table, one line per slot in use
// in slot order with the slot as the line's item data, and the count label.
void FillRegistList();
