// SPDX-License-Identifier: MIT

// The shell: starting programs and files dropped from the file manager.
//
// ShellExecute(owner, operation, file, parameters, directory, showCommand)
// starts file with the default verb; operation is NULL, empty or "open" (in
// any case), any other verb has no meaning here.  All texts are CP932.
//
//   - A file named without a '/' is a command: it is looked for along the
//     user's PATH, then in the program's own folder, the same way as the
//     existence test of OpenFile's OF_EXIST looks for it (see search_impl.h).  A
//     name with a '/' names that file.
//   - A regular file that we may execute is started directly.  parameters
//     are split into words as a POSIX shell splits them (blanks separate
//     words; single quotes, double quotes and backslashes quote), but no
//     shell runs and nothing is expanded: globs, variables, "$(...)", ';' and
//     '|' reach the program as plain text.  As in a shell, a word that begins
//     with '#' starts a comment that runs to the end of the line.  Nothing is
//     refused: a quote left open runs to the end of the text, as the original
//     platform's own rules have it.  Empty or blank parameters give no
//     arguments.  argv[0] is file as given.
//   - A launcher, a regular file whose name ends in ".desktop" (a desktop
//     entry: what the desktop's application menu and file manager hand over
//     for a program), executable or not, starts the application it
//     describes, through GIO, so that its Exec line with its field codes, its
//     Terminal and its Path keys count.  parameters are split into words as
//     above and become the application's files: a word that names an
//     existing file, or begins with '/', is a file; otherwise a word with a
//     URI scheme ("https:", "mailto:") is a URI as it stands; any other word
//     is the name of a file, perhaps one still to be made.  Relative names
//     are taken in the folder the program runs in; empty words are left out.
//     Files reach %f and %F as paths (a web address, having none, is left
//     out there), and %u and %U as URIs (GIO gives a local file's path for
//     these too, unless the entry says X-GIO-NoFuse=true).  The program runs in the launcher's Path when it
//     has one, else in directory, else in the current directory.  A launcher
//     that the desktop starts over D-Bus (DBusActivatable=true, with a
//     session bus running) is asked to start that way, and directory then
//     has no meaning.
//   - Any other existing file (a document, a folder) is opened with the
//     desktop's default application through xdg-open, as the search path
//     finds it; parameters are not passed on.
//   - A relative path names a file in the current directory, the same file
//     that an existence test of the program finds.  The program runs in
//     directory, or in the current directory when directory is NULL or
//     empty.
//   - Every program gets the user's environment as the scheduler received
//     it (environment_impl.h), nothing that the layer set for itself.
//   - A started program is detached from the scheduler: it runs in a session
//     of its own with its input from /dev/null, inherits no file descriptor
//     beyond 0, 1 and 2, and is never left behind as a zombie.  ShellExecute
//     waits only until the program has been executed, never for it to end.
//   - SW_SHOWMINIMIZED (and SW_MINIMIZE, SW_SHOWMINNOACTIVE): no program can
//     be told how to show its first window, but on X11 the window manager
//     is asked to iconify the first one that the program, or a process it
//     started, shows within a few seconds (startminimized_impl.h).  Every other show
//     state starts the program as it shows itself.
//   - owner is not used; nothing is ever reported to the user.  A start
//     that fails writes one line to standard error, which the desktop keeps
//     in its session log: the file and why it did not start.
//
// The result follows the original platform: greater than 32 on success (33;
// a started program has no instance handle here), else an error code:
//    2  file is NULL, empty or missing (a command found nowhere), or some
//       text cannot be written in Unicode (it holds bytes that are no CP932
//       character); a launcher
//       with no Exec line, or whose program (its Exec or TryExec program, or
//       the terminal that Terminal=true asks for) cannot be found
//    3  directory does not exist or is not a folder; a launcher's Path that
//       cannot be entered
//    5  access denied: the start directory or the program may not be entered
//       or executed; a launcher that may not be read
//    8  out of memory or processes
//   11  the file is not a format the system can execute (a script without
//       "#!"); a launcher that is no key file, or no desktop entry of an
//       application (Type=Link)
//   31  no association: a verb other than "open", no xdg-open to open a
//       document with, or no GIO library to start a launcher with
// On any error nothing is started (save that a launcher whose Exec line takes
// one file at a time, %f, %u or no field code at all, starts one process per
// file, and those before a failed one have started).  While the test seams
// keep the shell from starting anything, every call returns 33 at once.
//
// Dropped files: the windows service makes an HDROP when files are dropped on
// a window that accepts them and passes it in WM_DROPFILES; the receiver
// reads it with DragQueryFile and frees it with DragFinish.
#pragma once

#include "win16/types.h"

HINSTANCE ShellExecute(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand);

// index 0xFFFF: the number of files.  Otherwise the path of file index, as
// CP932: with a NULL buffer its length without the 0 byte; else at most
// size - 1 bytes of whole characters and a 0 byte are copied, and the number
// of bytes copied is returned.  A bad handle or index gives 0.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);

// Where the files were dropped, in the client coordinates of the window that
// received them.  Drops arrive only over a client area, so this is TRUE for
// every live drop; FALSE for a bad handle.
BOOL DragQueryPoint(HDROP drop, POINT* point);

// Frees the drop; a handle already freed, or never made, is ignored.
void DragFinish(HDROP drop);

// Makes the window a drop target for files, or stops it being one.
void DragAcceptFiles(HWND hwnd, BOOL accept);
