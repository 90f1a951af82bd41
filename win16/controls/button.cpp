// SPDX-License-Identifier: MIT

// The button control: push buttons, check boxes, radio buttons and group
// boxes.  Qt draws them and takes the user's clicks, Space and mnemonics;
// the check state follows the original platform's rules instead of Qt's:
// a click changes it only for the automatic kinds, and automatic radio
// buttons are kept exclusive by the layer, group by group, so that the
// program may still clear every button of a group.
//
// A button takes no characters, so in a dialog a letter typed on it
// without Alt is a mnemonic, as the platform's dialog manager took it: the
// key goes on as Alt with that letter, which presses the button of that
// mnemonic or focuses the control after the label of it.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QWidget>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "win16/controls/control_impl.h"
#include "win16/gdi.h"
#include "win16/gdi_impl.h"
#include "win16/message.h"
#include "win16/surface_impl.h"
#include "win16/window.h"

namespace win16::controls {
namespace {

// BM_GETSTATE's bits beside the check state.
constexpr LRESULT kStatePushed = 0x0004;
constexpr LRESULT kStateFocus = 0x0008;

// How far the text of a group box stands in from its left edge: one
// half-width character, so that the frame line shows before it.
constexpr int kGroupTextIndent = 8;

// A push button's caption: one line in the middle of the face.
constexpr UINT kCaptionFlags = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
// A group box's text, and the text Qt draws beside a check box's or radio
// button's indicator.
constexpr UINT kGroupTextFlags = DT_SINGLELINE | DT_LEFT;
constexpr UINT kLabelFlags = DT_SINGLELINE | DT_LEFT | DT_VCENTER;

struct ButtonState : ControlState {
    Colors colors;
    bool painted = false;  // colours asked at least once
};

enum class Kind { Push, Check, Radio, Group };

// What each button style is: the widget it becomes, whether a click changes
// its check state by itself, and whether it has a third state.
struct StyleInfo {
    DWORD type;
    Kind kind;
    bool automatic;
    bool threeState;
};
const StyleInfo kStyles[] = {
    {BS_PUSHBUTTON, Kind::Push, false, false},      {BS_DEFPUSHBUTTON, Kind::Push, false, false},
    {BS_CHECKBOX, Kind::Check, false, false},       {BS_AUTOCHECKBOX, Kind::Check, true, false},
    {BS_RADIOBUTTON, Kind::Radio, false, false},    {BS_3STATE, Kind::Check, false, true},
    {BS_AUTO3STATE, Kind::Check, true, true},       {BS_GROUPBOX, Kind::Group, false, false},
    {BS_AUTORADIOBUTTON, Kind::Radio, true, false},
};

DWORD TypeOf(DWORD style)
{
    return style & 0x0F;
}

// Styles the layer does not draw (user and owner-drawn buttons) become
// plain push buttons.
StyleInfo InfoOf(DWORD style)
{
    for (const StyleInfo& info : kStyles)
        if (info.type == TypeOf(style))
            return info;
    return kStyles[0];
}

bool IsButton(const WindowRecord* w)
{
    return w != nullptr && w->className == "BUTTON";
}

ButtonState* StateOf(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    return IsButton(w) ? static_cast<ButtonState*>(w->control.get()) : nullptr;
}

QAbstractButton* QtButtonOf(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    return IsButton(w) ? dynamic_cast<QAbstractButton*>(w->frame.data()) : nullptr;
}

// ---- the check state, kept in the Qt widget ----

UINT CheckOf(HWND hwnd)
{
    QAbstractButton* b = QtButtonOf(hwnd);
    if (auto* check = dynamic_cast<QCheckBox*>(b)) {
        switch (check->checkState()) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        default: return 0;
        }
    }
    if (auto* radio = dynamic_cast<QRadioButton*>(b))
        return radio->isChecked() ? 1 : 0;
    return 0;
}

// Push buttons and group boxes have no check state and ignore this.
void SetCheck(HWND hwnd, UINT check)
{
    QAbstractButton* b = QtButtonOf(hwnd);
    if (auto* box = dynamic_cast<QCheckBox*>(b)) {
        if (check == 2 && box->isTristate())
            box->setCheckState(Qt::PartiallyChecked);
        else
            box->setCheckState(check ? Qt::Checked : Qt::Unchecked);
    } else if (auto* radio = dynamic_cast<QRadioButton*>(b)) {
        radio->setChecked(check != 0);
    }
}

// The controls of hwnd's group: its siblings from the nearest one at or
// before it that starts a group (WS_GROUP), or the first, up to the next
// one that starts a group.
std::vector<HWND> GroupOf(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    std::vector<HWND> siblings;
    for (HWND h : AllWindows())
        if (Wnd(h)->parent == w->parent)
            siblings.push_back(h);
    auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    if (at == siblings.end())
        return {hwnd};
    auto startsGroup = [](HWND h) { return (Wnd(h)->style & WS_GROUP) != 0; };
    auto first = at;
    while (first != siblings.begin() && !startsGroup(*first))
        --first;
    auto end = at + 1;
    while (end != siblings.end() && !startsGroup(*end))
        ++end;
    return std::vector<HWND>(first, end);
}

// A click on an automatic radio button checks it and clears the other
// automatic radio buttons of its group.
void SelectAutoRadio(HWND hwnd)
{
    for (HWND h : GroupOf(hwnd)) {
        WindowRecord* other = Wnd(h);
        if (h != hwnd && IsButton(other) && TypeOf(other->style) == BS_AUTORADIOBUTTON)
            SetCheck(h, 0);
    }
    SetCheck(hwnd, 1);
}

// What a click does to the check state: only the automatic kinds change
// it; the others leave it to the program, which hears of the click.
void AdvanceCheck(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    if (!IsButton(w))
        return;
    StyleInfo info = InfoOf(w->style);
    if (!info.automatic)
        return;
    if (info.kind == Kind::Radio)
        SelectAutoRadio(hwnd);
    else if (info.threeState)
        SetCheck(hwnd, (CheckOf(hwnd) + 1) % 3);  // checked, then indeterminate, then clear
    else
        SetCheck(hwnd, CheckOf(hwnd) ? 0 : 1);
}

// ---- the widgets ----

bool InDialog(HWND hwnd)
{
    WindowRecord* top = Wnd(TopLevelOf(hwnd));
    return top != nullptr && top->dialog != nullptr;
}

// Qt's buttons take a click only on their indicator and label, and its
// check boxes and radio buttons turn their own state over; the original
// platform's buttons take a click anywhere in their window and change their
// state only as AdvanceCheck says.
template <typename QtButton> class Button : public QtButton {
public:
    explicit Button(HWND hwnd)
        : hwnd_(hwnd)
    {
    }

protected:
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
    void nextCheckState() override { AdvanceCheck(hwnd_); }

    // A button takes the focus when pressed, whether the press comes from
    // the desktop or is sent.  Qt's focus change reaches the layer's own
    // idea of the focus through the application's focus signal.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && this->isEnabled())
            this->setFocus(Qt::MouseFocusReason);
        QtButton::mousePressEvent(e);
    }

