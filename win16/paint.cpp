// SPDX-License-Identifier: MIT

// Painting regions and device contexts of windows.  WM_PAINT comes from the
// layer's own update regions, not from Qt's exposures; a device context of
// a window draws into its surface's backing image (surface.cpp).
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <vector>

#include "win16/gdi.h"
#include "win16/gdi_impl.h"
#include "win16/message.h"
#include "win16/paint_impl.h"
#include "win16/surface_impl.h"
#include "win16/window.h"
#include "win16/window_impl.h"

namespace win16 {
namespace {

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
    // The surface's image is made only when the context first draws, and a
    // fill of a surface without one in its own colour changes nothing.
    QPointer<QWidget> guard(w->client);
    SurfaceWidget* surface = w->surface;
    gdi::LazyImage lazy{[guard, surface] { return guard && (SurfaceImage(surface), true); },
                        [guard, surface](const QColor& c) { return guard && SurfaceShowsOnly(surface, c); }};
    HDC hdc = gdi::CreateImageDC(
        SurfaceImageSlot(surface), QPoint(0, 0), clip,
        [guard](const QRect& r) {
            if (guard)
                guard->update(r);
        },
        std::move(lazy));
    gdi::SetDcWindow(hdc, w->hwnd);
    return hdc;
}

}  // namespace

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
    ps->rcPaint =
        RECT{(int16_t)box.left(), (int16_t)box.top(), (int16_t)(box.right() + 1), (int16_t)(box.bottom() + 1)};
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
