// SPDX-License-Identifier: MIT

// The predefined controls ("STATIC", "BUTTON", "LISTBOX", "EDIT",
// "COMBOBOX", "SCROLLBAR"): each is a Qt widget with a window record and a
// window procedure of the layer.  What the program sees (messages, colours
// asked of the parent with WM_CTLCOLOR, notifications sent as WM_COMMAND)
// follows the original platform; the drawing and the typing are Qt's.
//
// Notifications are posted, never sent from inside a Qt event handler, so
// that a command that opens a modal dialog runs from the layer's own loop.
#pragma once

#include <QColor>
#include <QKeyEvent>
#include <QPainter>
#include <QRect>
#include <QString>

#include "win16/types.h"
#include "win16/window_impl.h"

namespace win16 {

// Registers the predefined control classes on first use.
void EnsurePredefinedClasses();
// What WM_CTLCOLOR gives when nobody colours the control.
LRESULT DefaultControlColor(HDC hdc, UINT type);

}  // namespace win16

namespace win16::controls {

// The colours of a control as its parent decides them in WM_CTLCOLOR.
struct Colors {
    QColor text;
    QColor background;
    bool hasBrush = false;  // false: the parent gave no brush
};
Colors AskParentColors(HWND control, UINT ctlType);

// The window's text for Qt.
QString TextOf(const WindowRecord* w);

// Posts a notification to the control's parent as WM_COMMAND, with the
// control's handle and the code in lParam as the original platform packs them.
void Notify(HWND control, WORD code);

// Where a control draws its text: the rectangle and DT_ flags of its call
// of the layer's text drawing, in its client coordinates, and the bounds
// the text must stay inside to be seen whole.  For most controls the whole
// cells of the text must lie in the bounds; for a push button, whose
// caption may take its cells' blank edges over the frame, its glyphs.
struct TextPlace {
    QString text;
    QRect rect;
    UINT flags = 0;
    QRect bounds;
    bool glyphsOnly = false;
};
// False for a control that shows no text of its own.
bool TextPlaceOf(HWND control, TextPlace* place);
bool StaticTextPlace(HWND control, TextPlace* place);
bool ButtonTextPlace(HWND control, TextPlace* place);

// The dotted rectangle the original platform draws round the text of the
// control that holds the focus; around is the text's own rectangle.
void PaintFocusRect(QPainter& painter, const QRect& around, const QColor& ink);
// A frame of one-unit lines around rect, in whole pixels of the device: at
// a scale such as 1.5 each line comes out equally wide all round.
void FillFrame(QPainter& painter, const QRect& rect, const QColor& ink);

// Whether a key is a letter or digit typed without Alt or Control: on a
// button, which takes no characters, the mnemonic of that letter.
bool IsPlainLetter(const QKeyEvent* e);

// Whether a static control of this style shows its text.
bool IsStaticText(DWORD style);

// Internal messages of the layer's controls, above the program's own range.
constexpr UINT kFocusNextControl = 0x7F00;

void RegisterStatic();
void RegisterButton();
void RegisterListBox();
void RegisterEdit();
void RegisterComboBox();
void RegisterScrollBar();

}  // namespace win16::controls
