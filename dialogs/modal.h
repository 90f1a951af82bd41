// SPDX-License-Identifier: MIT

// What the program's modal dialogs do alike.
#pragma once

#include "win16/win16.h"

// A dialog's answer to WM_SYSCOMMAND: the system menu's Close and Alt+F4
// take the road of the Cancel command (Esc in a box without one), so that
// the dialog ends as its Cancel ends it.  TRUE when command was Close; any
// other system command is left to the platform.
BOOL CloseAsCancel(HWND hDlg, WPARAM command);

// Runs the dialog of a template modally for owner, as every runner does: a
// procedure instance of dialogProc made for the run and freed after it.
// Returns DialogBox's result.
int RunModalDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc);
