// SPDX-License-Identifier: MIT

// The scroll bar control (SBS_HORZ, SBS_VERT), drawn and driven by the layer
// itself so that it keeps the original platform's rules: the bar never moves
// by itself, every press only tells the parent what the user did, and only
// SetScrollPos and SetScrollRange move the thumb.
//
// The bar is two square arrows at its ends with the shaft between them and a
// square thumb in the shaft.  A bar too short for arrows, a thumb and nothing
// more (the entry editor's 40 x 16 pixel bars) gives its whole length to the
// two arrows: it then has no shaft and no thumb, and serves as a pair of
// arrow buttons.
//
// A press on an arrow or in the shaft posts its code at once and again while
// the button is held, through a timer of the layer on the bar's own window
// (so that tests fire it by hand and a modal loop delivers it like any
// other).  A drag of the thumb posts SB_THUMBTRACK whenever the position
// under the mouse changes; the release posts SB_THUMBPOSITION with it.  Every
// release ends with SB_ENDSCROLL.
//
// A bar with WS_TABSTOP is a stop of the dialog's Tab.  With the focus it
// takes the platform's keys: Left and Up post SB_LINEUP, Right and Down
// SB_LINEDOWN, PageUp and PageDown the page codes, Home and End SB_TOP and
// SB_BOTTOM, and the key's release SB_ENDSCROLL, as the mouse posts them;
// a dotted rectangle on the thumb (on the whole bar when it has none) shows
// the focus.
#include "win16/scrollbar.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "win16/controls/control_impl.h"
#include "win16/message.h"
#include "win16/surface_impl.h"
#include "win16/window.h"

namespace win16::controls {
namespace {

enum class Part { None, LineUp, PageUp, Thumb, PageDown, LineDown };

struct ScrollBarState : ControlState {
    int min = 0;
    int max = 0;
    int pos = 0;
    Part pressed = Part::None;  // the part the held button went down on
    QPoint mouse;               // where the held button is now
    int grab = 0;               // where in the thumb it was pressed
    int trackPos = 0;           // the position under the dragged thumb
};

ScrollBarState* StateOf(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || w->className != "SCROLLBAR")
        return nullptr;
    return static_cast<ScrollBarState*>(w->control.get());
}

bool IsVertical(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    return w && (w->style & SBS_VERT);
}

// The parts of a bar along its length, in pixels from its left or top end.
struct Layout {
    bool vertical = false;
    int length = 0;
    int thickness = 0;
    int upArrow = 0;    // length of the left or top arrow
    int downArrow = 0;  // length of the right or bottom arrow
    int shaftStart = 0;
    int shaftEnd = 0;
    int thumbLength = 0;  // 0: no thumb
    int thumbStart = 0;
};

int MulDivRounded(int value, int numerator, int denominator)
{
    long long n = (long long)value * numerator;
    return (int)((n + denominator / 2) / denominator);
}

Layout LayoutOf(HWND hwnd, QSize size, const ScrollBarState& s, int position)
{
    Layout l;
    l.vertical = IsVertical(hwnd);
    l.length = l.vertical ? size.height() : size.width();
    l.thickness = l.vertical ? size.width() : size.height();
    int arrow = std::max(l.thickness, 1);
    int thumb = arrow;
    if (l.length - 2 * arrow < thumb) {
        l.upArrow = l.length / 2;
        l.downArrow = l.length - l.upArrow;
    } else {
        l.upArrow = l.downArrow = arrow;
    }
    l.shaftStart = l.upArrow;
    l.shaftEnd = l.length - l.downArrow;
    if (s.max > s.min && l.shaftEnd - l.shaftStart >= thumb) {
        l.thumbLength = thumb;
        int travel = l.shaftEnd - l.shaftStart - thumb;
        l.thumbStart = l.shaftStart + MulDivRounded(travel, position - s.min, s.max - s.min);
    }
    return l;
}

// The thumb's place while it is dragged, otherwise its position.
int ShownPosition(const ScrollBarState& s)
{
    return s.pressed == Part::Thumb ? s.trackPos : s.pos;
}

Part HitTest(const Layout& l, QPoint point)
{
    int along = l.vertical ? point.y() : point.x();
    int across = l.vertical ? point.x() : point.y();
    if (along < 0 || along >= l.length || across < 0 || across >= l.thickness)
        return Part::None;
    if (along < l.upArrow)
        return Part::LineUp;
    if (along >= l.length - l.downArrow)
        return Part::LineDown;
    // Without a thumb the shaft has nothing to step towards.
    if (l.thumbLength == 0)
        return Part::None;
    if (along < l.thumbStart)
        return Part::PageUp;
    if (along < l.thumbStart + l.thumbLength)
        return Part::Thumb;
    return Part::PageDown;
}

// The scroll codes of the parts that post while they are held.
struct PartCode {
    Part part;
    WPARAM code;
};
constexpr PartCode kPartCodes[] = {
    {Part::LineUp, SB_LINEUP},
    {Part::PageUp, SB_PAGEUP},
    {Part::PageDown, SB_PAGEDOWN},
    {Part::LineDown, SB_LINEDOWN},
};

bool CodeOf(Part part, WPARAM* code)
{
    for (const PartCode& pc : kPartCodes)
        if (pc.part == part) {
            *code = pc.code;
            return true;
        }
    return false;
}

// The keys of a bar with the focus and the codes they post.
struct KeyCode {
    int key;
    WPARAM code;
};
constexpr KeyCode kKeyCodes[] = {
    {Qt::Key_Left, SB_LINEUP},   {Qt::Key_Up, SB_LINEUP},     {Qt::Key_Right, SB_LINEDOWN},
    {Qt::Key_Down, SB_LINEDOWN}, {Qt::Key_PageUp, SB_PAGEUP}, {Qt::Key_PageDown, SB_PAGEDOWN},
    {Qt::Key_Home, SB_TOP},      {Qt::Key_End, SB_BOTTOM},
};

bool KeyCodeOf(int key, WPARAM* code)
{
    for (const KeyCode& kc : kKeyCodes)
        if (kc.key == key) {
            *code = kc.code;
            return true;
        }
    return false;
}

void PostScroll(HWND hwnd, WPARAM code, int position)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || w->parent == 0)
        return;
    PostMessage(w->parent, IsVertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, code, MAKELPARAM(position, hwnd));
}

