// SPDX-License-Identifier: MIT

// Message boxes as the original platform drew them: the standard icon at
// the top left, the text beside it in the system font, and the buttons, all
// of one width, in a row centred under icon and text.  The box takes the
// size its text needs, up to five eighths of the screen's width, where the
// text wraps.  Qt's own message box puts its buttons at the right and
// sizes itself by its style; this one is laid out by the layer, and only
// the icons are Qt's standard pixmaps.
//
// The keys are the platform's: Tab and the arrows move the focus among the
// buttons, the focused button is the default, which Enter presses and a
// dotted rectangle round its text shows, and a button's mnemonic letter
// presses it with Alt or without (a button takes no characters).  Esc
// answers only a box that has Cancel, or OK alone.
#include "win16/msgbox_impl.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

#include "win16/accessible_impl.h"
#include "win16/codec.h"
#include "win16/controls/control_impl.h"
#include "win16/dialog.h"
#include "win16/gdi_impl.h"
#include "win16/seams_impl.h"
#include "win16/message_impl.h"
#include "win16/window.h"
#include "win16/window_impl.h"

namespace win16 {
namespace {

// The box's measures, in pixels of the system font's 8 by 16 cells.
constexpr int kMargin = 16;  // round the icon, the text and the buttons
constexpr int kIconSize = 32;
constexpr int kIconGap = 16;  // between the icon and the text
constexpr int kButtonHeight = 28;
constexpr int kButtonMinWidth = 80;
constexpr int kButtonPadding = 16;  // on each side of the widest button text
constexpr int kButtonGap = 8;
constexpr int kBottomMargin = 12;

constexpr UINT kTextFlags = DT_WORDBREAK | DT_NOPREFIX | DT_LEFT;

struct BoxButton {
    int id;
    const char* text;
};

// The buttons of each box type with the original platform's Japanese texts.
std::vector<BoxButton> ButtonsOf(UINT type)
{
    const BoxButton ok{IDOK, "OK"};
    const BoxButton cancel{IDCANCEL, "キャンセル"};
    const BoxButton abort{IDABORT, "中止(&A)"};
    const BoxButton retry{IDRETRY, "再試行(&R)"};
    const BoxButton ignore{IDIGNORE, "無視(&I)"};
    const BoxButton yes{IDYES, "はい(&Y)"};
    const BoxButton no{IDNO, "いいえ(&N)"};
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {ok, cancel};
    case MB_ABORTRETRYIGNORE: return {abort, retry, ignore};
    case MB_YESNOCANCEL: return {yes, no, cancel};
    case MB_YESNO: return {yes, no};
    case MB_RETRYCANCEL: return {retry, cancel};
    default: return {ok};
    }
}

// The answer of Esc and of the frame's Close: Cancel where the box has it,
// OK in a box with OK alone; a box of Yes and No, or of Abort, Retry and
// Ignore, wants one of its buttons.
int EscapeAnswer(const std::vector<BoxButton>& buttons)
{
    for (const BoxButton& b : buttons)
        if (b.id == IDCANCEL)
            return IDCANCEL;
    return buttons.size() == 1 ? buttons[0].id : 0;
}

bool StandardPixmapOf(UINT style, QStyle::StandardPixmap* pixmap)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: *pixmap = QStyle::SP_MessageBoxCritical; return true;
    case MB_ICONQUESTION: *pixmap = QStyle::SP_MessageBoxQuestion; return true;
    case MB_ICONEXCLAMATION: *pixmap = QStyle::SP_MessageBoxWarning; return true;
    case MB_ICONASTERISK: *pixmap = QStyle::SP_MessageBoxInformation; return true;
    default: return false;
    }
}

// The text, drawn as DrawText draws it, so that the box measures and shows
// it alike; a label for Qt, so that a screen reader reads it.
class TextPane : public QLabel {
public:
    explicit TextPane(const QString& text, QWidget* parent)
        : QLabel(parent)
        , text_(text)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(gdi::SystemFont());
        p.setPen(palette().color(QPalette::WindowText));
        gdi::PaintPrefixedText(p, rect(), text_, kTextFlags);
    }

private:
    QString text_;
};

// A button of the box: Qt's push button with the focus shown whether it
// came by the keyboard or not, as the platform showed it.
class BoxPushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPushButton::paintEvent(e);
        if (!hasFocus())
            return;
        QStyleOptionButton option;
        initStyleOption(&option);
        QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        QRect around =
            style()->itemTextRect(fontMetrics(), contents, Qt::AlignCenter | Qt::TextShowMnemonic, isEnabled(), text());
        QPainter p(this);
        controls::PaintFocusRect(p, around & rect().adjusted(2, 2, -2, -2), palette().color(QPalette::ButtonText));
    }
};

