// SPDX-License-Identifier: MIT

// The cost of a watch tick that finds nothing to do, counted in instructions
// under callgrind.  The program runs in-process, minimized by its watch
// button after the first pass of the current minute, and then takes ticks
// that find that minute already passed:
//
//   bench_tick_driver message N   N ticks through the real message path: the
//                                 timer is made due (win16test::FireTimer),
//                                 the program's own loop takes WM_TIMER and
//                                 dispatches it to MAINWNDPROC, which calls
//                                 WatchTick, and the loop comes back to wait
//   bench_tick_driver direct N    WatchTick alone, called N times
//   bench_tick_driver timer N     N ticks of the layer's real timers (Qt's)
//                                 at their shortest period, the loop waiting
//                                 for them as in a real run: wake-up to
//                                 wake-up (the clock stands still, so that
//                                 no pass resets the period)
//
// and, for the other benchmarks,
//
//   bench_tick_driver profile     writes the profile file of the benchmark's
//                                 runs of the program (the lines that the
//                                 baseline shows too) and ends; copied beside
//                                 the program as "dawncall.profile", it
//                                 writes that program's "dawncall.PFB"
//
// Run the tick modes under "valgrind --tool=callgrind --collect-atstart=no": collection
// is switched on before the first tick and off after the last, so the
// count covers the N ticks alone.
#include "bench/driver.h"

#include "shell/mainwnd.h"
#include "win16/seams_impl.h"

namespace {

int tickCount = 0;

// The entries that the baseline shows as its list.
void WriteShownEntries()
{
    bench::WriteProfile({{"朝の点検", DayEveryDay, 7, 30, 0, "/bin/true", ""},
                         {"昼休み", DaySunday, 12, 0, 1, "", ""},
                         {"週報", 5, 18, 45, 0, "/bin/true", ""}});
}

// The same kind of entries at an hour that the tick modes never reach.
void WriteEntries()
{
    int16_t hour = bench::HourFarFromNow();
    bench::WriteProfile({{"朝の点検", DayEveryDay, hour, 30, 0, "/bin/true", ""},
                         {"昼休み", DayEveryDay, (int16_t)((hour + 1) % 24), 0, 1, "", ""},
                         {"週報", 5, (int16_t)((hour + 2) % 24), 45, 0, "/bin/true", ""}});
}

// The first tick of the watch runs the pass of the current minute; every
// tick after it finds nothing to do.
bool FirstPass()
{
    int16_t before = lastWatchMinute;
    if (!win16test::FireTimer(hMainWnd, WatchTimer)) {
        fprintf(stderr, "the watch timer does not run\n");
        exit(1);
    }
    win16test::RunPendingMessages();
    if (lastWatchMinute == before) {
        fprintf(stderr, "the first tick ran no pass\n");
        exit(1);
    }
    return true;
}

// message mode: each idle moment of the loop fires the timer once more.
bool MessageStep()
{
    static int fired = 0;
    if (fired == tickCount) {
        CALLGRIND_TOGGLE_COLLECT;
        printf("ticks %d\n", fired);
        return false;
    }
    if (fired == 0)
        CALLGRIND_TOGGLE_COLLECT;
    if (!win16test::FireTimer(hMainWnd, WatchTimer)) {
        fprintf(stderr, "the watch timer stopped\n");
        exit(1);
    }
    ++fired;
    return true;
}

void DirectTicks()
{
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < tickCount; ++i)
        WatchTick(hMainWnd);
    CALLGRIND_TOGGLE_COLLECT;
    printf("ticks %d\n", tickCount);
}

// timer mode: the main window's class, registered here before WinMain
// registers it (which then fails, as its result is ignored), differs from
// the program's only in a procedure that counts the watch timer's ticks on
// their way to MAINWNDPROC and ends the run after the last.
bool countingTicks = false;
int realTicks = 0;

LRESULT COUNTINGWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = MAINWNDPROC(hwnd, message, wParam, lParam);
    if (message == WM_TIMER && wParam == WatchTimer && countingTicks && ++realTicks == tickCount) {
        CALLGRIND_TOGGLE_COLLECT;
        countingTicks = false;
        printf("ticks %d\n", realTicks);
        PostMessage(hwnd, WM_COMMAND, IDM_EXIT, 0);
    }
    return result;
}

void RegisterCountingClass()
{
    const HINSTANCE instance = 0x0100;
    WNDCLASS wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = COUNTINGWNDPROC;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, "DAWNCALL");
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = GetStockObject(LTGRAY_BRUSH);
    wc.lpszMenuName = "DAWNCALL";
    wc.lpszClassName = "DAWNCALL";
    RegisterClass(&wc);
}

void StartRealTicks()
{
    // The shortest period the layer's timers run at.
    SetTimer(hMainWnd, WatchTimer, 55, NULL);
    countingTicks = true;
    CALLGRIND_TOGGLE_COLLECT;
    // From here on the loop waits for Qt as it does in a real run.
    win16test::ClearIdleHandler();
}

}  // namespace

int main(int argc, char** argv)
{
    bench::Init(&argc, argv);
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "profile") {
        WriteShownEntries();
        return 0;
    }
    tickCount = argc > 2 ? atoi(argv[2]) : 0;
    if ((mode != "message" && mode != "direct" && mode != "timer") || tickCount <= 0) {
        fprintf(stderr, "usage: bench_tick_driver message|direct|timer N, or profile\n");
        return 2;
    }
    WriteEntries();
    if (mode == "timer") {
        win16test::SetNow(time(nullptr));
        win16::seams::SetRealTimers(true);
        RegisterCountingClass();
    }

    int stage = 0;
    int code = bench::RunProgram([&] {
        switch (stage++) {
        case 0: return bench::StartWatching();
        case 1: return FirstPass();
        default: break;
        }
        if (mode == "message")
            return MessageStep();
        if (mode == "direct") {
            DirectTicks();
            return false;
        }
        // The last tick ends the run.
        StartRealTicks();
        return true;
    });
    bench::RemoveProfile();
    return code;
}
