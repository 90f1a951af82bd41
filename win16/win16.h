// The platform layer: the Win16-style services that the program calls,
// implemented over Qt 6 Widgets and POSIX.  The program includes only this
// header (and the C/C++ standard library).
//
// One header and one source per service:
//   types.h     data types, handles, constants
//   codec.h     CP932 text: the double-byte helper and the conversions
//   kernel.h    files, module name, memory, libraries, strings
//   message.h   message queue, loops, timers
//   clock.h     the clocks beside the wall clock; wake-ups and clock changes
//   window.h    classes, windows, geometry, focus, menus
//   dialog.h    dialog templates, modal dialogs, message boxes
//   controls.h  control messages beyond the window's own
//   gdi.h       device contexts, brushes, pens, text
//   shell.h     starting programs, dropped files
//   commdlg.h   open-file and colour dialogs
//   scrollbar.h scroll bar ranges and positions
// Start reading at message.h and window.h: they hold the model that the
// others build on.
#pragma once

#include "win16/types.h"
#include "win16/codec.h"
#include "win16/kernel.h"
#include "win16/message.h"
#include "win16/clock.h"
#include "win16/window.h"
#include "win16/dialog.h"
#include "win16/gdi.h"
#include "win16/shell.h"
#include "win16/commdlg.h"
#include "win16/scrollbar.h"

// The program's entry point, which the layer's main() calls once Qt is set
// up.  hPrevInstance is not 0 when another instance of the program runs.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR commandLine, int showCommand);
