// SPDX-License-Identifier: MIT

// The clocks beside the wall clock, and what a wake-up or a set clock does
// to the timers.
#include <sys/timerfd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "win16/testing/win16test.h"

namespace {

std::vector<UINT> ticks;

LRESULT TickProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER)
        ticks.push_back(wParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

ULONGLONG AwakeMilliseconds()
{
    ULONGLONG awake = 0;
    EXPECT_TRUE(QueryUnbiasedInterruptTime(&awake));
    return awake / 10000;
}

uint64_t SystemMilliseconds(clockid_t id)
{
    struct timespec ts;
    clock_gettime(id, &ts);
    return (uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000;
}

class Clocks : public testing::Test {
protected:
    void TearDown() override { win16test::UseRealClock(); }
};

TEST_F(Clocks, AreTheSystemsAwakeAndSinceBootClocks)
{
    win16test::UseRealClock();
    uint64_t monotonicBefore = SystemMilliseconds(CLOCK_MONOTONIC);
    uint64_t bootBefore = SystemMilliseconds(CLOCK_BOOTTIME);
    ULONGLONG awake = AwakeMilliseconds();
    ULONGLONG sinceBoot = GetTickCount64();
    EXPECT_GE(awake, monotonicBefore);
    EXPECT_LE(awake, SystemMilliseconds(CLOCK_MONOTONIC));
    EXPECT_GE(sinceBoot, bootBefore);
    EXPECT_LE(sinceBoot, SystemMilliseconds(CLOCK_BOOTTIME));
    EXPECT_GE(sinceBoot, awake) << "the time since boot counts the time awake and more";
}

TEST_F(Clocks, TheTestClockMovesThemAsTheMachineWould)
{
    struct Case {
        const char* name;
        void (*change)();
        long wall, awake, sinceBoot;  // how far each moved, in seconds
    } cases[] = {
        {"the wall clock set back", [] { win16test::SetNow(time(nullptr) - 3600); }, -3600, 0, 0},
        {"time passing", [] { win16test::AdvanceNow(90); }, 90, 90, 90},
        {"a sleep", [] { win16test::SleepFor(7200); }, 7200, 0, 7200},
    };
    win16test::SetLocalNow(2026, 12, 16, 7, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        time_t wall = time(nullptr);
        ULONGLONG awake = AwakeMilliseconds(), sinceBoot = GetTickCount64();
        c.change();
        EXPECT_EQ(time(nullptr) - wall, c.wall);
        EXPECT_EQ((long)(AwakeMilliseconds() - awake), c.awake * 1000);
        EXPECT_EQ((long)(GetTickCount64() - sinceBoot), c.sinceBoot * 1000);
    }
}

TEST_F(Clocks, AWakeUpMakesEveryRunningTimerDueAtOnce)
{
    HWND first = win16test::CreateTestWindow("WAKETEST", TickProc, 100, 100);
    HWND second = win16test::CreateTestWindow("WAKETEST", TickProc, 100, 100);
    SetTimer(first, 1, 30000, nullptr);
    SetTimer(second, 2, 5000, nullptr);
    SetTimer(second, 3, 1000, nullptr);
    KillTimer(second, 3);
    ticks.clear();
    win16test::AdvanceNow(600);
    win16test::RunPendingMessages();
    EXPECT_TRUE(ticks.empty()) << "time passing awake leaves the timers to their own periods";
    win16test::SleepFor(600);
    win16test::RunPendingMessages();
    EXPECT_EQ(ticks, (std::vector<UINT>{1, 2}));
    win16test::RunPendingMessages();
    EXPECT_EQ(ticks.size(), 2u) << "one tick each, not one per period slept";
    win16test::DestroyTestWindow(first);
    win16test::DestroyTestWindow(second);
}

// The layer hears of a set clock and of a wake-up from the kernel, through a
// timer on the wall clock that the kernel cancels on either.  The kernel
// shows it among the process's open files; the test cannot set the
// system's clock, so it checks that the timer is there and armed so.
TEST_F(Clocks, ListenForClockChangesThroughACancelledWallClockTimer)
{
    bool found = false;
    for (int fd = 0; fd < 1024 && !found; ++fd) {
        std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
        std::string line;
        int clock = -1, flags = -1;
        while (std::getline(info, line)) {
            sscanf(line.c_str(), "clockid: %d", &clock);
            sscanf(line.c_str(), "settime flags: %o", &flags);
        }
        found = clock == CLOCK_REALTIME && flags == (TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET);
    }
    EXPECT_TRUE(found) << "no wall-clock timer that a clock change cancels";
}

}  // namespace
