// SPDX-License-Identifier: MIT

// The static control: texts, rectangles, frames and icons.  Statics take no
// mouse input (a press goes to the window below, as on the original
// platform), and frames draw only their one-pixel frame, so that what the
// parent drew inside them shows through.
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QWidget>

#include "win16/accessible_impl.h"
#include "win16/controls/control_impl.h"
#include "win16/gdi.h"
#include "win16/gdi_impl.h"
#include "win16/icon_impl.h"
#include "win16/message.h"
#include "win16/paint_impl.h"
#include "win16/surface_impl.h"
#include "win16/window.h"

namespace win16::controls {
namespace {

struct StaticState : ControlState {
    Colors colors;
    bool painted = false;  // colours asked at least once
    QIcon icon;
};

StaticState* StateOf(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    return w ? static_cast<StaticState*>(w->control.get()) : nullptr;
}

DWORD KindOf(DWORD style)
{
    return style & 0x1F;
}

bool IsText(DWORD kind)
{
    return kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT || kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP;
}

// How a text static draws its text: aligned by its kind, in one line or
// broken between words.
UINT FormatOf(DWORD style)
{
    DWORD kind = KindOf(style);
    UINT format = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    if (kind == SS_LEFTNOWORDWRAP || kind == SS_SIMPLE)
        format |= DT_SINGLELINE;
    else
        format |= DT_WORDBREAK;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    return format;
}

// A label for Qt as well, though it paints itself: Qt's edits and buttons
// find their labelled-by relation and their shortcut in a QLabel whose
// buddy they are.
class StaticWidget : public QLabel {
public:
    explicit StaticWidget(HWND hwnd)
        : hwnd_(hwnd)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setTextFormat(Qt::PlainText);
    }

    // The text keeps its mnemonic for Qt, which gives the key to the
    // control the label names as its shortcut; a text without prefixes has
    // its ampersands doubled.
    void TakeText(const WindowRecord* w)
    {
        if (!IsText(KindOf(w->style)))
            return;
        QString text = TextOf(w);
        setText((w->style & SS_NOPREFIX) ? text.replace('&', QStringLiteral("&&")) : text);
    }

protected:
    // Once the label names a control for Qt, Qt's shortcut of its mnemonic
    // stands for the label's own, and does what that did.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Shortcut) {
            PostMessage(hwnd_, kFocusNextControl, 0, 0);
            return true;
        }
        return QLabel::event(e);
    }

    void paintEvent(QPaintEvent*) override
    {
        WindowRecord* w = Wnd(hwnd_);
        StaticState* s = StateOf(hwnd_);
        if (w == nullptr || s == nullptr)
            return;
        QPainter p(this);
        QRect r = rect();
        DWORD kind = KindOf(w->style);
        switch (kind) {
        case SS_BLACKRECT: p.fillRect(r, Qt::black); return;
        case SS_GRAYRECT: p.fillRect(r, QColor(0x80, 0x80, 0x80)); return;
        case SS_WHITERECT: p.fillRect(r, Qt::white); return;
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME: {
            QColor c = kind == SS_BLACKFRAME  ? QColor(Qt::black)
                       : kind == SS_GRAYFRAME ? QColor(0x80, 0x80, 0x80)
                                              : QColor(Qt::white);
            FillFrame(p, r, c);
            return;
        }
        case SS_ICON:
            if (s->painted)
                p.fillRect(r, s->colors.background);
            s->icon.paint(&p, QRect(0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
            return;
        default: break;
        }
        if (!IsText(kind) || !s->painted)
            return;
        if (kind != SS_SIMPLE)
            p.fillRect(r, s->colors.background);
        p.setFont(gdi::SystemFont());
        p.setPen(isEnabled() ? s->colors.text : palette().color(QPalette::Disabled, QPalette::WindowText));
        gdi::PaintPrefixedText(p, r, TextOf(w), FormatOf(w->style));
    }

private:
    HWND hwnd_;
};

// The mnemonic of a label moves the focus to the next control that takes
// it, as the dialog manager does.
void AddMnemonic(WindowRecord* w, QWidget* widget)
{
    QString text = TextOf(w);
    int amp = text.indexOf('&');
    while (amp >= 0 && amp + 1 < text.size() && text[amp + 1] == '&')
        amp = text.indexOf('&', amp + 2);
    if (amp < 0 || amp + 1 >= text.size())
        return;
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+") + text[amp + 1].toUpper()), widget);
    shortcut->setContext(Qt::WindowShortcut);
    HWND hwnd = w->hwnd;
    QObject::connect(shortcut, &QShortcut::activated, [hwnd] { PostMessage(hwnd, kFocusNextControl, 0, 0); });
}

void FocusNext(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr)
        return;
    bool after = false;
    for (HWND h : AllWindows()) {
        WindowRecord* c = Wnd(h);
        if (c->parent != w->parent)
            continue;
        if (h == hwnd) {
            after = true;
            continue;
        }
        if (after && (GetWindowLong(h, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(h) && IsWindowVisible(h)) {
            SetFocus(h);
            return;
        }
    }
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* w = Wnd(hwnd);
    StaticState* s = StateOf(hwnd);
    switch (message) {
    case WM_PAINT: {
        ValidateRect(hwnd, nullptr);
        if (s) {
            s->colors = AskParentColors(hwnd, CTLCOLOR_STATIC);
            s->painted = true;
        }
        if (w && w->frame)
            w->frame->update();
        return 0;
    }
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
        if (auto* widget = w ? dynamic_cast<StaticWidget*>(w->frame.data()) : nullptr) {
            widget->TakeText(w);
            // What the label names is named by its new text.
            if (QWidget* named = widget->buddy())
                named->setAccessibleName(SpokenText(TextOf(w), !(w->style & SS_NOPREFIX)));
        }
        if (w && KindOf(w->style) == SS_ICON && s)
            s->icon = IconOf(LoadIcon(w->instance, w->text.c_str()));
        if (w && w->client)
            Invalidate(w, QRegion(w->client->rect()), true);
        return r;
    }
    case STM_SETICON:
        if (s)
            s->icon = IconOf((HICON)wParam);
        if (w && w->frame)
            w->frame->update();
        return 0;
    case kFocusNextControl: FocusNext(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void CreateStatic(WindowRecord* w, int x, int y, int width, int height)
{
    auto state = std::make_unique<StaticState>();
    DWORD kind = KindOf(w->style);
    if (kind == SS_ICON) {
        state->icon = IconOf(LoadIcon(w->instance, w->text.c_str()));
        width = GetSystemMetrics(SM_CXICON);
        height = GetSystemMetrics(SM_CYICON);
    }
    w->control = std::move(state);
    auto* widget = new StaticWidget(w->hwnd);
    AttachControlWidget(w, widget, x, y, width, height);
    widget->TakeText(w);
    if (IsText(kind) && !(w->style & SS_NOPREFIX))
        AddMnemonic(w, widget);
}

}  // namespace

bool StaticTextPlace(HWND control, TextPlace* place)
{
    WindowRecord* w = Wnd(control);
    if (w == nullptr || !w->frame || !IsText(KindOf(w->style)))
        return false;
    place->text = TextOf(w);
    place->rect = w->frame->rect();
    place->flags = FormatOf(w->style);
    place->bounds = place->rect;
    place->glyphsOnly = false;
    return true;
}

bool IsStaticText(DWORD style)
{
    return IsText(KindOf(style));
}

void RegisterStatic()
{
    RegisterPredefinedClass("STATIC", StaticProc, CreateStatic, 0);
}

}  // namespace win16::controls