    void paintEvent(QPaintEvent* e) override
    {
        QtButton::paintEvent(e);
        if (this->hasFocus())
            PaintButtonFocus();
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (IsPlainLetter(e) && InDialog(hwnd_)) {
            QKeyEvent alt(QEvent::KeyPress, e->key(), Qt::AltModifier);
            QApplication::sendEvent(this, &alt);
            return;
        }
        QtButton::keyPressEvent(e);
    }

private:
    // The focus shows, whether it came by the keyboard or not, as a dotted
    // rectangle round the button's text; a button without text has it
    // inside its edge.
    void PaintButtonFocus()
    {
        QStyleOptionButton option;
        this->initStyleOption(&option);
        bool push = std::is_same_v<QtButton, QPushButton>;
        QStyle::SubElement contents = push                                  ? QStyle::SE_PushButtonContents
                                      : std::is_same_v<QtButton, QCheckBox> ? QStyle::SE_CheckBoxContents
                                                                            : QStyle::SE_RadioButtonContents;
        QRect area = this->style()->subElementRect(contents, &option, this);
        int align = (push ? Qt::AlignCenter : int(Qt::AlignLeft | Qt::AlignVCenter)) | Qt::TextShowMnemonic;
        QRect text = this->text().isEmpty() ? this->rect().adjusted(3, 3, -3, -3)
                                            : this->style()->itemTextRect(this->fontMetrics(), area, align,
                                                                          this->isEnabled(), this->text());
        text &= this->rect().adjusted(1, 1, -1, -1);
        if (text.isEmpty())
            return;
        QPainter p(this);
        PaintFocusRect(p, text, this->palette().color(QPalette::WindowText));
    }

