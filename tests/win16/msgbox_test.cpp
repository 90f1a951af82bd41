// SPDX-License-Identifier: MIT

// Message boxes laid out as the original platform's: the icon at the left,
// the text beside it, the buttons centred in a row under both, the box as
// large as its text; and the beep.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <string>
#include <vector>

#include "win16/gdi_impl.h"
#include "win16/msgbox_impl.h"
#include "win16/testing/win16test.h"

namespace {

struct Parts {
    QRect client;
    QRect icon;  // empty without an icon
    QRect text;
    std::vector<QRect> buttons;
    std::vector<QString> buttonTexts;
};

Parts PartsOf(QDialog& box)
{
    Parts p;
    p.client = box.rect();
    if (QWidget* icon = box.findChild<QLabel*>(QStringLiteral("icon")))
        p.icon = icon->geometry();
    if (QWidget* text = box.findChild<QWidget*>(QStringLiteral("text")))
        p.text = text->geometry();
    for (QPushButton* b : box.findChildren<QPushButton*>(QStringLiteral("button"))) {
        p.buttons.push_back(b->geometry());
        p.buttonTexts.push_back(b->text());
    }
    return p;
}

TEST(MessageBoxes, IconTextAndButtonsStandAsOnThePlatform)
{
    win16test::SetScreenSize(1024, 768);
    struct Case {
        const char* what;
        const char* text;
        UINT style;
        std::vector<const char*> buttons;
        int lines;
    } cases[] = {
        {"warning, one short line", "タイトルに入力がされていません", MB_OK | MB_ICONEXCLAMATION, {"OK"}, 1},
        {"question without icon, two lines and a blank one",
         "07:30 毎日 朝\n\n上記の登録を削除しますか？",
         MB_YESNO,
         {"はい(&Y)", "いいえ(&N)"},
         3},
        {"three buttons under a short text",
         "x",
         MB_ABORTRETRYIGNORE | MB_ICONHAND,
         {"中止(&A)", "再試行(&R)", "無視(&I)"},
         1},
        {"a long line wraps",
         "とても長い文章がここに続きます。とても長い文章がここに続きます。とても長い文章がここに続きます。",
         MB_OKCANCEL | MB_ICONASTERISK,
         {"OK", "キャンセル"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString text = QString::fromUtf8(c.text);
        std::unique_ptr<QDialog> box = win16::MakeMessageBox(nullptr, text, QStringLiteral("ドーンコール"), c.style);
        Parts p = PartsOf(*box);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("ドーンコール"));
        bool hasIcon = (c.style & MB_ICONMASK) != 0;

        // The icon at the top left; the text to its right, its middle at
        // the icon's when it is lower than the icon.
        const int margin = 16;
        if (hasIcon) {
            EXPECT_EQ(p.icon, QRect(margin, margin, 32, 32));
            EXPECT_EQ(p.text.left(), p.icon.right() + 1 + 16);
            if (p.text.height() < 32) {
                EXPECT_EQ(p.text.center().y(), p.icon.center().y());
            }
        } else {
            EXPECT_TRUE(p.icon.isNull());
            EXPECT_EQ(p.text.left(), margin);
            EXPECT_EQ(p.text.top(), margin);
        }
        // The text's pane holds exactly the lines the text takes.
        QRect drawn = win16::gdi::PrefixedTextBox(win16::gdi::SystemFont(), QRect(QPoint(0, 0), p.text.size()), text,
                                                  DT_WORDBREAK | DT_NOPREFIX);
        EXPECT_EQ(drawn.size(), p.text.size());
        EXPECT_EQ(p.text.height(), 16 * c.lines);
        EXPECT_LE(p.client.width(), 1024 * 5 / 8);

        // The buttons: in order, one row under icon and text, all of one
        // width, centred in the box with room on either side.
        ASSERT_EQ(p.buttons.size(), c.buttons.size());
        int below = std::max(p.text.bottom(), hasIcon ? p.icon.bottom() : 0);
        for (size_t i = 0; i < p.buttons.size(); ++i) {
            EXPECT_EQ(p.buttonTexts[i], QString::fromUtf8(c.buttons[i]));
            EXPECT_EQ(p.buttons[i].top(), below + 1 + margin);
            EXPECT_EQ(p.buttons[i].size(), p.buttons[0].size());
            if (i > 0) {
                EXPECT_EQ(p.buttons[i].left(), p.buttons[i - 1].right() + 1 + 8);
            }
        }
        int leftRoom = p.buttons.front().left();
        int rightRoom = p.client.width() - 1 - p.buttons.back().right();
        EXPECT_LE(std::abs(leftRoom - rightRoom), 1);
        EXPECT_GE(std::min(leftRoom, rightRoom), margin);
        // The box is as wide as its text or its row of buttons needs.
        int rowWidth = p.buttons.back().right() + 1 - p.buttons.front().left();
        EXPECT_EQ(p.client.width(), std::max(p.text.right() + 1 + margin, rowWidth + 2 * margin));
        EXPECT_EQ(p.client.height(), p.buttons[0].bottom() + 1 + 12);
    }
    win16test::UseRealScreenSize();
}

TEST(MessageBoxes, ButtonsAnswerAndEscGivesTheBoxsEscapeAnswer)
{
    struct Case {
        UINT style;
        int clicked;  // index of the button clicked, or -1 for Esc
        int answer;
    } cases[] = {
        {MB_YESNO, 0, IDYES}, {MB_YESNO, 1, IDNO}, {MB_OKCANCEL, -1, IDCANCEL},
        {MB_OK, -1, IDOK},    {MB_YESNO, -1, 0},   {MB_RETRYCANCEL, 0, IDRETRY},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QDialog> box = win16::MakeMessageBox(nullptr, QStringLiteral("?"), QString(), c.style);
        if (c.clicked >= 0)
            box->findChildren<QPushButton*>(QStringLiteral("button"))[c.clicked]->click();
        else
            box->reject();
        EXPECT_EQ(box->result(), c.answer) << c.style << " " << c.clicked;
    }
}

TEST(MessageBoxes, TheDefaultButtonIsTheOneTheStyleNames)
{
    for (UINT def : {MB_DEFBUTTON1, MB_DEFBUTTON2}) {
        std::unique_ptr<QDialog> box = win16::MakeMessageBox(nullptr, QStringLiteral("?"), QString(), MB_YESNO | def);
        QList<QPushButton*> buttons = box->findChildren<QPushButton*>(QStringLiteral("button"));
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->isDefault(), def == MB_DEFBUTTON1);
        EXPECT_EQ(buttons[1]->isDefault(), def == MB_DEFBUTTON2);
    }
}

// Keys go where Qt sends them: to the focused button, and from there to the
// box.
void Type(QDialog& box, Qt::Key key, const QString& text = QString())
{
    QWidget* focus = box.focusWidget();
    ASSERT_NE(focus, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(focus, &press);
    QApplication::sendEvent(focus, &release);
}

TEST(MessageBoxes, EnterPressesTheFocusedButtonAndLettersTheirMnemonics)
{
    struct Case {
        const char* what;
        UINT style;
        std::vector<std::pair<Qt::Key, QString>> keys;
        int answer;  // 0: the box stays open
    } cases[] = {
        {"Enter on the first", MB_YESNO, {{Qt::Key_Return, ""}}, IDYES},
        {"Tab, then Enter", MB_YESNO, {{Qt::Key_Tab, ""}, {Qt::Key_Return, ""}}, IDNO},
        {"Right, then Enter", MB_YESNO, {{Qt::Key_Right, ""}, {Qt::Key_Return, ""}}, IDNO},
        {"Tab twice comes back", MB_YESNO, {{Qt::Key_Tab, ""}, {Qt::Key_Tab, ""}, {Qt::Key_Enter, ""}}, IDYES},
        {"Space on the focused", MB_YESNO, {{Qt::Key_Tab, ""}, {Qt::Key_Space, " "}}, IDNO},
        {"n without Alt", MB_YESNO, {{Qt::Key_N, "n"}}, IDNO},
        {"Y with Shift", MB_YESNO | MB_DEFBUTTON2, {{Qt::Key_Y, "Y"}}, IDYES},
        {"r in abort, retry, ignore", MB_ABORTRETRYIGNORE, {{Qt::Key_R, "r"}}, IDRETRY},
        {"a letter no button has", MB_YESNO, {{Qt::Key_X, "x"}}, 0},
        {"Esc without Cancel", MB_YESNO, {{Qt::Key_Escape, ""}}, 0},
        {"Esc with Cancel", MB_YESNOCANCEL, {{Qt::Key_Tab, ""}, {Qt::Key_Escape, ""}}, IDCANCEL},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QDialog> box = win16::MakeMessageBox(nullptr, QStringLiteral("?"), QString(), c.style);
        box->show();
        box->activateWindow();
        QApplication::processEvents();
        for (const auto& [key, text] : c.keys)
            Type(*box, key, text);
        EXPECT_EQ(box->result(), c.answer) << c.what;
        EXPECT_EQ(box->isVisible(), c.answer == 0) << c.what;
    }
}

TEST(MessageBoxes, TheFocusedButtonShowsADottedRectangle)
{
    std::unique_ptr<QDialog> box = win16::MakeMessageBox(nullptr, QStringLiteral("?"), QString(), MB_YESNO);
    box->show();
    box->activateWindow();
    QApplication::processEvents();
    QList<QPushButton*> buttons = box->findChildren<QPushButton*>(QStringLiteral("button"));
    ASSERT_EQ(buttons.size(), 2);
    // The dotted rectangle stands inside the face, away from its edges; the
    // two buttons are alike but for the focus and their texts, so the ring
    // round the text is compared.
    auto ring = [](QPushButton* b) {
        QImage image = b->grab().toImage();
        QRect text = b->fontMetrics().boundingRect(b->rect(), Qt::AlignCenter | Qt::TextShowMnemonic, b->text());
        std::vector<QRgb> out;
        for (int x = 3; x < image.width() - 3; ++x)
            for (int y : {text.top() - 1, text.bottom() + 2})
                out.push_back(image.pixel(x, y));
        return out;
    };
    std::vector<QRgb> focused = ring(buttons[0]), plain = ring(buttons[1]);
    Type(*box, Qt::Key_Tab);
    EXPECT_TRUE(buttons[1]->hasFocus());
    EXPECT_TRUE(buttons[1]->isDefault());
    EXPECT_FALSE(buttons[0]->isDefault());
    EXPECT_NE(focused, plain);
    EXPECT_EQ(ring(buttons[0]), plain) << "the rectangle left with the focus";
    EXPECT_NE(ring(buttons[1]), plain);
}

TEST(MessageBoxes, MessageBeepSounds)
{
    int before = win16test::Beeps();
    MessageBeep(MB_OK);
    MessageBeep(MB_ICONEXCLAMATION);
    EXPECT_EQ(win16test::Beeps(), before + 2);
}

}  // namespace
