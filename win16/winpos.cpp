// SPDX-License-Identifier: MIT

// Window geometry, visibility, activation, focus and the system metrics.
//
// Geometry follows the original platform: a top-level window's rectangle
// includes its caption, border and menu bar, with the sizes that
// GetSystemMetrics reports, around a client area of exactly the size the
// program asked for.  Where the desktop's window manager draws the caption
// and border itself, the layer keeps the client area where that arithmetic
// puts it and lets the manager frame it.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QWidget>

#include "win16/desktop_impl.h"
#include "win16/fontsetup_impl.h"
#include "win16/seams_impl.h"
#include "win16/message.h"
#include "win16/paint_impl.h"
#include "win16/window.h"
#include "win16/window_impl.h"
#include "win16/winpos_impl.h"

namespace win16 {
namespace {

// The metrics of the original platform with its 16-pixel Japanese system font.
constexpr int kCaption = 20;
constexpr int kBorder = 1;
constexpr int kDialogFrame = 4;
constexpr int kMenu = 20;
constexpr int kScrollArrow = 17;
constexpr int kIcon = 32;

// The widest border and the highest title bar that a desktop's frame is
// taken to add where it puts its frame at the window's asked place.
constexpr int kDeskBorderAtMost = 16;
constexpr int kDeskTitleAtMost = 48;

HWND focusHwnd = 0;
HWND activeHwnd = 0;

bool IsTopLevel(const WindowRecord* w)
{
    return w->parent == 0;
}

bool HasCaption(DWORD style)
{
    return (style & WS_CAPTION) == WS_CAPTION;
}

int MenuHeight(const WindowRecord* w)
{
    return (IsTopLevel(w) && w->menu) ? kMenu : 0;
}

void InvalidateTree(HWND hwnd)
{
    for (HWND h : AllWindows()) {
        if (h != hwnd && !IsChildOf(h, hwnd))
            continue;
        WindowRecord* w = Wnd(h);
        if (w->client)
            Invalidate(w, QRegion(w->client->rect()), true);
    }
}

// Asks the desktop to activate a window being mapped once its first picture
// is on the screen, when none of the program's windows is active (its first
// window).  Asked at once, Qt sends the request when the map is done and
// waits for the display's answer, and the window manager's focus change and
// the window's new state reach Qt ahead of the first expose, so the window
// shows empty a millisecond longer.  A window opened from an active one (a
// dialog) is activated at once, so that keys typed meanwhile reach it.  The
// request is dropped if a window of the program has become active meanwhile
// (the window manager focuses new windows, the user may click another), or
// the program has activated another window (a message box at start) or
// hidden this one.
class ActivateWhenShown : public QObject {
public:
    ActivateWhenShown(QWindow* window, HWND hwnd)
        : QObject(window)
        , hwnd_(hwnd)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // Queued: the expose paints first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    WindowRecord* w = Wnd(hwnd_);
                    if (w != nullptr && w->frame && activeHwnd == hwnd_ && w->visible && !w->minimized &&
                        QApplication::activeWindow() == nullptr)
                        w->frame->activateWindow();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    HWND hwnd_;
};

void Activate(WindowRecord* w, bool newlyShown = false)
{
    if (!w->frame)
        return;
    activeHwnd = w->hwnd;
    // On the platform an activated minimized window stays an icon.  Asking
    // the desktop to activate it would have it restored (xfwm4 does), and
    // the program never asked for that: a dialog that ends gives the
    // activation back to its owner, the watching window among them.
    if (w->minimized)
        return;
    // A window being mapped goes on top of its siblings anyway.  Raising it
    // as well restacks it once more, and the window manager's answer to that
    // reaches Qt ahead of the first picture.
    if (!newlyShown)
        w->frame->raise();
    QWindow* window = w->frame->windowHandle();
    if (newlyShown && window != nullptr && !window->isExposed() && QApplication::activeWindow() == nullptr) {
        new ActivateWhenShown(window, w->hwnd);
        return;
    }
    w->frame->activateWindow();
}

}  // namespace

NonClient NonClientOf(DWORD style, bool hasMenu)
{
    if (style & WS_CHILD)
        return {0, 0, 0, 0};
    int border = 0;
    if ((style & DS_MODALFRAME) || (style & WS_THICKFRAME))
        border = kDialogFrame;
    else if (style & (WS_BORDER | WS_DLGFRAME))
        border = kBorder;
    // The caption's height includes the border line above it.
    int top = HasCaption(style) ? kCaption + (border - kBorder) : border;
    return {border, top + (hasMenu ? kMenu : 0), border, border};
}

namespace {

int FloorHalf(int n)
{
    return n >= 0 ? n / 2 : -((1 - n) / 2);
}

// Where the client's edge goes along one axis so that the desktop's frame
// (before, after) keeps the middle of the original frame (origBefore,
// origAfter), an odd pixel going to the far side.
int ShiftAlong(int origBefore, int origAfter, int before, int after)
{
    return FloorHalf(origBefore + origAfter - before - after + 1) + before - origBefore;
}

}  // namespace

void FitDesktopFrame(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !w->frame || !IsTopLevel(w) || !HasCaption(w->style) || w->minimized)
        return;
    QWidget* f = w->frame;
    QRect inner = f->geometry();
    QRect outer = f->frameGeometry();
    QMargins desk(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                  outer.bottom() - inner.bottom());
    // A desktop that has not told its frame yet, or draws none, leaves the
    // window where the layer's own arithmetic put it.
    if (desk.isNull())
        return;
    NonClient nc = NonClientOf(w->style, false);
    QPoint shift(ShiftAlong(nc.left, nc.right, desk.left(), desk.right()),
                 ShiftAlong(nc.top, nc.bottom, desk.top(), desk.bottom()));
    // The frame stays on the screen where the program's rectangle was on it.
    QRect wanted = outer.translated(shift - w->frameShift);
    QRect asked(inner.topLeft() - w->frameShift - QPoint(nc.left, nc.top),
                QSize(inner.width() + nc.left + nc.right, inner.height() + nc.top + nc.bottom));
    QRect screen(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (asked.left() >= screen.left() && wanted.left() < screen.left())
        shift.rx() += screen.left() - wanted.left();
    if (asked.top() >= screen.top() && wanted.top() < screen.top())
        shift.ry() += screen.top() - wanted.top();
    if (asked.right() <= screen.right() && wanted.right() > screen.right() && wanted.width() <= screen.width())
        shift.rx() -= wanted.right() - screen.right();
    if (asked.bottom() <= screen.bottom() && wanted.bottom() > screen.bottom() && wanted.height() <= screen.height())
        shift.ry() -= wanted.bottom() - screen.bottom();
    if (shift == w->frameShift)
        return;
    // setGeometry, not move: the position is the client's, frame excluded.
    w->askedAt = inner.topLeft() + shift - w->frameShift;
    f->setGeometry(QRect(w->askedAt, inner.size()));
    w->frameShift = shift;
}

bool KeepAskedPlace(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !w->frame || !IsTopLevel(w) || w->minimized)
        return false;
    // A window without a caption (the time signal) stands exactly where
    // the program put it, which is on the screen: i3 even centres one asked
    // to stand at 0,0.  Of a captioned window only the manager's own frame
    // put where the window should have stood is undone: the window then
    // stands a border's width to the right and a title bar's height lower.
    // A manager that moved it for a reason of its own, such as keeping it
    // on the screen, keeps its place.
    QPoint off = w->frame->geometry().topLeft() - w->askedAt;
    if (off.isNull())
        return false;
    bool frameOnly = off.x() >= 0 && off.y() >= 0 && off.x() <= kDeskBorderAtMost && off.y() <= kDeskTitleAtMost;
    if (HasCaption(w->style) && !frameOnly)
        return false;
    w->frame->setGeometry(QRect(w->askedAt, w->frame->size()));
    return true;
}

