// SPDX-License-Identifier: MIT

// Placement, activation and focus (winpos.cpp), as the windows' widgets
// and the window service need them.  Layer-internal.
#pragma once

#include "win16/types.h"

class QWidget;

namespace win16 {

// Non-client sizes of a top-level window of this style: what the original
// platform's caption, border and menu take around the client area.
struct NonClient {
    int left, top, right, bottom;
};
NonClient NonClientOf(DWORD style, bool hasMenu);
// Once the desktop has framed a top-level window: moves it so that the
// desktop's frame stands where the program placed the window.
void FitDesktopFrame(HWND hwnd);
// Moves a top-level window back to where the layer put it, for a manager
// that placed it elsewhere as it took it in; false when it stands there.
bool KeepAskedPlace(HWND hwnd);

// Focus bookkeeping for a window that goes away.
void ForgetFocus(HWND hwnd);
// Keeps the layer's idea of the focus in step with Qt's, which the user
// moves; now is the widget that has Qt's focus.
void TrackQtFocus(QWidget* now);

}  // namespace win16
