// SPDX-License-Identifier: MIT

// Waking from sleep while the window watches: the first pass runs at once,
// not a whole watch interval later, so that an entry due in the minute of
// waking is not missed.
#include "program_fixture.h"

namespace {

using Waking = Program;

TEST_F(Waking, RunsThePassAtOnceWithoutWaitingForTheInterval)
{
    struct Case {
        const char* name;
        void (*meanwhile)();
        size_t started;
    } cases[] = {
        {"asleep over the minute", [] { win16test::SleepFor(30); }, 1},
        {"awake, the timer not yet due", [] { win16test::AdvanceNow(30); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ProfileSettings.watchInterval = 30;
        Store(0, "朝", DayEveryDay, 7, 30);
        WriteProfile();
        win16test::SetLocalNow(2026, 12, 16, 7, 29, 50);
        bool minimized = false;
        Run({[&] { PostMessage(hMainWnd, WM_COMMAND, IDC_WATCH, MAKELPARAM(hWatchButton, BN_CLICKED)); },
             [&] {
                 minimized = IsIconic(hMainWnd);
                 // The first tick, in the minute before the entry's.
                 win16test::FireTimer(hMainWnd, WatchTimer);
             },
             [&] { c.meanwhile(); }, [&] {}});
        EXPECT_TRUE(minimized);
        EXPECT_EQ(win16test::ShellLog().size(), c.started);
        TearDown();
    }
}

}  // namespace