void ForgetFocus(HWND hwnd)
{
    if (focusHwnd == hwnd)
        focusHwnd = 0;
    if (activeHwnd == hwnd)
        activeHwnd = 0;
}

// Keeps the layer's idea of the focus in step with what the user does.
void TrackQtFocus(QWidget* now)
{
    HWND h = HwndOfWidget(now);
    // Qt puts its focus on a window's own surface when the control the
    // program focused cannot take Qt's focus (a static): the program's focus
    // stays where it put it.
    if (h != 0 && h == TopLevelOf(h) && IsWindow(focusHwnd) && IsChildOf(focusHwnd, h))
        return;
    if (h != 0) {
        focusHwnd = h;
        activeHwnd = TopLevelOf(h);
    }
}

}  // namespace win16

using namespace win16;

BOOL ShowWindow(HWND hwnd, int showCommand)
{
    if (desktop::Current().activateOtherWindow(hwnd))
        return TRUE;
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !w->frame)
        return FALSE;
    // A child of a hidden window is only marked shown; Qt lays out and
    // measures nothing before its window is shown.
    if (IsTopLevel(w) || w->frame->window()->isVisible())
        AwaitFontConfiguration();
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    bool wasMinimized = w->minimized;
    bool activate = false;
    QWidget* f = w->frame;
    switch (showCommand) {
    case SW_HIDE:
        desktop::Current().endStandIn(w);
        f->hide();
        w->visible = false;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        if (IsTopLevel(w)) {
            desktop::Current().minimize(w);
        } else {
            f->show();
        }
        w->visible = true;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        if (IsTopLevel(w)) {
            desktop::Current().endStandIn(w);
            f->showNormal();
        } else {
            f->show();
        }
        w->minimized = false;
        w->visible = true;
        activate = true;
        break;
    default:  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE, SW_SHOWMAXIMIZED
        // A window that the tray icon stands for stays an icon, as a
        // minimized window does.
        if (!desktop::Current().standsIn(w))
            f->show();
        w->visible = true;
        activate = showCommand == SW_SHOW || showCommand == SW_SHOWMAXIMIZED;
        break;
    }
    if (w->visible && (!wasVisible || (wasMinimized && !w->minimized)))
        InvalidateTree(hwnd);
    if (activate && IsTopLevel(w) && !w->minimized)
        Activate(w, !wasVisible);
    return wasVisible;
}