QColor Mix(const QColor& a, const QColor& b)
{
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

class ScrollBarWidget : public QWidget {
public:
    explicit ScrollBarWidget(HWND hwnd)
        : hwnd_(hwnd)
    {
        // The bar takes no focus: a press only reports to the parent.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

private:
    QRect AlongRect(const Layout& l, int start, int length) const
    {
        return l.vertical ? QRect(0, start, l.thickness, length) : QRect(start, 0, length, l.thickness);
    }
    void PaintBox(QPainter& p, const QRect& r, bool sunken) const;
    void PaintArrow(QPainter& p, const QRect& r, bool towardsStart, bool vertical, bool sunken) const;
    void EndPress();

    HWND hwnd_;
};

void ScrollBarWidget::PaintBox(QPainter& p, const QRect& r, bool sunken) const
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const QPalette& pal = palette();
    p.fillRect(r, sunken ? Mix(pal.color(QPalette::Button), pal.color(QPalette::Dark)) : pal.color(QPalette::Button));
    if (!sunken && r.width() > 2 && r.height() > 2) {
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
        p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
    }
    p.setPen(pal.color(QPalette::Shadow));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void ScrollBarWidget::PaintArrow(QPainter& p, const QRect& r, bool towardsStart, bool vertical, bool sunken) const
{
    PaintBox(p, r, sunken);
    // A triangle pointing along the bar towards the end the arrow steps to,
    // drawn as lines across the bar that shorten towards the tip, in the
    // box's own coordinates (along, across); the arrow towards the near end
    // is the mirror of the other, pixel for pixel.
    int length = vertical ? r.height() : r.width();
    int width = vertical ? r.width() : r.height();
    int half = std::max(std::min(length, width) / 4, 2);
    int base = (length - 1) / 2 - half / 2, centre = (width - 1) / 2;
    int shift = sunken ? 1 : 0;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    for (int i = 0; i <= half; ++i) {
        int along = (towardsStart ? length - 1 - (base + i) : base + i) + shift;
        int from = centre - (half - i) + shift, to = centre + (half - i) + shift;
        if (vertical)
            p.drawLine(r.left() + from, r.top() + along, r.left() + to, r.top() + along);
        else
            p.drawLine(r.left() + along, r.top() + from, r.left() + along, r.top() + to);
    }
}

void ScrollBarWidget::paintEvent(QPaintEvent*)
{
    ScrollBarState* s = StateOf(hwnd_);
    if (s == nullptr)
        return;
    Layout l = LayoutOf(hwnd_, size(), *s, ShownPosition(*s));
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), Mix(pal.color(QPalette::Button), pal.color(QPalette::Mid)));
    bool held = s->pressed != Part::None && HitTest(l, s->mouse) == s->pressed;
    PaintArrow(p, AlongRect(l, 0, l.upArrow), true, l.vertical, held && s->pressed == Part::LineUp);
    PaintArrow(p, AlongRect(l, l.length - l.downArrow, l.downArrow), false, l.vertical,
               held && s->pressed == Part::LineDown);
    if (l.thumbLength > 0 && isEnabled())
        PaintBox(p, AlongRect(l, l.thumbStart, l.thumbLength), false);
    if (hasFocus()) {
        QRect around = l.thumbLength > 0 ? AlongRect(l, l.thumbStart, l.thumbLength) : rect();
        PaintFocusRect(p, around.adjusted(3, 2, -3, -2), pal.color(QPalette::ButtonText));
    }
}

