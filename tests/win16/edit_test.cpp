// SPDX-License-Identifier: MIT

// The edit control: the byte limit in CP932 whatever way the text comes in
// (keys, paste, an input method's commit), characters CP932 cannot write,
// read-only edits, the text as the program reads it, EN_CHANGE and the
// parent's colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <string>
#include <vector>

#include "win16/testing/win16test.h"
#include "win16/window_impl.h"

namespace {

using win16test::Cp932;

constexpr int kEditId = 1508;
const COLORREF kFieldColor = RGB(0x20, 0x40, 0xC0);

struct Command {
    WPARAM id;
    LPARAM lParam;
};
std::vector<Command> commands;
HBRUSH fieldBrush = 0;  // what the parent answers to WM_CTLCOLOR, 0 for the default

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: commands.push_back({wParam, lParam}); return 0;
    case WM_CTLCOLOR:
        if (fieldBrush && HIWORD(lParam) == CTLCOLOR_EDIT) {
            SetTextColor((HDC)wParam, RGB(0xFF, 0xFF, 0xFF));
            return (LRESULT)fieldBrush;
        }
        break;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class Edit : public testing::Test {
protected:
    void SetUp() override
    {
        parent = win16test::CreateTestWindow("EDITTEST", ParentProc, 300, 100);
        ASSERT_NE(parent, 0);
        edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 10, 10, 200,
                            24, parent, (HMENU)kEditId, 0, nullptr);
        ASSERT_NE(edit, 0);
        win16test::RunPendingMessages();
        commands.clear();
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        win16test::RunPendingMessages();
        fieldBrush = 0;
    }

    QLineEdit* Line() const { return qobject_cast<QLineEdit*>(win16::Wnd(edit)->frame.data()); }

    // One character typed on the keyboard, as Qt delivers it.
    void Type(const std::string& utf8) const
    {
        QString text = QString::fromStdString(utf8);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(Line(), &press);
        QApplication::sendEvent(Line(), &release);
    }

    // What an input method hands over: a preedit to show, or a commit.
    void Preedit(const std::string& utf8) const
    {
        QInputMethodEvent e(QString::fromStdString(utf8), {});
        QApplication::sendEvent(Line(), &e);
    }
    void Commit(const std::string& utf8) const
    {
        QInputMethodEvent e;
        e.setCommitString(QString::fromStdString(utf8));
        QApplication::sendEvent(Line(), &e);
    }

    std::string Text() const
    {
        char buffer[256] = "unread";
        GetWindowText(edit, buffer, sizeof buffer);
        return buffer;
    }

    HWND parent = 0;
    HWND edit = 0;
};

TEST_F(Edit, TypedTextStopsAtWholeCharactersWithinTheByteLimit)
{
    // ASCII and half-width katakana take one byte, kanji two.
    struct Case {
        int limit;
        std::vector<std::string> typed;
        std::string shown;
    } cases[] = {
        {7, {"a", "ｱ", "漢", "字", "b", "ｲ"}, "aｱ漢字b"},
        {5,
         {"a", "ｱ", "漢", "字", "b", "ｲ"},
         "aｱ漢b"},  // the kanji that would cross the limit is refused, a byte still fits
        {4, {"漢", "字", "a"}, "漢字"},
        {1, {"漢", "ｱ", "a"}, "ｱ"},
    };
    for (const Case& c : cases) {
        SetWindowText(edit, "");
        SendMessage(edit, EM_LIMITTEXT, (WPARAM)c.limit, 0);
        int before = win16test::Beeps();
        for (const std::string& ch : c.typed)
            Type(ch);
        EXPECT_EQ(Text(), Cp932(c.shown)) << c.limit;
        // Each character refused at the limit beeps.
        EXPECT_EQ(win16test::Beeps() - before, (int)c.typed.size() - (int)QString::fromStdString(c.shown).size())
            << c.limit;
        EXPECT_LE(GetWindowTextLength(edit), c.limit);
    }
}

TEST_F(Edit, CommitsAndPastesAreCutAtTheLastWholeCharacterThatFits)
{
    struct Case {
        const char* how;
        int limit;
        std::string before;
        std::string put;
        std::string shown;
    } cases[] = {
        {"commit", 7, "", "aｱ漢字bｲ", "aｱ漢字b"},
        {"commit", 5, "", "aｱ漢字b", "aｱ漢"},  // stops at the kanji; nothing after it slips in
        {"commit", 6, "ab", "漢字ｶﾅ", "ab漢字"},
        {"commit", 3, "", "漢字", "漢"},
        {"paste", 6, "x", "予定表です", "x予定"},
        {"paste", 30000, "", "朝の会", "朝の会"},
    };
    for (const Case& c : cases) {
        SetWindowText(edit, "");
        SendMessage(edit, EM_LIMITTEXT, (WPARAM)c.limit, 0);
        for (size_t i = 0; i < c.before.size(); ++i)
            Type(c.before.substr(i, 1));
        if (std::string(c.how) == "commit") {
            Commit(c.put);
        } else {
            QApplication::clipboard()->setText(QString::fromStdString(c.put));
            Line()->paste();
        }
        EXPECT_EQ(Text(), Cp932(c.shown)) << c.how << " " << c.put;
    }
}

