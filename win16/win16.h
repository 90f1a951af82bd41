// SPDX-License-Identifier: MIT

// The platform layer: the Win16-style services that the program calls,
// implemented over Qt 6 Widgets and POSIX.  The program includes only this
// header and resource.h (and the C/C++ standard library).
//
// The services the program sees, one header each, and the sources behind
// them:
//   types.h     data types, handles, constants, messages, styles
//   codec.h     CP932 text: the double-byte helper and the conversions
//               (codec.cpp, by tables that tablegen/ writes at build time)
//   kernel.h    files, module name, memory, libraries, strings (kernel.cpp;
//               the replacement files of a whole save in replace.cpp; the
//               path and error helpers and the last error that the file
//               services share in files.cpp)
//   message.h   message queue, loops, timers (message.cpp)
//   clock.h     the clocks beside the wall clock; wake-ups and clock changes
//               (clock.cpp)
//   window.h    classes, windows and the default procedure (window.cpp);
//               geometry, activation, focus and system metrics (winpos.cpp);
//               device contexts of windows and update regions (paint.cpp);
//               icons and the cursor (icon.cpp); menus (menu.cpp)
//   dialog.h    dialog templates, modal dialogs (dialog.cpp), message boxes
//               (msgbox.cpp)
//   gdi.h       device contexts, brushes, pens (gdi.cpp), text (gdi_text.cpp,
//               with a face's own widths read from its tables in
//               fontwidths.cpp)
//   shell.h     starting programs (shell.cpp) and launchers (launcher.cpp),
//               with the start process they share (spawn.cpp); dropped
//               files (drop.cpp)
//   commdlg.h   open-file and colour dialogs (commdlg.cpp)
//   notify.h    desktop notices (notify.cpp)
//   scrollbar.h scroll bar ranges and positions (controls/scrollbar.cpp)
//   resource.h  dialog templates, menus and icons as data (resource.cpp)
//
// The layer's own parts, which the program never sees:
//   surface.cpp      the Qt widgets of windows: frames and client surfaces
//   input.cpp        Qt's keys and mouse turned into messages
//   trayicon.cpp     minimizing, with a tray icon where the desktop has none
//   instance.cpp     one instance per profile file; the other one's window
//   accessible.cpp   roles and names of windows for screen readers
//   controls/        the predefined controls, one file each, with their
//                    shared parts in control.cpp
//   app.cpp          Qt's application object, the instance handles
//   fontsetup.cpp    the desktop's font configuration, read on a thread of
//                    its own while the rest of a start goes on
//   module.cpp       the module's own path
//   desktop_impl.h   the desktop's part behind one interface: the core's
//                    side in policy.cpp, the desktop's in desktop.cpp
//   main.cpp         main(): options, the display, then WinMain
//   profilerhook.cpp the profiler's start, which every library looks up
//   displaychoice.cpp  X or Wayland, chosen before Qt starts
//   userstore.cpp    the user's own copies of the files of a program folder
//                    that is not the user's to write
//   search.cpp       a program named without a folder, found along PATH
//   shellwords.cpp   parameters split into arguments as a shell splits words
//   startminimized.cpp  a program started minimized, on X11
//   xprops.cpp       what an X window manager says of a window (WM_STATE)
//   environment.cpp  the environment as the scheduler received it
//   gio.cpp          GIO, loaded on first use, for desktop launchers and
//                    the notices' session bus
//   seams.cpp        the seams through which in-process tests answer what
//                    the layer would show to a person
//   testing/         the tests' support: clocks, seams, answers, grabs
// Their headers, and those of the internals that the services share among
// themselves, end in _impl.h; testing/'s headers are the tests' own.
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
#include "win16/notify.h"
#include "win16/scrollbar.h"

// The program's entry point, which the layer's main() calls once Qt is set
// up.  hPrevInstance is not 0 when another instance of the program runs.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR commandLine, int showCommand);
