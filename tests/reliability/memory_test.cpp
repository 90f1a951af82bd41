// SPDX-License-Identifier: MIT

// A week of watching does not make the program grow: the whole program,
// minimized, its timer ticking at its own period through a simulated week,
// with programs started (the shell only records them), time signals shown
// and answered, and a missing program reported every day.  The heap after a
// day of warming up and at the end of the week may differ by a few pages,
// no more.
#include <malloc.h>

#include "../shell/program_fixture.h"
#include "support/loop.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer keeps freed blocks aside for a while; its own count
// of the blocks in use is the one that tells a leak.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

size_t ResidentBytes()
{
    FILE* f = fopen("/proc/self/statm", "r");
    if (f == nullptr)
        return 0;
    unsigned long size = 0, resident = 0;
    int read = fscanf(f, "%lu %lu", &size, &resident);
    fclose(f);
    return read == 2 ? resident * (size_t)sysconf(_SC_PAGESIZE) : 0;
}

struct Figures {
    size_t heap, resident;
};

Figures Measure()
{
    return {HeapInUse(), ResidentBytes()};
}

using Memory = Program;

TEST_F(Memory, AWeekOfWatchingDoesNotGrow)
{
    const char* const titles[] = {"朝", "昼", "夕", "夜", "会議", "点検"};
    for (int i = 0; i < 6; ++i)
        Store(i, titles[i], DayEveryDay, (int16_t)(6 + 3 * i), (int16_t)(5 * i));
    Store(6, "時報", DayEveryDay, 9, 0, 1);
    Store(7, "正午", DayEveryDay, 12, 0, 1);
    Store(8, "終業", 5, 17, 30, 1);
    Store(9, "消えた", DayEveryDay, 8, 15, 0, "/no/such/program");
    for (int day = 0; day < 7; ++day)
        Store(10 + day, "曜日", (int16_t)day, 10, (int16_t)day);
    WriteProfile();

    // Time signals close by themselves after their ticks; message boxes are
    // answered.
    int signals = 0, boxes = 0;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        if (m.kind == win16test::ModalKind::MessageBox) {
            ++boxes;
            return IDOK;
        }
        if (m.idleCalls == 0)
            ++signals;
        if (m.idleCalls < 10)
            win16test::FireTimer(m.hwnd, 1);
        else
            EndDialog(m.hwnd, 0);
        return 0;
    });

    size_t started = 0;
    Figures atStart{}, afterWarmUp{}, atEnd{};
    auto watchDays = [&](int days) {
        for (int day = 0; day < days; ++day) {
            time_t end = time(nullptr) + 24 * 60 * 60;
            while (time(nullptr) < end) {
                ASSERT_TRUE(win16test::FireTimer(hMainWnd, WatchTimer));
                win16test::RunPendingMessages();
                reliability::LetTheLoopWait();
                win16test::AdvanceNow((long)(win16test::TimerPeriod(hMainWnd, WatchTimer) / 1000));
            }
            // The test's own records of what was started and shown would
            // grow; they are counted and let go each day.
            started += win16test::ShellLog().size();
            win16test::ClearShellLog();
            win16test::ClearModalLog();
        }
    };
    Run({[&] {
        SendMessage(hMainWnd, WM_COMMAND, IDC_WATCH, 0);
        win16test::RunPendingMessages();
        ASSERT_TRUE(IsIconic(hMainWnd));
        win16test::SetLocalNow(2026, 12, 13, 0, 0, 0);  // a Sunday
        atStart = Measure();
        watchDays(1);
        afterWarmUp = Measure();
        watchDays(6);
        atEnd = Measure();
    }});

    auto kib = [](size_t bytes) { return (long long)(bytes / 1024); };
    printf("[ memory ] heap %lld KiB at the start, %lld after a day, %lld after a week; "
           "resident %lld, %lld, %lld KiB; %zu starts, %d signals, %d boxes\n",
           kib(atStart.heap), kib(afterWarmUp.heap), kib(atEnd.heap), kib(atStart.resident), kib(afterWarmUp.resident),
           kib(atEnd.resident), started, signals, boxes);
    // Six every-day programs, one a weekday, three signals on weekdays but
    // one on Fridays only, one missing program a day.
    EXPECT_EQ(started, 7u * 6 + 7);
    EXPECT_EQ(signals, 7 * 2 + 1);
    EXPECT_EQ(boxes, 7);
    EXPECT_LT((long long)atEnd.heap - (long long)afterWarmUp.heap, 256 * 1024);
}

// The About box, opened and closed a thousand times from the Help menu's
// command, leaves the heap as it found it: its icon is the one loaded
// resource, not a new copy at every opening.
TEST_F(Memory, OpeningTheAboutBoxAgainAndAgainDoesNotGrow)
{
    WriteProfile();
    int openings = 0;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        EXPECT_EQ(m.templateName, "ABOUT");
        if (m.idleCalls == 0)
            ++openings;
        SendMessage(m.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    });
    Figures afterWarmUp{}, atEnd{};
    auto open = [&](int times) {
        // The test's own record of the dialogs is let go at once, so that
        // it does not grow either.
        for (int i = 0; i < times; ++i) {
            SendMessage(hMainWnd, WM_COMMAND, IDM_ABOUT, 0);
            reliability::LetTheLoopWait();
            win16test::ClearModalLog();
        }
    };
    Run({[&] {
        open(50);
        afterWarmUp = Measure();
        open(1000);
        atEnd = Measure();
    }});

    printf("[ memory ] heap %lld KiB after 50 openings of the About box, %lld after 1,050\n",
           (long long)(afterWarmUp.heap / 1024), (long long)(atEnd.heap / 1024));
    EXPECT_EQ(openings, 1050);
    // A leak of a few kilobytes an opening would show as megabytes.
    EXPECT_LT((long long)atEnd.heap - (long long)afterWarmUp.heap, 256 * 1024);
}

}  // namespace
