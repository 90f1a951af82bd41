// What the program's modal dialogs do alike.
#pragma once

#include "win16/win16.h"

// A dialog's answer to WM_SYSCOMMAND: the system menu's Close and Alt+F4
// take the road of the Cancel command (Esc in a box without one), so that
// the dialog ends as its Cancel ends it.  TRUE when command was Close; any
// other system command is left to the platform.
BOOL CloseAsCancel(HWND hDlg, WPARAM command);
