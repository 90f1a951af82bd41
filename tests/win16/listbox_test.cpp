// SPDX-License-Identifier: MIT

// The list box: its lines and their values, the selection as the program
// sets it (silently) and as the user moves it (notified with LBS_NOTIFY),
// tab stops that line the columns up to the pixel, and the parent's colours.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <string>
#include <vector>

#include "win16/testing/win16test.h"
#include "win16/window_impl.h"

namespace {

struct Command {
    WPARAM id;
    HWND control;
    WORD code;
};
std::vector<Command> commands;  // WM_COMMAND as the parent received them
COLORREF parentText = 0;        // the parent's colours for its list boxes
// Owned by the fixture and handed to lists as they paint, so it has to outlive them; a test that
// wants another background deletes this one and stores its own here.
HBRUSH parentBrush = 0;

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The 16-bit packing of WM_COMMAND: the identifier is all of wParam, while lParam carries the
    // control's handle in its low word and the notification code in its high word.
    case WM_COMMAND: commands.push_back({wParam, (HWND)LOWORD(lParam), HIWORD(lParam)}); return 0;
    case WM_CTLCOLOR:
        // The high word of lParam tells the kind of control that asks. Other kinds fall through to
        // DefWindowProc and its default colours.
        if (HIWORD(lParam) == CTLCOLOR_LISTBOX) {
            SetTextColor((HDC)wParam, parentText);
            // The text colour is set on the control's device context, but the background goes back
            // as the return value: the brush that the list fills itself with.
            return (LRESULT)parentBrush;
        }
        break;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The main window's list: a border, a scroll bar kept when not needed,
// notifications and tab stops.
constexpr DWORD kMainList = WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_USETABSTOPS | LBS_DISABLENOSCROLL;
// Shared by the lists of this fixture, so a notification's identifier alone does not tell two
// lists apart; the tests compare the handle as well.
constexpr int kListId = 1005;

class ListBoxes : public testing::Test {
protected:
    void SetUp() override
    {
        parentText = RGB(0, 0, 0);
        // Made before any list exists, because a list asks for it as soon as it paints.
        parentBrush = CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF));
        parent = win16test::CreateTestWindow("LISTBOXTEST", ParentProc, 400, 300);
        ASSERT_NE(parent, 0);
        win16test::RunPendingMessages();
        // Creating and showing the parent may already have sent commands; a test counts from an
        // empty vector.
        commands.clear();
    }
    void TearDown() override
    {
        // The lists are children and go with the parent, so nothing paints with the brush by the
        // time it is deleted below.
        DestroyWindow(parent);
        win16test::RunPendingMessages();
        DeleteObject(parentBrush);
        parentBrush = 0;
        // Empties the thread's queue, so that no message left by this test is handled during the
        // next one.
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
            ;
    }

    // At 16, 32 of the parent, 248 x 160 pixels: the main window's list.
    HWND MakeList(DWORD style, const std::vector<std::string>& lines = {})
    {
        HWND list = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | style, 16, 32, 248, 160, parent, (HMENU)kListId,
                                 0, nullptr);
        // The lines go in through LB_ADDSTRING, so with LBS_SORT they would not stay in the order
        // given.
        for (const std::string& line : lines)
            SendMessage(list, LB_ADDSTRING, 0, (LPARAM)line.c_str());
        win16test::RunPendingMessages();
        // Drops whatever making and filling the list has notified; a test sees only the commands
        // that its own steps cause.
        commands.clear();
        return list;
    }

    // Reads one line and checks on the way that the length returned, the terminated text and
    // LB_GETTEXTLEN agree. A refused index gives "<error>", so callers can compare it like any
    // text. Lines must fit 255 bytes, as LB_GETTEXT is not told the buffer's size.
    static std::string Text(HWND list, int index)
    {
        char buffer[256] = "";
        LRESULT length = SendMessage(list, LB_GETTEXT, (WPARAM)index, (LPARAM)buffer);
        if (length == LB_ERR)
            return "<error>";
        EXPECT_EQ(length, (LRESULT)strlen(buffer));
        EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, (WPARAM)index, 0), length);
        return buffer;
    }

    static std::vector<std::string> Lines(HWND list)
    {
        std::vector<std::string> out;
        LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i)
            out.push_back(Text(list, i));
        return out;
    }

    static LRESULT Selected(HWND list) { return SendMessage(list, LB_GETCURSEL, 0, 0); }

    // The parent's client point in the middle of a line of a bordered list
    // made by MakeList.
    static POINT LinePoint(int line) { return POINT{16 + 60, (int16_t)(32 + 1 + 16 * line + 8)}; }

    // A double click as Qt delivers the user's: press, release, double
    // click, release.
    void DoubleClick(POINT at)
    {
        win16::WindowRecord* w = win16::Wnd(parent);
        // Finds the widget that the user would hit, which may lie inside the list's own frame; the
        // event must go there, in that widget's coordinates.
        QWidget* target = w->client->childAt(at.x, at.y);
        ASSERT_NE(target, nullptr);
        QPointF local = target->mapFrom(w->client.data(), QPoint(at.x, at.y));
        QPointF global = target->mapToGlobal(local);
        const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                      QEvent::MouseButtonRelease};
        for (QEvent::Type type : types) {
            // Qt reports the buttons still down after the event: a release names the left button
            // as its cause but no longer counts it as held.
            Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(target, &e);
        }
        win16test::RunPendingMessages();
    }

    HWND parent = 0;
};

