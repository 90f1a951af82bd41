// SPDX-License-Identifier: MIT

// The desktop's part of the layer, behind one small interface that the
// layer's core (windows, their positions, their surfaces, the shell) calls
// through: the core asks, the desktop decides.  Where a desktop differs
// from the platform's own behaviour, or offers something beyond it, the
// answer comes from here:
//   - windows of another running instance of the program (instance.cpp),
//     which FindWindow finds and ShowWindow and SetActiveWindow bring
//     forward;
//   - minimizing a top-level window, with a tray icon standing in for it
//     where the window manager does not iconify (trayicon.cpp);
//   - fitting a window's rectangle to the frame that the desktop draws
//     round it (FitDesktopFrame, winpos.cpp);
//   - files dragged from other programs (drop.cpp);
//   - showing a started program minimized (startminimized.cpp).
//
// Until the application installs the desktop (InitApplication), the core
// runs with Bare(): no other instance, no stand-in, no frame fitting, no
// drops, a started program shown as it shows itself, and a minimized
// window simply asked of Qt.  A test may install a desktop of its own.
// Layer-internal.
#pragma once

#include "win16/types.h"

class QDragEnterEvent;
class QDropEvent;

namespace win16 {

struct WindowRecord;

namespace startminimized {
struct Started;
}

namespace desktop {

struct Policy {
    // A top-level window of another instance of the program that matches,
    // for FindWindow when none of ours does; 0 when there is none.
    HWND (*findOtherWindow)(LPCSTR className, LPCSTR windowName);
    // Brings hwnd, when it is another instance's window, to the front;
    // false when it is not one, and the core goes on with its own windows.
    bool (*activateOtherWindow)(HWND hwnd);
    // Minimizes the top-level window (w->minimized is then true), in
    // whatever way the desktop allows.
    void (*minimize)(WindowRecord* w);
    // Whether something stands in for the minimized window (a tray icon),
    // so that the window itself stays off the screen; and ends that before
    // the window is shown or hidden.
    bool (*standsIn)(const WindowRecord* w);
    void (*endStandIn)(WindowRecord* w);
    // Called once the desktop has put its frame round the top-level window.
    void (*fitFrame)(HWND hwnd);
    // Files dragged over a window that takes drops, and dropped on it.
    void (*enterDrag)(QDragEnterEvent* e);
    void (*deliverDrop)(HWND target, QDropEvent* e);
    // A program the shell has just started minimized.
    void (*startedMinimized)(const startminimized::Started& started);
    // Whether the top-level window was asked to start minimized and the
    // desktop has not made it an icon yet: what the manager shows of it
    // until then is no restore by the user.
    bool (*awaitsIconify)(const WindowRecord* w);
};

// The policy in force, and the one the core runs with on its own.
const Policy& Current();
const Policy& Bare();
// Puts policy in force; it must outlive its use.
void Use(const Policy& policy);

// The desktop's policy: the parts listed above.  InitApplication installs it.
const Policy& OfTheDesktop();

}  // namespace desktop
}  // namespace win16
