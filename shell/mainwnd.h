// SPDX-License-Identifier: MIT

// The main window: the list of entries with the count, the four buttons and
// the menu.  It watches the clock while minimized, carries out the commands
// and accepts files dropped from the file manager.
#pragma once

#include "win16/win16.h"

// The child controls, created with the window.
extern HWND hList;        // the entries, one line per slot in use
extern HWND hCountLabel;  // "07/30": entries in use of 30
extern HWND hAddButton;
extern HWND hEditButton;
extern HWND hDeleteButton;
extern HWND hWatchButton;

// The brushes of the list's and the labels' backgrounds.
extern HBRUSH hWhiteBrush;
extern HBRUSH hGrayBrush;

LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void CreateMainControls(HWND hwnd);

// A rectangle in dialog template units as pixels: left, top, width, height.
struct DluBox {
    int16_t left, top, width, height;
};
void DluRect(DluBox* rect, int16_t x, int16_t y, int16_t width, int16_t height);
