// SPDX-License-Identifier: MIT

// The shell's side of a drop (drop.cpp), for the windows' surfaces: it turns
// the files of a real drop into the HDROP that WM_DROPFILES carries.  It also
// keeps the files the program was handed until a window takes them.
// Layer-internal; the program never includes this header.
#pragma once

#include <string>
#include <vector>

#include "win16/types.h"

class QDragEnterEvent;
class QDropEvent;

namespace win16::shell {

// A new drop of the given file system paths (UTF-8), dropped at where in the
// client coordinates of the receiving window; 0 when there are no paths or
// no handle is free.  Paths are kept as CP932.  A character that CP932 cannot
// write becomes the byte 0xFF, which is no CP932 character: the path still
// reads well (it shows U+FFFD in that place) and can never name a file, since
// the layer refuses every path that does not convert cleanly, so the program
// reports it as missing and never starts or opens some other file.  ('?' in
// its place would name a different file whenever one of that name exists.)
// A path after the first that does not convert is left out of the drop.
HDROP CreateDrop(const std::vector<std::string>& utf8Paths, POINT where);

// A drop the program could not keep: one whose first path (UTF-8), the one
// a drop is about, holds a character that CP932 cannot write.  Such a drop
// is refused whole, before the window hears of it; once the desktop's drop
// is over, the user is told which character it is, in a box over target.
// True when refused.
bool RefuseDrop(HWND target, const std::vector<std::string>& utf8Paths);

// The files this start was handed (absolute native paths): a later start
// takes them back (TakeHandedFiles) to pass them on to the first instance
// with its request; the first instance gives its own to its first window
// that takes drops, as a drop on it, and those handed over by a later start
// to the window they were meant for (DeliverHandedFiles) once it takes
// drops (DragAcceptFiles).
void HandFiles(const std::vector<std::string>& files);
std::vector<std::string> TakeHandedFiles();
// Hands hwnd the files as a drop on it: WM_DROPFILES with them.  A window
// that takes no drops now (it runs a dialog of its own) is given them when
// it takes drops again.
void DeliverHandedFiles(HWND hwnd, const std::vector<std::string>& files);

// A drag over a window that takes drops: accepted when it brings files.
void EnterDrag(QDragEnterEvent* e);
// A drop on target: WM_DROPFILES posted to it with a new drop, unless the
// drop is refused (one whose paths CP932 cannot write) or brings no files.
void DeliverDrop(HWND target, QDropEvent* e);

}  // namespace win16::shell
