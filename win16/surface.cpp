// SPDX-License-Identifier: MIT

// The Qt side of windows: the top-level frame that the desktop frames, and
// the client surface inside it that keeps what the program drew.  Painting
// regions and device contexts are in paint.cpp, Qt's input turned into
// messages in input.cpp, dropped files in drop.cpp.
//
// Every window the program paints has a backing image.  What the program
// draws at any time (with GetDC as well as in WM_PAINT) goes into the image
// and stays until that area is painted again, as on the original platform;
// Qt only ever copies the image to the screen.  The image is made the first
// time something draws on the window; until then the window shows its
// background colour, and a window drawn entirely by its controls (the main
// window, most dialogs) never has one.
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMoveEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWidget>
#include <QWindow>
#include <QtMath>

#include "win16/dialog.h"
#include "win16/codec.h"
#include "win16/desktop_impl.h"
#include "win16/dialog_impl.h"
#include "win16/gdi.h"
#include "win16/gdi_impl.h"
#include "win16/icon_impl.h"
#include "win16/input_impl.h"
#include "win16/menu_impl.h"
#include "win16/message.h"
#include "win16/paint_impl.h"
#include "win16/surface_impl.h"
#include "win16/window.h"
#include "win16/window_impl.h"
#include "win16/winpos_impl.h"

namespace win16 {
namespace {

// How long after showing a window, and how often, the layer puts it back
// where it asked the manager to place it.
constexpr qint64 kPlacingMs = 1500;
constexpr int kPlaceFixes = 2;

QColor InitialColor(const WindowRecord* w)
{
    QColor c;
    if (w->background && gdi::BrushColor(w->background, &c))
        return c;
    return DialogBackground();
}

// The top-level frame: closing it from the desktop asks the window to close
// itself; minimizing and restoring from the desktop keep IsIconic true to
// what the user sees.
class TopLevelWidget : public QWidget {
public:
    TopLevelWidget(HWND hwnd, QWidget* owner, Qt::WindowFlags flags)
        : QWidget(owner, flags)
        , hwnd_(hwnd)
    {
        TagWidget(this, hwnd);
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
                if (desktop::Current().standsIn(w) || (!minimized && desktop::Current().awaitsIconify(w))) {
                    // While the layer stands in for the icon, what the
                    // manager makes of the window does not change that it
                    // is one; nor does a manager that takes a window asked
                    // to start minimized in as a normal one, before the
                    // layer stands in.
                } else if (minimized && !w->minimized && !MayMinimize(w)) {
                    // The desktop minimized a window that has no minimize box
                    // or is disabled (a modal dialog, or its owner, which
                    // some desktops minimize with it): it comes back.
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            if (isMinimized())
                                showNormal();
                        },
                        Qt::QueuedConnection);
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
        placed_.start();
        placeFixes_ = 0;
        QWindow* handle = windowHandle();
        if (handle != nullptr && handle != watched_) {
            handle->installEventFilter(this);
            watched_ = handle;
        }
        QWidget::showEvent(e);
    }

    bool eventFilter(QObject* target, QEvent* e) override
    {
        if (target == watched_ && e->type() == QEvent::Expose && watched_->isExposed()) {
            KeepPlace();
            desktop::Current().fitFrame(hwnd_);
        }
        return false;
    }

    void moveEvent(QMoveEvent* e) override
    {
        if (e->spontaneous())
            KeepPlace();
        QWidget::moveEvent(e);
    }

    // Some managers (i3) put their own frame where the window was asked to
    // stand, so that the window comes out lower and to the right, and once
    // more each time it is shown again from there.  While the manager takes
    // the window in, the layer puts it back; a move the user makes later is
    // left alone.
    void KeepPlace()
    {
        if (placed_.isValid() && placed_.elapsed() < kPlacingMs && placeFixes_ < kPlaceFixes) {
            if (KeepAskedPlace(hwnd_))
                placeFixes_ += 1;
        }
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
    QElapsedTimer placed_;  // since the window was last shown
    int placeFixes_ = 0;
};

}  // namespace

class SurfaceWidget : public QWidget {
public:
    SurfaceWidget(HWND hwnd, QWidget* parent, QColor fill)
        : QWidget(parent)
        , hwnd_(hwnd)
        , fill_(fill)
    {
        TagWidget(this, hwnd);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::ClickFocus);
    }

    // The image has the screen's device pixel ratio, so that the program's
    // drawing, in the window's own units, comes out at the screen's full
    // resolution: text in the font's scaled size rather than enlarged.
    QImage& Image()
    {
        qreal ratio = devicePixelRatioF();
        if (image_.isNull() || image_.size() != DeviceSize(ratio) || image_.devicePixelRatio() != ratio)
            Resize(ratio);
        return image_;
    }

    // Where the image is kept, made or not.
    QImage* ImageSlot() { return &image_; }

    // Whether the surface shows nothing but this colour: it has no image yet.
    bool ShowsOnly(const QColor& colour) const { return image_.isNull() && colour == fill_; }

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
        if (image_.isNull()) {
            for (const QRect& r : e->region())
                p.fillRect(r, fill_);
            return;
        }
        QImage& image = Image();
        qreal ratio = image.devicePixelRatio();
        for (const QRect& r : e->region()) {
            p.setClipRect(r);
            p.drawImage(QRectF(r), image, QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
        }
    }

    void resizeEvent(QResizeEvent*) override
    {
        if (!image_.isNull())
            Resize(devicePixelRatioF());
    }

    // Files dropped from a file manager: the window hears of them as
    // WM_DROPFILES with a drop handle, if it asked for drops.
    void dragEnterEvent(QDragEnterEvent* e) override { desktop::Current().enterDrag(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override { desktop::Current().deliverDrop(hwnd_, e); }

    void mousePressEvent(QMouseEvent* e) override { PostMouseButton(hwnd_, e, false); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { PostMouseButton(hwnd_, e, true); }
    void mouseReleaseEvent(QMouseEvent* e) override { PostMouseRelease(hwnd_, e); }

private:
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
    TagWidget(widget, w->hwnd);
    widget->hide();
    widget->setGeometry(x, y, width, height);
    w->frame = widget;
    w->client = widget;
    w->surface = nullptr;
}

QImage& SurfaceImage(SurfaceWidget* surface)
{
    return surface->Image();
}

QImage* SurfaceImageSlot(SurfaceWidget* surface)
{
    return surface->ImageSlot();
}

bool SurfaceShowsOnly(SurfaceWidget* surface, const QColor& colour)
{
    return surface->ShowsOnly(colour);
}

}  // namespace win16
