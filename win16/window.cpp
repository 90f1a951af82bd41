// SPDX-License-Identifier: MIT

// Window records, classes, creation and destruction, the default window
// procedure, texts and window words.
#include "win16/window.h"

#include <QApplication>
#include <QHash>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "win16/codec.h"
#include "win16/controls/control_impl.h"
#include "win16/dialog_impl.h"
#include "win16/desktop_impl.h"
#include "win16/dialog.h"
#include "win16/gdi.h"
#include "win16/gdi_impl.h"
#include "win16/handles_impl.h"
#include "win16/input_impl.h"
#include "win16/message.h"
#include "win16/message_impl.h"
#include "win16/paint_impl.h"
#include "win16/resource.h"
#include "win16/surface_impl.h"
#include "win16/window_impl.h"
#include "win16/winpos_impl.h"

namespace win16 {
namespace {

// Keeps window classes by upper-case name and window records by handle, and implements the calls
// that act on them. CreateWindow copies what it needs from a class into a new record, has the
// widgets made, and only then sends WM_CREATE. DestroyWindow marks records as destroying, sends
// their last messages and removes them at the end, so Wnd still finds a dying window that IsWindow
// already denies. Messages run the program's own code, which may destroy windows, so a handle has
// to be looked up or tested again after a send.
struct WindowClass {
    WNDCLASS wc{};
    std::string name;                 // upper case
    std::string menuName;             // "" for none
    ControlFactory create = nullptr;  // predefined controls make their own widgets
};

// Keys have passed through Upper, and so must every name looked up: "Edit" and "EDIT" are one
// class. Entries of a std::map stay in place, so a reference to one survives the adding of others.
std::map<std::string, WindowClass>& Classes()
{
    static std::map<std::string, WindowClass> classes;
    return classes;
}

// Windows being destroyed stay in the table until DestroyWindow removes them, so a loop that wants
// live windows has to test destroying itself.
HandleTable<WindowRecord>& Records()
{
    static HandleTable<WindowRecord> table(0x0100);
    return table;
}

// Raised before each use, so the first window gets 1 and no two share a number; AllWindows sorts
// by it.
uint64_t creationCounter = 0;

std::string Upper(LPCSTR name)
{
    std::string s = name ? name : "";
    // The byte goes in as unsigned char because toupper is undefined for negative values, which
    // lead bytes of CP932 text would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)toupper(c); });
    return s;
}

// Sends WM_DESTROY to a window and then to its children, as the original
// platform does, and then forgets them all.
void DestroyTree(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || w->destroying)
        return;
    // Set before the first message, so that a handler of WM_DESTROY that calls DestroyWindow on
    // the same window gets FALSE instead of starting over.
    w->destroying = true;
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    // The children are listed first, since their handlers may change the table while it would be
    // walked.
    std::vector<HWND> children;
    for (auto& [h, r] : Records().Items())
        if (r.parent == hwnd)
            children.push_back(h);
    for (HWND child : children)
        DestroyTree(child);
    // For a parent with one child the order is WM_DESTROY to the parent, WM_DESTROY and
    // WM_NCDESTROY to the child, then WM_NCDESTROY to the parent.
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
}

}  // namespace

WindowRecord* Wnd(HWND hwnd)
{
    return hwnd ? Records().Find(hwnd) : nullptr;
}

WNDPROC WindowProcOf(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    return w ? w->proc : nullptr;
}

// Climbs by parent only: an owner is no ancestor, and a window is not its own child.
bool IsChildOf(HWND child, HWND ancestor)
{
    for (WindowRecord* w = Wnd(child); w && w->parent; w = Wnd(w->parent))
        if (w->parent == ancestor)
            return true;
    return false;
}

// A window without a parent is its own top level, even when another window owns it; an unknown
// handle gives 0.
HWND TopLevelOf(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    while (w && w->parent)
        w = Wnd(w->parent);
    return w ? w->hwnd : 0;
}

namespace {

// The window each widget of the layer stands for.  Input filtering asks for
// every event, so it is a look-up by address; a widget leaves it as it is
// destroyed, its children each as theirs are.  Widgets may outlive the
// static objects (some are destroyed as the program exits), so the table
// stays to the end.
QHash<const QObject*, HWND>& TaggedWidgets()
{
    static auto* tagged = new QHash<const QObject*, HWND>;
    return *tagged;
}

}  // namespace

void TagWidget(QWidget* widget, HWND hwnd)
{
    auto& tagged = TaggedWidgets();
    // Connected only at the first tag, so tagging a widget again just replaces its handle. When
    // destroyed is emitted only the QObject part is left, so the pointer serves as a key and
    // nothing more.
    if (!tagged.contains(widget))
        QObject::connect(widget, &QObject::destroyed, [](QObject* gone) { TaggedWidgets().remove(gone); });
    tagged.insert(widget, hwnd);
}

