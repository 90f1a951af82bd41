// SPDX-License-Identifier: MIT

// Message boxes, laid out as the original platform laid them out, and the
// layer's own messages to the user.  Layer-internal; the program calls
// MessageBox and MessageBeep (dialog.h).
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "win16/types.h"

class QDialog;
class QWidget;

namespace win16 {

// Where the parts of a message box stand in its client area, in pixels: the
// icon at the top left (empty without one), the text to its right, and the
// buttons in one row, centred under both.  The box is as wide as its text
// or its row of buttons needs, whichever is wider.
struct MessageBoxLayout {
    QSize client;
    QRect icon;
    QRect text;
    std::vector<QRect> buttons;
};
MessageBoxLayout LayOutMessageBox(const QString& text, bool hasIcon, const std::vector<QString>& buttonTexts);

// The box's window, built and laid out but not shown; its children are
// named "icon", "text" and, in their order, "button".  Its result is the
// answer (IDOK, IDYES, ...), or 0 when it closed without one.
std::unique_ptr<QDialog> MakeMessageBox(QWidget* parent, const QString& text, const QString& caption, UINT style);

// Runs a message box whose text the layer writes (in Unicode, so that it
// can name a character CP932 has not), captioned with the title of the
// program's main window: the top-level window that owns owner's window.
int LayerMessageBox(HWND owner, const QString& text, UINT style);

// A path (UTF-8) that the program could not keep: one with a character
// CP932 cannot write.  For such a path the user is told which character it
// is, in a box over owner, and the result is true: the caller refuses the
// path instead of handing the program a substitute.
bool RefuseUnwritablePath(HWND owner, const std::string& utf8Path);

}  // namespace win16
