// SPDX-License-Identifier: MIT

// The watch against the clock over long runs and when the clock jumps.  The
// rule: every due minute fires its entries exactly once.  A week of ticks at
// each watch interval, also across both daylight-saving changes of 2026 in
// two zones, fires every entry once on each of its days, at the first
// moment the local clock reaches its time.  When the clock jumps, a pass
// runs whenever the local minute as a whole differs from the last pass's;
// no minute that has run runs again when the clock goes back up to three
// hours; the minutes that the spring change removes run at the first pass
// after it; and the minutes that began while a pass waited for its own
// window run when the wait ends, up to an hour back.  Minutes that were not
// watched (slept through, skipped by setting the clock, the window open)
// stay skipped; the entries of those that went by while the window was
// minimized are named in one notice per gap.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "../time_zone.h"
#include "../watch/watch_fixture.h"
#include "schedule/entry.h"
#include "shell/app.h"
#include "watch/watch.h"
#include "win16/testing/win16test.h"

namespace {

RegistEntry table[RegistSlotCount];

struct Entry {
    const char* title;
    int16_t day, hour, minute;
    int16_t timeSignal = 0;
    const char* command = "/bin/true";
};

void Fill(const std::vector<Entry>& entries)
{
    memset(table, 0, sizeof table);
    for (size_t i = 0; i < entries.size(); ++i) {
        RegistEntry& e = table[i];
        strcpy(e.title, entries[i].title);
        strcpy(e.command, entries[i].command);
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

std::string LocalHourMinute(time_t t)
{
    char text[8];
    struct tm tm = Local(t);
    strftime(text, sizeof text, "%H:%M", &tm);
    return text;
}

// Whether the system has the data of a zone: without it the zone is taken
// as UTC, and its changes do not show.
bool ZoneKnown(const char* zone)
{
    UseTimeZone(zone);
    bool known = Local(Utc(2026, 1, 15, 12, 0, 0)).tm_isdst == 0 && Local(Utc(2026, 7, 15, 12, 0, 0)).tm_isdst > 0;
    UseTimeZone("UTC");
    return known;
}

class Clock : public WatchFixture {
protected:
    Clock()
        : WatchFixture(table)
    {
    }

    // The titles of the programs started since the last call.
    std::vector<std::string> NewlyStarted()
    {
        std::vector<std::string> started;
        for (size_t i = seen; i < win16test::ShellLog().size(); ++i)
            started.push_back(win16test::ShellLog()[i].params);
        seen = win16test::ShellLog().size();
        return started;
    }

    size_t seen = 0;
};

// ---- a week of ticks ----

struct Week {
    const char* name;
    const char* zone;
    time_t start, end;
    size_t midnights;  // how many days of the run begin in it
};

// The real minute (of UTC, from 1970) as the local clock shows it.
std::string LocalWhen(long realMinute)
{
    char text[32];
    struct tm tm = Local((time_t)realMinute * 60);
    strftime(text, sizeof text, "%a %m-%d %H:%M %Z", &tm);
    return text;
}

// Minutes from 1970 of the local calendar, each day 24 hours long.
long LocalMinuteNumber(time_t t)
{
    struct tm tm = Local(t);
    return (long)(timegm(&tm) / 60);
}

bool Matches(const Entry& e, long localMinute)
{
    long day = localMinute / 1440;
    int weekday = (int)((day + 4) % 7);  // 1970-01-01 was a Thursday
    return (e.day == DayEveryDay || e.day == weekday) && e.hour == localMinute / 60 % 24 &&
           e.minute == localMinute % 60;
}

// When each entry should fire in a run watched without a break: in the
// first real minute at which the local clock reaches or passes its time.
// A minute that the clock repeats has been reached already; the minutes
// that it skips are passed at once.
using Firings = std::map<std::string, std::vector<std::string>>;  // by title, when

Firings ExpectedFirings(const std::vector<Entry>& entries, time_t start, time_t end)
{
    Firings expected;
    long reached = LocalMinuteNumber(start) - 1;
    for (long real = start / 60; real <= end / 60; ++real) {
        long local = LocalMinuteNumber((time_t)real * 60);
        for (long minute = reached + 1; minute <= local; ++minute)
            for (const Entry& e : entries)
                if (Matches(e, minute))
                    expected[e.title].push_back(LocalWhen(real));
        if (local > reached)
            reached = local;
    }
    return expected;
}

TEST_F(Clock, AWeekFiresEveryEntryOnceOnEachOfItsDaysAtEveryIntervalAcrossDaylightSaving)
{
    const std::vector<Entry> entries = {
        {"every 00:00", DayEveryDay, 0, 0},
        {"every 00:59", DayEveryDay, 0, 59},
        {"every 01:00", DayEveryDay, 1, 0},
        {"every 01:30", DayEveryDay, 1, 30},
        {"every 01:59", DayEveryDay, 1, 59},
        {"every 02:00", DayEveryDay, 2, 0},
        {"every 02:30", DayEveryDay, 2, 30},
        {"every 02:59", DayEveryDay, 2, 59},
        {"every 03:00", DayEveryDay, 3, 0},
        {"every 07:30", DayEveryDay, 7, 30},
        {"every 23:59", DayEveryDay, 23, 59},
        {"signal 12:00", DayEveryDay, 12, 0, 1},
        {"sun 00:00", 0, 0, 0},
        {"sun 02:30", 0, 2, 30},
        {"sun 12:00", 0, 12, 0},
        {"mon 00:00", 1, 0, 0},
        {"tue 23:59", 2, 23, 59},
        {"wed 07:30", 3, 7, 30},
        {"thu 00:00", 4, 0, 0},
        {"fri 23:59", 5, 23, 59},
        {"sat 00:00", 6, 0, 0},
        {"sat 23:59", 6, 23, 59},
    };
    // Each run starts at a tick that falls on no minute's first second.
    // The daylight-saving weeks run from Monday 00:00:17 to the end of the
    // Sunday of the change; 2026's changes: Europe/Berlin on 29 March and
    // 25 October at 01:00 UTC, America/New_York on 8 March and 1 November
    // at 07:00 and 06:00 UTC.
    const Week weeks[] = {
        {"a week of December", "UTC", Utc(2026, 12, 12, 23, 59, 17), Utc(2026, 12, 20, 0, 0, 59), 8},
        {"Berlin, spring", "Europe/Berlin", Utc(2026, 3, 22, 23, 0, 17), Utc(2026, 3, 29, 21, 59, 59), 7},
        {"Berlin, autumn", "Europe/Berlin", Utc(2026, 10, 18, 22, 0, 17), Utc(2026, 10, 25, 22, 59, 59), 7},
        {"New York, spring", "America/New_York", Utc(2026, 3, 2, 5, 0, 17), Utc(2026, 3, 9, 3, 59, 59), 7},
        {"New York, autumn", "America/New_York", Utc(2026, 10, 26, 4, 0, 17), Utc(2026, 11, 2, 4, 59, 59), 7},
    };
    for (const Week& week : weeks) {
        if (strcmp(week.zone, "UTC") != 0 && !ZoneKnown(week.zone)) {
            ADD_FAILURE() << "the system has no time-zone data for " << week.zone << " (Debian's tzdata)";
            continue;
        }
        UseTimeZone(week.zone);
        const auto expected = ExpectedFirings(entries, week.start, week.end);
        for (int interval : {1, 5, 30}) {
            SCOPED_TRACE(std::string(week.name) + ", interval " + std::to_string(interval));
            Fill(entries);
            ProfileSettings.watchInterval = (int16_t)interval;
            lastWatchMinute = -1;
            Firings fired;
            win16test::SetModalHandler([&](const win16test::Modal& m) {
                if (m.kind == win16test::ModalKind::DialogBox) {
                    fired["signal 12:00"].push_back(LocalWhen(time(nullptr) / 60));
                    EndDialog(m.hwnd, 0);
                }
                return IDOK;
            });
            // Each tick comes after the period the watch's own timer runs at.
            win16test::SetNow(week.start);
            while (time(nullptr) <= week.end) {
                WatchTick(hwnd);
                for (const std::string& title : NewlyStarted())
                    fired[title].push_back(LocalWhen(time(nullptr) / 60));
                UINT period = win16test::TimerPeriod(hwnd, WatchTimer);
                ASSERT_EQ(period, (UINT)interval * 1000);
                win16test::AdvanceNow(period / 1000);
            }
            for (const Entry& e : entries) {
                auto want = expected.find(e.title);
                std::vector<std::string> none;
                EXPECT_EQ(fired[e.title], want == expected.end() ? none : want->second) << e.title;
            }
        }
        // The expectation itself, counted by hand: every day of the run has
        // its every-day entries once, the hour of a change included.
        EXPECT_EQ(expected.at("every 00:00").size(), week.midnights) << week.name;
        EXPECT_EQ(expected.at("every 01:30").size(), 7u) << week.name;
        EXPECT_EQ(expected.at("every 02:30").size(), 7u) << week.name;
        EXPECT_EQ(expected.at("sun 02:30").size(), 1u) << week.name;
    }
}

// ---- the clock jumps ----

// What happens next: the window watches, with a tick every 5 seconds, for
// so many seconds (0: one tick); the window is open on the screen while
// time passes; the wall clock is set by so many seconds; the machine sleeps.
enum class What { Watch, Open, Set, Sleep };
struct Happening {
    What what;
    long seconds;
};
Happening Watch(long seconds)
{
    return {What::Watch, seconds};
}
Happening Open(long seconds)
{
    return {What::Open, seconds};
}
Happening Set(long seconds)
{
    return {What::Set, seconds};
}
Happening Sleep(long seconds)
{
    return {What::Sleep, seconds};
}

struct Jump {
    const char* name;
    const char* zone;
    time_t start;
    std::vector<Entry> entries;
    std::vector<Happening> happenings;
    std::vector<std::string> fired;          // in order: title@local time of firing
    std::vector<Happening> whileShown = {};  // what happens while a signal or message is up
    std::vector<std::string> notices = {};   // the bodies of the notices of missed entries
};

// A Wednesday, and the Saturday before a Sunday, all in UTC.
time_t Wed(int hour, int minute, int second)
{
    return Utc(2026, 12, 16, hour, minute, second);
}
time_t Sat(int hour, int minute, int second)
{
    return Utc(2026, 12, 19, hour, minute, second);
}

Entry Every(const char* title, int16_t hour, int16_t minute)
{
    return {title, DayEveryDay, hour, minute};
}
Entry Signal(int16_t hour, int16_t minute)
{
    return {"signal", DayEveryDay, hour, minute, 1};
}
Entry Missing(int16_t hour, int16_t minute)
{
    return {"missing", DayEveryDay, hour, minute, 0, "/no/such/program"};
}

// Twelve entries a minute apart from 08:01, and the lines of the notice that
// names the ten latest of them.
std::vector<Entry> Dozen()
{
    static const char* titles[] = {"08:01", "08:02", "08:03", "08:04", "08:05", "08:06",
                                   "08:07", "08:08", "08:09", "08:10", "08:11", "08:12"};
    std::vector<Entry> entries;
    for (int16_t i = 0; i < 12; ++i)
        entries.push_back(Every(titles[i], 8, (int16_t)(1 + i)));
    return entries;
}
std::string TenLatestOfDozen()
{
    std::string lines;
    for (int minute = 3; minute <= 12; ++minute)
        lines += "08:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) +
                 " 08:" + (minute < 10 ? "0" : "") + std::to_string(minute) + " (true)\n";
    return lines + "ほか 2 件";
}

const Jump Jumps[] = {
    {"restored and minimized again an hour later runs that minute",
     "UTC",
     Wed(10, 4, 50),
     {Every("10:05", 10, 5), Every("10:30", 10, 30), Every("11:05", 11, 5)},
     {Watch(20), Open(3600), Watch(10)},
     {"10:05@10:05", "11:05@11:05"}},
    {"a whole hour forward runs the minute it lands on",
     "UTC",
     Wed(10, 4, 55),
     {Every("10:05", 10, 5), Every("10:06", 10, 6), Every("11:05", 11, 5), Every("11:06", 11, 6)},
     {Watch(10), Set(3600), Watch(60)},
     {"10:05@10:05", "11:05@11:05", "11:06@11:06"},
     {},
     {"10:06 10:06 (true)"}},
    {"a whole hour back runs the minutes that have not run",
     "UTC",
     Wed(11, 4, 55),
     {Every("10:05", 10, 5), Every("10:06", 10, 6), Every("11:05", 11, 5), Every("11:06", 11, 6)},
     {Watch(10), Set(-3600), Watch(60)},
     {"11:05@11:05", "10:05@10:05", "10:06@10:06"}},
    {"a whole hour back after watching that hour repeats nothing",
     "UTC",
     Wed(10, 4, 55),
     {Every("10:05", 10, 5), Every("10:06", 10, 6), Every("11:05", 11, 5)},
     {Watch(3600 + 20), Set(-3600), Watch(120)},
     {"10:05@10:05", "10:06@10:06", "11:05@11:05"}},
    {"back across minutes repeats none of them",
     "UTC",
     Wed(10, 3, 55),
     {Every("10:04", 10, 4), Every("10:05", 10, 5), Every("10:06", 10, 6), Every("10:07", 10, 7)},
     {Watch(130), Set(-150), Watch(230)},
     {"10:04@10:04", "10:05@10:05", "10:06@10:06", "10:07@10:07"}},
    {"forward and back again: the skipped minutes run when their time comes",
     "UTC",
     Wed(10, 0, 55),
     {Every("10:01", 10, 1), Every("10:02", 10, 2), Every("10:30", 10, 30)},
     {Watch(10), Set(1740), Watch(0), Set(-1735), Watch(60)},
     {"10:01@10:01", "10:30@10:30", "10:02@10:02"},
     {},
     {"10:02 10:02 (true)"}},
    {"back within the same minute runs nothing again",
     "UTC",
     Wed(10, 5, 40),
     {Every("10:05", 10, 5)},
     {Watch(0), Set(-35), Watch(25)},
     {"10:05@10:05"}},
    {"forward across midnight skips the evening and the midnight entries",
     "UTC",
     Sat(23, 58, 30),
     {Every("every 23:59", 23, 59),
      Every("every 00:00", 0, 0),
      {"sat 23:59", 6, 23, 59},
      {"sun 00:00", 0, 0, 0},
      {"sun 00:01", 0, 0, 1}},
     {Watch(0), Set(155), Watch(0)},
     {"sun 00:01@00:01"},
     {},
     {"12/19 23:59 every 23:59 (true)\n12/19 23:59 sat 23:59 (true)\n00:00 every 00:00 (true)\n"
      "00:00 sun 00:00 (true)"}},
    {"back across midnight repeats neither the evening nor midnight",
     "UTC",
     Sat(23, 59, 30),
     {Every("every 23:59", 23, 59),
      {"sat 23:59", 6, 23, 59},
      Every("every 00:00", 0, 0),
      {"sun 00:00", 0, 0, 0},
      {"sun 00:01", 0, 0, 1}},
     {Watch(40), Set(-40), Watch(100)},
     {"every 23:59@23:59", "sat 23:59@23:59", "every 00:00@00:00", "sun 00:00@00:00", "sun 00:01@00:01"}},
    {"back three hours repeats nothing",
     "UTC",
     Wed(10, 4, 55),
     {Every("10:05", 10, 5), Every("13:05", 13, 5)},
     {Watch(10), Open(3 * 3600 - 10), Watch(10), Set(-3 * 3600), Watch(10)},
     {"10:05@10:05", "13:05@13:05"}},
    {"back more than three hours starts afresh",
     "UTC",
     Wed(10, 4, 55),
     {Every("10:05", 10, 5), Every("14:05", 14, 5)},
     {Watch(10), Open(4 * 3600 - 10), Watch(10), Set(-4 * 3600), Watch(10)},
     {"10:05@10:05", "14:05@14:05", "10:05@10:05"}},
    {"a sleep across a due minute skips it; the minute of waking runs",
     "UTC",
     Wed(7, 28, 55),
     {Every("07:29", 7, 29), Every("07:30", 7, 30), Every("07:45", 7, 45), Every("07:46", 7, 46)},
     {Watch(10), Sleep(957), Watch(65)},
     {"07:29@07:29", "07:45@07:45", "07:46@07:46"},
     {},
     {"07:30 07:30 (true)"}},
    // Sunday 2026-03-29: at 01:00 UTC the clocks go from 02:00 CET to 03:00
    // CEST.  Ticks every 5 seconds from 01:58 CET to 03:02 CEST.
    {"Berlin, spring: the skipped hour runs once at 03:00",
     "Europe/Berlin",
     Utc(2026, 3, 29, 0, 58, 0),
     {Every("01:59", 1, 59), Every("02:00", 2, 0), Every("02:30", 2, 30), Every("02:59", 2, 59), Every("03:00", 3, 0),
      Every("03:01", 3, 1)},
     {Watch(240)},
     {"01:59@01:59", "02:00@03:00", "02:30@03:00", "02:59@03:00", "03:00@03:00", "03:01@03:01"}},
    // Sunday 2026-10-25: at 01:00 UTC the clocks go from 03:00 CEST back to
    // 02:00 CET.  Ticks every 5 seconds from 01:58 CEST to 03:01 CET.
    {"Berlin, autumn: the repeated hour runs once",
     "Europe/Berlin",
     Utc(2026, 10, 24, 23, 58, 0),
     {Every("01:59", 1, 59), Every("02:00", 2, 0), Every("02:30", 2, 30), Every("02:59", 2, 59), Every("03:00", 3, 0)},
     {Watch(2 * 3600 + 180)},
     {"01:59@01:59", "02:00@02:00", "02:30@02:30", "02:59@02:59", "03:00@03:00"}},
    // Sunday 2026-03-08: at 07:00 UTC the clocks go from 02:00 EST to 03:00
    // EDT.
    {"New York, spring: the skipped hour runs once at 03:00",
     "America/New_York",
     Utc(2026, 3, 8, 6, 58, 0),
     {Every("01:59", 1, 59), Every("02:15", 2, 15), Every("03:00", 3, 0), Every("03:01", 3, 1)},
     {Watch(240)},
     {"01:59@01:59", "02:15@03:00", "03:00@03:00", "03:01@03:01"}},
    // Sunday 2026-11-01: at 06:00 UTC the clocks go from 02:00 EDT back to
    // 01:00 EST.
    {"New York, autumn: the repeated hour runs once",
     "America/New_York",
     Utc(2026, 11, 1, 4, 58, 0),
     {Every("00:59", 0, 59), Every("01:00", 1, 0), Every("01:30", 1, 30), Every("01:59", 1, 59), Every("02:00", 2, 0)},
     {Watch(2 * 3600 + 180)},
     {"00:59@00:59", "01:00@01:00", "01:30@01:30", "01:59@01:59", "02:00@02:00"}},
    {"Berlin, spring, asleep across the change: the skipped hour stays skipped",
     "Europe/Berlin",
     Utc(2026, 3, 29, 0, 54, 55),
     {Every("01:55", 1, 55), Every("02:30", 2, 30), Every("03:10", 3, 10)},
     {Watch(10), Sleep(900), Watch(10)},
     {"01:55@01:55", "03:10@03:10"},
     {},
     {"02:30 02:30 (true)"}},
    {"a signal left open holds the pass: the minutes it held run when it closes",
     "UTC",
     Wed(7, 53, 55),
     {Signal(7, 54), Every("07:55", 7, 55), Every("07:56", 7, 56), Every("07:58", 7, 58)},
     {Watch(70)},
     {"signal@07:54", "07:55@07:57", "07:56@07:57", "07:58@07:58"},
     {Open(190)}},
    {"a missing-program message left unanswered holds the pass the same way",
     "UTC",
     Wed(7, 53, 55),
     {Missing(7, 54), Every("07:55", 7, 55)},
     {Watch(10)},
     {"missing@07:54", "07:55@07:56"},
     {Open(130)}},
    {"a signal left open overnight brings only the last hour's minutes",
     "UTC",
     Wed(22, 59, 55),
     {Signal(23, 0), Every("23:30", 23, 30), Every("06:00", 6, 0), Every("06:01", 6, 1), Every("07:00", 7, 0)},
     {Watch(5)},
     {"signal@23:00", "06:01@07:00", "07:00@07:00"},
     {Open(8 * 3600 + 10)},
     {"12/16 23:30 23:30 (true)\n06:00 06:00 (true)"}},
    {"asleep while a signal is open: the minutes slept through stay skipped",
     "UTC",
     Wed(7, 53, 55),
     {Signal(7, 54), Every("07:55", 7, 55), Every("09:54", 9, 54), Every("09:55", 9, 55)},
     {Watch(5)},
     {"signal@07:54", "09:54@09:55", "09:55@09:55"},
     {Sleep(2 * 3600), Open(70)},
     {"07:55 07:55 (true)"}},
    {"the clock set while a signal is open: the minutes it skipped stay skipped",
     "UTC",
     Wed(7, 53, 55),
     {Signal(7, 54), Every("07:55", 7, 55), Every("08:30", 8, 30), Every("08:54", 8, 54)},
     {Watch(5)},
     {"signal@07:54", "08:54@08:54"},
     {Set(3600), Open(20)},
     {"07:55 07:55 (true)\n08:30 08:30 (true)"}},
    // What the notice of missed entries names.
    {"a clock set forward over no due entry names nothing",
     "UTC",
     Wed(7, 29, 50),
     {Every("07:20", 7, 20), Every("07:45", 7, 45)},
     {Watch(10), Set(600), Watch(10)},
     {}},
    {"a clock set forward over a signal and a program names both, with their times",
     "UTC",
     Wed(7, 29, 52),
     {{"会議の時間", DayEveryDay, 7, 40, 1},
      {"バックアップ", DayEveryDay, 7, 45, 0, "/usr/local/bin/backup.sh"},
      Every("07:50", 7, 50)},
     {Watch(5), Set(1200), Watch(10)},
     {"07:50@07:50"},
     {},
     {"07:40 会議の時間 (時報)\n07:45 バックアップ (backup.sh)"}},
    {"more than ten missed: the ten latest, and a count of the rest",
     "UTC",
     Wed(7, 59, 55),
     Dozen(),
     {Watch(0), Set(20 * 60), Watch(0)},
     {},
     {},
     {TenLatestOfDozen()}},
    {"asleep for days: each entry once, with the last minute it missed",
     "UTC",
     Wed(7, 29, 55),
     {Every("every 07:40", 7, 40), Every("every 23:00", 23, 0), {"thu 12:00", 4, 12, 0}, {"mon 09:00", 1, 9, 0}},
     {Watch(0), Sleep(3 * 86400 + 3600), Watch(0)},
     {},
     {},
     {"12/17 12:00 thu 12:00 (true)\n12/18 23:00 every 23:00 (true)\n07:40 every 07:40 (true)"}},
    {"a clock set forward by ten years names each entry once",
     "UTC",
     Wed(7, 29, 55),
     {Every("every 07:00", 7, 0), Every("every 23:00", 23, 0)},
     {Watch(0), Set(Utc(2036, 12, 17, 7, 30, 5) - Wed(7, 29, 55)), Watch(0)},
     {},
     {},
     {"12/16 23:00 every 23:00 (true)\n07:00 every 07:00 (true)"}},
    {"two gaps, two notices",
     "UTC",
     Wed(7, 29, 55),
     {Every("07:31", 7, 31), Every("07:40", 7, 40)},
     {Watch(0), Set(150), Watch(0), Sleep(600), Watch(0)},
     {},
     {},
     {"07:31 07:31 (true)", "07:40 07:40 (true)"}},
    {"the window on the screen while the clock is set forward: nothing named",
     "UTC",
     Wed(7, 29, 55),
     {Every("07:40", 7, 40)},
     {Watch(0), Open(90), Set(1200), Watch(0)},
     {}},
};

void Happen(const Happening& h, const std::function<void()>& tick)
{
    switch (h.what) {
    case What::Watch:
        tick();
        for (long elapsed = 5; elapsed <= h.seconds; elapsed += 5) {
            win16test::AdvanceNow(5);
            tick();
        }
        break;
    case What::Open: win16test::AdvanceNow(h.seconds); break;
    case What::Set: win16test::SetNow(time(nullptr) + h.seconds); break;
    case What::Sleep: win16test::SleepFor(h.seconds); break;
    }
}

TEST_F(Clock, JumpsFireEveryDueMinuteOnce)
{
    for (const Jump& j : Jumps) {
        SCOPED_TRACE(j.name);
        if (strcmp(j.zone, "UTC") != 0 && !ZoneKnown(j.zone)) {
            ADD_FAILURE() << "the system has no time-zone data for " << j.zone << " (Debian's tzdata)";
            continue;
        }
        UseTimeZone(j.zone);
        Fill(j.entries);
        lastWatchMinute = -1;
        win16test::ClearNoticeLog();
        std::vector<std::string> fired;
        auto noteStarted = [&] {
            for (const std::string& title : NewlyStarted())
                fired.push_back(title + "@" + LocalHourMinute(time(nullptr)));
        };
        win16test::SetModalHandler([&](const win16test::Modal& m) {
            noteStarted();
            fired.push_back(std::string(m.kind == win16test::ModalKind::DialogBox ? "signal" : "missing") + "@" +
                            LocalHourMinute(time(nullptr)));
            for (const Happening& h : j.whileShown)
                Happen(h, [] {});
            if (m.kind == win16test::ModalKind::DialogBox)
                SendMessage(m.hwnd, WM_COMMAND, IDCANCEL, 0);
            return IDOK;
        });
        win16test::SetNow(j.start);
        for (const Happening& h : j.happenings)
            Happen(h, [&] {
                WatchTick(hwnd);
                noteStarted();
            });
        EXPECT_EQ(fired, j.fired);
        std::vector<std::string> notices;
        for (const win16test::Notice& n : win16test::NoticeLog()) {
            EXPECT_EQ(n.summary, "実行されなかった予定");
            EXPECT_EQ(n.hwnd, hwnd);
            notices.push_back(n.body);
        }
        EXPECT_EQ(notices, j.notices);
        win16test::ClearNoticeLog();
    }
}

}  // namespace
