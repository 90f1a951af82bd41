// SPDX-License-Identifier: MIT

// What the in-process drivers share: the program run inside the driver's
// own process as its executable would run it (WinMain with its own message
// loop, off screen), driven by a step that runs whenever that loop would wait
// for the desktop; the driver's profile file with a few entries; the clock;
// medians.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "resources/ids.h"
#include "schedule/entry.h"
#include "schedule/profile.h"
#include "shell/app.h"
#include "watch/watch.h"
#include "win16/testing/win16test.h"

#ifdef DAWNCALL_HAVE_CALLGRIND_H
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

namespace bench {

// Qt off screen and the layer set up as for the tests: timers fire only when
// a driver fires them.  No benchmark expects a message box or a dialog, so
// one that comes up ends the driver.
inline void Init(int* argc, char** argv)
{
    win16test::InitForTests(argc, argv);
    win16test::SetModalHandler([](const win16test::Modal& modal) -> int {
        fprintf(stderr, "unexpected modal loop: %s%s\n", win16test::Utf8(modal.text).c_str(),
                modal.templateName.c_str());
        exit(1);
    });
}

struct Entry {
    const char* title;  // CP932
    int16_t day, hour, minute;
    int16_t timeSignal;
    std::string command;
    std::string params;
};

// The driver's profile file (beside the driver, as the program's is beside
// the program) with these entries in slots 0, 1, ... and the default
// settings.
inline void WriteProfile(const std::vector<Entry>& entries)
{
    static RegistEntry table[RegistSlotCount];
    memset(table, 0, sizeof table);
    for (size_t i = 0; i < entries.size() && i < (size_t)RegistSlotCount; ++i) {
        RegistEntry& e = table[i];
        const Entry& from = entries[i];
        snprintf(e.title, sizeof e.title, "%s", from.title);
        snprintf(e.command, sizeof e.command, "%s", from.command.c_str());
        snprintf(e.params, sizeof e.params, "%s", from.params.c_str());
        e.day = from.day;
        e.hour = from.hour;
        e.minute = from.minute;
        e.timeSignal = from.timeSignal;
    }
    RegistTable = table;
    SaveProfile();
    RegistTable = nullptr;
}

inline void RemoveProfile()
{
    char path[MAX_PATH];
    MakeProfilePath(0, path, "PFB");
    remove(path);
}

// Runs WinMain.  step runs at every moment the program's loop would wait;
// once it returns false the program is told to exit.  Returns WinMain's
// exit code.
inline int RunProgram(std::function<bool()> step)
{
    bool stepping = true;
    win16test::SetIdleHandler([&] {
        if (stepping && step())
            return;
        if (stepping)
            PostMessage(hMainWnd, WM_COMMAND, IDM_EXIT, 0);
        stepping = false;
    });
    int code = WinMain(0x0100, 0, (LPSTR) "", SW_SHOWNORMAL);
    win16test::ClearIdleHandler();
    return code;
}

// The main window minimized by its watch button, as the user starts watching.
inline bool StartWatching()
{
    SendMessage(hMainWnd, WM_COMMAND, IDC_WATCH, 0);
    if (!IsIconic(hMainWnd)) {
        fprintf(stderr, "the main window did not minimize\n");
        exit(1);
    }
    return true;
}

inline double MonotonicNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1e9 + (double)ts.tv_nsec;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "name median min max" in the unit given, for the driver script.
inline void Report(const char* name, std::vector<double> values, double unit)
{
    if (values.empty()) {
        printf("%s none\n", name);
        return;
    }
    auto [low, high] = std::minmax_element(values.begin(), values.end());
    printf("%s %.4f %.4f %.4f\n", name, Median(values) / unit, *low / unit, *high / unit);
}

// An hour that none of the driver's entries should match during its run.
inline int16_t HourFarFromNow()
{
    time_t t = time(nullptr);
    struct tm now;
    localtime_r(&t, &now);
    return (int16_t)((now.tm_hour + 12) % 24);
}

}  // namespace bench
