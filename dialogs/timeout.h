// SPDX-License-Identifier: MIT

// The watch-interval dialog: the seconds between two ticks of the main
// window's watch timer, set with a scroll bar from 1 to 30.  OK stores the
// value and rewrites the profile file; the caller restarts its timer.
#pragma once

#include "win16/win16.h"

void RunTimeoutDialog(HINSTANCE instance, HWND owner);
BOOL SETTINGTIMEOUTWNDPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The scroll bar's messages: code and thumb position as WM_HSCROLL brings
// them, and the bar that sent them.
void ScrollInterval(HWND hDlg, UINT scrollCode, WORD position, HWND scrollBar);
