// The watch against the clock over long runs and when the clock jumps.  A
// week of ticks at each watch interval fires every entry exactly once in
// each of its minutes.  When the clock jumps, the watch follows its one
// rule, that a pass runs whenever the minute of the hour differs from the
// last pass's: a jump forward skips the minutes in between, a jump back to
// another minute runs that minute's entries again, a jump that lands on the
// same minute of another hour runs no pass at all, the hour that a
// daylight-saving change skips fires nothing, and the hour it repeats fires
// its entries twice.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "schedule/entry.h"
#include "shell/app.h"
#include "watch/watch.h"
#include "win16/testing/win16test.h"

namespace {

RegistEntry table[RegistSlotCount];
const SettingsRecord defaults = ProfileSettings;

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

struct Entry {
    const char* title;
    int16_t day, hour, minute;
    int16_t timeSignal = 0;
};

void Fill(const std::vector<Entry>& entries)
{
    memset(table, 0, sizeof table);
    for (size_t i = 0; i < entries.size(); ++i) {
        RegistEntry& e = table[i];
        strcpy(e.title, entries[i].title);
        strcpy(e.command, "/bin/true");
        strcpy(e.params, entries[i].title);
        e.day = entries[i].day;
        e.hour = entries[i].hour;
        e.minute = entries[i].minute;
        e.timeSignal = entries[i].timeSignal;
    }
}

time_t Utc(int year, int month, int day, int hour, int minute, int second)
{
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return timegm(&tm);
}

struct tm Local(time_t t)
{
    return *localtime(&t);
}

class Clock : public testing::Test {
protected:
    void SetUp() override
    {
        hwnd = win16test::CreateTestWindow("CLOCKTEST", PlainProc, 100, 100);
        RegistTable = table;
        ProfileSettings = defaults;
        lastWatchMinute = -1;
        UseZone("UTC");
        win16test::SetShellLaunches(false);
        win16test::ClearShellLog();
        win16test::ClearModalLog();
        SetTimer(hwnd, WatchTimer, 5000, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(hwnd);
        win16test::ResetModalHandler();
        win16test::SetShellLaunches(true);
        win16test::UseRealClock();
        UseZone("UTC");
        RegistTable = nullptr;
    }

    static void UseZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

    // One tick at t; returns the titles of the programs it started.
    std::vector<std::string> TickAt(time_t t)
    {
        size_t before = win16test::ShellLog().size();
        win16test::SetNow(t);
        WatchTick(hwnd);
        std::vector<std::string> started;
        for (size_t i = before; i < win16test::ShellLog().size(); ++i)
            started.push_back(win16test::ShellLog()[i].params);
        return started;
    }

    HWND hwnd = 0;
};

// ---- a week of ticks ----

struct Firing {
    std::string title;
    struct tm when;
};

TEST_F(Clock, AWeekFiresEveryEntryOnceInEachOfItsMinutesAtEveryInterval)
{
    // The run starts on Saturday 2026-12-12 at 23:59:17, so that its ticks
    // fall on no minute's first second, and ends a week and a minute later.
    const time_t start = Utc(2026, 12, 12, 23, 59, 17);
    const time_t end = Utc(2026, 12, 20, 0, 0, 59);
    struct Expected {
        Entry entry;
        int times;
    };
    const Expected expected[] = {
        {{"every 00:00", DayEveryDay, 0, 0}, 8},   // Sunday the 13th to Sunday the 20th
        {{"every 23:59", DayEveryDay, 23, 59}, 8}, // Saturday the 12th to Saturday the 19th
        {{"every 07:30", DayEveryDay, 7, 30}, 7},
        {{"signal 12:00", DayEveryDay, 12, 0, 1}, 7},
        {{"sun 00:00", 0, 0, 0}, 2},
        {{"sun 12:00", 0, 12, 0}, 1},
        {{"mon 00:00", 1, 0, 0}, 1},
        {{"tue 23:59", 2, 23, 59}, 1},
        {{"wed 07:30", 3, 7, 30}, 1},
        {{"thu 00:00", 4, 0, 0}, 1},
        {{"fri 23:59", 5, 23, 59}, 1},
        {{"sat 00:00", 6, 0, 0}, 1},               // the 12th's came before the start
        {{"sat 23:59", 6, 23, 59}, 2},
    };
    std::vector<Entry> entries;
    for (const Expected& e : expected)
        entries.push_back(e.entry);

    for (int interval : {1, 5, 30}) {
        SCOPED_TRACE("interval " + std::to_string(interval));
        Fill(entries);
        ProfileSettings.watchInterval = (int16_t)interval;
        lastWatchMinute = -1;
        std::vector<Firing> firings;
        win16test::SetModalHandler([&](const win16test::Modal& m) {
            if (m.kind == win16test::ModalKind::DialogBox) {
                firings.push_back({"signal 12:00", Local(time(nullptr))});
                EndDialog(m.hwnd, 0);
            }
            return IDOK;
        });
        // Each tick comes after the period the watch's own timer runs at.
        for (time_t t = start; t <= end;) {
            for (const std::string& title : TickAt(t))
                firings.push_back({title, Local(t)});
            UINT period = win16test::TimerPeriod(hwnd, WatchTimer);
            ASSERT_EQ(period, (UINT)interval * 1000);
            t += period / 1000;
        }

        for (const Expected& e : expected) {
            SCOPED_TRACE(e.entry.title);
            std::vector<std::string> days;
            for (const Firing& f : firings) {
                if (f.title != e.entry.title)
                    continue;
                EXPECT_EQ(f.when.tm_hour, e.entry.hour);
                EXPECT_EQ(f.when.tm_min, e.entry.minute);
                if (e.entry.day != DayEveryDay) {
                    EXPECT_EQ(f.when.tm_wday, e.entry.day);
                }
                char day[16];
                strftime(day, sizeof day, "%m-%d", &f.when);
                EXPECT_TRUE(days.empty() || days.back() != day) << "twice on " << day;
                days.push_back(day);
            }
            EXPECT_EQ((int)days.size(), e.times);
        }
    }
}

// ---- the clock jumps ----

// Ticks from one moment to another (equal for a single tick), every step
// seconds.
struct Ticks {
    time_t from, to;
    int step = 5;
};

struct Jump {
    const char* name;
    const char* zone;
    std::vector<Entry> entries;
    std::vector<Ticks> ticks;
    std::vector<std::string> fired;  // in order
};

Ticks At(time_t t)
{
    return {t, t, 1};
}

// A Wednesday, and the Saturday and Sunday of a week's turn, all in UTC.
time_t Wed(int hour, int minute, int second)
{
    return Utc(2026, 12, 16, hour, minute, second);
}
time_t Sat(int hour, int minute, int second)
{
    return Utc(2026, 12, 19, hour, minute, second);
}
time_t Sun(int hour, int minute, int second)
{
    return Utc(2026, 12, 20, hour, minute, second);
}

const Jump Jumps[] = {
    {"forward across minutes skips those in between",
     "UTC",
     {{"10:01", DayEveryDay, 10, 1}, {"10:02", DayEveryDay, 10, 2}, {"10:03", DayEveryDay, 10, 3},
      {"10:04", DayEveryDay, 10, 4}},
     {At(Wed(10, 0, 50)), At(Wed(10, 3, 10)), At(Wed(10, 3, 15)), At(Wed(10, 4, 0))},
     {"10:03", "10:04"}},
    {"back to an earlier minute runs it again",
     "UTC",
     {{"10:04", DayEveryDay, 10, 4}, {"10:05", DayEveryDay, 10, 5}},
     {At(Wed(10, 4, 30)), At(Wed(10, 5, 10)), At(Wed(10, 4, 40)), At(Wed(10, 5, 0))},
     {"10:04", "10:05", "10:04", "10:05"}},
    {"back within the same minute runs nothing again",
     "UTC",
     {{"10:05", DayEveryDay, 10, 5}},
     {At(Wed(10, 5, 40)), At(Wed(10, 5, 5)), At(Wed(10, 5, 30))},
     {"10:05"}},
    {"a whole hour either way lands on the same minute and runs no pass",
     "UTC",
     {{"10:05", DayEveryDay, 10, 5}, {"11:05", DayEveryDay, 11, 5}, {"11:06", DayEveryDay, 11, 6},
      {"10:06", DayEveryDay, 10, 6}},
     {At(Wed(10, 5, 0)), At(Wed(11, 5, 20)), At(Wed(11, 6, 0)), At(Wed(10, 6, 30))},
     {"10:05", "11:06"}},
    {"forward across midnight skips the evening and the midnight entries",
     "UTC",
     {{"every 23:59", DayEveryDay, 23, 59}, {"every 00:00", DayEveryDay, 0, 0}, {"sat 23:59", 6, 23, 59},
      {"sun 00:00", 0, 0, 0}, {"sun 00:01", 0, 0, 1}},
     {At(Sat(23, 58, 30)), At(Sun(0, 1, 5))},
     {"sun 00:01"}},
    {"back across midnight repeats the evening with the evening's weekday",
     "UTC",
     {{"every 23:59", DayEveryDay, 23, 59}, {"sat 23:59", 6, 23, 59}, {"every 00:00", DayEveryDay, 0, 0},
      {"sun 00:00", 0, 0, 0}},
     {At(Sat(23, 59, 30)), At(Sun(0, 0, 10)), At(Sat(23, 59, 20)), At(Sun(0, 0, 0))},
     {"every 23:59", "sat 23:59", "every 00:00", "sun 00:00", "every 23:59", "sat 23:59", "every 00:00",
      "sun 00:00"}},
    // Sunday 2026-03-29: at 01:00 UTC the clocks go from 02:00 CET to 03:00
    // CEST.  Ticks every 5 seconds from 01:58 CET to 03:02 CEST.
    {"the hour skipped in spring fires nothing",
     "Europe/Berlin",
     {{"01:59", DayEveryDay, 1, 59}, {"02:00", DayEveryDay, 2, 0}, {"02:30", DayEveryDay, 2, 30},
      {"02:59", DayEveryDay, 2, 59}, {"03:00", DayEveryDay, 3, 0}, {"03:01", DayEveryDay, 3, 1}},
     {{Utc(2026, 3, 29, 0, 58, 0), Utc(2026, 3, 29, 1, 2, 0), 5}},
     {"01:59", "03:00", "03:01"}},
    // Sunday 2026-10-25: at 01:00 UTC the clocks go from 03:00 CEST back to
    // 02:00 CET.  Ticks every 5 seconds from 01:58 CEST to 03:01 CET.
    {"the hour repeated in autumn fires its entries twice",
     "Europe/Berlin",
     {{"01:59", DayEveryDay, 1, 59}, {"02:00", DayEveryDay, 2, 0}, {"02:30", DayEveryDay, 2, 30},
      {"02:59", DayEveryDay, 2, 59}, {"03:00", DayEveryDay, 3, 0}},
     {{Utc(2026, 10, 24, 23, 58, 0), Utc(2026, 10, 25, 2, 1, 0), 5}},
     {"01:59", "02:00", "02:30", "02:59", "02:00", "02:30", "02:59", "03:00"}},
};

// Whether the system has the data of a zone: without it the zone is taken
// as UTC, and the spring change does not show.
bool ZoneKnown(const char* zone)
{
    setenv("TZ", zone, 1);
    tzset();
    struct tm after = Local(Utc(2026, 3, 29, 1, 0, 0));
    return after.tm_hour == 3 && after.tm_isdst > 0;
}

class ClockJumps : public Clock {
protected:
    void RunJumps(bool daylightSaving)
    {
        for (const Jump& j : Jumps) {
            if ((strcmp(j.zone, "UTC") != 0) != daylightSaving)
                continue;
            SCOPED_TRACE(j.name);
            UseZone(j.zone);
            Fill(j.entries);
            lastWatchMinute = -1;
            std::vector<std::string> fired;
            for (const Ticks& t : j.ticks) {
                for (time_t now = t.from; now <= t.to; now += t.step) {
                    for (const std::string& title : TickAt(now))
                        fired.push_back(title);
                }
            }
            EXPECT_EQ(fired, j.fired);
        }
    }
};

TEST_F(ClockJumps, AcrossMinutesAndMidnightFollowTheMinuteOfTheHourRule)
{
    RunJumps(false);
}

TEST_F(ClockJumps, DaylightSavingChangesSkipAndRepeatAnHour)
{
    if (!ZoneKnown("Europe/Berlin"))
        GTEST_SKIP() << "the system has no time-zone data for Europe/Berlin (Debian's tzdata)";
    RunJumps(true);
}

}  // namespace
