// SPDX-License-Identifier: MIT

#include "win16/accessible_impl.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QRadioButton>
#include <QShortcut>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

#include "win16/codec.h"
#include "win16/controls/control_impl.h"
#include "win16/dialog_impl.h"
#include "win16/resource.h"
#include "win16/scrollbar.h"
#include "win16/window_impl.h"

namespace win16 {

// The label of a control without text of its own, or 0.
static HWND LabelOf(HWND control);

namespace {

// How far, in pixels, a unit may stand right of its field and still be its
// label: the few pixels dialog templates leave between the two.
constexpr int kUnitGap = 8;

bool IsClass(const WindowRecord* w, const char* name)
{
    return w != nullptr && w->className == name;
}

bool IsTextStatic(const WindowRecord* w)
{
    return IsClass(w, "STATIC") && controls::IsStaticText(w->style) && !w->text.empty();
}

bool IsGroupBox(const WindowRecord* w)
{
    return IsClass(w, "BUTTON") && (w->style & 0x0F) == BS_GROUPBOX;
}

// Texts, buttons with a caption and group boxes speak for themselves;
// rectangles, frames and icons are no controls to name.
bool HasOwnText(const WindowRecord* w)
{
    return IsTextStatic(w) || (IsClass(w, "BUTTON") && !w->text.empty());
}

bool IsDecoration(const WindowRecord* w)
{
    return IsClass(w, "STATIC") && !controls::IsStaticText(w->style);
}

std::vector<HWND> SiblingsOf(const WindowRecord* w)
{
    std::vector<HWND> siblings;
    for (HWND h : AllWindows())
        if (Wnd(h)->parent == w->parent)
            siblings.push_back(h);
    return siblings;
}

// The static text that stands right after the control on its line.
HWND UnitAfter(const WindowRecord* w, const std::vector<HWND>& siblings)
{
    if (!w->frame)
        return 0;
    QRect field = w->frame->geometry();
    HWND best = 0;
    int bestGap = kUnitGap + 1;
    for (HWND h : siblings) {
        const WindowRecord* s = Wnd(h);
        if (!IsTextStatic(s) || !s->frame)
            continue;
        QRect label = s->frame->geometry();
        int gap = label.left() - (field.right() + 1);
        bool sameLine = label.top() <= field.bottom() && label.bottom() >= field.top();
        if (gap >= 0 && gap < bestGap && sameLine) {
            best = h;
            bestGap = gap;
        }
    }
    return best;
}

// The template a dialog was made from, or the class of another window: what
// the resources' spoken names are filed under.
LPCSTR OwnerName(const WindowRecord* w)
{
    const WindowRecord* owner = Wnd(w->parent);
    if (owner == nullptr)
        return nullptr;
    if (owner->dialog && owner->dialog->templateName)
        return owner->dialog->templateName;
    return owner->className.c_str();
}

QString SpokenNameOf(const WindowRecord* w)
{
    LPCSTR name = OwnerName(w) ? FindSpokenName(OwnerName(w), w->id) : nullptr;
    return name ? QString::fromStdString(Cp932ToUtf8(name)) : QString();
}

QString OwnText(const WindowRecord* w)
{
    bool prefixes = !(IsClass(w, "STATIC") && (w->style & SS_NOPREFIX));
    return SpokenText(controls::TextOf(w), prefixes);
}

// A dialog with no control but decorations shows a message by itself.
bool IsNotice(const WindowRecord* w)
{
    if (w->parent != 0 || !w->dialog)
        return false;
    for (HWND h : AllWindows())
        if (Wnd(h)->parent == w->hwnd && !IsDecoration(Wnd(h)))
            return false;
    return true;
}

// What a notice draws, line by line, but for a line that shows its caption.
QString DescriptionOf(const WindowRecord* w)
{
    QString caption = controls::TextOf(w);
    QStringList lines;
    for (const auto& [top, text] : w->shownText)
        if (!text.isEmpty() && (caption.isEmpty() || !text.contains(caption)))
            lines << text;
    return lines.join('\n');
}

// The mnemonic's key as the desktop writes a shortcut ("Alt+T"), or "".
QString ShortcutOf(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(text[i + 1].toUpper().unicode())))
                .toString(QKeySequence::NativeText);
        ++i;
    }
    return QString();
}

QString NameOf(HWND hwnd)
{
    const WindowRecord* w = Wnd(hwnd);
    if (w == nullptr)
        return QString();
    if (w->parent == 0)
        return controls::TextOf(w);  // the caption, as the desktop shows it
    if (HasOwnText(w))
        return OwnText(w);
    QString spoken = SpokenNameOf(w);
    if (!spoken.isEmpty())
        return spoken;
    HWND label = LabelOf(hwnd);
    return label ? OwnText(Wnd(label)) : QString();
}