    HWND hwnd_;
};

// A push button's caption is drawn by the layer, as every text of a window
// is, so that it is measured and drawn alike.  It stands in the face inside
// the one-pixel frame, centred by its glyphs rather than by its cells: the
// glyphs leave their cells' edges blank, and a caption of exactly the
// button's width ("文字色(&T)...", 96 pixels on a button of 96) then keeps
// every glyph off the frame, where centring by cells put the first glyph
// on it.
class PushButton : public Button<QPushButton> {
public:
    explicit PushButton(HWND hwnd)
        : Button<QPushButton>(hwnd)
    {
    }

    QRect CaptionRect()
    {
        if (placedText_ != text() || placedSize_ != size()) {
            placedText_ = text();
            placedSize_ = size();
            placed_ = PlaceCaption(rect(), text());
        }
        return placed_;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        p.drawControl(QStyle::CE_PushButton, option);
        p.setFont(gdi::SystemFont());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        gdi::PaintPrefixedText(p, CaptionRect(), text(), kCaptionFlags | DT_NOCLIP);
        if (hasFocus())
            PaintCaptionFocus(p);
    }

private:
    // The dotted rectangle round the caption as it is drawn: its glyphs
    // across, its line's cell down; a button without a caption has it inside
    // its edge.
    void PaintCaptionFocus(QPainter& p)
    {
        QRect around = rect().adjusted(3, 3, -3, -3);
        if (!text().isEmpty()) {
            QRect caption = CaptionRect();
            QRect ink = gdi::PrefixedInkBox(gdi::SystemFont(), caption, text(), kCaptionFlags);
            gdi::TextCell cell = gdi::CellOf(gdi::SystemFont());
            around = QRect(ink.left(), caption.top() + (caption.height() - cell.height) / 2, ink.width(), cell.height);
        }
        around &= rect().adjusted(1, 1, -1, -1);
        if (!around.isEmpty())
            PaintFocusRect(p, around, palette().color(QPalette::ButtonText));
    }

    static QRect PlaceCaption(const QRect& button, const QString& text)
    {
        QRect face = button.adjusted(1, 1, -1, -1);
        QRect ink = gdi::PrefixedInkBox(gdi::SystemFont(), face, text, kCaptionFlags);
        if (ink.isEmpty())
            return face;
        return face.translated(face.left() + (face.width() - ink.width()) / 2 - ink.left(), 0);
    }

    QString placedText_;
    QSize placedSize_;
    QRect placed_;
};