void ScrollBarWidget::keyPressEvent(QKeyEvent* e)
{
    ScrollBarState* s = StateOf(hwnd_);
    WPARAM code = 0;
    if (s == nullptr || !KeyCodeOf(e->key(), &code) || (e->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(e);
        return;
    }
    PostScroll(hwnd_, code, s->pos);
}

void ScrollBarWidget::keyReleaseEvent(QKeyEvent* e)
{
    ScrollBarState* s = StateOf(hwnd_);
    WPARAM code = 0;
    if (s == nullptr || !KeyCodeOf(e->key(), &code) || e->isAutoRepeat()) {
        QWidget::keyReleaseEvent(e);
        return;
    }
    PostScroll(hwnd_, SB_ENDSCROLL, s->pos);
}

void ScrollBarWidget::mousePressEvent(QMouseEvent* e)
{
    ScrollBarState* s = StateOf(hwnd_);
    if (s == nullptr || e->button() != Qt::LeftButton || s->pressed != Part::None)
        return;
    QPoint at = e->position().toPoint();
    Layout l = LayoutOf(hwnd_, size(), *s, s->pos);
    Part part = HitTest(l, at);
    if (part == Part::None)
        return;
    s->pressed = part;
    s->mouse = at;
    if (part == Part::Thumb) {
        s->grab = (l.vertical ? at.y() : at.x()) - l.thumbStart;
        s->trackPos = s->pos;
    } else {
        WPARAM code = 0;
        CodeOf(part, &code);
        PostScroll(hwnd_, code, s->pos);
        SetTimer(hwnd_, kScrollRepeatTimer, kScrollRepeatDelay, nullptr);
    }
    update();
}

void ScrollBarWidget::mouseMoveEvent(QMouseEvent* e)
{
    ScrollBarState* s = StateOf(hwnd_);
    if (s == nullptr || s->pressed == Part::None)
        return;
    s->mouse = e->position().toPoint();
    if (s->pressed == Part::Thumb) {
        Layout l = LayoutOf(hwnd_, size(), *s, s->pos);
        int travel = l.shaftEnd - l.shaftStart - l.thumbLength;
        int offset = std::clamp((l.vertical ? s->mouse.y() : s->mouse.x()) - s->grab - l.shaftStart, 0, travel);
        int position = s->min + (travel > 0 ? MulDivRounded(offset, s->max - s->min, travel) : 0);
        if (position != s->trackPos) {
            s->trackPos = position;
            PostScroll(hwnd_, SB_THUMBTRACK, position);
        }
    }
    update();
}

void ScrollBarWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        EndPress();
}

