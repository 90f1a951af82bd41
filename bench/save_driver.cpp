// SPDX-License-Identifier: MIT

// The time of one save of the profile file: the whole file written beside
// the driver, flushed to the disk and put in the old one's place, as every
// change the user confirms does.  Run the driver from a folder on the file
// system to be measured.
//
//   bench_save_driver N
//
// prints "save MEDIAN MIN MAX" in milliseconds, over N saves of a full table
// after one save that is not counted.
#include "bench/driver.h"

int main(int argc, char** argv)
{
    bench::Init(&argc, argv);
    int saves = argc > 1 ? atoi(argv[1]) : 0;
    if (saves <= 0) {
        fprintf(stderr, "usage: bench_save_driver N\n");
        return 2;
    }
    static RegistEntry table[RegistSlotCount];
    for (int slot = 0; slot < RegistSlotCount; ++slot) {
        RegistEntry& e = table[slot];
        snprintf(e.title, sizeof e.title, "項目 %02d", slot);
        snprintf(e.command, sizeof e.command, "/usr/bin/true");
        e.day = DayEveryDay;
        e.hour = (int16_t)(slot % 24);
        e.minute = (int16_t)(slot * 2);
    }
    RegistTable = table;
    SaveProfile();
    std::vector<double> times;
    for (int i = 0; i < saves; ++i) {
        double start = bench::MonotonicNs();
        SaveProfile();
        times.push_back(bench::MonotonicNs() - start);
    }
    RegistTable = nullptr;
    bench::RemoveProfile();
    bench::Report("save", times, 1e6);
    return 0;
}
