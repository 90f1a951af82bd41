// SPDX-License-Identifier: MIT

// The windows of another running instance of the program (instance.cpp),
// for FindWindow and activation.  Layer-internal.
#pragma once

#include <string>

#include "win16/types.h"

namespace win16 {

// A top-level window of another running instance of the program, for
// FindWindow; 0 when there is none.
HWND FindRemoteWindow(LPCSTR className, LPCSTR windowName);
// Asks the other instance to bring its window to the front; false when hwnd
// is not such a window.
bool ActivateRemote(HWND hwnd);

// Whether this process holds the rule of one instance for file (a native
// path, links followed), so that what saves of that file left behind is its
// own to clear.  A process that took no rule at its start takes it here
// when no other holds it, and keeps it for the rest of its run.
bool HoldsRuleFor(const std::string& file);

}  // namespace win16