// The roles of the windows Qt knows nothing of: the layer's own widgets.
std::optional<QAccessible::Role> OwnRole(const WindowRecord* w)
{
    if (w->parent == 0)
        return IsNotice(w) ? QAccessible::AlertMessage : w->dialog ? QAccessible::Dialog : QAccessible::Window;
    if (IsClass(w, "STATIC")) {
        if (controls::IsStaticText(w->style))
            return QAccessible::StaticText;
        return (w->style & 0x1F) == SS_ICON ? QAccessible::Graphic : QAccessible::Separator;
    }
    if (IsGroupBox(w))
        return QAccessible::Grouping;
    if (IsClass(w, "SCROLLBAR"))
        return QAccessible::ScrollBar;
    return std::nullopt;
}

QAccessibleInterface* InterfaceOf(HWND hwnd)
{
    const WindowRecord* w = Wnd(hwnd);
    return w && w->frame ? QAccessible::queryAccessibleInterface(w->frame.data()) : nullptr;
}

// A window the layer draws itself: its role and name come from its record,
// its relations from the labelling rules.
class WindowAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    WindowAccessible(QWidget* widget, HWND hwnd, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
        , hwnd_(hwnd)
    {
    }

    // A scroll bar with a range tells its position in it; only the program
    // moves it, so a reader cannot set it.  A bar without one (the editor's
    // pairs of arrows) has no value.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface && IsClass(Wnd(hwnd_), "SCROLLBAR") && Range().first != Range().second)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QVariant currentValue() const override { return GetScrollPos(hwnd_, SB_CTL); }
    void setCurrentValue(const QVariant&) override { }
    QVariant maximumValue() const override { return Range().second; }
    QVariant minimumValue() const override { return Range().first; }
    QVariant minimumStepSize() const override { return 1; }

    // A window's role is asked anew: its interface may be made before its
    // controls, when a dialog would still look like a notice.
    QAccessible::Role role() const override
    {
        const WindowRecord* w = Wnd(hwnd_);
        std::optional<QAccessible::Role> own = w ? OwnRole(w) : std::nullopt;
        return own ? *own : QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override
    {
        const WindowRecord* w = Wnd(hwnd_);
        switch (t) {
        case QAccessible::Name: return NameOf(hwnd_);
        case QAccessible::Description: return w && IsNotice(w) ? DescriptionOf(w) : QAccessibleWidget::text(t);
        case QAccessible::Accelerator:
            return w && IsTextStatic(w) && !(w->style & SS_NOPREFIX) ? ShortcutOf(controls::TextOf(w))
                                                                     : QAccessibleWidget::text(t);
        default: return QAccessibleWidget::text(t);
        }
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        const WindowRecord* w = Wnd(hwnd_);
        if (w == nullptr || w->parent == 0)
            return found;
        if (match & QAccessible::Label) {
            if (QAccessibleInterface* label = InterfaceOf(LabelOf(hwnd_)))
                found.append({label, QAccessible::Label});
        }
        if ((match & QAccessible::Labelled) && IsTextStatic(w)) {
            for (HWND h : SiblingsOf(w))
                if (LabelOf(h) == hwnd_)
                    if (QAccessibleInterface* control = InterfaceOf(h))
                        found.append({control, QAccessible::Labelled});
        }
        return found;
    }

private:
    std::pair<int, int> Range() const
    {
        int low = 0, high = 0;
        GetScrollRange(hwnd_, SB_CTL, &low, &high);
        return {low, high};
    }

    HWND hwnd_;
};

// The day box and its kind: a drop-down list named by its label, whose
// value is the item it shows (as text a screen reader reads), with its
// list as its one child.  Qt names a combo box on this platform by its
// value.
class ComboAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    ComboAccessible(QComboBox* box, HWND hwnd)
        : QAccessibleWidget(box, QAccessible::ComboBox)
        , hwnd_(hwnd)
    {
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return NameOf(hwnd_);
        case QAccessible::Value: return Value();
        case QAccessible::Accelerator: return ShortcutOf(LabelText());
        default: return QAccessibleWidget::text(t);
        }
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        if (match & QAccessible::Label)
            if (QAccessibleInterface* label = InterfaceOf(LabelOf(hwnd_)))
                found.append({label, QAccessible::Label});
        return found;
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == Box()->view() ? 0 : -1;
    }

    // The text of the value: read only, with no selection.
    QString text(int start, int end) const override { return Value().mid(start, end - start); }
    int characterCount() const override { return (int)Value().size(); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return QString();
    }

private:
    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
    QString Value() const { return SpokenItem(Box()->currentText()); }
    QString LabelText() const
    {
        const WindowRecord* label = Wnd(LabelOf(hwnd_));
        return label ? controls::TextOf(label) : QString();
    }

    HWND hwnd_;
};

// A radio button.  The layer keeps the buttons of a group exclusive itself,
// so their Qt widgets are not auto-exclusive, and Qt takes such a button
// for a check box; a reader must hear a radio button.
//
// Qt may ask for its interface while the button is being made, before it is
// tied to its window, so the window is looked up at each question.
class RadioAccessible : public QAccessibleWidget {
public:
    explicit RadioAccessible(QRadioButton* radio)
        : QAccessibleWidget(radio, QAccessible::RadioButton)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const WindowRecord* w = Wnd(HwndOfWidget(widget()));
        switch (t) {
        case QAccessible::Name: return w ? NameOf(w->hwnd) : SpokenText(Radio()->text(), true);
        case QAccessible::Accelerator: return ShortcutOf(Radio()->text());
        default: return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Radio()->isChecked();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            Radio()->click();
        else
            QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        QString key = text(QAccessible::Accelerator);
        return name == pressAction() && !key.isEmpty() ? QStringList{key} : QStringList();
    }

private:
    QRadioButton* Radio() const { return static_cast<QRadioButton*>(widget()); }
};

