// SPDX-License-Identifier: MIT

// The watch pass.  A pass runs whenever the local minute, its date, hour and
// minute together, differs from the last pass's, and runs the entries due in
// that minute with the time read at its start, even when a time signal or a
// message keeps it waiting past that minute.
//
// Beside the last pass's minute the watcher remembers which minutes of the
// last three hours have run, so that an entry fires at most once for one
// date and minute when the clock goes back: in the hour that the autumn
// change repeats, or when the clock is set back by hand.  A clock set back
// further than three hours is taken as a new start, as cron takes it.
// Minutes that were not watched (the machine asleep, the clock set forward,
// the window open on the screen) are not caught up, with two exceptions:
// the minutes that the spring change removes run at the first pass after it,
// and the minutes that began while the pass waited for one of its own
// windows run when the wait ends, up to an hour back.
//
// The entries of the minutes that went by unwatched while the window was
// minimized are named in a desktop notice instead.  The window was on the
// screen when the watch went a minute or more of awake time without a
// tick: minutes it then skipped were the user's choice and are not named.
#include "watch/watch.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "schedule/entry.h"
#include "shell/app.h"
#include "signal/signal.h"
#include "watch/missed.h"

// The clocks as a pass reads them.
struct WatchClock {
    time_t wall;          // the wall clock, in seconds
    int32_t minute;       // its local minute, counted as lastWatchMinute is
    int isDst;            // the local time's daylight-saving flag
    ULONGLONG awake;      // the layer's awake clock, in 100 ns
    ULONGLONG sinceBoot;  // the layer's clock since boot, in milliseconds
};

// How far the clock may go back and no minute runs twice: three hours.
constexpr int32_t RepeatGuardMinutes = 3 * 60;
// How far back the minutes of a pass's own wait are caught up: an hour.
constexpr long CatchUpSeconds = 60 * 60;
// Awake this long without a tick, the window was on the screen: a tick
// comes every 30 seconds at most while it is minimized.
constexpr ULONGLONG UnwatchedAwake = 60ULL * 10000000;
// Every entry falls due in any week, so a week back from a gap's end finds
// the latest minute each entry missed.
constexpr int32_t WeekMinutes = 7 * 1440;

int32_t lastWatchMinute = -1;
static struct WatchClock lastPassClock;            // the clocks as the last pass ended
static int32_t newestRunMinute = -1;               // the latest local minute that has run
static uint8_t minuteRun[RepeatGuardMinutes + 1];  // 1 when the minute, modulo the size, has run
static ULONGLONG lastTickAwake;                    // the awake clock at the last tick while minimized

BOOL FileExists(LPCSTR path)
{
    OFSTRUCT info;
    return OpenFile(path, &info, OF_EXIST) != HFILE_ERROR ? TRUE : FALSE;
}

// Minutes from 1970-01-01 00:00 to the broken-down local time t, as if every
// day had 24 hours.  477 is the count of leap days before 1970 that the
// rule of 4, 100 and 400 gives.
static int32_t LocalMinute(const struct tm* t)
{
    int32_t yearsBefore = t->tm_year + 1899;
    int32_t days = (t->tm_year - 70) * 365 + yearsBefore / 4 - yearsBefore / 100 + yearsBefore / 400 - 477 + t->tm_yday;
    return days * 1440 + t->tm_hour * 60 + t->tm_min;
}

static void ReadLocalTime(struct WatchClock* clock, time_t wall)
{
    struct tm local = *localtime(&wall);
    clock->wall = wall;
    clock->minute = LocalMinute(&local);
    clock->isDst = local.tm_isdst;
}

static void ReadRunningClocks(struct WatchClock* clock)
{
    QueryUnbiasedInterruptTime(&clock->awake);
    clock->sinceBoot = GetTickCount64();
}

// Notes that a local minute runs now; FALSE when it has run already.
static BOOL NoteMinuteRun(int32_t minute)
{
    const int32_t size = RepeatGuardMinutes + 1;
    if (newestRunMinute < 0 || minute < newestRunMinute - RepeatGuardMinutes || minute - newestRunMinute >= size) {
        memset(minuteRun, 0, sizeof minuteRun);
        newestRunMinute = minute;
    }
    while (newestRunMinute < minute)
        minuteRun[++newestRunMinute % size] = 0;
    if (minuteRun[minute % size])
        return FALSE;
    minuteRun[minute % size] = 1;
    return TRUE;
}

// TRUE when the local minute has run, as far back as the watch remembers.
static BOOL MinuteHasRun(int32_t minute)
{
    if (newestRunMinute < 0 || minute > newestRunMinute || minute < newestRunMinute - RepeatGuardMinutes)
        return FALSE;
    return minuteRun[minute % (RepeatGuardMinutes + 1)] != 0;
}

// Whether the entry is due in a local minute, counted as lastWatchMinute is.
static BOOL IsDue(const RegistEntry* entry, int32_t minute)
{
    int16_t weekday = (int16_t)((minute / 1440 + 4) % 7);  // 1970-01-01 was a Thursday
    return entry->title[0] != '\0' && (entry->day == DayEveryDay || entry->day == weekday) &&
           entry->hour == minute / 60 % 24 && entry->minute == minute % 60;
}

