// SPDX-License-Identifier: MIT

// The edit control, single line: a QLineEdit whose text the program reads
// and writes as CP932.
//
// What the user puts in goes through one gate, a validator, whatever way it
// comes: typed keys, a paste, the commit of an input method.  The
// gate keeps two rules of the original platform:
//   - the text never takes more CP932 bytes than EM_LIMITTEXT allows; what
//     does not fit is cut at the last whole character that does, so a
//     double-byte character is never cut in half;
//   - a character that CP932 cannot write (an emoji, a character from
//     outside the code page) is refused as it is typed, so that the text
//     always converts exactly when the program reads it.
// Either refusal sounds the warning beep, as on the original platform.
// The input method's preedit text is Qt's own business and never reaches
// the gate; only what the input method commits does.
//
// The program's WM_SETTEXT is not limited, as on the original platform: the
// gate lets it through untouched and keeps the program's very bytes.
//
// Without ES_AUTOHSCROLL the original platform took no more text than the
// edit's width shows; Qt scrolls the text anyway, so such an edit here takes
// text beyond its width.  The program's only edits without the style (the
// hour and minute of the entry editor) are read-only.
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QValidator>

#include <algorithm>
#include <cstring>
#include <string>

#include "win16/codec.h"
#include "win16/controls/control_impl.h"
#include "win16/dialog.h"
#include "win16/message.h"
#include "win16/surface_impl.h"
#include "win16/window.h"

