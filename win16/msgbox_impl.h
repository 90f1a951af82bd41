// SPDX-License-Identifier: MIT

// Message boxes, laid out as the original platform laid them out, and the
// layer's own messages to the user.  Layer-internal; the program calls
// MessageBox and MessageBeep (dialog.h).
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "win16/types.h"

class QDialog;
class QWidget;

namespace win16 {

// The box's window, built and laid out but not shown; its children are
// named "icon", "text" and, in their order, "button".  Its result is the
// answer (IDOK, IDYES, ...), or 0 when it closed without one.
std::unique_ptr<QDialog> MakeMessageBox(QWidget* parent, const QString& text, const QString& caption, UINT style);

// A path (UTF-8) that the program could not keep: one with a character
// CP932 cannot write.  For such a path the user is told which character it
// is, in a box over owner, and the result is true: the caller refuses the
// path instead of handing the program a substitute.
bool RefuseUnwritablePath(HWND owner, const std::string& utf8Path);

}  // namespace win16