// Qt's own controls (edits, list boxes, buttons) keep Qt's interfaces,
// which read and type their text; they learn their name, and Qt its
// labelled-by relation through the label's buddy.
void PrepareQtControl(const WindowRecord* w)
{
    // Naming a widget asks for its interface again, which comes back here
    // before Qt has kept one: only a change of name is made.
    QString name = NameOf(w->hwnd);
    if (!name.isEmpty() && w->frame->accessibleName() != name)
        w->frame->setAccessibleName(name);
    if (HasOwnText(w))
        return;
    // Qt gives a control the shortcut of its label's mnemonic, and takes
    // the mnemonic from then on: the label's own shortcut gives way.
    if (const WindowRecord* label = Wnd(LabelOf(w->hwnd)))
        if (auto* buddyOf = qobject_cast<QLabel*>(label->frame.data()); buddyOf && buddyOf->buddy() != w->frame) {
            for (QShortcut* own : buddyOf->findChildren<QShortcut*>())
                own->setEnabled(false);
            buddyOf->setBuddy(w->frame);
        }
}

QAccessibleInterface* AccessibleFactory(const QString&, QObject* object)
{
    auto* widget = object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
    if (auto* radio = qobject_cast<QRadioButton*>(widget); radio && !radio->autoExclusive())
        return new RadioAccessible(radio);
    HWND hwnd = widget ? HwndOfWidget(widget) : 0;
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || w->frame != widget)
        return nullptr;
    if (std::optional<QAccessible::Role> role = OwnRole(w))
        return new WindowAccessible(widget, hwnd, *role);
    if (auto* box = qobject_cast<QComboBox*>(widget); box && IsClass(w, "COMBOBOX"))
        return new ComboAccessible(box, hwnd);
    return nullptr;
}

// Qt keeps the first interface it makes of a widget, and makes one as soon
// as a widget being built reports a change of its text: too early to name
// it.  So Qt's controls learn their names and labels when their window is
// first shown, with all its controls in place.
class LabelLinker : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* e) override
    {
        if (e->type() == QEvent::Show && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow())
            PrepareControlsOf(static_cast<QWidget*>(object));
        return false;
    }

private:
    static void PrepareControlsOf(QWidget* frame)
    {
        HWND top = HwndOfWidget(frame);
        const WindowRecord* w = Wnd(top);
        if (w == nullptr || w->parent != 0 || w->frame != frame)
            return;
        for (HWND h : AllWindows()) {
            const WindowRecord* c = Wnd(h);
            if (h != top && TopLevelOf(h) == top && c->frame && !OwnRole(c) && !IsClass(c, "COMBOBOX"))
                PrepareQtControl(c);
        }
    }
};

}  // namespace

void InstallAccessibility()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(AccessibleFactory);
        qApp->installEventFilter(new LabelLinker);
    }
    installed = true;
}

QString SpokenText(const QString& text, bool prefixes)
{
    QString spoken;
    for (int i = 0; i < text.size(); ++i) {
        if (prefixes && text[i] == '&' && i + 1 < text.size()) {
            // The key in brackets after the words is read as the shortcut.
            bool bracketed = text[i + 1] != '&' && spoken.endsWith('(') && i + 2 < text.size() && text[i + 2] == ')';
            if (bracketed) {
                spoken.chop(1);
                i += 2;
                continue;
            }
            ++i;
        }
        spoken += text[i];
    }
    return spoken.trimmed();
}

QString SpokenItem(const QString& shown)
{
    QStringList columns = shown.split('\t');
    for (QString& column : columns) {
        std::string cp932;
        if (Utf8ToCp932(column.toStdString(), cp932))
            if (LPCSTR word = FindSpokenWord(cp932.c_str()))
                column = QString::fromStdString(Cp932ToUtf8(word));
    }
    return columns.join(QStringLiteral(", "));
}

void NoteShownText(HWND hwnd, int top, const QString& text)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || w->shownText[top] == text)
        return;
    w->shownText[top] = text;
    // A notice that shows a new text says so, for a reader that has
    // announced it already.
    if (IsNotice(w) && w->frame && QAccessible::isActive()) {
        QAccessibleEvent changed(w->frame.data(), QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

static HWND LabelOf(HWND control)
{
    const WindowRecord* w = Wnd(control);
    if (w == nullptr || w->parent == 0 || HasOwnText(w) || IsDecoration(w))
        return 0;
    std::vector<HWND> siblings = SiblingsOf(w);
    auto at = std::find(siblings.begin(), siblings.end(), control);
    if (at != siblings.begin() && IsTextStatic(Wnd(*(at - 1))))
        return *(at - 1);
    return UnitAfter(w, siblings);
}

}  // namespace win16
