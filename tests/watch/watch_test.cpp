// SPDX-License-Identifier: MIT

// The watch pass against a set clock: which entries fire, when, in which
// order, and what the pass does to the watch timer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "watch_fixture.h"
#include "schedule/entry.h"
#include "shell/app.h"
#include "watch/watch.h"
#include "win16/testing/win16test.h"

namespace {

// Each test fills slots with Put, sets the clock, calls WatchTick by hand and reads what the pass
// left: the shell log, the modal log, the timer and lastWatchMinute. The fixture points
// RegistTable here and zeroes the slots before each test. The clock has to be set before the first
// WatchTick, and a test that turns it back also resets lastWatchMinute, or the new round would be
// judged by the old one's last pass.
RegistEntry table[RegistSlotCount];

// Clears the whole slot first, so startMinimized and every other field not set here is 0. Each
// string must fit its field together with its zero byte.
void Put(int slot, const char* title, int16_t day, int16_t hour, int16_t minute, const char* command,
         int16_t timeSignal = 0)
{
    RegistEntry& e = table[slot];
    memset(&e, 0, sizeof e);
    strcpy(e.title, title);
    strcpy(e.command, command);
    strcpy(e.params, "-x");
    strcpy(e.workDir, "/tmp");
    e.day = day;
    e.hour = hour;
    e.minute = minute;
    e.timeSignal = timeSignal;
}

class Watch : public WatchFixture {
protected:
    Watch()
        : WatchFixture(table)
    {
    }

    std::vector<std::string> Started() const
    {
        std::vector<std::string> out;
        for (const auto& r : win16test::ShellLog())
            out.push_back(r.file + " " + r.params);
        return out;
    }
};

// 2026-12-16 is a Wednesday.
constexpr int Year = 2026, Month = 12, Wednesday = 16;

TEST_F(Watch, FiresOncePerDueMinuteAtAnyInterval)
{
    // Five minutes from 07:28:00 put 60, 12 and 2 ticks within 07:30 for intervals of 1, 5 and 30
    // seconds; each round must still give one start.
    for (int interval : {1, 5, 30}) {
        win16test::ClearShellLog();
        lastWatchMinute = -1;
        Put(0, "a", DayEveryDay, 7, 30, "/bin/true");
        win16test::SetLocalNow(Year, Month, Wednesday, 7, 28, 0);
        for (int elapsed = 0; elapsed < 5 * 60; elapsed += interval) {
            WatchTick(hwnd);
            win16test::AdvanceNow(interval);
        }
        EXPECT_EQ(win16test::ShellLog().size(), 1u) << "interval " << interval;
    }
}

TEST_F(Watch, DayRulesAgainstTheWeekday)
{
    // Days count from Sunday as 0: the 20th, Wednesday + 4, fires day 0 but not day 6, which fires
    // on the 19th. 8 and -1 name no day.
    struct Case {
        int16_t day;
        int date;
        bool fires;
    } cases[] = {
        {DayEveryDay, Wednesday, true}, {DayEveryDay, Wednesday + 1, true}, {DayEveryDay, Wednesday + 4, true},
        {3, Wednesday, true},           {3, Wednesday + 1, false},          {0, Wednesday + 4, true},
        {6, Wednesday + 3, true},       {6, Wednesday + 4, false},          {8, Wednesday, false},
        {-1, Wednesday, false},
    };
    for (const Case& c : cases) {
        win16test::ClearShellLog();
        // The last two cases share one date and minute; without this the second would stay silent
        // because its minute had passed, not because of its day.
        lastWatchMinute = -1;
        Put(0, "a", c.day, 7, 30, "/bin/true");
        win16test::SetLocalNow(Year, Month, c.date, 7, 30, 0);
        WatchTick(hwnd);
        EXPECT_EQ(win16test::ShellLog().size(), c.fires ? 1u : 0u) << "day " << c.day << " date " << c.date;
    }
}

TEST_F(Watch, StartsWithTheEntrysParametersDirectoryAndShowState)
{
    Put(0, "a", DayEveryDay, 7, 30, "/bin/true");
    table[0].startMinimized = 1;
    Put(1, "b", DayEveryDay, 7, 30, "/bin/echo");
    win16test::SetLocalNow(Year, Month, Wednesday, 7, 30, 0);
    WatchTick(hwnd);
    ASSERT_EQ(win16test::ShellLog().size(), 2u);
    const auto& first = win16test::ShellLog()[0];
    EXPECT_EQ(first.file, "/bin/true");
    EXPECT_EQ(first.params, "-x");
    EXPECT_EQ(first.directory, "/tmp");
    EXPECT_EQ(first.operation, "");
    EXPECT_EQ(first.showCommand, SW_SHOWMINIMIZED);
    EXPECT_EQ(first.owner, hwnd);
    EXPECT_EQ(win16test::ShellLog()[1].showCommand, SW_SHOWNORMAL);
}

TEST_F(Watch, DueEntriesRunInSlotOrderWithTheTimeReadOnceAndTheTimerStopped)
{
    Put(0, "first", DayEveryDay, 7, 30, "/bin/true");
    Put(1, "signal", DayEveryDay, 7, 30, "/no/such/program", 1);
    Put(2, "third", DayEveryDay, 7, 30, "/bin/echo");
    Put(3, "later", DayEveryDay, 7, 31, "/bin/false");
    Put(4, "much later", DayEveryDay, 7, 33, "/bin/ls");
    // Differs from the 5000 ms the fixture's timer runs at, so a period of 7000 afterwards shows
    // that the pass set the timer anew from this setting, in seconds.
    ProfileSettings.watchInterval = 7;
    // Closing the signal moves the clock on to 07:32:50, so the third entry starts only if the
    // pass still compares with the 07:30 it read first.
    win16test::SetLocalNow(Year, Month, Wednesday, 7, 30, 50);
    bool timerStopped = false;
    size_t startedBeforeSignalClosed = 0;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        if (m.kind == win16test::ModalKind::DialogBox && m.templateName == "SIGNAL") {
            timerStopped = !win16test::TimerRunning(hwnd, WatchTimer);
            // 1 here means that the first entry had run and the third was waiting for the signal
            // to close.
            startedBeforeSignalClosed = win16test::ShellLog().size();
            // The user closes the signal two minutes later.
            win16test::AdvanceNow(120);
            SendMessage(m.hwnd, WM_COMMAND, IDCANCEL, 0);
        }
        return 0;
    });
    WatchTick(hwnd);
    // The 07:30 entries with the time read at the start, then the minutes
    // the signal held the pass in (07:31 and 07:32), before the timer
    // starts again; 07:33 has not come.
    EXPECT_EQ(Started(), (std::vector<std::string>{"/bin/true -x", "/bin/echo -x", "/bin/false -x"}));
    EXPECT_EQ(startedBeforeSignalClosed, 1u);
    EXPECT_TRUE(timerStopped);
    EXPECT_TRUE(win16test::TimerRunning(hwnd, WatchTimer));
    EXPECT_EQ(win16test::TimerPeriod(hwnd, WatchTimer), 7000u);
    EXPECT_EQ(lastWatchMinute % 60, 32);
    EXPECT_TRUE(win16test::ModalLog().size() == 1) << "a time-signal entry is never tested for its command";
}