TEST_F(Edit, TheLimitOfZeroIsThePlatformDefault)
{
    SendMessage(edit, EM_LIMITTEXT, 3, 0);
    SendMessage(edit, EM_LIMITTEXT, 0, 0);
    Commit(std::string(30001, 'x'));
    EXPECT_EQ(GetWindowTextLength(edit), 30000);
}

TEST_F(Edit, ThePreeditIsNotTextUntilTheInputMethodCommitsIt)
{
    SendMessage(edit, EM_LIMITTEXT, 4, 0);
    Type("a");
    Preedit("かんじ");
    EXPECT_EQ(Text(), "a");
    EXPECT_EQ(Line()->text(), QString("a"));
    Commit("漢字");
    EXPECT_EQ(Text(), Cp932("a漢"));
}

TEST_F(Edit, CharactersThatCp932CannotWriteAreRefusedWithABeep)
{
    // An emoji (outside the basic plane), a Hangul syllable (in it, but not
    // in the code page) and an accented Latin letter; each refusal beeps
    // once, and what is taken does not beep.
    struct Case {
        const char* typed;
        int beeps;
    } cases[] = {{"a", 0}, {"😀", 1}, {"한", 1}, {"é", 1}, {"b", 0}};
    for (const Case& c : cases) {
        int before = win16test::Beeps();
        Type(c.typed);
        EXPECT_EQ(win16test::Beeps() - before, c.beeps) << c.typed;
    }
    EXPECT_EQ(Text(), "ab");
    int before = win16test::Beeps();
    Commit("😀予한定");
    EXPECT_EQ(Text(), Cp932("ab予定"));
    QApplication::clipboard()->setText(QString::fromUtf8("한😀"));
    Line()->paste();
    EXPECT_EQ(Text(), Cp932("ab予定"));
    EXPECT_EQ(win16test::Beeps() - before, 2);
}

TEST_F(Edit, ReadOnlyRefusesTypingButNotTheProgram)
{
    SetWindowText(edit, "07");
    SendMessage(edit, EM_SETREADONLY, TRUE, 0);
    Type("1");
    Commit("2");
    EXPECT_EQ(Text(), "07");
    EXPECT_TRUE(GetWindowLong(edit, GWL_STYLE) & ES_READONLY);
    SetWindowText(edit, "23");
    EXPECT_EQ(Text(), "23");
    SendMessage(edit, EM_SETREADONLY, FALSE, 0);
    Type("1");
    EXPECT_EQ(Text(), "231");
}

TEST_F(Edit, TheProgramReadsTypedTextAsExactCp932)
{
    Commit("ﾀｲﾄﾙ:予定表\\");
    std::string expected = Cp932("ﾀｲﾄﾙ:予定表\\");
    EXPECT_EQ(Text(), expected);
    EXPECT_EQ(GetWindowTextLength(edit), (int)expected.size());
    // A buffer too small for the whole text gets whole characters only.
    char small[8];
    EXPECT_EQ(GetWindowText(edit, small, 8), 7);
    EXPECT_EQ(std::string(small), Cp932("ﾀｲﾄﾙ:予"));
}

TEST_F(Edit, TheProgramsTextIsNotLimitedAndKeepsItsBytes)
{
    SendMessage(edit, EM_LIMITTEXT, 4, 0);
    std::string title = Cp932("長い長いタイトル");
    SetWindowText(edit, title.c_str());
    EXPECT_EQ(Text(), title);
    Type("x");
    EXPECT_EQ(Text(), title);
    // Bytes that Qt can only show as a replacement character read back as given.
    SetWindowText(edit, "\x81\x7F\xFD");
    EXPECT_EQ(Text(), "\x81\x7F\xFD");
}

TEST_F(Edit, UserChangesPostEnChangeAndTheProgramsDoNot)
{
    SetWindowText(edit, "abc");
    SendMessage(edit, EM_LIMITTEXT, 3, 0);
    win16test::RunPendingMessages();
    EXPECT_TRUE(commands.empty());
    Type("d");  // refused at the limit: no change
    win16test::RunPendingMessages();
    EXPECT_TRUE(commands.empty());
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(Line(), &backspace);
    Commit("漢");  // refused: one byte is left
    Type("e");
    win16test::RunPendingMessages();
    ASSERT_EQ(commands.size(), 2u);
    for (const Command& c : commands) {
        EXPECT_EQ(c.id, kEditId);
        EXPECT_EQ(LOWORD(c.lParam), edit);
        EXPECT_EQ(HIWORD(c.lParam), EN_CHANGE);
    }
    EXPECT_EQ(Text(), "abe");
}

TEST_F(Edit, TheFieldTakesTheParentsColours)
{
    fieldBrush = CreateSolidBrush(kFieldColor);
    InvalidateRect(edit, nullptr, TRUE);
    win16test::RunPendingMessages();
    win16test::Grab grab = win16test::GrabWindow(edit);
    ASSERT_GT(grab.width, 20);
    EXPECT_EQ(grab.At(grab.width - 8, grab.height / 2), kFieldColor);
    DestroyWindow(parent);
    parent = 0;
    DeleteObject(fieldBrush);
}

}  // namespace
