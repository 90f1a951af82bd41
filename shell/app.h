// SPDX-License-Identifier: MIT

// The program-wide values that start-up sets and every window reads.
#pragma once

#include "win16/win16.h"

extern HINSTANCE hInstance;    // the program's instance handle
extern HWND hMainWnd;          // the main window, 0 until it has been created
extern WORD baseUnitX;         // pixels per 4 horizontal dialog template units
extern WORD baseUnitY;         // pixels per 8 vertical dialog template units
extern int16_t clientWidth;    // width of the main window's client area in pixels
extern int16_t clientHeight;   // height of the main window's client area in pixels
extern const char AppTitle[];  // the program's title, caption of its windows and messages
