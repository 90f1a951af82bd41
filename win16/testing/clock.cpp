// The test executables' time(): the program reads the clock through the
// standard library, so the tests set it by standing in for that one call.
// Only test executables link this file.
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

#include "win16/testing/win16test.h"

namespace {
bool fixed = false;
time_t fixedNow = 0;

time_t RealNow()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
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
    fixed = true;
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
    if (!fixed)
        SetNow(RealNow());
    fixedNow += seconds;
}

void UseRealClock()
{
    fixed = false;
}

}  // namespace win16test
