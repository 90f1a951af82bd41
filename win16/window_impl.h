// SPDX-License-Identifier: MIT

// The windows service's internals (window.cpp): the record behind every
// HWND, the Qt widgets that stand for it, and the class registry of the
// predefined controls.  Every part of the layer that turns a handle into
// its window includes it: the windows' core (window, winpos, paint,
// surface, input, message, menu, icon), dialogs and message boxes, the
// controls (through controls/control_impl.h), the common dialogs, the
// desktop's parts (drop, trayicon, instance, accessible) and the tests'
// support in testing/.  The drawing services (gdi) do not: they see only
// device contexts.  Layer-internal.
#pragma once

#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win16/types.h"

namespace win16 {

class SurfaceWidget;
struct DialogData;

// What a predefined control keeps beside its window record.
class ControlState {
public:
    virtual ~ControlState() = default;
};

struct WindowRecord {
    HWND hwnd = 0;
    std::string className;  // upper case, as the class was registered
    WNDPROC proc = nullptr;
    HWND parent = 0;  // child windows
    HWND owner = 0;   // top-level windows
    DWORD style = 0;
    int16_t id = 0;
    HINSTANCE instance = 0;
    std::string text;  // CP932
    HMENU menu = 0;
    HMENU systemMenu = 0;
    HBRUSH background = 0;
    HICON icon = 0;
    UINT classStyle = 0;
    uint64_t order = 0;  // creation order, for painting parents first

    // frame covers the window as far as the layer draws it; client is the
    // widget whose coordinates are the window's client coordinates.  For a
    // window the program paints, client is a SurfaceWidget.
    QPointer<QWidget> frame;
    QPointer<QWidget> client;
    SurfaceWidget* surface = nullptr;
    QPointer<QWidget> menuBar;  // a top-level window's menu, above its client

    QRegion update;      // the region still to be painted (client coordinates)
    bool erase = false;  // WM_ERASEBKGND still due for the update region
    bool visible = false;
    bool enabled = true;
    bool minimized = false;
    bool topmost = false;
    bool destroying = false;
    bool remote = false;      // stands for a window of another instance
    bool subclassed = false;  // its procedure is the program's, not its class's
    // How far the client area stands from where the original platform's
    // caption and border would put it, so that the desktop's own frame, of
    // other sizes, covers the rectangle the program asked for.
    QPoint frameShift;
    // Where the layer last put a top-level frame widget.
    QPoint askedAt;

    // What DrawText last wrote on the window's surface, by the top of its
    // rectangle: what a screen reader reads of a window that draws its text.
    std::map<int, QString> shownText;

    std::unique_ptr<DialogData> dialog;
    std::unique_ptr<ControlState> control;
};

WindowRecord* Wnd(HWND hwnd);
// Every live window, in creation order.
std::vector<HWND> AllWindows();
// Whether any live window has a region still to be painted.
bool AnyUpdatePending();
WNDPROC WindowProcOf(HWND hwnd);
bool IsChildOf(HWND child, HWND ancestor);
HWND TopLevelOf(HWND hwnd);
// Marks a widget as standing for a window; HwndOfWidget finds it from the
// widget and its children.
void TagWidget(QWidget* widget, HWND hwnd);
HWND HwndOfWidget(const QWidget* widget);

// Predefined control classes ("BUTTON", "STATIC", ...) make their own
// widgets; the controls service registers them on first use.
using ControlFactory = void (*)(WindowRecord* w, int x, int y, int width, int height);
void RegisterPredefinedClass(LPCSTR name, WNDPROC proc, ControlFactory create, HBRUSH background);
bool WantsDoubleClicks(HWND hwnd);

}  // namespace win16