// The letter after a text's mnemonic marker, or a null character.
QChar MnemonicOf(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return text[i + 1].toUpper();
        ++i;
    }
    return QChar();
}

class MessageBoxDialog : public QDialog {
public:
    MessageBoxDialog(QWidget* parent, int escapeAnswer)
        : QDialog(parent)
        , escape_(escapeAnswer)
    {
    }

    void Answer(int id) { done(id); }

protected:
    // A letter typed without Alt reaches the box from its focused button,
    // which takes no characters: the button of that mnemonic is pressed.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (controls::IsPlainLetter(e))
            for (QPushButton* b : findChildren<QPushButton*>())
                if (b->isEnabled() && MnemonicOf(b->text()) == e->text()[0].toUpper()) {
                    b->click();
                    return;
                }
        QDialog::keyPressEvent(e);
    }

    // Esc and the frame's Close give the box's escape answer; a box
    // without one stays open.
    void reject() override
    {
        if (escape_ != 0)
            done(escape_);
    }

private:
    int escape_;
};

int CaptionWidth(const QString& text)
{
    return gdi::PrefixedTextBox(gdi::SystemFont(), QRect(), text, DT_SINGLELINE).width();
}

// The box as the program's MessageBox and the layer's own messages run it:
// text is what the caller passed (CP932, for the tests' record), shown what
// the box shows.  The owner is disabled while the box is up.
int RunMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style, const QString& shown)
{
    win16test::Modal modal;
    modal.kind = win16test::ModalKind::MessageBox;
    modal.text = text ? text : "";
    modal.shownText = shown.toStdString();
    modal.captionGiven = caption != nullptr;
    modal.caption = caption ? caption : "";
    modal.style = style;
    modal.owner = owner;
    if (seams::ModalHooked())
        return seams::AnswerModal(modal);

    // A box over a minimized owner stands on its own: some desktops (xfwm4)
    // restore a minimized window when a window it owns appears, and the
    // watch runs only while the main window is minimized.
    WindowRecord* ownerRecord = Wnd(TopLevelOf(owner));
    QWidget* parent = ownerRecord && !ownerRecord->minimized ? ownerRecord->frame.data() : nullptr;
    QString title = caption ? QString::fromStdString(Cp932ToUtf8(caption)) : QString::fromUtf8("エラー");
    std::unique_ptr<QDialog> box = MakeMessageBox(parent, shown, title, style);
    box->setWindowModality(Qt::ApplicationModal);
    int answer = 0;
    QObject::connect(box.get(), &QDialog::finished, [&answer](int result) { answer = result; });

    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (owner)
        EnableWindow(owner, FALSE);
    box->open();
    RunModalLoop(
        0, [&] { return answer != 0 || !box->isVisible(); }, nullptr);
    box->hide();
    if (owner && ownerWasEnabled)
        EnableWindow(owner, TRUE);
    if (answer == 0) {
        std::vector<BoxButton> buttons = ButtonsOf(style);
        answer = buttons.size() == 1 ? IDOK : IDCANCEL;
    }
    return answer;
}

}  // namespace

// Where the parts of a message box stand in its client area, in pixels: the
// icon at the top left (empty without one), the text to its right, and the
// buttons in one row, centred under both.  The box is as wide as its text
// or its row of buttons needs, whichever is wider.
struct MessageBoxLayout {
    QSize client;
    QRect icon;
    QRect text;
    std::vector<QRect> buttons;
};
static MessageBoxLayout LayOutMessageBox(const QString& text, bool hasIcon, const std::vector<QString>& buttonTexts)
{
    MessageBoxLayout l;
    QFont font = gdi::SystemFont();
    int textLeft = kMargin + (hasIcon ? kIconSize + kIconGap : 0);
    int widest = GetSystemMetrics(SM_CXSCREEN) * 5 / 8 - textLeft - kMargin;
    QRect box = gdi::PrefixedTextBox(font, QRect(0, 0, std::max(widest, 8), 0), text, kTextFlags);
    int iconHeight = hasIcon ? kIconSize : 0;
    // A text lower than the icon stands at the icon's middle.
    int textTop = kMargin + std::max(iconHeight - box.height(), 0) / 2;
    l.text = QRect(textLeft, textTop, box.width(), box.height());
    if (hasIcon)
        l.icon = QRect(kMargin, kMargin, kIconSize, kIconSize);

    int buttonWidth = kButtonMinWidth;
    for (const QString& t : buttonTexts)
        buttonWidth = std::max(buttonWidth, CaptionWidth(t) + 2 * kButtonPadding);
    int count = (int)buttonTexts.size();
    int rowWidth = count * buttonWidth + std::max(count - 1, 0) * kButtonGap;
    int contentRight = std::max(l.text.right() + 1, hasIcon ? l.icon.right() + 1 : kMargin);
    int width = std::max(contentRight + kMargin, rowWidth + 2 * kMargin);
    int rowTop = std::max(l.text.bottom() + 1, kMargin + iconHeight) + kMargin;
    int x = (width - rowWidth) / 2;
    for (int i = 0; i < count; ++i)
        l.buttons.push_back(QRect(x + i * (buttonWidth + kButtonGap), rowTop, buttonWidth, kButtonHeight));
    l.client = QSize(width, rowTop + kButtonHeight + kBottomMargin);
    return l;
}

