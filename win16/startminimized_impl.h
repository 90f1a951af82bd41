// SPDX-License-Identifier: MIT

// Showing a started program minimized.  No program can be told how to show
// its first window, but on X11 any client may ask the window manager to
// iconify a window (the ICCCM's WM_CHANGE_STATE).  So for a program started
// minimized we watch the window manager's list of clients for a few seconds,
// and the first top-level window that belongs to the program, or to a
// process it started, is asked to go iconic as soon as it is shown.
//
// A window belongs to it when the process that made the window (as the X
// server tells for a local client, else as the window's _NET_WM_PID says) is
// the program, descends from it or runs in the session it was started in; or
// when the window carries the startup-notification id the program was given.
// The watch runs from the event loop, on an X connection of its own, and ends
// when the window is found or the time is up.  Where there is no X server (a
// Wayland session's own programs) nothing can be asked and the program shows
// itself as it always does.  Layer-internal.
#pragma once

#include <string>
#include <vector>

namespace win16::startminimized {

// What one start made.
struct Started {
    std::vector<int> processes;  // the process ids of the programs started
    std::vector<int> sessions;   // the sessions they run in
    std::string startupId;       // the startup-notification id they were given, if any
};

// Watches for the first window of what was started and has it iconified.
void IconifyFirstWindow(const Started& started);

}  // namespace win16::startminimized
