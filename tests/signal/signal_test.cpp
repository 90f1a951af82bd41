// SPDX-License-Identifier: MIT

// The time-signal window: where it stands, what it is called, how it closes,
// and what it shows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "../time_zone.h"
#include "resources/ids.h"
#include "schedule/entry.h"
#include "signal/signal.h"
#include "win16/testing/win16test.h"

namespace {

// RegistTable points here only between SetUp and TearDown. SetUp clears the slots again, so no
// entry carries over from one test to the next.
RegistEntry table[RegistSlotCount];
// Copied before main runs, so SetUp can undo whatever settings the previous test assigned.
const SettingsRecord defaults = ProfileSettings;

class SignalWindow : public testing::Test {
protected:
    void SetUp() override
    {
        memset(table, 0, sizeof table);
        RegistTable = table;
        ProfileSettings = defaults;
        // Slot 4 is the one the tests open, and every other slot stays zero.
        strcpy(table[4].title, "朝の会");
        table[4].timeSignal = 1;
        UseTimeZone("UTC");
        win16test::SetLocalNow(1998, 6, 7, 7, 30, 10);
        win16test::SetScreenSize(640, 480);
    }
    void TearDown() override
    {
        win16test::ResetModalHandler();
        win16test::UseRealScreenSize();
        win16test::UseRealClock();
        RegistTable = nullptr;
    }