// A group box is a frame with its text over the frame's top line.  It takes
// no mouse input and no focus, and draws nothing inside the frame, so that
// the controls and whatever the parent drew there show through.
class GroupBoxWidget : public QWidget {
public:
    explicit GroupBoxWidget(HWND hwnd)
        : hwnd_(hwnd)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        WindowRecord* w = Wnd(hwnd_);
        ButtonState* s = StateOf(hwnd_);
        if (w == nullptr || s == nullptr)
            return;
        QPainter p(this);
        p.setFont(gdi::SystemFont());
        gdi::TextCell cell = gdi::CellOf(p.font());
        QColor ink = !isEnabled() ? palette().color(QPalette::Disabled, QPalette::WindowText)
                     : s->painted ? s->colors.text
                                  : palette().color(QPalette::WindowText);
        QColor back = s->painted ? s->colors.background : palette().color(QPalette::Window);
        int top = cell.height / 2;
        QRect frame(0, top, width(), std::max(height() - top, 1));
        FillFrame(p, frame, ink);
        // The text's cells cut the top line.
        p.setPen(ink);
        p.setBackground(back);
        p.setBackgroundMode(Qt::OpaqueMode);
        gdi::PaintPrefixedText(p, TextLine(), TextOf(w), kGroupTextFlags);
    }

public:
    QRect TextLine() const
    {
        int height = gdi::CellOf(gdi::SystemFont()).height;
        return QRect(kGroupTextIndent, 0, std::max(width() - 2 * kGroupTextIndent, 0), height);
    }

private:
    HWND hwnd_;
};

QWidget* MakeWidget(HWND hwnd, const StyleInfo& info, DWORD style)
{
    QAbstractButton* button = nullptr;
    switch (info.kind) {
    case Kind::Group: return new GroupBoxWidget(hwnd);
    case Kind::Push: {
        auto* push = new PushButton(hwnd);
        push->setAutoDefault(false);
        push->setDefault(TypeOf(style) == BS_DEFPUSHBUTTON);
        button = push;
        break;
    }
    case Kind::Check: {
        auto* check = new Button<QCheckBox>(hwnd);
        check->setTristate(info.threeState);
        button = check;
        break;
    }
    case Kind::Radio: {
        auto* radio = new Button<QRadioButton>(hwnd);
        radio->setAutoExclusive(false);
        button = radio;
        break;
    }
    }
    button->setFocusPolicy(Qt::StrongFocus);
    // Clicks (mouse, Space, the mnemonic) reach the program from the
    // layer's loop.
    QObject::connect(button, &QAbstractButton::clicked, [hwnd] { Notify(hwnd, BN_CLICKED); });
    return button;
}

// ---- the messages ----

// Check boxes and radio buttons draw their text in the colour the parent
// gives.  The palette changes only when that colour does, since every
// change of it repaints the widget.
void ApplyTextColor(QWidget* widget, const QColor& text)
{
    QPalette palette = widget->palette();
    if (palette.color(QPalette::Active, QPalette::WindowText) == text &&
        palette.color(QPalette::Inactive, QPalette::WindowText) == text)
        return;
    // The disabled colours stay Qt's, so that a disabled button shows it.
    palette.setColor(QPalette::Active, QPalette::WindowText, text);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, text);
    widget->setPalette(palette);
}

void PaintButton(HWND hwnd)
{
    ValidateRect(hwnd, nullptr);
    WindowRecord* w = Wnd(hwnd);
    ButtonState* s = StateOf(hwnd);
    if (s == nullptr || !w->frame)
        return;
    s->colors = AskParentColors(hwnd, CTLCOLOR_BTN);
    s->painted = true;
    Kind kind = InfoOf(w->style).kind;
    if (kind == Kind::Check || kind == Kind::Radio)
        ApplyTextColor(w->frame, s->colors.text);
    w->frame->update();
}

LRESULT SetButtonText(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = DefWindowProc(hwnd, WM_SETTEXT, wParam, lParam);
    WindowRecord* w = Wnd(hwnd);
    // Qt takes '&' for the mnemonic as the original platform does, and its
    // Alt+letter clicks the button.
    if (QAbstractButton* b = QtButtonOf(hwnd))
        b->setText(TextOf(w));
    else if (w && w->frame)
        w->frame->update();
    return result;
}

