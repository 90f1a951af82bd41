// The windows service's internals: the record behind every HWND and the Qt
// widgets that stand for it.  Shared by the services that create windows
// (dialogs, controls) and paint them (gdi).
#pragma once

#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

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
    HWND parent = 0;        // child windows
    HWND owner = 0;         // top-level windows
    DWORD style = 0;
    int16_t id = 0;
    HINSTANCE instance = 0;
    std::string text;       // CP932
    HMENU menu = 0;
    HMENU systemMenu = 0;
    HBRUSH background = 0;
    HICON icon = 0;
    UINT classStyle = 0;
    uint64_t order = 0;     // creation order, for painting parents first

    // frame covers the window as far as the layer draws it; client is the
    // widget whose coordinates are the window's client coordinates.  For a
    // window the program paints, client is a SurfaceWidget.
    QPointer<QWidget> frame;
    QPointer<QWidget> client;
    SurfaceWidget* surface = nullptr;

    QRegion update;         // the region still to be painted (client coordinates)
    bool erase = false;     // WM_ERASEBKGND still due for the update region
    bool visible = false;
    bool enabled = true;
    bool minimized = false;
    bool topmost = false;
    bool destroying = false;
    bool remote = false;    // stands for a window of another instance
    // How far the client area stands from where the original platform's
    // caption and border would put it, so that the desktop's own frame, of
    // other sizes, covers the rectangle the program asked for.
    QPoint frameShift;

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
HWND HwndOfWidget(const QWidget* widget);

// Painting: the first window (parents before children) with something to
// paint, limited to filter and its children when filter is not 0.
HWND WindowNeedingPaint(HWND filter);
bool WindowNeedsPaint(HWND hwnd);
void Invalidate(WindowRecord* w, const QRegion& region, bool erase);

// Creates the Qt side of a window record: a top-level frame or a child
// surface.  Predefined controls make their own widget instead and call
// AttachControlWidget.
void CreateWindowWidgets(WindowRecord* w, int x, int y, int width, int height);
void AttachControlWidget(WindowRecord* w, QWidget* widget, int x, int y, int width, int height);

// Non-client sizes of a top-level window of this style: what the original
// platform's caption, border and menu take around the client area.
struct NonClient {
    int left, top, right, bottom;
};
NonClient NonClientOf(DWORD style, bool hasMenu);
// Once the desktop has framed a top-level window: moves it so that the
// desktop's frame stands where the program placed the window.
void FitDesktopFrame(HWND hwnd);

// Predefined control classes ("BUTTON", "STATIC", ...) make their own
// widgets; the controls service registers them on first use.
using ControlFactory = void (*)(WindowRecord* w, int x, int y, int width, int height);
void RegisterPredefinedClass(LPCSTR name, WNDPROC proc, ControlFactory create, HBRUSH background);
void EnsurePredefinedClasses();
// What WM_CTLCOLOR gives when nobody colours the control.
LRESULT DefaultControlColor(HDC hdc, UINT type);

// WM_ERASEBKGND's default: fills the update region with the class brush.
LRESULT EraseWithClassBrush(HWND hwnd, HDC hdc);

// Minimizing a top-level window, standing in with a tray icon where the
// desktop does not iconify it (trayicon.cpp); EndStandIn takes the icon away
// again before the window is shown or hidden.
void MinimizeTopLevel(WindowRecord* w);
bool StandsIn(const WindowRecord* w);
void EndStandIn(WindowRecord* w);

// Focus bookkeeping for a window that goes away.
void ForgetFocus(HWND hwnd);

// A top-level window of another running instance of the program, for
// FindWindow; 0 when there is none.
HWND FindRemoteWindow(LPCSTR className, LPCSTR windowName);
// Asks the other instance to bring its window to the front; false when hwnd
// is not such a window.
bool ActivateRemote(HWND hwnd);

// The widget that stands for the window's menu bar, built from its HMENU.
QWidget* CreateMenuBar(HWND hwnd, HMENU menu, QWidget* parent);

bool WantsDoubleClicks(HWND hwnd);

// The Qt icon of an icon handle (LoadIcon).
QIcon IconOf(HICON icon);

// The background colour a dialog paints.
QColor DialogBackground();

}  // namespace win16
