// SPDX-License-Identifier: MIT

// The drop-down list combo box: the program's CB_ messages, the user's
// selection with keys and mouse, and the template's height, which includes
// the dropped-down list.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <string>
#include <vector>

#include "win16/testing/win16test.h"
#include "win16/window_impl.h"

namespace {

using win16test::Cp932;

// The parent gets this id back in WM_COMMAND's wParam, which is how a notification is tied to this
// box.
constexpr int kComboId = 1012;
constexpr int kTemplateHeight = 88;  // 44 dialog units, the list included

// One notification as the parent received it. The lParam packs two values: the low word is the
// control's handle and the high word the notification code.
struct Command {
    WPARAM id;
    LPARAM lParam;
};
// A global, because the window procedure has no access to the fixture. SetUp empties it, so each
// test counts only its own notifications.
std::vector<Command> commands;

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        commands.push_back({wParam, lParam});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Written in UTF-8 and converted with Cp932 before sending. The last item is ASCII, so its text
// can be compared without conversion.
const char* const kDays[] = {"日", "月", "火", "水", "木", "金", "土", "--"};

class ComboBox : public testing::Test {
protected:
    void SetUp() override
    {
        parent = win16test::CreateTestWindow("COMBOTEST", ParentProc, 200, 150);
        ASSERT_NE(parent, 0);
        combo = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 32, 16,
                             48, kTemplateHeight, parent, (HMENU)kComboId, 0, nullptr);
        ASSERT_NE(combo, 0);
        // Messages posted while the windows were being created are delivered first, then
        // forgotten. In the other order they would be counted as the test's own.
        win16test::RunPendingMessages();
        commands.clear();
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave the list open, so it is closed while its
        // box still exists. The combo box is a child and goes with its parent.
        if (QComboBox* box = Box())
            box->hidePopup();
        DestroyWindow(parent);
        win16test::RunPendingMessages();
    }

    // The Qt widget behind the handle, for what messages cannot reach, such as the list's view.
    // Null when the handle has no window record or its frame is not a QComboBox.
    QComboBox* Box() const
    {
        win16::WindowRecord* w = win16::Wnd(combo);
        return w ? qobject_cast<QComboBox*>(w->frame.data()) : nullptr;
    }

    void AddDays() const
    {
        // The converted string is a temporary that lives until the end of this statement. That is
        // long enough because SendMessage returns only after the message has been handled.
        for (const char* day : kDays)
            SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)Cp932(day).c_str());
    }

    std::string ItemText(int index) const
    {
        // The initial text exposes a call that reports success but writes nothing.
        char buffer[64] = "unread";
        if (SendMessage(combo, CB_GETLBTEXT, (WPARAM)index, (LPARAM)buffer) == CB_ERR)
            return "CB_ERR";
        return buffer;
    }

    HWND parent = 0;
    HWND combo = 0;
};

TEST_F(ComboBox, TheProgramFillsSelectsAndClearsWithoutNotifications)
{
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)Cp932(kDays[i]).c_str()), i);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 8);
    // Adding selects nothing, and the items keep their order.
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(ItemText(0), Cp932("日"));
    EXPECT_EQ(ItemText(7), "--");
    EXPECT_EQ(ItemText(8), "CB_ERR");
    EXPECT_EQ(ItemText(-1), "CB_ERR");

    struct Case {
        int index;
        LRESULT result;
        LRESULT selected;
    } cases[] = {{3, 3, 3}, {7, 7, 7}, {0, 0, 0}, {8, CB_ERR, CB_ERR}, {5, 5, 5}, {-1, CB_ERR, CB_ERR}};
    // The cases share one box and depend on their order. Index 8 comes after a successful 0, so
    // the CB_ERR read back shows that a bad index clears the selection instead of keeping the old
    // one. Index 5 then selects again, so that -1 also has something to clear.
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, (WPARAM)c.index, 0), c.result) << c.index;
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), c.selected) << c.index;
    }
    SendMessage(combo, CB_SETCURSEL, 2, 0);
    char text[16];
    GetWindowText(combo, text, sizeof text);
    EXPECT_EQ(std::string(text), Cp932("火"));

    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // Posted notifications would arrive only now, so the check for none has to wait until the
    // queue has run.
    win16test::RunPendingMessages();
    EXPECT_TRUE(commands.empty());
}

TEST_F(ComboBox, TheUsersSelectionPostsSelChange)
{
    AddDays();
    // Starts on the last item, so that one Up key leads to 6. The single command expected below
    // also shows that this message sent none.
    SendMessage(combo, CB_SETCURSEL, 7, 0);
    SetFocus(combo);
    win16test::PressKey(combo, VK_UP);
    win16test::RunPendingMessages();
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 6);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, kComboId);
    EXPECT_EQ(LOWORD(commands[0].lParam), combo);
    EXPECT_EQ(HIWORD(commands[0].lParam), CBN_SELCHANGE);

    // The dropped-down list: keys in it, and a click on one of its items.
    commands.clear();
    QComboBox* box = Box();
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(view->isVisible());
    // The list opens on item 6, two Up keys lead to 4, and Return takes that item and closes the
    // list.
    for (int key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
    }
    win16test::RunPendingMessages();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 4);

    box->showPopup();
    // Qt takes a release that comes too soon after the list opened for the
    // end of the click that opened it.
    int interval = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(0);
    // The lowest line the list shows, below the selected one.
    QModelIndex lowest = view->indexAt(QPoint(4, view->viewport()->height() - 4));
    // The click has to land on another item than the selected 4, or there would be no change to
    // report. An invalid index has row -1 and fails here too.
    ASSERT_GT(lowest.row(), 4);
    QPoint at = view->visualRect(lowest).center();
    // An item view takes its mouse events through the viewport, so the position is given in the
    // viewport's coordinates and again in the screen's.
    QPointF global = view->viewport()->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    QApplication::sendEvent(view->viewport(), &release);
    // The interval belongs to the whole application, so later tests would run with 0 if it were
    // not put back.
    QApplication::setDoubleClickInterval(interval);
    win16test::RunPendingMessages();
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), lowest.row());
    // One for Return and one for the click. The two Up keys inside the open list sent none.
    ASSERT_EQ(commands.size(), 2u);
    for (const Command& c : commands)
        EXPECT_EQ(HIWORD(c.lParam), CBN_SELCHANGE);
}

TEST_F(ComboBox, TheClosedBoxIsOneLineAndTheListTakesTheRestOfTheTemplateHeight)
{
    AddDays();
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    RECT r;
    GetWindowRect(combo, &r);
    int closed = r.bottom - r.top;
    // The box was created 88 pixels high, but closed it takes only the height Qt wants for one
    // line.
    EXPECT_EQ(closed, Box()->sizeHint().height());
    EXPECT_LT(closed, 40);

    QComboBox* box = Box();
    box->showPopup();
    QAbstractItemView* view = box->view();
    QWidget* list = view->window();
    ASSERT_TRUE(list->isVisible());
    int row = view->sizeHintForRow(0);
    // Whole rows only: with a closed height of 28 and rows of 20, (88 - 28) / 20 gives 3. The
    // eight items do not fit in what is left, hence the scroll bar expected below.
    int rows = (kTemplateHeight - closed) / row;
    // The list hangs below the box, shows the rows that fit and scrolls to
    // the others.
    EXPECT_GE(list->geometry().top(), box->mapToGlobal(QPoint(0, closed)).y() - 1);
    EXPECT_LE(list->height(), kTemplateHeight - closed + 8);
    EXPECT_EQ(view->viewport()->height() / row, rows);
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
}

}  // namespace
