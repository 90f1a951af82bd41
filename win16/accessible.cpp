// SPDX-License-Identifier: MIT

#include "win16/accessible_impl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

#include "win16/codec.h"
#include "win16/controls/control_impl.h"
#include "win16/dialog_impl.h"
#include "win16/resource.h"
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
        return w->dialog ? QAccessible::Dialog : QAccessible::Window;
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
class WindowAccessible : public QAccessibleWidget {
public:
    WindowAccessible(QWidget* widget, HWND hwnd, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
        , hwnd_(hwnd)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? NameOf(hwnd_) : QAccessibleWidget::text(t);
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
    HWND hwnd_;
};

// Qt's own controls (edits, list boxes, buttons) keep Qt's interfaces,
// which read and type their text; they learn their name, and Qt its
// labelled-by relation through the label's buddy.
void PrepareQtControl(const WindowRecord* w)
{
    if (HasOwnText(w))
        return;
    // Naming a widget asks for its interface again, which comes back here
    // before Qt has kept one: only a change of name is made.
    QString spoken = SpokenNameOf(w);
    if (!spoken.isEmpty() && w->frame->accessibleName() != spoken)
        w->frame->setAccessibleName(spoken);
    if (const WindowRecord* label = Wnd(LabelOf(w->hwnd)))
        if (auto* buddyOf = qobject_cast<QLabel*>(label->frame.data()); buddyOf && buddyOf->buddy() != w->frame)
            buddyOf->setBuddy(w->frame);
}

QAccessibleInterface* AccessibleFactory(const QString&, QObject* object)
{
    auto* widget = object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
    HWND hwnd = widget ? HwndOfWidget(widget) : 0;
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || w->frame != widget)
        return nullptr;
    if (std::optional<QAccessible::Role> role = OwnRole(w))
        return new WindowAccessible(widget, hwnd, *role);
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
            if (h != top && TopLevelOf(h) == top && c->frame && !OwnRole(c))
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
        if (prefixes && text[i] == '&' && i + 1 < text.size())
            ++i;
        spoken += text[i];
    }
    return spoken.trimmed();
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
