// SPDX-License-Identifier: MIT

// Qt's input turned into messages (input.cpp), for the windows' widgets.
// Layer-internal.
#pragma once

#include "win16/types.h"

class QMouseEvent;

namespace win16 {

// Installs, once, the application-wide filter that keeps input from disabled
// windows and turns the dialog keys into messages, and the tracking of Qt's
// focus.
void InstallInputFilter();

// A press (or second press) and a release of a mouse button on a window's
// surface, posted to the window as its button messages.
void PostMouseButton(HWND hwnd, QMouseEvent* e, bool doubleClick);
void PostMouseRelease(HWND hwnd, QMouseEvent* e);

// An arrow key that came to a subclassed control as WM_KEYDOWN and that its
// procedure handed on: its Qt widget acts on it as on a key typed.
void ReplayArrowKey(HWND hwnd, WPARAM virtualKey);

}  // namespace win16