void ScrollBarWidget::changeEvent(QEvent* e)
{
    // A bar disabled while it is held lets go, as a release would.
    if (e->type() == QEvent::EnabledChange && !isEnabled())
        EndPress();
    QWidget::changeEvent(e);
}

void ScrollBarWidget::EndPress()
{
    ScrollBarState* s = StateOf(hwnd_);
    if (s == nullptr || s->pressed == Part::None)
        return;
    KillTimer(hwnd_, kScrollRepeatTimer);
    if (s->pressed == Part::Thumb)
        PostScroll(hwnd_, SB_THUMBPOSITION, s->trackPos);
    s->pressed = Part::None;
    PostScroll(hwnd_, SB_ENDSCROLL, s->pos);
    update();
}

// The repeat of a held press: posted again only while the mouse is over the
// part it went down on, so that a page step stops once the parent has moved
// the thumb under the mouse.
void RepeatPress(HWND hwnd)
{
    ScrollBarState* s = StateOf(hwnd);
    WindowRecord* w = Wnd(hwnd);
    WPARAM code = 0;
    if (s == nullptr || w == nullptr || !w->frame || !CodeOf(s->pressed, &code)) {
        KillTimer(hwnd, kScrollRepeatTimer);
        return;
    }
    SetTimer(hwnd, kScrollRepeatTimer, kScrollRepeatPeriod, nullptr);
    Layout l = LayoutOf(hwnd, w->frame->size(), *s, s->pos);
    if (HitTest(l, s->mouse) == s->pressed)
        PostScroll(hwnd, code, s->pos);
}

void Redraw(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    if (w && w->frame)
        w->frame->update();
}

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        // Qt draws the bar; the layer's paint only has it drawn again.
        ValidateRect(hwnd, nullptr);
        Redraw(hwnd);
        return 0;
    case WM_TIMER:
        if (wParam == kScrollRepeatTimer) {
            RepeatPress(hwnd);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void CreateScrollBar(WindowRecord* w, int x, int y, int width, int height)
{
    w->control = std::make_unique<ScrollBarState>();
    AttachControlWidget(w, new ScrollBarWidget(w->hwnd), x, y, width, height);
}

ScrollBarState* ControlBar(HWND hwnd, int bar)
{
    return bar == SB_CTL ? StateOf(hwnd) : nullptr;
}

}  // namespace

void RegisterScrollBar()
{
    RegisterPredefinedClass("SCROLLBAR", ScrollBarProc, CreateScrollBar, 0);
}

}  // namespace win16::controls

using namespace win16::controls;

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    ScrollBarState* s = ControlBar(hwnd, bar);
    if (s == nullptr)
        return 0;
    int previous = s->pos;
    s->pos = std::clamp(pos, std::min(s->min, s->max), std::max(s->min, s->max));
    if (redraw)
        Redraw(hwnd);
    // A reader that follows the bar hears its new position.
    win16::WindowRecord* w = win16::Wnd(hwnd);
    if (s->pos != previous && w && w->frame && QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(w->frame.data(), s->pos);
        QAccessible::updateAccessibility(&changed);
    }
    return previous;
}

int GetScrollPos(HWND hwnd, int bar)
{
    ScrollBarState* s = ControlBar(hwnd, bar);
    return s ? s->pos : 0;
}

void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw)
{
    ScrollBarState* s = ControlBar(hwnd, bar);
    if (s == nullptr)
        return;
    s->min = min;
    s->max = max;
    s->pos = std::clamp(s->pos, std::min(min, max), std::max(min, max));
    if (redraw)
        Redraw(hwnd);
}

void GetScrollRange(HWND hwnd, int bar, int* min, int* max)
{
    ScrollBarState* s = ControlBar(hwnd, bar);
    if (min)
        *min = s ? s->min : 0;
    if (max)
        *max = s ? s->max : 0;
}
