// The Qt side of windows: the top-level frame, the client surface that keeps
// what the program drew, painting regions and device contexts for windows,
// and Qt's input turned into messages.
//
// Every window the program paints has a backing image.  What the program
// draws at any time (with GetDC as well as in WM_PAINT) goes into the image
// and stays until that area is painted again, as on the original platform;
// Qt only ever copies the image to the screen.  WM_PAINT comes from the
// layer's own update regions, not from Qt's exposures.
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWidget>
#include <QWindow>
#include <QtMath>

#include "win16/dialog.h"
#include "win16/codec.h"
#include "win16/dialog_impl.h"
#include "win16/gdi.h"
#include "win16/gdi_qt.h"
#include "win16/icon_impl.h"
#include "win16/menu_impl.h"
#include "win16/message.h"
#include "win16/shell.h"
#include "win16/shell_impl.h"
#include "win16/surface_impl.h"
#include "win16/trayicon_impl.h"
#include "win16/window.h"
#include "win16/window_impl.h"
#include "win16/winpos_impl.h"

namespace win16 {
namespace {

std::vector<std::string> LocalFiles(const QMimeData* mime)
{
    std::vector<std::string> paths;
    if (mime == nullptr || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

void Tag(QWidget* widget, HWND hwnd)
{
    widget->setProperty("win16.hwnd", (uint)hwnd);
}

QColor InitialColor(const WindowRecord* w)
{
    QColor c;
    if (w->background && gdi::BrushColor(w->background, &c))
        return c;
    return DialogBackground();
}

WORD MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    WORD keys = 0;
    if (buttons & Qt::LeftButton) keys |= 0x0001;
    if (buttons & Qt::RightButton) keys |= 0x0002;
    if (mods & Qt::ShiftModifier) keys |= 0x0004;
    if (mods & Qt::ControlModifier) keys |= 0x0008;
    if (buttons & Qt::MiddleButton) keys |= 0x0010;
    return keys;
}

// The top-level frame: closing it from the desktop asks the window to close
// itself; minimizing and restoring from the desktop keep IsIconic true to
// what the user sees.
class TopLevelWidget : public QWidget {
public:
    TopLevelWidget(HWND hwnd, QWidget* owner, Qt::WindowFlags flags) : QWidget(owner, flags), hwnd_(hwnd)
    {
        Tag(this, hwnd);
    }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        if (IsWindow(hwnd_))
            PostMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
    }

    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::WindowStateChange) {
            if (WindowRecord* w = Wnd(hwnd_)) {
                bool minimized = isMinimized();
                if (StandsIn(w)) {
                    // While the layer stands in for the icon, what the
                    // manager makes of the window does not change that it
                    // is one.
                } else if (minimized && !w->minimized && !MayMinimize(w)) {
                    // The desktop minimized a window that has no minimize box
                    // or is disabled (a modal dialog, or its owner, which
                    // some desktops minimize with it): it comes back.
                    QMetaObject::invokeMethod(this, [this] { if (isMinimized()) showNormal(); }, Qt::QueuedConnection);
                } else {
                    if (w->minimized && !minimized && w->client)
                        Invalidate(w, QRegion(w->client->rect()), true);
                    w->minimized = minimized;
                }
            }
        }
        QWidget::changeEvent(e);
    }

    // The desktop's frame is known once the window has been mapped into it.
    void showEvent(QShowEvent* e) override
    {
        QWindow* handle = windowHandle();
        if (handle != nullptr && handle != watched_) {
            handle->installEventFilter(this);
            watched_ = handle;
        }
        QWidget::showEvent(e);
    }

    bool eventFilter(QObject* target, QEvent* e) override
    {
        if (target == watched_ && e->type() == QEvent::Expose && watched_->isExposed())
            FitDesktopFrame(hwnd_);
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        WindowRecord* w = Wnd(hwnd_);
        if (w == nullptr || (w->style & WS_CAPTION) == WS_CAPTION)
            return;
        NonClient nc = NonClientOf(w->style, false);
        if (nc.left <= 0)
            return;
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
    }

private:
    static bool MayMinimize(const WindowRecord* w) { return (w->style & WS_MINIMIZEBOX) && w->enabled; }

    HWND hwnd_;
    QPointer<QWindow> watched_;
};

}  // namespace

