// SPDX-License-Identifier: MIT

// Minimizing a top-level window, and standing in where the desktop does not.
//
// The program counts on a minimized window: it works while its window is an
// icon and stops when the user restores it.  Some window managers (tiling
// ones such as i3, and sway through XWayland) never iconify a window.  There
// the layer takes the window off the screen itself and shows the window's
// icon in the desktop's tray instead, with the caption as its tooltip; a
// click on that icon restores the window, as a double click on the icon did
// on Win16's desktop.  IsIconic stays true all the while.  Where there
// is neither minimizing nor a tray the window stays on the screen, still
// counted as minimized, and the user is told so once.
//
// On X11 the window manager says whether it offers minimizing (the window's
// _NET_WM_ALLOWED_ACTIONS) and shows whether it did it (WM_STATE becomes
// Iconic); a manager that says nothing is asked and then watched for a short
// while.  Wayland gives no such answer, and a Wayland window cannot tell
// whether it is minimized: there the layer always stands in, with the tray
// where there is one, otherwise with the window on the screen.
#include <QApplication>
#include <QGuiApplication>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "win16/codec.h"
#include "win16/dialog.h"
#include "win16/message.h"
#include "win16/trayicon_impl.h"
#include "win16/window.h"
#include "win16/window_impl.h"
#include "win16/xprops_impl.h"

namespace win16 {
namespace {

using namespace std::chrono_literals;

// How often and how long the window is watched after the request.  A
// manager iconifies at once; the long limit is for a window that it has not
// even taken in yet (shown minimized at start on a busy machine).
constexpr auto kPollEvery = 100ms;
constexpr auto kIconicWithin = 1500ms;
constexpr auto kManagedWithin = 10s;

const char kStandInProperty[] = "win16.standin";
const char kPollName[] = "win16.iconify.poll";

// ---- what the X11 window manager says ----

xcb_connection_t* XConnection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The 32-bit items of the frame's property; nothing when it has none.
std::optional<std::vector<uint32_t>> Property(QWidget* frame, const char* name)
{
    return xprops::Items(XConnection(), (xcb_window_t)frame->internalWinId(), name);
}

// Whether the manager offers to minimize the window; nothing when it does
// not say which actions it offers.
std::optional<bool> OffersMinimize(QWidget* frame)
{
    std::optional<std::vector<uint32_t>> actions = Property(frame, "_NET_WM_ALLOWED_ACTIONS");
    if (!actions)
        return std::nullopt;
    xcb_atom_t minimize = xprops::Atom(XConnection(), "_NET_WM_ACTION_MINIMIZE");
    for (uint32_t a : *actions)
        if (a == minimize)
            return true;
    return false;
}

bool OnX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// ---- standing in ----

QSystemTrayIcon* TrayIconOf(QWidget* frame)
{
    return frame->findChild<QSystemTrayIcon*>(QString(), Qt::FindDirectChildrenOnly);
}

// The timer may be the one whose timeout runs now: it is stopped and
// unnamed at once, and deleted later.
void StopPolling(QWidget* frame)
{
    for (QTimer* poll : frame->findChildren<QTimer*>(QLatin1String(kPollName), Qt::FindDirectChildrenOnly)) {
        poll->stop();
        poll->setObjectName(QString());
        poll->deleteLater();
    }
}

// Told once a run: the layer cannot hide the window anywhere.
void TellNoIconify(HWND hwnd)
{
    static bool told = false;
    if (told)
        return;
    told = true;
    std::string text, caption;
    Utf8ToCp932("このデスクトップはウィンドウをアイコン化できず、通知領域（トレイ）もありません。\n\n"
                "ウィンドウは画面に残りますが、アイコン化したものとして動き続けます。",
                text);
    caption = Wnd(hwnd) ? Wnd(hwnd)->text : std::string();
    // From the message loop, not from inside the call that asked to minimize.
    QTimer::singleShot(0, qApp, [hwnd, text, caption] {
        if (IsWindow(hwnd))
            MessageBox(hwnd, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
    });
}

void StandIn(WindowRecord* w)
{
    QWidget* frame = w->frame;
    StopPolling(frame);
    w->minimized = true;
    frame->setProperty(kStandInProperty, true);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // A window minimized at start-up has not been shown yet.
        if (!frame->isVisible())
            frame->show();
        TellNoIconify(w->hwnd);
        return;
    }
    frame->hide();
    QIcon picture = frame->windowIcon();
    if (picture.isNull())  // a tray shows nothing for an icon without a picture
        picture = QApplication::style()->standardIcon(QStyle::SP_TitleBarNormalButton);
    auto* icon = new QSystemTrayIcon(picture, frame);
    icon->setToolTip(frame->windowTitle());
    HWND hwnd = w->hwnd;
    QObject::connect(icon, &QSystemTrayIcon::activated, icon, [hwnd](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            PostMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    });
    icon->show();
}

// Watches the window after the request until the manager has iconified it,
// and stands in when it has taken the window in but left it on the screen.
void PollIconify(WindowRecord* w)
{
    QWidget* frame = w->frame;
    StopPolling(frame);
    auto* poll = new QTimer(frame);
    poll->setObjectName(QLatin1String(kPollName));
    poll->setInterval(kPollEvery);
    auto started = std::chrono::steady_clock::now();
    HWND hwnd = w->hwnd;
    QObject::connect(poll, &QTimer::timeout, poll, [hwnd, started] {
        WindowRecord* w = Wnd(hwnd);
        if (w == nullptr || !w->frame)
            return;
        std::optional<uint32_t> state = xprops::ManagerState(XConnection(), (xcb_window_t)w->frame->internalWinId());
        auto waited = std::chrono::steady_clock::now() - started;
        // A manager that has not taken the window in by the long limit is
        // too busy, or there is none: the window would be left on the
        // screen with nothing said, so the layer stands in.
        if (state == xprops::kIconicState)
            StopPolling(w->frame);
        else if ((state == xprops::kNormalState && waited > kIconicWithin) || waited > kManagedWithin)
            StandIn(w);
    });
    poll->start();
}

}  // namespace

void MinimizeTopLevel(WindowRecord* w)
{
    QWidget* frame = w->frame;
    if (StandsIn(w)) {
        w->minimized = true;
        return;
    }
    bool standIn = OnWayland() || (OnX11() && OffersMinimize(frame) == false);
    if (standIn) {
        StandIn(w);
        return;
    }
    // Marked first: Qt reports the new state from inside the call.
    w->minimized = true;
    frame->showMinimized();
    if (OnX11())
        PollIconify(w);
}

bool AwaitsIconify(const WindowRecord* w)
{
    return w->frame && !w->frame->findChildren<QTimer*>(QLatin1String(kPollName), Qt::FindDirectChildrenOnly).isEmpty();
}

bool StandsIn(const WindowRecord* w)
{
    // The icon stands only for a top-level window; a child's frame is not
    // asked (a property read by name, at every show of every control).
    return w->parent == 0 && w->frame && w->frame->property(kStandInProperty).toBool();
}

void EndStandIn(WindowRecord* w)
{
    QWidget* frame = w->frame;
    if (!frame)
        return;
    StopPolling(frame);
    delete TrayIconOf(frame);
    frame->setProperty(kStandInProperty, QVariant());
}

}  // namespace win16
