// SPDX-License-Identifier: MIT

// The test executables' clocks.  The program reads the wall clock through
// the standard library, so the tests set it by standing in for that one
// call; the clocks that run by themselves (awake, and since boot) are the
// layer's, and the tests set them through its hook.  Setting the wall clock
// leaves those two where they are, as a person setting the clock would;
// time that passes moves all three; a sleep moves all but the awake clock.
// Only test executables link this file.
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

#include "win16/clock.h"
#include "win16/seams_impl.h"
#include "win16/testing/win16test.h"

namespace {
bool fixed = false;
time_t fixedNow = 0;
uint64_t awakeMs = 0;
uint64_t sinceBootMs = 0;

time_t RealNow()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

void Fix()
{
    if (fixed)
        return;
    fixed = true;
    fixedNow = RealNow();
    ULONGLONG awake;
    QueryUnbiasedInterruptTime(&awake);
    awakeMs = awake / 10000;
    sinceBootMs = GetTickCount64();
}

void PublishRunningClocks()
{
    win16::seams::SetRunningClocks(true, awakeMs, sinceBootMs);
}
}  // namespace

extern "C" time_t time(time_t* out)
{
    time_t now = fixed ? fixedNow : RealNow();
    if (out)
        *out = now;
    return now;
}

namespace win16test {

void SetNow(time_t t)
{
    Fix();
    PublishRunningClocks();
    fixedNow = t;
}

void SetLocalNow(int year, int month, int day, int hour, int minute, int second)
{
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    SetNow(mktime(&tm));
}

void AdvanceNow(long seconds)
{
    Fix();
    fixedNow += seconds;
    awakeMs += (uint64_t)seconds * 1000;
    sinceBootMs += (uint64_t)seconds * 1000;
    PublishRunningClocks();
}

void SleepFor(long seconds)
{
    Fix();
    fixedNow += seconds;
    sinceBootMs += (uint64_t)seconds * 1000;
    PublishRunningClocks();
    win16::ClockChanged();
}

void UseRealClock()
{
    fixed = false;
    win16::seams::SetRunningClocks(false, 0, 0);
}

}  // namespace win16test