HWND HwndOfWidget(const QWidget* widget)
{
    // The search stops at the widget's own window: a Qt dialog parented to
    // a window of the layer (a message box, a common dialog) is no part of
    // that window, and must take input while its owner is disabled.
    const auto& tagged = TaggedWidgets();
    for (const QWidget* q = widget; q; q = q->isWindow() ? nullptr : q->parentWidget()) {
        auto found = tagged.constFind(q);
        // A widget can outlive its record, as its deletion waits for Qt's loop; such a stale tag
        // is passed over and the search goes on upwards.
        if (found != tagged.constEnd() && IsWindow(*found))
            return *found;
    }
    return 0;
}

// Live windows, oldest first. The creation number leads each pair and is unique, so the handle
// never decides the order.
std::vector<HWND> AllWindows()
{
    std::vector<std::pair<uint64_t, HWND>> list;
    for (auto& [h, r] : Records().Items())
        if (!r.destroying)
            list.push_back({r.order, h});
    std::sort(list.begin(), list.end());
    std::vector<HWND> out;
    for (auto& p : list)
        out.push_back(p.second);
    return out;
}

bool AnyUpdatePending()
{
    for (auto& [h, r] : Records().Items())
        if (!r.destroying && !r.update.isEmpty())
            return true;
    return false;
}

bool WantsDoubleClicks(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    return w && (w->classStyle & CS_DBLCLKS);
}

// Replaces an entry of the same name without asking, unlike RegisterClass, which refuses it.
void RegisterPredefinedClass(LPCSTR name, WNDPROC proc, ControlFactory create, HBRUSH background)
{
    WindowClass c;
    c.name = Upper(name);
    c.wc.lpfnWndProc = proc;
    c.wc.hbrBackground = background;
    c.create = create;
    Classes()[c.name] = c;
}

}  // namespace win16

using namespace win16;