TEST_F(ListBoxes, LinesAreAddedInsertedDeletedAndReset)
{
    HWND list = MakeList(kMainList);
    // Tabs and double-byte characters together: 5 + 1 + 2 + 1 + 6 = 15 bytes in code page 932, and
    // the length checked below counts bytes, not characters.
    std::string morning = win16test::Cp932("07:05\t日\t朝の会");
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "b"), 0);
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "a"), 1);
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 1, (LPARAM)morning.c_str()), 1);
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, (WPARAM)-1, (LPARAM) "d"), 3);
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 5, (LPARAM) "x"), LB_ERR);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"b", morning, "a", "d"}));
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 1, 0), (LRESULT)morning.size());
    EXPECT_EQ(Text(list, 4), "<error>");

    // Deleting returns the number of lines left, not an index: 4 - 1 = 3. Index 3 is then one past
    // the end and is refused.
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 3, 0), LB_ERR);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{morning, "a", "d"}));

    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Text(list, 0), "<error>");
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 0, 0), LB_ERR);
}

TEST_F(ListBoxes, OnlyASortedListSortsAndInsertingNeverDoes)
{
    HWND plain = MakeList(kMainList, {"b", "A", "c", "a"});
    EXPECT_EQ(Lines(plain), (std::vector<std::string>{"b", "A", "c", "a"}));
    DestroyWindow(plain);

    HWND sorted = MakeList(kMainList | LBS_SORT);
    EXPECT_EQ(SendMessage(sorted, LB_ADDSTRING, 0, (LPARAM) "b"), 0);
    // Case is ignored in sorting: "C" goes after "b", although its byte value is the smaller one.
    EXPECT_EQ(SendMessage(sorted, LB_ADDSTRING, 0, (LPARAM) "C"), 1);
    EXPECT_EQ(SendMessage(sorted, LB_ADDSTRING, 0, (LPARAM) "a"), 0);
    // LB_INSERTSTRING takes the index at its word even with LBS_SORT, so "z" stays in front of
    // "a".
    EXPECT_EQ(SendMessage(sorted, LB_INSERTSTRING, 0, (LPARAM) "z"), 0);
    EXPECT_EQ(Lines(sorted), (std::vector<std::string>{"z", "a", "b", "C"}));
}

