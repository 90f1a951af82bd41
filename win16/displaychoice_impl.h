// SPDX-License-Identifier: MIT
// Which display the program shows its windows on, chosen before Qt starts.
//
// The program places its windows itself (the time signal at a corner, above
// all others; the main window centred) and works while its window is
// minimized: an X display allows all of that, a Wayland one none of it.  So
// where an X display answers (Xwayland, which Wayland desktops start), the
// program uses it whatever WAYLAND_DISPLAY says, unless the user names a
// platform in QT_QPA_PLATFORM; Wayland is used alone where there is no X.
// Qt aborts the process when the display it picks does not answer, so every
// display is tried here first, and the user is told in one line when there
// is none.  Layer-internal.
#pragma once

namespace win16 {

// Sets QT_QPA_PLATFORM to the display chosen; false, with a line on the
// standard error, when no display to show the window on answers.  Started
// programs still get the user's own environment.
bool ChooseDisplay();

}  // namespace win16
