// SPDX-License-Identifier: MIT

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include "win16/surface_impl.h"
#include "win16/testing/win16test.h"
#include "win16/window_impl.h"

namespace win16test {

// Lets tests look at a window's Qt widgets and send them input. Each function finds the window
// record through Wnd and, when the record or the widget it needs is missing, returns an empty or
// false result or does nothing. Input is made as Qt events and handed over with sendEvent, so the
// handlers have run by the time the call returns. Positions are relative to the client widget.
Grab GrabWindow(HWND hwnd)
{
    Grab g;
    win16::WindowRecord* w = win16::Wnd(hwnd);
    if (w == nullptr || !w->frame)
        return g;
    // The grab is in device pixels, so at a pixel ratio of 2 a frame 100 wide gives a width of
    // 200.
    QImage image = w->frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    g.width = image.width();
    g.height = image.height();
    g.pixels.resize((size_t)g.width * (size_t)g.height);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            QRgb c = image.pixel(x, y);
            // Rows follow one another from the top: at width 100, x 3 and y 2 is entry 203. RGB
            // rebuilds the value because COLORREF keeps red in the low byte, where QRgb keeps
            // blue.
            g.pixels[(size_t)y * (size_t)g.width + (size_t)x] = RGB(qRed(c), qGreen(c), qBlue(c));
        }
    return g;
}

bool HasBackingImage(HWND hwnd)
{
    win16::WindowRecord* w = win16::Wnd(hwnd);
    // Asks for the slot because SurfaceImage would make the missing image, and the answer would
    // then be yes every time.
    return w && w->surface && !win16::SurfaceImageSlot(w->surface)->isNull();
}

bool IsTopmost(HWND hwnd)
{
    win16::WindowRecord* w = win16::Wnd(hwnd);
    return w && w->frame && (w->frame->windowFlags() & Qt::WindowStaysOnTopHint);
}

namespace {
// Keys not listed give 0, so a test that needs another key needs a case here. Shift matters for
// Tab alone, which Qt reports as Backtab when shifted.
int QtKeyOf(int virtualKey, bool shift)
{
    switch (virtualKey) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return shift ? Qt::Key_Backtab : Qt::Key_Tab;
    case VK_SPACE: return Qt::Key_Space;
    case VK_F4: return Qt::Key_F4;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    default: return (virtualKey >= 'A' && virtualKey <= 'Z') ? Qt::Key_A + (virtualKey - 'A') : 0;
    }
}
}  // namespace

void PressKey(HWND hwnd, int virtualKey, bool alt, bool shift)
{
    int qtKey = QtKeyOf(virtualKey, shift);
    win16::WindowRecord* w = win16::Wnd(hwnd);
    if (w == nullptr || !w->client)
        return;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    if (alt)
        mods |= Qt::AltModifier;
    if (shift)
        mods |= Qt::ShiftModifier;
    // A typed key carries its character, as the desktop delivers it.
    QString text;
    if (virtualKey >= 'A' && virtualKey <= 'Z' && !alt)
        text = QChar(shift ? virtualKey : virtualKey - 'A' + 'a');
    else if (virtualKey == VK_SPACE && !alt)
        text = QStringLiteral(" ");
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
    QWidget* target = QApplication::focusWidget();
    // The focus may be in another top-level window, or nowhere; the keys then go to this window's
    // client widget.
    if (target == nullptr || target->window() != w->client->window())
        target = w->client;
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

void Click(HWND hwnd, int x, int y, bool right)
{
    win16::WindowRecord* w = win16::Wnd(hwnd);
    if (w == nullptr || !w->client)
        return;
    QWidget* target = w->client->childAt(x, y);
    QPoint at(x, y);
    // A child that lets the mouse through must not get the click itself, so the client takes it,
    // with the position left unmapped.
    if (target == nullptr || target->testAttribute(Qt::WA_TransparentForMouseEvents))
        target = w->client;
    else
        at = target->mapFrom(w->client.data(), at);
    Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
    QPointF global = target->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button, Qt::NoModifier);
    // The last button argument is what is still held after the event: the button itself on press,
    // none on release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

bool DropFiles(HWND hwnd, const std::vector<std::string>& utf8Paths, int x, int y)
{
    win16::WindowRecord* w = win16::Wnd(hwnd);
    if (w == nullptr || !w->client || !w->client->acceptDrops())
        return false;
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& path : utf8Paths)
        urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
    mime.setUrls(urls);
    QPointF at(x, y);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->client, &enter);
    // A target that refuses the drag on entry never sees the drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Starts as refused, so the result is true only if a handler accepts the drop.
    drop.ignore();
    QApplication::sendEvent(w->client, &drop);
    return drop.isAccepted();
}

}  // namespace win16test
