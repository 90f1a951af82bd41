// SPDX-License-Identifier: MIT

#include "shell/app.h"

// Defines the shared program-wide values; WinMain fills all but the title.
HINSTANCE hInstance = 0;
HWND hMainWnd = 0;
WORD baseUnitX = 0;
WORD baseUnitY = 0;
int16_t clientWidth = 0;
int16_t clientHeight = 0;
const char AppTitle[] = "ドーンコール";
