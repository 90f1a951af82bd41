// SPDX-License-Identifier: MIT

// The About box: the program's icon, its title with the version, and a
// credit line.  It has no state of its own and changes nothing.
#pragma once

#include "win16/win16.h"

void RunAboutDialog(HINSTANCE instance, HWND owner);
BOOL ABOUTWNDPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
