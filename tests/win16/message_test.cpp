// SPDX-License-Identifier: MIT

// The queue, the loops and the timers: what reaches a window procedure, in
// which order, and in which loop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "win16/testing/win16test.h"

namespace {

// Posts messages and fires timers at a real window, runs a loop, and checks what comes out.
// RecordingProc appends the timer, command and two user messages it sees to a shared vector, which
// the fixture empties once its window exists, so a test compares only its own traffic. Messages
// are queued first, then a pump runs (RunPendingMessages, GetMessage, PeekMessage or a modal
// dialog), and the results are read last.
struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
};
std::vector<Seen> seen;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Creation and paint messages come through here as well; leaving them out lets the tests
    // compare exact counts.
    if (message == WM_TIMER || message == WM_USER + 1 || message == WM_USER + 2 || message == WM_COMMAND)
        seen.push_back({hwnd, message, wParam});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class Queue : public testing::Test {
protected:
    void SetUp() override
    {
        hwnd = win16test::CreateTestWindow("QUEUETEST", RecordingProc, 200, 100);
        ASSERT_NE(hwnd, 0);
        seen.clear();
        win16test::ClearModalLog();
    }
    void TearDown() override
    {
        DestroyWindow(hwnd);
        win16test::RunPendingMessages();
        win16test::ResetModalHandler();
        // Messages left over are taken out and dropped, not dispatched, so a test that stopped
        // early hands nothing on to the next one.
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
            ;
    }
    HWND hwnd = 0;
};

TEST_F(Queue, PostedMessagesArriveInOrderBeforeTimers)
{
    SetTimer(hwnd, 7, 1000, nullptr);
    // The timer expires before either message is posted, so its arriving last can only come from
    // the queue's ranking, not from the order of the calls.
    win16test::FireTimer(hwnd, 7);
    PostMessage(hwnd, WM_USER + 1, 1, 0);
    PostMessage(hwnd, WM_USER + 2, 2, 0);
    win16test::RunPendingMessages();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, WM_USER + 1);
    EXPECT_EQ(seen[1].message, WM_USER + 2);
    EXPECT_EQ(seen[2].message, (UINT)WM_TIMER);
    EXPECT_EQ(seen[2].wParam, 7);
}

TEST_F(Queue, ExpiriesThatPileUpCountAsOneTimerMessage)
{
    SetTimer(hwnd, 1, 1000, nullptr);
    win16test::FireTimer(hwnd, 1);
    win16test::FireTimer(hwnd, 1);
    win16test::RunPendingMessages();
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Queue, KilledTimerDeliversNothing)
{
    SetTimer(hwnd, 1, 1000, nullptr);
    // This expiry is still undelivered when the timer is killed, so KillTimer has to withdraw it
    // too, not just stop later ones.
    win16test::FireTimer(hwnd, 1);
    EXPECT_TRUE(KillTimer(hwnd, 1));
    EXPECT_FALSE(win16test::FireTimer(hwnd, 1));
    win16test::RunPendingMessages();
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(KillTimer(hwnd, 1));
}

TEST_F(Queue, PeriodsBelowTheClockTickRunAtTheTick)
{
    // 0 and 1 are raised to 55, and 55 itself is the boundary. 64536 would be -1000 if read as a
    // signed 16-bit number and so end up at 55.
    struct Case {
        UINT asked, runs;
    } cases[] = {{0, 55}, {1, 55}, {55, 55}, {1000, 1000}, {30000, 30000}, {64536, 64536}};
    for (const Case& c : cases) {
        SetTimer(hwnd, 1, c.asked, nullptr);
        EXPECT_EQ(win16test::TimerPeriod(hwnd, 1), c.runs) << c.asked;
    }
}

TEST_F(Queue, QuitComesOnlyWhenNothingElseWaits)
{
    // The quit is posted first, yet GetMessage returns the user message before it; the second call
    // then returns 0 with the exit code 3 in wParam.
    PostQuitMessage(3);
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, 3);
}

TEST_F(Queue, RealTimerExpiryReachesTheLoop)
{
    win16::seams::SetRealTimers(true);
    // Made while real timers are on; the test counts on the timer keeping that mode after the
    // switch goes back.
    SetTimer(hwnd, 2, 60, nullptr);
    win16::seams::SetRealTimers(false);
    MSG msg;
    // Up to 400 naps of 5 ms allow about two seconds for a 60 ms timer. Other messages are
    // dispatched without ending the wait.
    for (int i = 0; i < 400 && seen.empty(); ++i) {
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        else
            usleep(5000);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].message, (UINT)WM_TIMER);
    EXPECT_EQ(seen[0].wParam, 2);
}

// A modal loop delivers what is meant for the windows outside it: the
// program's watch timer and its posted commands keep arriving while a
// dialog or a message box is up.
const DLGITEMTEMPLATE_DEF okItem[] = {
    {"static", "x", 10, WS_CHILD | WS_VISIBLE | SS_LEFT, 4, 4, 40, 8},
};
const DLGTEMPLATE_DEF emptyDialog = {"EMPTY",  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
                                     0,        0,
                                     80,       40,
                                     "",       10,
                                     "System", okItem,
                                     1};

BOOL PassiveDialog(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

TEST_F(Queue, ModalDialogLoopDeliversTimersAndPostsOfOtherWindows)
{
    SetTimer(hwnd, 1, 1000, nullptr);
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    HWND owner = hwnd;
    bool ownerDisabledMeanwhile = false;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        // The first idle call only fires the owner's timer. The modal loop must deliver that
        // expiry before the next idle call closes the dialog with 42.
        if (m.idleCalls == 0) {
            ownerDisabledMeanwhile = !IsWindowEnabled(owner);
            win16test::FireTimer(owner, 1);
            return 0;
        }
        EndDialog(m.hwnd, 42);
        return 0;
    });
    EXPECT_EQ(DialogBoxIndirectParam(0, &emptyDialog, owner, PassiveDialog, 0), 42);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, WM_USER + 1);
    EXPECT_EQ(seen[1].message, (UINT)WM_TIMER);
    EXPECT_TRUE(ownerDisabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

}  // namespace