TEST_F(Watch, TheWholeMinuteIsComparedWithTheLastPassNotOnlyTheMinuteOfTheHour)
{
    // The passes come at 10:05:00, 11:05:10 and, on Thursday, 10:05:10, all at minute 5; by that
    // alone the second and third would look like repeats. The last fires slots 0 and 2, as day 4
    // is Thursday.
    Put(0, "ten", DayEveryDay, 10, 5, "/bin/true");
    Put(1, "eleven", DayEveryDay, 11, 5, "/bin/echo");
    Put(2, "thursday", 4, 10, 5, "/bin/ls");
    win16test::SetLocalNow(Year, Month, Wednesday, 10, 5, 0);
    WatchTick(hwnd);
    // Restored at 10:06 (no ticks count while it is open), minimized again
    // at 11:05, and again the next day at 10:05.
    win16test::AdvanceNow(60 * 60 + 10);
    WatchTick(hwnd);
    win16test::AdvanceNow(23 * 60 * 60);
    WatchTick(hwnd);
    EXPECT_EQ(Started(), (std::vector<std::string>{"/bin/true -x", "/bin/echo -x", "/bin/true -x", "/bin/ls -x"}));
    EXPECT_EQ(lastWatchMinute % 60, 5);
}

TEST_F(Watch, MissingProgramIsReportedOncePerDueEntryAndPass)
{
    Put(0, "gone", DayEveryDay, 7, 30, "/no/such/program");
    // The command is one file name as a whole: the words after /bin/true are not split off as
    // parameters.
    Put(1, "also gone", DayEveryDay, 7, 30, "/bin/true --not-a-path");
    win16test::SetLocalNow(Year, Month, Wednesday, 7, 30, 0);
    bool timerStopped = false;
    win16test::SetModalHandler([&](const win16test::Modal&) {
        timerStopped = !win16test::TimerRunning(hwnd, WatchTimer);
        return IDOK;
    });
    // Twelve ticks run from 07:30:00 to 07:30:55, so eleven of them meet a minute already handled
    // and must not show the boxes again.
    for (int tick = 0; tick < 12; ++tick) {
        WatchTick(hwnd);
        win16test::AdvanceNow(5);
    }
    ASSERT_EQ(win16test::ModalLog().size(), 2u);
    const win16test::Modal& m = win16test::ModalLog()[0];
    EXPECT_EQ(m.text, "ファイル /no/such/program が存在しません。\n\nパスおよびファイル名を確認してください。");
    EXPECT_EQ(m.caption, AppTitle);
    EXPECT_EQ(m.style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(m.owner, hwnd);
    EXPECT_EQ(win16test::ModalLog()[1].text,
              "ファイル /bin/true --not-a-path が存在しません。\n\nパスおよびファイル名を確認してください。");
    EXPECT_TRUE(timerStopped);
    EXPECT_TRUE(win16test::ShellLog().empty());
    EXPECT_EQ(table[0].command, std::string("/no/such/program"));
}

TEST_F(Watch, FieldsWithoutTheirZeroByteEndAtTheirWidth)
{
    Put(0, "full", DayEveryDay, 7, 30, "/bin/true");
    // Fills both fields to the last byte, over the zero bytes Put left. Reading on to the next
    // zero byte would run past the field.
    memset(table[0].params, 'p', PathWidth);
    memset(table[0].workDir, 'w', PathWidth);
    win16test::SetLocalNow(Year, Month, Wednesday, 7, 30, 0);
    WatchTick(hwnd);
    ASSERT_EQ(win16test::ShellLog().size(), 1u);
    EXPECT_EQ(win16test::ShellLog()[0].params, std::string(PathWidth, 'p'));
    EXPECT_EQ(win16test::ShellLog()[0].directory, std::string(PathWidth, 'w'));
}

}  // namespace