std::unique_ptr<QDialog> MakeMessageBox(QWidget* parent, const QString& text, const QString& caption, UINT style)
{
    std::vector<BoxButton> buttons = ButtonsOf(style);
    std::vector<QString> texts;
    for (const BoxButton& b : buttons)
        texts.push_back(QString::fromUtf8(b.text));
    QStyle::StandardPixmap pixmap{};
    bool hasIcon = StandardPixmapOf(style, &pixmap);
    MessageBoxLayout l = LayOutMessageBox(text, hasIcon, texts);

    auto box = std::make_unique<MessageBoxDialog>(parent, EscapeAnswer(buttons));
    box->setWindowTitle(caption);
    box->setFont(gdi::SystemFont());
    box->setFixedSize(l.client);
    if (hasIcon) {
        auto* icon = new QLabel(box.get());
        icon->setObjectName(QStringLiteral("icon"));
        icon->setPixmap(box->style()->standardIcon(pixmap, nullptr, box.get()).pixmap(kIconSize, kIconSize));
        icon->setGeometry(l.icon);
    }
    auto* pane = new TextPane(text, box.get());
    pane->setObjectName(QStringLiteral("text"));
    pane->setGeometry(l.text);
    size_t defaultIndex = (style & MB_DEFMASK) >> 8;
    MessageBoxDialog* dialog = box.get();
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* b = new BoxPushButton(texts[i], box.get());
        b->setObjectName(QStringLiteral("button"));
        // Read as it reads, the key in brackets being its shortcut.
        b->setAccessibleName(SpokenText(texts[i], true));
        b->setGeometry(l.buttons[i]);
        // The focused button becomes the default, so that Enter presses it.
        b->setAutoDefault(true);
        if (i == defaultIndex || (defaultIndex >= buttons.size() && i == 0)) {
            b->setDefault(true);
            b->setFocus();
        }
        int id = buttons[i].id;
        QObject::connect(b, &QPushButton::clicked, dialog, [dialog, id] { dialog->Answer(id); });
    }
    return box;
}

// Runs a message box whose text the layer writes (in Unicode, so that it
// can name a character CP932 has not), captioned with the title of the
// program's main window: the top-level window that owns owner's window.
static int LayerMessageBox(HWND owner, const QString& text, UINT style)
{
    HWND main = TopLevelOf(owner);
    for (int hops = 0; hops < 16 && Wnd(main) && Wnd(main)->owner; ++hops)
        main = TopLevelOf(Wnd(main)->owner);
    std::string caption;
    if (Wnd(main))
        caption = Wnd(main)->text;
    std::string cp932;
    Utf8ToCp932(text.toStdString(), cp932);
    return RunMessageBox(owner, cp932.c_str(), caption.empty() ? nullptr : caption.c_str(), style, text);
}

bool RefuseUnwritablePath(HWND owner, const std::string& utf8Path)
{
    std::string character = FirstUnwritable(utf8Path);
    if (character.empty())
        return false;
    QString c = QString::fromStdString(character);
    QString code = QStringLiteral("U+%1").arg(c.toUcs4().value(0), 4, 16, QLatin1Char('0')).toUpper();
    QString text = QString::fromUtf8("ファイル %1 のパスには、プロファイルに保存できない文字「%2」(%3) があります。\n\n"
                                     "この文字を使わない名前に変えてから、もう一度お試しください。")
                       .arg(QString::fromStdString(utf8Path), c, code);
    LayerMessageBox(owner, text, MB_OK | MB_ICONEXCLAMATION);
    return true;
}

}  // namespace win16

using namespace win16;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    return RunMessageBox(owner, text, caption, style, QString::fromStdString(Cp932ToUtf8(text ? text : "")));
}

void MessageBeep(UINT)
{
    seams::CountBeep();
    QApplication::beep();
}
