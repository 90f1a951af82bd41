// SPDX-License-Identifier: MIT

// The clocks that run by themselves.  The program reads the wall clock, the
// one the user sets, through the standard library's time(); these two are
// never set, so comparing them with it tells time that passed from a clock
// that was set, and time awake from time asleep:
//   GetTickCount64              milliseconds since the system started,
//                               counting the time it slept
//   QueryUnbiasedInterruptTime  the time the system was awake since it
//                               started, in units of 100 nanoseconds
//
// When the machine wakes from sleep or the wall clock is set, every running
// timer comes due at once, as on the original platform, whose timers count
// the time asleep: a program that watches the clock hears of it at its next
// message, not a whole period later.
#pragma once

#include "win16/types.h"

typedef uint64_t ULONGLONG;

ULONGLONG GetTickCount64();
BOOL QueryUnbiasedInterruptTime(ULONGLONG* time);

namespace win16 {

// Starts listening for wake-ups and clock changes; once, at start-up.
void WatchClockChanges();

// What the layer does when it hears of either: every running timer is due.
void ClockChanged();

}  // namespace win16
