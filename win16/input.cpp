// SPDX-License-Identifier: MIT

// Qt's input turned into messages: the mouse on a window's surface, the keys
// that the dialog manager and the default window procedure act on, and the
// refusal of all input to a disabled window.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "win16/input_impl.h"
#include "win16/message.h"
#include "win16/window.h"
#include "win16/window_impl.h"
#include "win16/winpos_impl.h"

namespace win16 {
namespace {

WORD MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    WORD keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= 0x0001;
    if (buttons & Qt::RightButton)
        keys |= 0x0002;
    if (mods & Qt::ShiftModifier)
        keys |= 0x0004;
    if (mods & Qt::ControlModifier)
        keys |= 0x0008;
    if (buttons & Qt::MiddleButton)
        keys |= 0x0010;
    return keys;
}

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
    case QEvent::TouchEnd: return true;
    default: return false;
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

// The arrow keys' virtual-key codes.
struct ArrowKey {
    int qtKey;
    WPARAM virtualKey;
};
constexpr ArrowKey kArrowKeys[] = {
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
};

// Set while an arrow key that a subclassed control's procedure handed on
// goes back to its Qt widget, which the filter then lets through.
bool replaying = false;

// An arrow key for a control that the program has subclassed goes to the
// control's procedure first, in the queue's order with the other keys.
bool PostArrowToSubclassed(HWND focus, int qtKey)
{
    WindowRecord* w = Wnd(focus);
    if (replaying || w == nullptr || !w->subclassed)
        return false;
    for (const ArrowKey& arrow : kArrowKeys)
        if (arrow.qtKey == qtKey) {
            PostMessage(focus, WM_KEYDOWN, arrow.virtualKey, 1);
            return true;
        }
    return false;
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
        case Qt::Key_Enter: PostMessage(focus, WM_KEYDOWN, VK_RETURN, 1); return true;
        case Qt::Key_Escape: PostMessage(focus, WM_KEYDOWN, VK_ESCAPE, 1); return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            PostMessage(focus, WM_KEYDOWN, VK_TAB,
                        (key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier))
                            ? MAKELPARAM(1, 0x0100)
                            : 1);
            return true;
        case Qt::Key_F4:
            if (key->modifiers() & Qt::AltModifier) {
                PostMessage(focus, WM_SYSKEYDOWN, VK_F4, MAKELPARAM(1, 0x2000));
                return true;
            }
            return false;
        default: return PostArrowToSubclassed(focus, key->key());
        }
    }
};

}  // namespace

void ReplayArrowKey(HWND hwnd, WPARAM virtualKey)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !w->client)
        return;
    for (const ArrowKey& arrow : kArrowKeys)
        if (arrow.virtualKey == virtualKey) {
            QKeyEvent press(QEvent::KeyPress, arrow.qtKey, Qt::NoModifier);
            replaying = true;
            QApplication::sendEvent(w->client, &press);
            replaying = false;
        }
}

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

void PostMouseButton(HWND hwnd, QMouseEvent* e, bool doubleClick)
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
    if (doubleClick && msg == WM_LBUTTONDOWN && WantsDoubleClicks(hwnd))
        msg = WM_LBUTTONDBLCLK;
    PostMessage(hwnd, msg, MouseKeys(e->buttons(), e->modifiers()), MAKELPARAM(e->position().x(), e->position().y()));
}

void PostMouseRelease(HWND hwnd, QMouseEvent* e)
{
    UINT msg = e->button() == Qt::LeftButton     ? WM_LBUTTONUP
               : e->button() == Qt::RightButton  ? WM_RBUTTONUP
               : e->button() == Qt::MiddleButton ? WM_MBUTTONUP
                                                 : 0;
    if (msg)
        PostMessage(hwnd, msg, MouseKeys(e->buttons(), e->modifiers()),
                    MAKELPARAM(e->position().x(), e->position().y()));
}

}  // namespace win16