TEST_F(ListBoxes, EveryLineKeepsItsOwnValue)
{
    HWND list = MakeList(kMainList, {"a", "b"});
    EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, 0, 29), LB_OKAY);
    // A value wider than 16 bits, to show that both words of it are kept.
    EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, 1, (LPARAM)0x12345678), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, 2, 5), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 2, 0), LB_ERR);
    // A line put before them moves them on with their values; a new line
    // starts at 0.
    SendMessage(list, LB_INSERTSTRING, 0, (LPARAM) "new");
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 0, 0), 0);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 29);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 2, 0), 0x12345678);
    // Takes away the line with 29; the one behind it moves from index 2 to 1 and brings its value
    // along.
    SendMessage(list, LB_DELETESTRING, 1, 0);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 0x12345678);
}

TEST_F(ListBoxes, TheProgramSetsTheSelectionSilently)
{
    HWND list = MakeList(kMainList, {"a", "b", "c", "d"});
    EXPECT_EQ(Selected(list), LB_ERR);
    struct Step {
        const char* what;
        UINT message;
        WPARAM wParam;
        LRESULT result;
        LRESULT selected;
    } steps[] = {
        {"select 2", LB_SETCURSEL, 2, 2, 2},
        {"beyond the end", LB_SETCURSEL, 4, LB_ERR, 2},
        {"-1 clears", LB_SETCURSEL, 0xFFFF, LB_ERR, LB_ERR},
        {"select 3", LB_SETCURSEL, 3, 3, 3},
        {"a line before it goes", LB_DELETESTRING, 0, 3, 2},
        {"the selected line goes", LB_DELETESTRING, 2, 2, LB_ERR},
        {"select 0", LB_SETCURSEL, 0, 0, 0},
        {"reset", LB_RESETCONTENT, 0, LB_OKAY, LB_ERR},
        {"nothing to select", LB_SETCURSEL, 0, LB_ERR, LB_ERR},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(SendMessage(list, s.message, s.wParam, 0), s.result) << s.what;
        EXPECT_EQ(Selected(list), s.selected) << s.what;
    }
    // A notification might be posted rather than sent, so the queue is run before the vector is
    // found empty.
    win16test::RunPendingMessages();
    EXPECT_TRUE(commands.empty());
}

TEST_F(ListBoxes, TheUsersChangesOfSelectionAreNotifiedWithLbsNotify)
{
    for (bool notify : {true, false}) {
        // Without notify the mask clears just the LBS_NOTIFY bit; with it, ~0 leaves the style as
        // it is.
        HWND list = MakeList(kMainList & ~(notify ? 0 : LBS_NOTIFY), {"a", "b", "c"});
        // Gives the Down key a known line to start from, and adds no command since the program's
        // own selection is silent.
        SendMessage(list, LB_SETCURSEL, 0, 0);
        SetFocus(list);
        win16test::PressKey(list, VK_DOWN);
        win16test::RunPendingMessages();
        EXPECT_EQ(Selected(list), 1) << notify;
        POINT at = LinePoint(2);
        win16test::Click(parent, at.x, at.y);
        win16test::RunPendingMessages();
        EXPECT_EQ(Selected(list), 2) << notify;
        // Keys that do not move the selection say nothing.
        win16test::PressKey(list, VK_DOWN);
        win16test::RunPendingMessages();
        EXPECT_EQ(Selected(list), 2) << notify;

        if (notify) {
            // One for the key and one for the click. The second Down, pressed on the last line,
            // must not add a third.
            ASSERT_EQ(commands.size(), 2u);
            for (const Command& c : commands) {
                EXPECT_EQ(c.id, kListId);
                EXPECT_EQ(c.control, list);
                EXPECT_EQ(c.code, LBN_SELCHANGE);
            }
        } else {
            EXPECT_TRUE(commands.empty());
        }
        DestroyWindow(list);
        win16test::RunPendingMessages();
        commands.clear();
    }
}