void ReportMissingProgram(HWND owner, LPCSTR command)
{
    // Room for the editor's whole text of up to 511 bytes and the words
    // around it, so that no command is cut.
    char text[512 + 128];
    snprintf(text, sizeof text, "ファイル %s が存在しません。\n\nパスおよびファイル名を確認してください。", command);
    MessageBox(owner, text, AppTitle, MB_OK | MB_ICONEXCLAMATION);
}

static void StartProgram(HWND hwnd, const RegistEntry* entry)
{
    // The fields are copied so that a field without its 0 byte ends at its width.
    char command[PathWidth + 1], params[PathWidth + 1], workDir[PathWidth + 1];
    CopyField(command, entry->command, PathWidth);
    CopyField(params, entry->params, PathWidth);
    CopyField(workDir, entry->workDir, PathWidth);
    if (!FileExists(command)) {
        ReportMissingProgram(hwnd, command);
        return;
    }
    ShellExecute(hwnd, NULL, command, params, workDir, entry->startMinimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
}

// Runs the entries due in one local minute, in slot order, unless that
// minute has run already.
static void RunMinute(HWND hwnd, int32_t minute)
{
    if (!NoteMinuteRun(minute))
        return;
    for (int16_t slot = 0; slot < RegistSlotCount; ++slot) {
        const RegistEntry* entry = &RegistTable[slot];
        if (!IsDue(entry, minute))
            continue;
        if (entry->timeSignal != 0)
            RunSignalWindow(hInstance, hwnd, slot);
        else
            StartProgram(hwnd, entry);
    }
}

// The local minutes after one and before another that have not run are
// missed, and their entries noted for the notice, each with the latest
// minute it missed.
static void NoteMissedMinutes(int32_t after, int32_t before)
{
    for (int32_t minute = before - 1; minute > after && minute >= before - WeekMinutes; --minute) {
        if (MinuteHasRun(minute))
            continue;
        for (int16_t slot = 0; slot < RegistSlotCount; ++slot)
            if (IsDue(&RegistTable[slot], minute))
                NoteMissedEntry(slot, minute);
    }
}

// Between two readings of consecutive real minutes, the local minutes that
// a change to or from daylight saving skipped run as if they had come,
// oldest first.  Only such a change: a clock set forward, another time zone
// or a gap in the watching leaves its minutes skipped.
static void RunSkippedByDaylightSaving(HWND hwnd, const struct WatchClock* before, const struct WatchClock* after)
{
    if (after->wall / 60 - before->wall / 60 != 1 || after->isDst == before->isDst)
        return;
    for (int32_t minute = before->minute + 1; minute < after->minute && minute <= before->minute + RepeatGuardMinutes;
         ++minute)
        RunMinute(hwnd, minute);
}

// The minutes that began while the pass waited for one of its own windows
// are the program's doing, not a gap: they run when the wait ends, oldest
// first, and so do those that began while they waited in turn.  Not further
// back than an hour, so that a time signal left open overnight does not
// bring the night's signals in the morning; and not the minutes that the
// machine slept through, or that a clock set during the wait skipped.
static void RunMinutesOfTheWait(HWND hwnd, struct WatchClock* done)
{
    for (;;) {
        struct WatchClock now;
        ReadLocalTime(&now, time(NULL));
        if (now.minute == done->minute)
            return;
        ReadRunningClocks(&now);
        long awake = (long)((now.awake - done->awake) / 10000000);
        long set = (long)(now.wall - done->wall) - (long)((now.sinceBoot - done->sinceBoot) / 1000);
        time_t from = now.wall - (awake < CatchUpSeconds ? awake : CatchUpSeconds);
        if (set < -2 || set > 2)
            from = now.wall;
        struct WatchClock before = *done, at = now;
        time_t start = (done->wall / 60 + 1) * 60;
        if (start < from) {
            start = (from + 59) / 60 * 60;
            ReadLocalTime(&before, start - 60);
        }
        for (; start <= now.wall; start += 60) {
            ReadLocalTime(&at, start);
            RunSkippedByDaylightSaving(hwnd, &before, &at);
            RunMinute(hwnd, at.minute);
            before = at;
        }
        RunMinute(hwnd, now.minute);
        NoteMissedMinutes(done->minute, now.minute);
        ReportMissedEntries(hwnd, now.minute);
        *done = now;
    }
}

void WatchTick(HWND hwnd)
{
    struct WatchClock now;
    ReadLocalTime(&now, time(NULL));
    ULONGLONG tickAwake = lastTickAwake;
    QueryUnbiasedInterruptTime(&lastTickAwake);
    if (now.minute == lastWatchMinute)
        return;
    ReadRunningClocks(&now);
    KillTimer(hwnd, WatchTimer);
    if (lastWatchMinute == -1) {
        newestRunMinute = -1;
    } else {
        RunSkippedByDaylightSaving(hwnd, &lastPassClock, &now);
        // Told before the minute's own entries run, whose windows may keep
        // the pass waiting.
        if (now.awake - tickAwake < UnwatchedAwake)
            NoteMissedMinutes(lastPassClock.minute, now.minute);
        ReportMissedEntries(hwnd, now.minute);
    }
    RunMinute(hwnd, now.minute);
    RunMinutesOfTheWait(hwnd, &now);
    SetTimer(hwnd, WatchTimer, (UINT)(ProfileSettings.watchInterval * 1000), NULL);
    lastPassClock = now;
    lastWatchMinute = now.minute;
    // The pass's own wait is no gap between ticks.
    QueryUnbiasedInterruptTime(&lastTickAwake);
}
