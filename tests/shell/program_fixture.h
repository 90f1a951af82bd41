// SPDX-License-Identifier: MIT

// Runs the whole program in-process, as its executable would: WinMain with
// its own message loop, driven by steps that run whenever that loop would
// wait for the user.  The profile file is the test executable's own.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../time_zone.h"
#include "dialogs/regist.h"
#include "resources/ids.h"
#include "schedule/entry.h"
#include "schedule/profile.h"
#include "shell/app.h"
#include "shell/mainwnd.h"
#include "watch/watch.h"
#include "win16/testing/win16test.h"

class Program : public testing::Test {
public:
    void SetUp() override
    {
        MakeProfilePath(0, profile, "PFB");
        unlink(profile);
        memset(stored, 0, sizeof stored);
        ProfileSettings = Defaults();
        lastWatchMinute = -1;
        win16test::ClearModalLog();
        win16test::ClearShellLog();
        win16test::SetShellLaunches(false);
        win16test::SetScreenSize(1024, 768);
        UseTimeZone("UTC");
    }
    void TearDown() override
    {
        ForgetLastRun();
        win16test::ClearIdleHandler();
        win16test::ResetModalHandler();
        win16test::UseRealScreenSize();
        win16test::UseRealClock();
        win16test::SetShellLaunches(true);
        unlink(profile);
    }

    static SettingsRecord Defaults()
    {
        static const SettingsRecord defaults = ProfileSettings;
        return defaults;
    }

    // An entry for the profile file the program will read at start-up.  The
    // texts are copied up to their fields' widths, so a title as long as its
    // field is stored without a 0 byte, as the profile file may hold it.
    void Store(int slot, const char* title, int16_t day, int16_t hour, int16_t minute, int16_t timeSignal = 0,
               const char* command = "/bin/true")
    {
        RegistEntry& e = stored[slot];
        memset(&e, 0, sizeof e);
        memcpy(e.title, title, strnlen(title, sizeof e.title));
        memcpy(e.command, command, strnlen(command, sizeof e.command));
        e.day = day;
        e.hour = hour;
        e.minute = minute;
        e.timeSignal = timeSignal;
    }

    void WriteProfile()
    {
        RegistTable = stored;
        SaveProfile();
        RegistTable = nullptr;
    }

    // Runs the program; each step runs at one idle moment of its loop, and
    // after the last one the program is told to exit.  Returns WinMain's
    // exit code.
    int Run(std::vector<std::function<void()>> steps)
    {
        ForgetLastRun();
        size_t next = 0;
        idleCalls = 0;
        win16test::SetIdleHandler([&] {
            ++idleCalls;
            if (next < steps.size()) {
                steps[next++]();
                return;
            }
            if (idleCalls > 1000) {
                ADD_FAILURE() << "the program did not end";
                PostQuitMessage(0);
                return;
            }
            PostMessage(hMainWnd, WM_COMMAND, IDM_EXIT, 0);
        });
        int code = WinMain(0x0100, 0, (LPSTR) "", SW_SHOWNORMAL);
        win16test::ClearIdleHandler();
        return code;
    }

    // The program leaves its window to the end of the process; the next run
    // starts without it.
    static void ForgetLastRun()
    {
        if (IsWindow(hMainWnd))
            DestroyWindow(hMainWnd);
        hMainWnd = 0;
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            ;
    }

    static std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        int count = (int)SendMessage(hList, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i) {
            char line[256] = "";
            SendMessage(hList, LB_GETTEXT, (WPARAM)i, (LPARAM)line);
            lines.push_back(line);
        }
        return lines;
    }

    static std::string Text(HWND hwnd)
    {
        char text[256] = "";
        GetWindowText(hwnd, text, sizeof text);
        return text;
    }

    static int16_t Selection() { return (int16_t)SendMessage(hList, LB_GETCURSEL, 0, 0); }

    // The profile file as the program left it.
    RegistEntry SavedSlot(int slot)
    {
        RegistEntry table[RegistSlotCount];
        RegistTable = table;
        LoadProfile();
        RegistTable = nullptr;
        return table[slot];
    }

    char profile[MAX_PATH];
    RegistEntry stored[RegistSlotCount];
    int idleCalls = 0;
};
