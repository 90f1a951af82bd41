// The watcher: once a minute, while the main window is minimized, compare
// every entry with the local clock and start the due ones' programs or show
// their time signals.  Also the path test used before a program is started
// or accepted.
#pragma once

#include "win16/win16.h"

// The minute of the hour of the last pass that ran; -1 until the first.
extern int16_t lastWatchMinute;

// The main window's timer 1, which calls WatchTick while it is minimized.
constexpr UINT WatchTimer = 1;

// One tick of the main window's timer 1 while it is minimized: runs a pass
// when the minute of the hour differs from the last pass's.
void WatchTick(HWND hwnd);

// 1 when the file named by path exists, else 0.  The path is used as it
// stands: a command that carries arguments after the program's name fails.
BOOL FileExists(LPCSTR path);
