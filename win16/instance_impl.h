// SPDX-License-Identifier: MIT

// The windows of another running instance of the program (instance.cpp),
// for FindWindow and activation.  Layer-internal.
#pragma once

#include "win16/types.h"

namespace win16 {

// A top-level window of another running instance of the program, for
// FindWindow; 0 when there is none.
HWND FindRemoteWindow(LPCSTR className, LPCSTR windowName);
// Asks the other instance to bring its window to the front; false when hwnd
// is not such a window.
bool ActivateRemote(HWND hwnd);

}  // namespace win16
