// SPDX-License-Identifier: MIT

// The optional 3-D controls library "ctl3d.dll": loaded by name at run time
// when it is there, absent otherwise (as on every Linux desktop).  Each
// wrapper calls its routine when the library and the routine were found and
// yields 0 without calling anything when not.
#pragma once

#include "win16/win16.h"

BOOL Ctl3dLoad(HINSTANCE instance);
BOOL Ctl3dUnload(HINSTANCE instance);
BOOL Ctl3dAutoSubclass(HINSTANCE instance);
BOOL Ctl3dSubclassCtl(HWND control);
HBRUSH Ctl3dCtlColorEx(UINT message, WPARAM wParam, LPARAM lParam);
BOOL Ctl3dColorChange();