class SurfaceWidget : public QWidget {
public:
    SurfaceWidget(HWND hwnd, QWidget* parent, QColor fill) : QWidget(parent), hwnd_(hwnd), fill_(fill)
    {
        Tag(this, hwnd);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::ClickFocus);
    }

    // The image has the screen's device pixel ratio, so that the program's
    // drawing, in the window's own units, comes out at the screen's full
    // resolution: text in the font's scaled size rather than enlarged.
    QImage& Image()
    {
        qreal ratio = devicePixelRatioF();
        if (image_.size() != DeviceSize(ratio) || image_.devicePixelRatio() != ratio)
            Resize(ratio);
        return image_;
    }

protected:
    // The image is copied one rectangle of the paint region at a time, each
    // under a clip of just that rectangle.  Under the region's whole shape
    // (the surface less its child controls) Qt blends instead of copying,
    // and hands every large blend to its pool of threads: a window with
    // controls would start several threads at its first paint and wake them
    // at every repaint.
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        QImage& image = Image();
        qreal ratio = image.devicePixelRatio();
        for (const QRect& r : e->region()) {
            p.setClipRect(r);
            p.drawImage(QRectF(r), image, QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
        }
    }

    void resizeEvent(QResizeEvent*) override { Resize(devicePixelRatioF()); }

    // Files dropped from a file manager: the window hears of them as
    // WM_DROPFILES with a drop handle, if it asked for drops.
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (!LocalFiles(e->mimeData()).empty())
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override
    {
        std::vector<std::string> paths = LocalFiles(e->mimeData());
        if (paths.empty())
            return;
        if (shell::RefuseDrop(hwnd_, paths)) {
            e->ignore();
            return;
        }
        QPoint at = e->position().toPoint();
        HDROP drop = shell::CreateDrop(paths, POINT{(int16_t)at.x(), (int16_t)at.y()});
        if (drop == 0)
            return;
        e->acceptProposedAction();
        if (!PostMessage(hwnd_, WM_DROPFILES, drop, 0))
            DragFinish(drop);
    }

    void mousePressEvent(QMouseEvent* e) override { Post(e, false); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Post(e, true); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        UINT msg = e->button() == Qt::LeftButton ? WM_LBUTTONUP
                 : e->button() == Qt::RightButton ? WM_RBUTTONUP
                 : e->button() == Qt::MiddleButton ? WM_MBUTTONUP : 0;
        if (msg)
            PostMessage(hwnd_, msg, MouseKeys(e->buttons(), e->modifiers()),
                        MAKELPARAM(e->position().x(), e->position().y()));
    }

private:
    void Post(QMouseEvent* e, bool doubleClick)
    {
        UINT msg = 0;
        switch (e->button()) {
        case Qt::LeftButton: msg = WM_LBUTTONDOWN; break;
        case Qt::RightButton: msg = WM_RBUTTONDOWN; break;
        case Qt::MiddleButton: msg = WM_MBUTTONDOWN; break;
        default: return;
        }
        // Only classes that ask for double clicks get them; the others see a
        // second press, as on the original platform.
        if (doubleClick && msg == WM_LBUTTONDOWN && WantsDoubleClicks(hwnd_))
            msg = WM_LBUTTONDBLCLK;
        PostMessage(hwnd_, msg, MouseKeys(e->buttons(), e->modifiers()),
                    MAKELPARAM(e->position().x(), e->position().y()));
    }

    QSize DeviceSize(qreal ratio) const
    {
        QSize logical = size().expandedTo(QSize(1, 1));
        return QSize(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio));
    }

    void Resize(qreal ratio)
    {
        QImage next(DeviceSize(ratio), QImage::Format_RGB32);
        next.setDevicePixelRatio(ratio);
        next.fill(fill_);
        bool rescaled = !image_.isNull() && image_.devicePixelRatio() != ratio;
        if (!image_.isNull()) {
            QPainter p(&next);
            p.drawImage(0, 0, image_);
        }
        image_ = next;
        // On a screen of another scale the old drawing is only enlarged or
        // shrunk: the window paints itself again at the new resolution.
        if (rescaled)
            Invalidate(Wnd(hwnd_), QRegion(rect()), true);
    }

    HWND hwnd_;
    QColor fill_;
    QImage image_;
};