void UpdateWindow(HWND hwnd)
{
    if (WindowNeedsPaint(hwnd))
        SendMessage(hwnd, WM_PAINT, 0, 0);
}

BOOL IsIconic(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    return w && w->minimized ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    for (WindowRecord* w = Wnd(hwnd); w; w = Wnd(w->parent)) {
        if (!w->visible)
            return FALSE;
        if (w->parent == 0)
            return TRUE;
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    return w && w->enabled ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr)
        return FALSE;
    BOOL wasDisabled = w->enabled ? FALSE : TRUE;
    // As on the platform, WM_ENABLE tells of a change only.
    if (w->enabled == (enable != 0))
        return wasDisabled;
    w->enabled = enable != 0;
    // A disabled top-level window only stops taking input (the layer's event
    // filter sees to that); its controls keep their look, as on the original
    // platform.  A disabled control shows it.
    if (!IsTopLevel(w) && w->frame)
        w->frame->setEnabled(w->enabled);
    if (!IsTopLevel(w) && w->client)
        Invalidate(w, QRegion(w->client->rect()), true);
    SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

HWND SetFocus(HWND hwnd)
{
    HWND previous = focusHwnd;
    WindowRecord* w = Wnd(hwnd);
    if (hwnd != 0 && w == nullptr)
        return 0;
    if (previous == hwnd) {
        // A click on a control that takes no focus leaves Qt's focus on the
        // dialog's surface while the program's stays put: the keys must
        // come back to the control the program focuses again.
        if (w && w->client && !w->client->hasFocus())
            w->client->setFocus(Qt::OtherFocusReason);
        return previous;
    }
    focusHwnd = hwnd;
    if (w && w->client) {
        w->client->setFocus(Qt::OtherFocusReason);
        activeHwnd = TopLevelOf(hwnd);
    }
    if (previous && IsWindow(previous))
        SendMessage(previous, WM_KILLFOCUS, hwnd, 0);
    if (hwnd)
        SendMessage(hwnd, WM_SETFOCUS, previous, 0);
    return previous;
}

HWND GetFocus()
{
    return IsWindow(focusHwnd) ? focusHwnd : 0;
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND previous = activeHwnd;
    if (desktop::Current().activateOtherWindow(hwnd))
        return previous;
    WindowRecord* w = Wnd(TopLevelOf(hwnd));
    if (w)
        Activate(w);
    return previous;
}

HWND GetActiveWindow()
{
    return IsWindow(activeHwnd) ? activeHwnd : 0;
}

void GetClientRect(HWND hwnd, RECT* rect)
{
    *rect = RECT{0, 0, 0, 0};
    WindowRecord* w = Wnd(hwnd);
    if (w && w->client)
        *rect = RECT{0, 0, (int16_t)w->client->width(), (int16_t)w->client->height()};
}

void GetWindowRect(HWND hwnd, RECT* rect)
{
    *rect = RECT{0, 0, 0, 0};
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !w->client)
        return;
    QWidget* c = w->client;
    QPoint origin = c->mapToGlobal(QPoint(0, 0)) - w->frameShift;
    NonClient nc = NonClientOf(w->style, IsTopLevel(w) && w->menu);
    rect->left = (int16_t)(origin.x() - nc.left);
    rect->top = (int16_t)(origin.y() - nc.top);
    rect->right = (int16_t)(origin.x() + c->width() + nc.right);
    rect->bottom = (int16_t)(origin.y() + c->height() + nc.bottom);
}

