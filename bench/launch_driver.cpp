// SPDX-License-Identifier: MIT

// How soon a due program runs: the program in-process, minimized, with one
// entry due every day at 10:00 whose program is the start stamp, and the
// clock standing at 10:00.  N times the driver forgets the last pass, notes
// the monotonic clock and makes the watch timer due; the program's loop
// delivers the tick, the pass starts the stamp through the shell, and the
// stamp notes the clock the moment it runs.
//
//   bench_launch_driver N STAMP_PROGRAM STAMP_FILE
//
// prints "started MEDIAN MIN MAX" (tick to the stamp running) and "handled
// MEDIAN MIN MAX" (tick to the loop being back from the pass), in
// milliseconds.
#include "bench/driver.h"

#include <unistd.h>

#include <fstream>
#include <map>

namespace {

int runs = 0;
std::string stampFile;
std::vector<double> tickAt, handledAt;

// Each start gets its own tag, so that starts that overlap stay apart.
void TagNextStart(int run)
{
    std::string params = stampFile + " " + std::to_string(run);
    snprintf(RegistTable[0].params, sizeof RegistTable[0].params, "%s", params.c_str());
}

bool Step()
{
    static int fired = 0;
    if (fired > 0 && handledAt.size() < (size_t)fired)
        handledAt.push_back(bench::MonotonicNs());
    if (fired == runs)
        return false;
    TagNextStart(fired);
    lastWatchMinute = -1;
    tickAt.push_back(bench::MonotonicNs());
    if (!win16test::FireTimer(hMainWnd, WatchTimer)) {
        fprintf(stderr, "the watch timer does not run\n");
        exit(1);
    }
    ++fired;
    return true;
}

// The stamps by tag; waits a little for the last starts to write theirs.
std::map<int, double> ReadStamps()
{
    std::map<int, double> stamps;
    for (int wait = 0; wait < 500 && stamps.size() < (size_t)runs; ++wait) {
        stamps.clear();
        std::ifstream in(stampFile);
        int tag;
        double ns;
        while (in >> tag >> ns)
            stamps[tag] = ns;
        if (stamps.size() < (size_t)runs)
            usleep(10000);
    }
    return stamps;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::Init(&argc, argv);
    runs = argc > 1 ? atoi(argv[1]) : 0;
    if (runs <= 0 || argc < 4) {
        fprintf(stderr, "usage: bench_launch_driver N STAMP_PROGRAM STAMP_FILE\n");
        return 2;
    }
    stampFile = argv[3];
    remove(stampFile.c_str());
    bench::WriteProfile({{"起動", DayEveryDay, 10, 0, 0, argv[2], ""}});
    win16test::SetLocalNow(2026, 12, 16, 10, 0, 0);
    win16test::SetShellLaunches(true);

    int stage = 0;
    int code = bench::RunProgram([&] { return stage++ == 0 ? bench::StartWatching() : Step(); });
    bench::RemoveProfile();

    std::map<int, double> stamps = ReadStamps();
    if (stamps.size() < (size_t)runs) {
        fprintf(stderr, "only %zu of %d starts ran\n", stamps.size(), runs);
        return 1;
    }
    std::vector<double> started, handled;
    for (int run = 0; run < runs; ++run) {
        started.push_back(stamps[run] - tickAt[run]);
        handled.push_back(handledAt[run] - tickAt[run]);
    }
    bench::Report("started", started, 1e6);
    bench::Report("handled", handled, 1e6);
    return code;
}
