// SPDX-License-Identifier: MIT

// The watcher: once a minute, while the main window is minimized, compare
// every entry with the local clock and start the due ones' programs or show
// their time signals.  Also the path test used before a program is started
// or accepted, and the message that tells of a missing one.
#pragma once

#include "win16/win16.h"

// The local minute of the last pass that ran, date, hour and minute in one
// number: minutes from 1970-01-01 00:00 of the local calendar, so that its
// remainder by 60 is the minute of the hour.  -1 until the first pass, and
// -1 again makes the next tick start afresh, as at start-up.
extern int32_t lastWatchMinute;

// The main window's timer 1, which calls WatchTick while it is minimized.
constexpr UINT WatchTimer = 1;

// One tick of the main window's timer 1 while it is minimized: runs a pass
// when the local minute differs from the last pass's.
void WatchTick(HWND hwnd);

// 1 when the file named by path exists, else 0.  The path is used as it
// stands: a command that carries arguments after the program's name fails.
// A name without a folder is a command, found where the start finds it
// (along PATH, then beside the program).
BOOL FileExists(LPCSTR path);

// Tells the user that the program file of a command does not exist, in a
// warning box owned by owner that waits for OK.
void ReportMissingProgram(HWND owner, LPCSTR command);