BOOL RegisterClass(const WNDCLASS* wc)
{
    if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr)
        return FALSE;
    // The predefined classes must be in the table before the name is tested, or the program could
    // take one of their names.
    EnsurePredefinedClasses();
    std::string name = Upper(wc->lpszClassName);
    if (Classes().count(name))
        return FALSE;
    WindowClass c;
    c.wc = *wc;
    c.name = name;
    // The name is copied because the caller's string need not outlive the call. A menu given by
    // number counts as no class menu.
    c.menuName = (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) ? wc->lpszMenuName : "";
    c.wc.lpszClassName = nullptr;
    c.wc.lpszMenuName = nullptr;
    Classes()[name] = c;
    return TRUE;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    EnsurePredefinedClasses();
    auto it = Classes().find(Upper(className));
    if (it == Classes().end())
        return 0;
    const WindowClass& cls = it->second;
    bool child = (style & WS_CHILD) != 0;
    // A parent already being destroyed is refused too, as IsWindow denies it.
    if (child && !IsWindow(parent))
        return 0;

    WindowRecord record;
    record.className = cls.name;
    record.proc = cls.wc.lpfnWndProc;
    record.style = style;
    record.instance = instance;
    record.text = windowName ? windowName : "";
    record.background = cls.wc.hbrBackground;
    record.icon = cls.wc.hIcon;
    record.classStyle = cls.wc.style;
    record.order = ++creationCounter;
    if (child) {
        record.parent = parent;
        // For a child this argument carries the control's number, kept as signed 16 bits: 0xFFFF
        // is stored as -1, and GetWindowWord gives it back as 65535.
        record.id = (int16_t)menuOrId;
    } else {
        // A child window given as parent is replaced by its top-level window, so an owner is a
        // top-level window.
        record.owner = parent ? TopLevelOf(parent) : 0;
        record.menu = menuOrId;
        if (record.menu == 0 && !cls.menuName.empty())
            record.menu = LoadMenu(instance, cls.menuName.c_str());
    }
    HWND hwnd = Records().Add(std::move(record));
    if (hwnd == 0)
        return 0;
    WindowRecord* w = Wnd(hwnd);
    w->hwnd = hwnd;
    if (cls.create)
        cls.create(w, x, y, width, height);
    else
        CreateWindowWidgets(w, x, y, width, height);

    // Lives on the stack, so a WM_CREATE handler must copy what it wants to keep. Position and
    // size are cut to 16 bits here, while the widgets were given the full values.
    CREATESTRUCT cs{param,      instance,   w->menu,     parent,     (int16_t)height, (int16_t)width,
                    (int16_t)y, (int16_t)x, (LONG)style, windowName, className,       0};
    if (SendMessage(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    // WM_CREATE may have destroyed the window. The style bit is cleared because GetWindowLong adds
    // it from the visible field; left in, it would still be reported after the window is hidden.
    if (IsWindow(hwnd) && (style & WS_VISIBLE)) {
        Wnd(hwnd)->style &= ~WS_VISIBLE;
        ShowWindow(hwnd, child ? SW_SHOW : SW_SHOWNORMAL);
    }
    return IsWindow(hwnd) ? hwnd : 0;
}

// Works in stages: owned windows first, each by a full call of its own, then the messages to this
// window and its children, and last the removal of the marked records.
BOOL DestroyWindow(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || w->destroying)
        return FALSE;
    // Windows owned by this one go first.
    std::vector<HWND> owned;
    for (auto& [h, r] : Records().Items())
        if (r.owner == hwnd && !r.destroying)
            owned.push_back(h);
    for (HWND o : owned)
        DestroyWindow(o);

    if (w->visible && w->frame)
        w->frame->hide();
    DestroyTree(hwnd);

    std::vector<HWND> gone;
    for (auto& [h, r] : Records().Items())
        if (r.destroying)
            gone.push_back(h);
    // Removal runs over a list because it changes the table. A frame is left alone only while its
    // parent's record is still there and marked, since Qt deletes child widgets with their parent.
    for (HWND h : gone) {
        WindowRecord* r = Wnd(h);
        ForgetWindowMessages(h);
        ForgetFocus(h);
        // The widgets go with the next turn of Qt's loop: this call may come
        // from inside one of their own event handlers.
        if (r->frame && (r->parent == 0 || !Wnd(r->parent) || !Wnd(r->parent)->destroying))
            r->frame->deleteLater();
        Records().Remove(h);
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    return w != nullptr && !w->destroying ? TRUE : FALSE;
}

// The oldest match among top-level windows wins. A null argument matches anything; the class
// ignores case, the title must be equal byte for byte. Only when none fits is the desktop asked.
HWND FindWindow(LPCSTR className, LPCSTR windowName)
{
    std::string cls = className ? Upper(className) : "";
    for (HWND h : AllWindows()) {
        WindowRecord* w = Wnd(h);
        if (w->parent != 0)
            continue;
        if (className && w->className != cls)
            continue;
        if (windowName && w->text != windowName)
            continue;
        return h;
    }
    return desktop::Current().findOtherWindow(className, windowName);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr)
        return 0;
    switch (message) {
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command, so 0xF061 is taken as 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_KEYDOWN:
        if (w->subclassed)
            ReplayArrowKey(hwnd, wParam);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 in a child closes its top-level window by way of SC_CLOSE and WM_CLOSE, so the
        // program can refuse at either message.
        if (wParam == VK_F4)
            SendMessage(TopLevelOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_ERASEBKGND: return EraseWithClassBrush(hwnd, (HDC)wParam);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The pair is needed even with nothing to draw: it validates the update region, without
        // which WM_PAINT would keep coming.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT:
        w->text = lParam ? (LPCSTR)lParam : "";
        if (w->parent == 0 && w->frame)
            w->frame->setWindowTitle(QString::fromStdString(Cp932ToUtf8(w->text)));
        return TRUE;
    case WM_GETTEXT: {
        if (wParam == 0 || lParam == 0)
            return 0;
        LPSTR buffer = (LPSTR)lParam;
        // wParam counts the terminating zero, so a buffer of 10 leaves 9 bytes for text. The
        // result is measured from the buffer, as the copy may be shorter than the stored text.
        Cp932CopyCut(buffer, w->text.c_str(), (int)wParam - 1);
        return (LRESULT)strlen(buffer);
    }
    // Counts bytes, not characters: two double-byte characters give 4.
    case WM_GETTEXTLENGTH: return (LRESULT)w->text.size();
    case WM_CTLCOLOR: return DefaultControlColor((HDC)wParam, HIWORD(lParam));
    default: return 0;
    }
}

void SetWindowText(HWND hwnd, LPCSTR text)
{
    SendMessage(hwnd, WM_SETTEXT, 0, (LPARAM)text);
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size)
{
    if (size <= 0)
        return 0;
    // Leaves an empty string when nothing answers the message.
    buffer[0] = '\0';
    // Capped rather than cut: 70000 becomes 65535, where its low 16 bits alone would give 4464.
    return (int)SendMessage(hwnd, WM_GETTEXT, (WPARAM)std::min(size, 0xFFFF), (LPARAM)buffer);
}

int GetWindowTextLength(HWND hwnd)
{
    return (int)SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0);
}

WORD GetWindowWord(HWND hwnd, int index)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr)
        return 0;
    switch (index) {
    case GWW_ID: return (WORD)w->id;
    // A child reports its parent, a top-level window its owner, or 0 without one.
    case GWW_HWNDPARENT: return w->parent ? w->parent : w->owner;
    case GWW_HINSTANCE: return w->instance;
    default: return 0;
    }
}

LONG GetWindowLong(HWND hwnd, int index)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || index != GWL_STYLE)
        return 0;
    // The stored style is that of creation; the present state is laid over it from the record's
    // fields.
    DWORD style = w->style;
    if (w->visible)
        style |= WS_VISIBLE;
    if (!w->enabled)
        style |= WS_DISABLED;
    if (w->minimized)
        style |= WS_MINIMIZE;
    return (LONG)style;
}

WNDPROC SubclassWindow(HWND hwnd, WNDPROC proc)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || proc == nullptr)
        return nullptr;
    WNDPROC previous = w->proc;
    w->proc = proc;
    // Stays set even when the earlier procedure is put back; DefWindowProc replays arrow keys for
    // such windows only.
    w->subclassed = true;
    return previous;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc && IsWindow(hwnd) ? proc(hwnd, message, wParam, lParam) : 0;
}
