// SPDX-License-Identifier: MIT
// The entries that the watch could not run, and the desktop notice that
// names them.  The watch notes each entry whose minute went by unwatched
// (slept through, skipped by a clock set forward, held up by a window of its
// own for longer than it catches up); the pass then reports what it noted in
// one notice.  While that notice is still open, a later gap's entries are
// added to it, and its replacement names them all.
#pragma once

#include "win16/win16.h"

// Notes that the entry in slot was due in the local minute (counted as
// lastWatchMinute is) and will not run.  An entry noted twice keeps its
// latest minute.
void NoteMissedEntry(int16_t slot, int32_t minute);

// Shows the notice of the entries noted, when any was noted since the last
// report; nowMinute is the pass's local minute, of which the notice leaves
// the date out.
void ReportMissedEntries(HWND hwnd, int32_t nowMinute);
