// The shell's side of a drop (drop.cpp), for the windows' surfaces: it turns
// the files of a real drop into the HDROP that WM_DROPFILES carries.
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
// is refused whole, before the window hears of it; once the desktop's drop is over, the user is told
// which character it is, in a box over target.  True when refused.
bool RefuseDrop(HWND target, const std::vector<std::string>& utf8Paths);

// A drag over a window that takes drops: accepted when it brings files.
void EnterDrag(QDragEnterEvent* e);
// A drop on target: WM_DROPFILES posted to it with a new drop, unless the
// drop is refused (RefuseDrop) or brings no files.
void DeliverDrop(HWND target, QDropEvent* e);

}  // namespace win16::shell
