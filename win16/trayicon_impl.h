// SPDX-License-Identifier: MIT

// Minimizing a top-level window (trayicon.cpp), standing in with a tray
// icon where the desktop does not iconify it.  Layer-internal.
#pragma once

namespace win16 {

struct WindowRecord;

// EndStandIn takes the icon away again before the window is shown or
// hidden.
void MinimizeTopLevel(WindowRecord* w);
bool StandsIn(const WindowRecord* w);
// Whether the layer still waits to see the manager iconify the window.
bool AwaitsIconify(const WindowRecord* w);
void EndStandIn(WindowRecord* w);

}  // namespace win16
