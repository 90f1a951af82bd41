// SPDX-License-Identifier: MIT

// The drawing service's internals, for the services that make device
// contexts (windows) and draw like the platform does (controls).
// Layer-internal; the program never includes this header.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <functional>

#include "win16/types.h"

namespace win16::gdi {

// A device context that draws into target, with its logical 0, 0 at origin
// of the image (child windows draw into their parent's image at an offset),
// clipped to clip (image coordinates).  After every drawing operation that
// touched the image, drawn (if set) receives the touched rectangle in image
// coordinates, so that the caller can have that part shown again.  0 when
// target is null or no handle is free.  Image coordinates are the image's
// device-independent pixels: an image with a device pixel ratio of 2 takes
// the same coordinates as one of 1 and is drawn at twice the resolution.
// A context's image that is made only when the context first draws:
// prepare makes it (false when it can no longer be made, and nothing is
// drawn), showsOnly tells whether the target, not made yet, shows nothing
// but the colour (so that filling with it changes nothing).
struct LazyImage {
    std::function<bool()> prepare;
    std::function<bool(const QColor&)> showsOnly;
};
HDC CreateImageDC(QImage* target, QPoint origin, const QRegion& clip, std::function<void(const QRect&)> drawn,
                  LazyImage lazy = {});
// The window whose surface the device context draws on: what DrawText
// writes there is noted as the window's shown text (accessible_impl.h).
void SetDcWindow(HDC hdc, HWND hwnd);
// Frees the device context; the objects selected into it stay.
void DeleteImageDC(HDC hdc);
bool IsDC(HDC hdc);

// The "System" font of every dialog and the font of every device context:
// IPAGothic at 16 pixels, or, where that font is missing, whatever Qt picks
// at 16 pixels.
QFont SystemFont();

// The cell that one line of text takes in a font: its height, the baseline's
// distance from the top and the row of the mnemonic underline.  A font with
// a pixel size has cells of exactly that height, as the original platform's
// fonts did: 16 for the system font.
struct TextCell {
    int height;
    int ascent;
    int underline;
};
TextCell CellOf(const QFont& font);

// 0x00BBGGRR to Qt; the top byte is ignored.
QColor ToQColor(COLORREF color);
// The colour of a solid brush; false for the null brush or a bad handle.
bool BrushColor(HBRUSH brush, QColor* color);

// One line of text, with no prefix marks or line ends: the width it takes in
// the font, and the line drawn with the painter's font and pen from origin
// on its baseline.  The two always agree: what is drawn advances by the
// width measured.
int TextRunWidth(const QFont& font, const QString& text);
void DrawTextRun(QPainter& painter, const QPoint& origin, const QString& text);

// DrawText's layout, drawn with the painter's font: lines and their
// alignment in rect by the DT_ flags, prefix marks, clipping to rect unless
// DT_NOCLIP.  The text is the pen's colour; in Qt::OpaqueMode the cells of
// the text are filled with the painter's background first.  DT_CALCRECT is
// not looked at here.
void PaintPrefixedText(QPainter& painter, const QRect& rect, const QString& text, UINT flags);
// Where PaintPrefixedText puts the text: the box around all its line cells,
// in rect's coordinates.  Its height is the text's height (0 for an empty
// text); its width is that of the widest line.
QRect PrefixedTextBox(const QFont& font, const QRect& rect, const QString& text, UINT flags);
// The pixels PaintPrefixedText inks for the text, glyphs and underlines,
// clipping aside: the box around them in rect's coordinates, empty when
// nothing is inked.  Glyphs seldom fill their cells, so this box is
// usually narrower than PrefixedTextBox's.
QRect PrefixedInkBox(const QFont& font, const QRect& rect, const QString& text, UINT flags);

}  // namespace win16::gdi
