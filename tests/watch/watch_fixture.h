// SPDX-License-Identifier: MIT

// What every test of the watch pass starts from: a window of its own whose
// watch timer runs as the main window's does, the test's table emptied, the
// settings the program starts with, no pass run yet, the local time in UTC,
// and the logs of the shell, the modal loops and the notices empty.  The shell records what
// it is asked to start, and starts it only for a fixture made to launch.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "../time_zone.h"
#include "schedule/entry.h"
#include "watch/watch.h"
#include "win16/testing/win16test.h"

// The settings as the program starts with them, taken before any test runs.
inline const SettingsRecord WatchDefaults = ProfileSettings;

inline LRESULT WatchWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class WatchFixture : public testing::Test {
protected:
    // table: the test's own 30 slots, which RegistTable points to while it runs.
    explicit WatchFixture(RegistEntry* table, bool launches = false)
        : slots(table)
        , launches(launches)
    {
    }

    void SetUp() override
    {
        hwnd = win16test::CreateTestWindow("WATCHTEST", WatchWindowProc, 100, 100);
        memset(slots, 0, sizeof(RegistEntry) * RegistSlotCount);
        RegistTable = slots;
        ProfileSettings = WatchDefaults;
        lastWatchMinute = -1;
        UseTimeZone("UTC");
        win16test::SetShellLaunches(launches);
        win16test::ClearShellLog();
        win16test::ClearModalLog();
        win16test::ClearNoticeLog();
        SetTimer(hwnd, WatchTimer, 5000, nullptr);
    }

    void TearDown() override
    {
        DestroyWindow(hwnd);
        win16test::ResetModalHandler();
        win16test::SetShellLaunches(true);
        win16test::UseRealClock();
        UseTimeZone("UTC");
        RegistTable = nullptr;
    }

    HWND hwnd = 0;

private:
    RegistEntry* slots;
    bool launches;
};