void ScreenToClient(HWND hwnd, POINT* point)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !w->client)
        return;
    QPoint p = w->client->mapFromGlobal(QPoint(point->x, point->y));
    point->x = (int16_t)p.x();
    point->y = (int16_t)p.y();
}

void ClientToScreen(HWND hwnd, POINT* point)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !w->client)
        return;
    QPoint p = w->client->mapToGlobal(QPoint(point->x, point->y));
    point->x = (int16_t)p.x();
    point->y = (int16_t)p.y();
}

void MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !w->frame)
        return;
    if (!IsTopLevel(w)) {
        w->frame->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    } else {
        NonClient nc = NonClientOf(w->style, w->menu != 0);
        int cw = std::max(width - nc.left - nc.right, 0);
        int ch = std::max(height - nc.top - nc.bottom, 0);
        int menu = MenuHeight(w);
        if (HasCaption(w->style)) {
            // The window manager draws caption and border: the widget is the
            // menu bar and the client area.
            w->frame->setFixedSize(cw, ch + menu);
            w->askedAt = QPoint(x + nc.left + w->frameShift.x(), y + nc.top - menu + w->frameShift.y());
            w->frame->setGeometry(QRect(w->askedAt, QSize(cw, ch + menu)));
            w->client->setGeometry(0, menu, cw, ch);
        } else {
            w->frame->setFixedSize(width, height);
            w->askedAt = QPoint(x, y);
            w->frame->setGeometry(x, y, width, height);
            w->client->setGeometry(nc.left, nc.top, cw, ch);
        }
    }
    if (repaint && w->client)
        InvalidateTree(hwnd);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !w->frame)
        return FALSE;
    if (!(flags & SWP_NOZORDER) && IsTopLevel(w)) {
        if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            bool on = insertAfter == HWND_TOPMOST;
            if (w->topmost != on) {
                bool shown = w->frame->isVisible();
                w->frame->setWindowFlag(Qt::WindowStaysOnTopHint, on);
                if (shown)
                    w->frame->show();
                w->topmost = on;
            }
        }
        if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST)
            w->frame->raise();
    }
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        RECT r;
        GetWindowRect(hwnd, &r);
        if (!IsTopLevel(w)) {
            POINT p{r.left, r.top};
            ScreenToClient(w->parent, &p);
            r = RECT{p.x, p.y, (int16_t)(p.x + r.right - r.left), (int16_t)(p.y + r.bottom - r.top)};
        }
        int nx = (flags & SWP_NOMOVE) ? r.left : x;
        int ny = (flags & SWP_NOMOVE) ? r.top : y;
        int nw = (flags & SWP_NOSIZE) ? r.right - r.left : cx;
        int nh = (flags & SWP_NOSIZE) ? r.bottom - r.top : cy;
        MoveWindow(hwnd, nx, ny, nw, nh, (flags & SWP_NOREDRAW) ? FALSE : TRUE);
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    if (!(flags & SWP_NOACTIVATE) && IsTopLevel(w) && w->visible)
        Activate(w);
    return TRUE;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        int width = 640, height = 480;
        if (!seams::ScreenSizeOverride(&width, &height)) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                width = screen->geometry().width();
                height = screen->geometry().height();
            }
        }
        return index == SM_CXSCREEN ? width : height;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return kScrollArrow;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDialogFrame;
    case SM_CXICON:
    case SM_CYICON: return kIcon;
    case SM_CYMENU: return kMenu;
    default: return 0;
    }
}

DWORD GetDialogBaseUnits()
{
    // The original platform with its Japanese system font: 8 x 16 pixels.
    return (DWORD)MAKELONG(8, 16);
}