LRESULT StateBits(HWND hwnd)
{
    QAbstractButton* b = QtButtonOf(hwnd);
    LRESULT bits = CheckOf(hwnd);
    if (b && b->isDown())
        bits |= kStatePushed;
    if (GetFocus() == hwnd)
        bits |= kStateFocus;
    return bits;
}

void SetPushed(HWND hwnd, bool pushed)
{
    if (QAbstractButton* b = QtButtonOf(hwnd))
        b->setDown(pushed);
}

// Only the default look of a push button changes; a button does not become
// another kind of button.
void SetStyle(HWND hwnd, WPARAM style, LPARAM redraw)
{
    WindowRecord* w = Wnd(hwnd);
    auto* push = dynamic_cast<QPushButton*>(QtButtonOf(hwnd));
    DWORD type = TypeOf(style);
    if (push == nullptr || (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON))
        return;
    w->style = (w->style & ~(DWORD)0x0F) | type;
    push->setDefault(type == BS_DEFPUSHBUTTON);
    if (redraw)
        push->update();
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: PaintButton(hwnd); return 0;
    case WM_SETTEXT: return SetButtonText(hwnd, wParam, lParam);
    case BM_GETCHECK: return CheckOf(hwnd);
    case BM_SETCHECK: SetCheck(hwnd, wParam); return 0;
    case BM_GETSTATE: return StateBits(hwnd);
    case BM_SETSTATE: SetPushed(hwnd, wParam != 0); return 0;
    case BM_SETSTYLE: SetStyle(hwnd, wParam, lParam); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void CreateButton(WindowRecord* w, int x, int y, int width, int height)
{
    w->control = std::make_unique<ButtonState>();
    StyleInfo info = InfoOf(w->style);
    QWidget* widget = MakeWidget(w->hwnd, info, w->style);
    widget->setFont(gdi::SystemFont());
    if (auto* b = dynamic_cast<QAbstractButton*>(widget))
        b->setText(TextOf(w));
    AttachControlWidget(w, widget, x, y, width, height);
    // A group box usually comes after the controls it frames; it goes
    // beneath them all, since it draws only its frame and its text.
    if (info.kind == Kind::Group)
        widget->lower();
}

}  // namespace

bool IsPlainLetter(const QKeyEvent* e)
{
    QString typed = e->text();
    return !(e->modifiers() & ~Qt::ShiftModifier) && typed.size() == 1 && typed[0].isLetterOrNumber();
}

bool ButtonTextPlace(HWND control, TextPlace* place)
{
    WindowRecord* w = Wnd(control);
    if (!IsButton(w) || !w->frame)
        return false;
    place->text = TextOf(w);
    place->glyphsOnly = false;
    if (auto* group = dynamic_cast<GroupBoxWidget*>(w->frame.data())) {
        place->rect = group->TextLine();
        place->flags = kGroupTextFlags;
        place->bounds = place->rect;
    } else if (auto* push = dynamic_cast<PushButton*>(w->frame.data())) {
        place->rect = push->CaptionRect();
        place->flags = kCaptionFlags;
        // The glyphs keep a blank pixel at least between them and the frame
        // above and below, and two beside it, so that none seems to touch it.
        place->bounds = push->rect().adjusted(4, 2, -4, -2);
        place->glyphsOnly = true;
    } else if (auto* box = dynamic_cast<QAbstractButton*>(w->frame.data())) {
        // Qt draws these labels, left-aligned in the middle of the room its
        // style leaves beside the indicator.
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        bool radio = dynamic_cast<QRadioButton*>(box) != nullptr;
        place->rect = box->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                                                   &option, box);
        place->flags = kLabelFlags;
        place->bounds = place->rect;
    } else {
        return false;
    }
    return true;
}

void RegisterButton()
{
    RegisterPredefinedClass("BUTTON", ButtonProc, CreateButton, 0);
}

}  // namespace win16::controls
