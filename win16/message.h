// SPDX-License-Identifier: MIT

// Messages, loops and timers.
//
// There is one queue for the whole program.  Posted messages and input go
// into it in order; WM_PAINT and WM_TIMER are made up when nothing else is
// waiting, as on the original platform.  Every loop (the program's own, each
// dialog box, each message box and common dialog) takes its messages from
// here, so posted messages and timers reach the window procedures whatever
// loop is running.  Qt's own events only ever feed the queue: no window
// procedure is called from inside a Qt event handler.
#pragma once

#include "win16/types.h"

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Timers are delivered as WM_TIMER; the callback form is not offered.  A
// period below the platform's 55-millisecond tick runs at that tick.
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, FARPROC callback);
BOOL KillTimer(HWND hwnd, UINT id);

DWORD GetTickCount();