    // Runs the window for slot 4; step is called whenever its loop is idle,
    // with the number of the call, and returns false to stop driving it
    // (the test then closes it by a click if it is still open).
    void Run(std::function<bool(HWND, int)> step)
    {
        // The handler outlives this call, staying set until it is replaced or TearDown resets it,
        // so it holds its own copy of step.
        win16test::SetModalHandler([step](const win16test::Modal& m) {
            // A modal that is not a dialog box is answered with 0 and never reaches step.
            if (m.kind != win16test::ModalKind::DialogBox)
                return 0;
            // Past call 200 step is no longer asked and the dialog is ended here, so a window that
            // fails to close cannot hang the test. A false from step ends it the same way.
            if (m.idleCalls > 200 || !step(m.hwnd, m.idleCalls))
                EndDialog(m.hwnd, 0);
            return 0;
        });
        // This returns only once the dialog has ended, so a caller may read what its step captured
        // right after Run.
        RunSignalWindow(0, 0, 4);
    }
};

TEST_F(SignalWindow, StandsWhereThePositionCodeSays)
{
    // The window is 386 by 50. For code 2 on 640 by 480 the centre is (640 - 386) / 2 = 127 and
    // (480 - 50) / 2 = 215, and cutting each to a multiple of 8 gives 120 and 208. On 300 by 40
    // the height gives -10 / 2 / 8 * 8 = 0.
    struct Case {
        int16_t position;
        int screenWidth, screenHeight;
        int x, y;
    } cases[] = {
        {0, 640, 480, 0, 0},        {1, 640, 480, 640 - 386, 0},
        {2, 640, 480, 120, 208},  // not 127 and 215: the centre moves to a multiple of 8
        {3, 640, 480, 0, 480 - 50}, {4, 640, 480, 640 - 386, 480 - 50},
        {2, 300, 40, -40, 0},                             // wider than the screen: -86 / 2 / 8 * 8, toward zero
        {2, 1024, 768, 312, 352},   {5, 640, 480, 0, 0},  // codes the settings dialog never writes
        {-1, 640, 480, 0, 0},
    };
    for (const Case& c : cases) {
        ProfileSettings.signalPosition = c.position;
        // Position and screen size have to be set before Run, because the window takes its place
        // as it opens.
        win16test::SetScreenSize(c.screenWidth, c.screenHeight);
        RECT r{};
        Run([&](HWND h, int) {
            GetWindowRect(h, &r);
            return false;
        });
        EXPECT_EQ(r.left, c.x) << "position " << c.position << " on " << c.screenWidth;
        EXPECT_EQ(r.top, c.y) << "position " << c.position << " on " << c.screenWidth;
        EXPECT_EQ(r.right - r.left, 386);
        EXPECT_EQ(r.bottom - r.top, 50);
    }
}

TEST_F(SignalWindow, TitleIsTheOpeningTimeAndStaysSo)
{
    char opened[64] = "", later[64] = "";
    Run([&](HWND h, int call) {
        if (call == 0) {
            GetWindowText(h, opened, sizeof opened);
            // The clock now stands at 07:32:10, so a title rewritten on the tick would differ from
            // the opening one. Returning true keeps the window open for a second idle call, which
            // reads the title again.
            win16test::AdvanceNow(120);
            win16test::FireTimer(h, 1);
            return true;
        }
        GetWindowText(h, later, sizeof later);
        return false;
    });
    EXPECT_STREQ(opened, "1998/06/07(Sun) 07:30");
    EXPECT_STREQ(later, "1998/06/07(Sun) 07:30");
}

TEST_F(SignalWindow, ClosesEveryWayItShould)
{
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
    } cases[] = {
        {"Enter", [](HWND h) { win16test::PressKey(h, VK_RETURN); }},
        {"Esc", [](HWND h) { win16test::PressKey(h, VK_ESCAPE); }},
        {"left button", [](HWND h) { win16test::Click(h, 100, 20); }},
        {"right button", [](HWND h) { win16test::Click(h, 100, 20, true); }},
        {"system Close", [](HWND h) { PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Alt+F4", [](HWND h) { win16test::PressKey(h, VK_F4, true); }},
    };
    for (const Case& c : cases) {
        bool stillOpen = false, topmostWhileOpen = false;
        HWND window = 0;
        // This test sets its own handler instead of using Run, because it must tell a window that
        // closed by itself from one the handler ended. The first idle call acts. A second one can
        // only come if the window survived, so it records that and ends the dialog to let the next
        // case run.
        win16test::SetModalHandler([&](const win16test::Modal& m) {
            if (m.idleCalls == 0) {
                window = m.hwnd;
                topmostWhileOpen = win16test::IsTopmost(m.hwnd) && IsWindowVisible(m.hwnd);
                c.act(m.hwnd);
            } else {
                stillOpen = true;
                EndDialog(m.hwnd, 0);
            }
            return 0;
        });
        RunSignalWindow(0, 0, 4);
        EXPECT_TRUE(topmostWhileOpen) << c.name;
        EXPECT_FALSE(stillOpen) << c.name;
        EXPECT_FALSE(IsWindow(window)) << c.name;
    }
}

TEST_F(SignalWindow, ClosingTakesItOutOfTheTopmostBandAndHidesIt)
{
    bool hidden = false, notTopmost = false;
    Run([&](HWND h, int) {
        // SendMessage returns after the command is handled but before RunSignalWindow does, so the
        // window can still be asked for its state. Returning true leaves the closing to the
        // command alone.
        SendMessage(h, WM_COMMAND, IDCANCEL, 0);
        hidden = !IsWindowVisible(h);
        notTopmost = !win16test::IsTopmost(h);
        return true;
    });
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(notTopmost);
}

TEST_F(SignalWindow, ClosesByItselfOnTheTickThatReachesEraseSeconds)
{
    // An eraseSeconds of zero or less never closes the window, even with autoErase on, and neither
    // does any value with autoErase off.
    struct Case {
        int16_t autoErase, eraseSeconds;
        int closesOnTick;  // 0: never within the ticks given
    } cases[] = {{1, 3, 3}, {1, 10, 10}, {1, 1, 1}, {0, 3, 0}, {1, 0, 0}, {1, -2, 0}};
    for (const Case& c : cases) {
        ProfileSettings.autoErase = c.autoErase;
        ProfileSettings.eraseSeconds = c.eraseSeconds;
        int ticks = 0;
        bool stoppedByTest = false;
        Run([&](HWND h, int) {
            // The limit of 40 lies above the longest case, 10 ticks, and below the 200 idle calls
            // after which Run ends the dialog itself. Beyond that, a window that never closes
            // would be counted as closed by a tick.
            if (ticks == 40) {
                stoppedByTest = true;
                return false;
            }
            ++ticks;
            win16test::FireTimer(h, 1);
            return true;
        });
        // Each idle call fires one tick and a closed window gets no more calls, so with
        // eraseSeconds 3 the count stops at 3.
        int closedAfter = stoppedByTest ? 0 : ticks;
        EXPECT_EQ(closedAfter, c.closesOnTick) << c.autoErase << "/" << c.eraseSeconds;
    }
}

TEST_F(SignalWindow, DrawsBothLinesInTheSettingsColoursInsideTheFrame)
{
    ProfileSettings.signalTextColor = RGB(0xFF, 0xFF, 0x00);
    ProfileSettings.signalBackColor = RGB(0x00, 0x00, 0x80);
    win16test::Grab g;
    Run([&](HWND h, int) {
        g = win16test::GrabWindow(h);
        return false;
    });
    ASSERT_EQ(g.width, 386);
    ASSERT_EQ(g.height, 50);
    const COLORREF back = ProfileSettings.signalBackColor, text = ProfileSettings.signalTextColor;
    // Window border, then the white frame of control 1041 around the drawing.
    EXPECT_EQ(g.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(g.At(1, 1), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(g.At(384, 48), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(g.At(2, 2), back);
    EXPECT_EQ(g.At(383, 47), back);
    // Client y 5..20 is the first line, 25..40 the second (one pixel down in
    // window coordinates for the border); the gaps between stay background.
    auto textIn = [&](int top, int bottom) {
        int count = 0;
        // Only pixels of exactly the text colour count, and x runs from 2 to 383, inside the
        // border and the white frame.
        for (int y = top; y <= bottom; ++y)
            for (int x = 2; x < 384; ++x)
                count += g.At(x, y) == text;
        return count;
    };
    EXPECT_GT(textIn(1 + 5, 1 + 20), 50);
    EXPECT_GT(textIn(1 + 25, 1 + 40), 20);
    // These two checks cover window rows 2 to 5, above the first line, and 43 to 47, below the
    // second.
    EXPECT_EQ(textIn(2, 1 + 4), 0);
    EXPECT_EQ(textIn(1 + 42, 47), 0);
}

TEST_F(SignalWindow, ChildClientRectOfTheFrameIsTheWholeClientArea)
{
    RECT r{};
    Run([&](HWND h, int) {
        ChildClientRect(h, IDC_SIGNAL_FRAME, &r);
        return false;
    });
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    // The 386 by 50 window less its one-pixel border on each side leaves 384 by 48, which the
    // frame control fills from the origin.
    EXPECT_EQ(r.right, 384);
    EXPECT_EQ(r.bottom, 48);
}

}  // namespace
