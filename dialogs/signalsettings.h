// SPDX-License-Identifier: MIT

// The time-signal settings dialog: where the time signal stands on the
// screen, whether and after how many seconds it closes by itself, and its
// colours, shown at once in a sample.  OK stores the settings and rewrites
// the profile file; the auto-erase check box and the colour picker's custom
// colours take effect without OK.
#pragma once

#include "win16/win16.h"

void RunSignalSettingsDialog(HINSTANCE instance, HWND owner);
BOOL SETTINGSIGNALWNDPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The erase-time scroll bar's messages: code and thumb position as
// WM_HSCROLL brings them, and the bar that sent them.
void ScrollEraseSeconds(HWND hDlg, UINT scrollCode, WORD position, HWND scrollBar);

// The position code (0 to 4) of the first selected position button; 0 (top
// left) when none is selected.
int16_t GetSelectedPosition(HWND hDlg);
// Selects the button of a position code and clears the others; a code
// outside 0 to 4 clears all five.
void SelectPosition(HWND hDlg, int16_t position);

// Runs the colour picker on the text colour (which 0) or the background
// colour (which 1); TRUE when a colour was accepted.
BOOL PickSignalColor(HWND hDlg, int which);
// Paints the colour sample inside its frame into a device context of the
// dialog.
void DrawColorSample(HWND hDlg, HDC hdc);