TEST_F(ListBoxes, DoubleClickIsNotifiedWithLbsNotify)
{
    for (bool notify : {true, false}) {
        HWND list = MakeList(kMainList & ~(notify ? 0 : LBS_NOTIFY), {"a", "b", "c"});
        SendMessage(list, LB_SETCURSEL, 0, 0);
        DoubleClick(LinePoint(1));
        EXPECT_EQ(Selected(list), 1) << notify;
        if (notify) {
            // The first press moves the selection from 0 to 1 and gives LBN_SELCHANGE; the double
            // click adds LBN_DBLCLK after it, with no second change as the line is already
            // selected.
            ASSERT_EQ(commands.size(), 2u);
            EXPECT_EQ(commands[0].code, LBN_SELCHANGE);
            EXPECT_EQ(commands[1].code, LBN_DBLCLK);
            EXPECT_EQ(commands[1].id, kListId);
            EXPECT_EQ(commands[1].control, list);
        } else {
            EXPECT_TRUE(commands.empty());
        }
        DestroyWindow(list);
        win16test::RunPendingMessages();
        commands.clear();
    }
}

// The first column of pixels in the text colour at or right of from, in the
// rows of one line of the list inside its focus rectangle's top and bottom
// edges; -1 when there is none.
int FirstInk(const win16test::Grab& g, int line, int from, COLORREF ink)
{
    int top = 1 + 16 * line;
    for (int x = from; x < g.width; ++x)
        for (int y = top + 1; y < top + 15 && y < g.height; ++y)
            if (g.At(x, y) == ink)
                return x;
    return -1;
}

TEST_F(ListBoxes, TabsMoveTheTextToTheTabStopsExactly)
{
    parentText = RGB(0x80, 0, 0);
    // The stops are given in dialog units, here two pixels each: 24 and 40 become 48 and 80. A
    // single stop of 16 repeats every 32 pixels; the second column is expected at 64 because the
    // time already reaches past 32, and the third at 96.
    struct Case {
        const char* what;
        std::vector<int16_t> units;
        int second, third;  // where the second and third columns start, in pixels
    } cases[] = {
        {"the main window's stops", {24, 40}, 48, 80},
        {"no stops: every 32 units", {}, 64, 128},
        {"one stop: every that many", {16}, 64, 96},
    };
    const int textLeft = 1;  // inside the border
    for (const Case& c : cases) {
        // The columns of the first line; the others show where their first
        // character's ink starts when drawn at the left.
        HWND list = MakeList(kMainList, {win16test::Cp932("07:05\t--\t*朝"), "--", win16test::Cp932("*朝")});
        EXPECT_TRUE(SendMessage(list, LB_SETTABSTOPS, (WPARAM)c.units.size(), (LPARAM)c.units.data())) << c.what;
        // The list may have been painted with the default stops already; it has to be drawn again
        // before the grab.
        InvalidateRect(list, nullptr, TRUE);
        win16test::RunPendingMessages();
        win16test::Grab g = win16test::GrabWindow(list);
        // How far a glyph's first ink lies from where its text starts, measured on a line that
        // begins with it. Subtracting this is what lets the columns be compared to the pixel. If
        // no ink is found the result is -2, which the assertions below catch.
        int dashInk = FirstInk(g, 1, textLeft, parentText) - textLeft;
        int starInk = FirstInk(g, 2, textLeft, parentText) - textLeft;
        ASSERT_GE(dashInk, 0) << c.what;
        ASSERT_GE(starInk, 0) << c.what;
        ASSERT_LT(dashInk, 4) << c.what;
        ASSERT_LT(starInk, 4) << c.what;
        EXPECT_LT(FirstInk(g, 0, textLeft, parentText), textLeft + 4) << c.what;
        // The search starts 4 pixels early so that text placed too far left is noticed too. For a
        // stop at 48 it starts at x = 45 and expects ink at 49 + dashInk.
        EXPECT_EQ(FirstInk(g, 0, textLeft + c.second - 4, parentText), textLeft + c.second + dashInk) << c.what;
        EXPECT_EQ(FirstInk(g, 0, textLeft + c.third - 4, parentText), textLeft + c.third + starInk) << c.what;
        DestroyWindow(list);
        win16test::RunPendingMessages();
    }
}