namespace {

// Whether the event is input of some kind: what a disabled window refuses.
bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// Keeps a disabled window (the owner of a modal dialog) from taking input of
// any kind.  A shortcut override accepted here tells Qt that the key is no
// shortcut, so that neither a button's mnemonic nor the menu bar acts on it;
// a drag refused here shows the desktop that nothing may be dropped.
bool RefuseInput(QEvent* e)
{
    e->ignore();
    if (e->type() == QEvent::ShortcutOverride)
        e->accept();
    return true;
}

// Keys that the dialog manager and the default window procedure act on
// become messages for the focus window; everything else (typing, input
// methods, arrows in lists) stays with Qt's own controls.
class InputFilter : public QObject {
protected:
    bool eventFilter(QObject* target, QEvent* e) override
    {
        if (!IsInput(e->type()))
            return false;
        QWidget* widget = qobject_cast<QWidget*>(target);
        HWND hwnd = widget ? HwndOfWidget(widget) : 0;
        if (hwnd == 0)
            return false;
        if (!IsWindowEnabled(TopLevelOf(hwnd)))
            return RefuseInput(e);
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        // The key goes to the window that holds the desktop's focus: the
        // program's focus when it lies in that window, else the window itself.
        HWND focus = GetFocus();
        if (focus == 0 || TopLevelOf(focus) != TopLevelOf(hwnd))
            focus = hwnd;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            PostMessage(focus, WM_KEYDOWN, VK_RETURN, 1);
            return true;
        case Qt::Key_Escape:
            PostMessage(focus, WM_KEYDOWN, VK_ESCAPE, 1);
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            PostMessage(focus, WM_KEYDOWN, VK_TAB,
                        (key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier)) ? MAKELPARAM(1, 0x0100) : 1);
            return true;
        case Qt::Key_F4:
            if (key->modifiers() & Qt::AltModifier) {
                PostMessage(focus, WM_SYSKEYDOWN, VK_F4, MAKELPARAM(1, 0x2000));
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

void InstallInputFilter()
{
    static bool installed = false;
    if (installed || qApp == nullptr)
        return;
    installed = true;
    static InputFilter filter;
    qApp->installEventFilter(&filter);
    QObject::connect(qApp, &QApplication::focusChanged, [](QWidget*, QWidget* now) { TrackQtFocus(now); });
}

QRect ClientRectOf(const WindowRecord* w)
{
    return w->client ? w->client->rect() : QRect();
}

// A device context that draws nowhere, for windows that Qt draws itself.
QImage& Scratch()
{
    static QImage image(1, 1, QImage::Format_RGB32);
    return image;
}

HDC WindowDC(WindowRecord* w, const QRegion& clip)
{
    if (w->surface == nullptr)
        return gdi::CreateImageDC(&Scratch(), QPoint(0, 0), QRegion(0, 0, 1, 1), nullptr);
    SurfaceWidget* s = w->surface;
    QPointer<QWidget> guard(s);
    return gdi::CreateImageDC(&s->Image(), QPoint(0, 0), clip, [guard](const QRect& r) {
        if (guard)
            guard->update(r);
    });
}

}  // namespace

void CreateWindowWidgets(WindowRecord* w, int x, int y, int width, int height)
{
    InstallInputFilter();
    HWND hwnd = w->hwnd;
    if (w->parent == 0) {
        WindowRecord* owner = Wnd(w->owner);
        QWidget* ownerFrame = owner ? owner->frame.data() : nullptr;
        Qt::WindowFlags flags;
        if ((w->style & WS_CAPTION) == WS_CAPTION) {
            flags = (ownerFrame ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            if (w->style & WS_SYSMENU)
                flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (w->style & WS_MINIMIZEBOX)
                flags |= Qt::WindowMinimizeButtonHint;
            if (w->style & WS_MAXIMIZEBOX)
                flags |= Qt::WindowMaximizeButtonHint;
        } else {
            flags = (ownerFrame ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint;
        }
        auto* frame = new TopLevelWidget(hwnd, ownerFrame, flags);
        frame->setWindowTitle(QString::fromStdString(Cp932ToUtf8(w->text)));
        if (w->icon)
            frame->setWindowIcon(IconOf(w->icon));
        w->frame = frame;
        if (w->menu) {
            w->menuBar = CreateMenuBar(hwnd, w->menu, frame);
            w->menuBar->setGeometry(0, 0, 0, GetSystemMetrics(SM_CYMENU));
        }
        auto* surface = new SurfaceWidget(hwnd, frame, InitialColor(w));
        w->client = surface;
        w->surface = surface;
        if (x == CW_USEDEFAULT)
            x = y = 0;
        MoveWindow(hwnd, x, y, width, height, FALSE);
        if (w->menuBar)
            w->menuBar->setFixedWidth(std::max(frame->width(), 1));
    } else {
        WindowRecord* parent = Wnd(w->parent);
        auto* surface = new SurfaceWidget(hwnd, parent->client, InitialColor(w));
        surface->hide();
        surface->setGeometry(x, y, width, height);
        w->frame = surface;
        w->client = surface;
        w->surface = surface;
    }
}

void AttachControlWidget(WindowRecord* w, QWidget* widget, int x, int y, int width, int height)
{
    InstallInputFilter();
    // Drops go to the window that asked for them (the dialog or the main
    // window), never into a control's own text.
    widget->setAcceptDrops(false);
    WindowRecord* parent = Wnd(w->parent);
    widget->setParent(parent ? parent->client.data() : nullptr);
    Tag(widget, w->hwnd);
    widget->hide();
    widget->setGeometry(x, y, width, height);
    w->frame = widget;
    w->client = widget;
    w->surface = nullptr;
}

void Invalidate(WindowRecord* w, const QRegion& region, bool erase)
{
    if (w == nullptr)
        return;
    QRegion inside = region.intersected(ClientRectOf(w));
    if (inside.isEmpty())
        return;
    w->update += inside;
    if (erase)
        w->erase = true;
}

HWND WindowNeedingPaint(HWND filter)
{
    // The loop looks here every time the queue runs dry, and nearly always
    // nothing is to be painted: that is told without ordering all windows.
    if (!AnyUpdatePending())
        return 0;
    for (HWND h : AllWindows()) {
        WindowRecord* w = Wnd(h);
        if (w->update.isEmpty() || !IsWindowVisible(h))
            continue;
        if (filter != 0 && h != filter && !IsChildOf(h, filter))
            continue;
        return h;
    }
    return 0;
}

bool WindowNeedsPaint(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    return w && !w->update.isEmpty();
}

LRESULT EraseWithClassBrush(HWND hwnd, HDC hdc)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || w->background == 0)
        return 0;
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(hdc, &r, w->background);
    return 1;
}

}  // namespace win16

using namespace win16;

HDC GetDC(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr)
        return 0;
    return WindowDC(w, QRegion(ClientRectOf(w)));
}

