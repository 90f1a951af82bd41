// SPDX-License-Identifier: MIT

// The desktop's font configuration, read on a worker while the rest of a
// start goes on.  Fontconfig reads every file of the system's and the
// user's configuration and the caches of every font folder the first time
// anything asks for a font: about a tenth of a start, which Qt would spend
// on the GUI thread when the first window is shown.
#pragma once

namespace win16 {

// Starts reading it, once.  Called after Qt has set the C library's locale,
// which fontconfig reads while it parses.
void ReadFontConfigurationAhead();

// Waits until it has been read; at once when it has, or when nothing was
// started.  The layer calls this before anything of Qt's can first look up
// a font: showing a window, measuring or drawing text.  A look-up that came
// first anyway would only read the configuration a second time (fontconfig
// keeps whichever copy is finished first).
void AwaitFontConfiguration();

}  // namespace win16
