// SPDX-License-Identifier: MIT

#include "win16/controls/control_impl.h"

#include <QApplication>
#include <QPalette>

#include "win16/codec.h"
#include "win16/gdi.h"
#include "win16/gdi_impl.h"
#include "win16/message.h"
#include "win16/window.h"

namespace win16 {

// Registers the predefined window classes and holds the helpers that the controls share for
// colours, text, focus marks, frames and notifications. Colours take a round trip: a control asks
// its parent through a scratch device context, and what the parent sets there is read back as Qt
// colours, with the system palette as the answer when there is no parent. The painting helpers
// save and restore the painter, so the caller's pen and transform survive them.
void EnsurePredefinedClasses()
{
    static bool done = false;
    if (done)
        return;
    // Set before the registrations, so that a call made while they run returns at once.
    done = true;
    controls::RegisterStatic();
    controls::RegisterButton();
    controls::RegisterListBox();
    controls::RegisterEdit();
    controls::RegisterComboBox();
    controls::RegisterScrollBar();
}

LRESULT DefaultControlColor(HDC hdc, UINT type)
{
    QPalette palette = QApplication::palette();
    bool field = type == CTLCOLOR_EDIT || type == CTLCOLOR_LISTBOX;
    QColor text = palette.color(QPalette::WindowText);
    QColor back = palette.color(field ? QPalette::Base : QPalette::Window);
    SetTextColor(hdc, RGB(text.red(), text.green(), text.blue()));
    SetBkColor(hdc, RGB(back.red(), back.green(), back.blue()));
    // One brush for fields and one for all else, each made on first need and then handed out again
    // and again, so a caller must not delete it.
    static HBRUSH fieldBrush = 0, windowBrush = 0;
    HBRUSH& brush = field ? fieldBrush : windowBrush;
    if (brush == 0)
        brush = CreateSolidBrush(RGB(back.red(), back.green(), back.blue()));
    return (LRESULT)brush;
}

namespace controls {

Colors AskParentColors(HWND control, UINT ctlType)
{
    // A single pixel is enough: nothing is read from the image, it only gives the parent a device
    // context to set colours on.
    static QImage scratch(1, 1, QImage::Format_RGB32);
    HDC hdc = gdi::CreateImageDC(&scratch, QPoint(0, 0), QRegion(0, 0, 1, 1), nullptr);
    WindowRecord* w = Wnd(control);
    HWND parent = w ? w->parent : 0;
    LRESULT answer = parent ? SendMessage(parent, WM_CTLCOLOR, hdc, MAKELPARAM(control, ctlType))
                            : DefaultControlColor(hdc, ctlType);
    Colors c;
    c.text = gdi::ToQColor(GetTextColor(hdc));
    c.background = gdi::ToQColor(GetBkColor(hdc));
    QColor brush;
    // A brush wins over the background colour set on the device context. An answer of 0 leaves
    // hasBrush false and that colour in place.
    if (answer && gdi::BrushColor((HBRUSH)(WORD)answer, &brush)) {
        c.background = brush;
        c.hasBrush = true;
    }
    gdi::DeleteImageDC(hdc);
    return c;
}

QString TextOf(const WindowRecord* w)
{
    return w ? QString::fromStdString(Cp932ToUtf8(w->text)) : QString();
}

bool TextPlaceOf(HWND control, TextPlace* place)
{
    WindowRecord* w = Wnd(control);
    if (w == nullptr)
        return false;
    if (w->className == "STATIC")
        return StaticTextPlace(control, place);
    if (w->className == "BUTTON")
        return ButtonTextPlace(control, place);
    return false;
}

void PaintFocusRect(QPainter& painter, const QRect& around, const QColor& ink)
{
    QRect r = around.adjusted(-1, 0, 1, 0);
    painter.save();
    QPen dots(ink, 0, Qt::CustomDashLine);
    dots.setDashPattern({1, 1});
    dots.setCosmetic(true);
    painter.setPen(dots);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // drawRect's outline reaches one pixel past the width and height, hence the -1: text at x 10,
    // 20 wide, gets dots from 9 to 30.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.restore();
}

void FillFrame(QPainter& painter, const QRect& rect, const QColor& ink)
{
    // A line one unit wide at a scale of 1.5 covers one and a half pixels
    // and comes out one or two pixels wide depending on where it falls.  So
    // the frame's edges are put on the device's pixels, and each line is
    // the scale, rounded, wide.
    QTransform toDevice = painter.deviceTransform();
    QRectF outer = toDevice.mapRect(QRectF(rect));
    int left = qRound(outer.left()), top = qRound(outer.top());
    int right = std::max(qRound(outer.right()), left + 1), bottom = std::max(qRound(outer.bottom()), top + 1);
    // At a scale of 1.5 each line is 2 pixels wide; below 0.5 the minimum of 1 keeps it visible.
    int across = std::max(1, qRound(toDevice.m11())), down = std::max(1, qRound(toDevice.m22()));
    painter.save();
    // Cancels the whole mapping to the device, so the fills below count in its pixels.
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
    painter.fillRect(QRect(left, top, right - left, std::min(down, bottom - top)), ink);
    painter.fillRect(QRect(left, std::max(bottom - down, top), right - left, std::min(down, bottom - top)), ink);
    painter.fillRect(QRect(left, top, std::min(across, right - left), bottom - top), ink);
    painter.fillRect(QRect(std::max(right - across, left), top, std::min(across, right - left), bottom - top), ink);
    painter.restore();
}

void Notify(HWND control, WORD code)
{
    WindowRecord* w = Wnd(control);
    if (w && w->parent)
        PostMessage(w->parent, WM_COMMAND, (WPARAM)w->id, MAKELPARAM(control, code));
}

}  // namespace controls
}  // namespace win16