namespace win16::controls {
namespace {

// The platform's limit of an edit that was never given one.
constexpr int kDefaultLimit = 30000;

// CP932 bytes of one character, or -1 when CP932 cannot write it.
int Cp932Bytes(const QString& character)
{
    std::string out;
    if (!Utf8ToCp932(character.toStdString(), out))
        return -1;
    return (int)out.size();
}

int Cp932Length(const QString& text)
{
    std::string out;
    Utf8ToCp932(text.toStdString(), out);
    return (int)out.size();
}

// The length of the next character of text at i, surrogate pairs counted
// as one character.
int CharacterLength(const QString& text, int i)
{
    return (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
}

class LimitGate : public QValidator {
public:
    int limit = kDefaultLimit;
    bool programText = false;  // the program's WM_SETTEXT passes untouched
    bool readOnly = false;     // EM_SETREADONLY, ES_READONLY
    QString accepted;          // the text as it was before the change under test

    State validate(QString& input, int& cursor) const override
    {
        if (programText)
            return Acceptable;
        // A read-only edit takes nothing from the user, whatever Qt lets an
        // input method send it.
        if (readOnly)
            return input == accepted ? Acceptable : Invalid;
        int prefix = 0, suffix = 0;
        Split(input, cursor, &prefix, &suffix);
        QString inserted = input.mid(prefix, input.size() - prefix - suffix);
        if (inserted.isEmpty())
            return Acceptable;
        QString kept = input.left(prefix) + input.right(suffix);
        QString fitting = Fit(inserted, limit - Cp932Length(kept));
        if (fitting == inserted)
            return Acceptable;
        // The original platform's edit sounded the warning beep for what
        // it would not take.
        MessageBeep(0);
        // Nothing of it fits: the change is refused and Qt puts the text back
        // as it was, undo history and all.
        if (fitting.isEmpty())
            return Invalid;
        input = input.left(prefix) + fitting + input.right(suffix);
        cursor = prefix + (int)fitting.size();
        return Acceptable;
    }

private:
    // Where the change lies: the text before it and after it are those of
    // the accepted text.  Qt leaves the cursor after what was put in, which
    // settles where an insertion among equal characters went.
    void Split(const QString& input, int cursor, int* prefix, int* suffix) const
    {
        int common = (int)std::min(input.size(), accepted.size());
        int after = std::clamp((int)input.size() - cursor, 0, common);
        while (after > 0 && input.right(after) != accepted.right(after))
            --after;
        int before = 0;
        int room = std::min(common - after, cursor);
        while (before < room && input[before] == accepted[before])
            ++before;
        // Never split a surrogate pair between the kept and the new text.
        if (before > 0 && input[before - 1].isHighSurrogate())
            --before;
        if (after > 0 && input[input.size() - after].isLowSurrogate())
            --after;
        *prefix = before;
        *suffix = after;
    }

    // The leading whole characters of inserted that fit in budget bytes,
    // less those CP932 cannot write.
    static QString Fit(const QString& inserted, int budget)
    {
        QString out;
        int used = 0;
        for (int i = 0; i < inserted.size();) {
            int n = CharacterLength(inserted, i);
            QString character = inserted.mid(i, n);
            i += n;
            int bytes = Cp932Bytes(character);
            if (bytes < 0)
                continue;
            if (used + bytes > budget)
                break;
            used += bytes;
            out += character;
        }
        return out;
    }
};

struct EditState : ControlState {
    LimitGate* gate = nullptr;  // owned by the widget
    QColor text;                // the colours last applied from WM_CTLCOLOR
    QColor background;
};

EditState* StateOf(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    return w ? static_cast<EditState*>(w->control.get()) : nullptr;
}

QLineEdit* LineOf(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    return w ? qobject_cast<QLineEdit*>(w->frame.data()) : nullptr;
}

// The program's text goes in as it is; the record keeps its very bytes,
// even those that Qt can only show as a replacement character.
LRESULT SetText(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* w = Wnd(hwnd);
    EditState* s = StateOf(hwnd);
    QLineEdit* line = LineOf(hwnd);
    if (w == nullptr || s == nullptr || line == nullptr)
        return FALSE;
    s->gate->programText = true;
    line->setText(QString::fromStdString(Cp932ToUtf8(lParam ? (LPCSTR)lParam : "")));
    s->gate->programText = false;
    s->gate->accepted = line->text();
    return DefWindowProc(hwnd, WM_SETTEXT, wParam, lParam);
}

// What the user changes reaches the record at once, so that WM_GETTEXT and
// WM_GETTEXTLENGTH (the default window procedure's) read the text as shown.
void TakeUserText(HWND hwnd, const QString& text)
{
    WindowRecord* w = Wnd(hwnd);
    EditState* s = StateOf(hwnd);
    if (w == nullptr || s == nullptr || s->gate->programText)
        return;
    s->gate->accepted = text;
    Utf8ToCp932(text.toStdString(), w->text);
}

LRESULT LimitText(HWND hwnd, WPARAM wParam)
{
    if (EditState* s = StateOf(hwnd))
        s->gate->limit = wParam == 0 ? kDefaultLimit : (int)wParam;
    return 0;
}

LRESULT SetReadOnly(HWND hwnd, WPARAM wParam)
{
    WindowRecord* w = Wnd(hwnd);
    EditState* s = StateOf(hwnd);
    QLineEdit* line = LineOf(hwnd);
    if (w == nullptr || s == nullptr || line == nullptr)
        return FALSE;
    line->setReadOnly(wParam != 0);
    s->gate->readOnly = wParam != 0;
    if (wParam)
        w->style |= ES_READONLY;
    else
        w->style &= ~ES_READONLY;
    return TRUE;
}

// The parent's colours for the text and the field; the palette changes
// only when they do, and the disabled look stays Qt's.
void Paint(HWND hwnd)
{
    ValidateRect(hwnd, nullptr);
    EditState* s = StateOf(hwnd);
    QLineEdit* line = LineOf(hwnd);
    if (s == nullptr || line == nullptr)
        return;
    Colors c = AskParentColors(hwnd, CTLCOLOR_EDIT);
    if (c.text == s->text && c.background == s->background)
        return;
    s->text = c.text;
    s->background = c.background;
    QPalette palette = line->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, c.text);
        palette.setColor(group, QPalette::Base, c.background);
    }
    line->setPalette(palette);
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_SETTEXT: return SetText(hwnd, wParam, lParam);
    case EM_LIMITTEXT: return LimitText(hwnd, wParam);
    case EM_SETREADONLY: return SetReadOnly(hwnd, wParam);
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Qt hides the caret of a read-only edit and so every sign of its focus;
// the original platform's read-only edit keeps its caret.
class EditWidget : public QLineEdit {
protected:
    void paintEvent(QPaintEvent* e) override
    {
        QLineEdit::paintEvent(e);
        if (!hasFocus() || !isReadOnly())
            return;
        QRect caret = cursorRect();
        QPainter p(this);
        p.fillRect(QRect(caret.center().x(), caret.top(), 1, caret.height()), palette().color(QPalette::Text));
    }
};

void CreateEdit(WindowRecord* w, int x, int y, int width, int height)
{
    auto state = std::make_unique<EditState>();
    auto* line = new EditWidget;
    state->gate = new LimitGate;
    state->gate->setParent(line);
    line->setFrame((w->style & WS_BORDER) != 0);
    line->setReadOnly((w->style & ES_READONLY) != 0);
    state->gate->readOnly = line->isReadOnly();
    line->setText(QString::fromStdString(Cp932ToUtf8(w->text)));
    state->gate->accepted = line->text();
    line->setValidator(state->gate);
    w->control = std::move(state);

    HWND hwnd = w->hwnd;
    QObject::connect(line, &QLineEdit::textChanged, [hwnd](const QString& text) { TakeUserText(hwnd, text); });
    QObject::connect(line, &QLineEdit::textEdited, [hwnd](const QString&) { Notify(hwnd, EN_CHANGE); });
    AttachControlWidget(w, line, x, y, width, height);
}

}  // namespace

void RegisterEdit()
{
    RegisterPredefinedClass("EDIT", EditProc, CreateEdit, 0);
}

}  // namespace win16::controls