TEST_F(ListBoxes, LinesAndBackgroundTakeTheParentsColours)
{
    const COLORREF navy = RGB(0, 0, 0x80);
    struct Case {
        DWORD border;
        COLORREF background;
    } cases[] = {{WS_BORDER, RGB(0xFF, 0xFF, 0xC0)}, {0, RGB(0xC0, 0xFF, 0xC0)}};
    for (const Case& c : cases) {
        HWND list = MakeList(c.border | LBS_NOTIFY, {"MMMM"});
        // Changed only after the list exists, so the repaint below must ask the parent again
        // instead of keeping earlier colours.
        parentText = navy;
        DeleteObject(parentBrush);
        parentBrush = CreateSolidBrush(c.background);
        InvalidateRect(list, nullptr, TRUE);
        win16test::RunPendingMessages();
        win16test::Grab g = win16test::GrabWindow(list);
        // Keeps the sample 10 pixels above the bottom clear of the single line, which ends by row
        // 17.
        ASSERT_GT(g.height, 60);
        EXPECT_GE(FirstInk(g, 0, 0, navy), 0) << "the line in the text colour";
        EXPECT_EQ(g.At(g.width / 2, g.height - 10), c.background) << "below the lines";
        EXPECT_EQ(g.At(g.width / 2, 9), c.background) << "beside the line's letters";
        if (c.border) {
            EXPECT_NE(g.At(0, g.height / 2), c.background) << "a one-pixel frame";
            // Just inside the left and bottom borders, which shows that the frame is no thicker
            // than one pixel.
            EXPECT_EQ(g.At(1, g.height - 2), c.background);
        } else {
            EXPECT_EQ(g.At(0, g.height / 2), c.background) << "no frame";
        }
        DestroyWindow(list);
        win16test::RunPendingMessages();
    }
}

TEST_F(ListBoxes, ShowsWholeLinesOnlyUnlessTold)
{
    struct Case {
        DWORD style;
        int height;
    } cases[] = {{WS_BORDER, 2 + 9 * 16}, {0, 160}, {WS_BORDER | LBS_NOINTEGRALHEIGHT, 160}};
    for (const Case& c : cases) {
        HWND list = MakeList(c.style);
        RECT r;
        GetWindowRect(list, &r);
        // With a border, 160 - 2 = 158 pixels hold nine whole lines, so the height shrinks to 2 +
        // 144 = 146. Without one, 160 is exactly ten lines and stays. LBS_NOINTEGRALHEIGHT keeps
        // the 160 asked for.
        EXPECT_EQ(r.bottom - r.top, c.height) << "style " << c.style;
        EXPECT_EQ(r.right - r.left, 248);
        DestroyWindow(list);
    }
}

TEST_F(ListBoxes, ScrollBarStaysDisabledWhileEveryLineFits)
{
    HWND list = MakeList(kMainList, {"a", "b"});
    // The scroll bar is looked at through Qt, so the list's frame widget has to be a scroll area;
    // the assertion stops the test if it is not.
    auto* area = dynamic_cast<QAbstractScrollArea*>(win16::Wnd(list)->frame.data());
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->isEnabled());
    // Makes 22 lines, 352 pixels in all, more than the list's height can show.
    for (int i = 0; i < 20; ++i)
        SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "more");
    QApplication::processEvents();
    EXPECT_TRUE(bar->isEnabled());
    // Emptying the list must disable the bar again but not hide it, which is what
    // LBS_DISABLENOSCROLL asks for.
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->isEnabled());
}

}  // namespace