int ReleaseDC(HWND, HDC hdc)
{
    if (!gdi::IsDC(hdc))
        return 0;
    gdi::DeleteImageDC(hdc);
    return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    *ps = PAINTSTRUCT{};
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr)
        return 0;
    QRegion region = w->update;
    QRect box = region.boundingRect();
    ps->rcPaint = RECT{(int16_t)box.left(), (int16_t)box.top(), (int16_t)(box.right() + 1), (int16_t)(box.bottom() + 1)};
    if (region.isEmpty())
        ps->rcPaint = RECT{0, 0, 0, 0};
    HDC hdc = WindowDC(w, region);
    ps->hdc = hdc;
    w->update = QRegion();
    if (w->erase) {
        w->erase = false;
        ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, hdc, 0) ? FALSE : TRUE;
    }
    return hdc;
}

void EndPaint(HWND, const PAINTSTRUCT* ps)
{
    if (ps && gdi::IsDC(ps->hdc))
        gdi::DeleteImageDC(ps->hdc);
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || w->update.isEmpty()) {
        if (rect)
            *rect = RECT{0, 0, 0, 0};
        return FALSE;
    }
    QRect box = w->update.boundingRect();
    if (rect)
        *rect = RECT{(int16_t)box.left(), (int16_t)box.top(), (int16_t)(box.right() + 1), (int16_t)(box.bottom() + 1)};
    return TRUE;
}

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    std::vector<HWND> targets;
    if (hwnd == 0) {
        for (HWND h : AllWindows())
            if (Wnd(h)->parent == 0)
                targets.push_back(h);
    } else {
        targets.push_back(hwnd);
    }
    for (HWND h : targets) {
        WindowRecord* w = Wnd(h);
        if (w == nullptr)
            continue;
        QRegion region = rect ? QRegion(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top)
                              : QRegion(ClientRectOf(w));
        Invalidate(w, region, erase != 0);
    }
}

void ValidateRect(HWND hwnd, const RECT* rect)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr)
        return;
    if (rect == nullptr)
        w->update = QRegion();
    else
        w->update -= QRegion(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
}

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !w->client)
        return;
    w->client->setAcceptDrops(accept != 0);
}
