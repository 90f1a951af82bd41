// SPDX-License-Identifier: MIT

// A launcher (a desktop entry, as the desktop's application menu or the file
// manager drops it on the window) as an entry's command: the watch pass
// accepts it and starts the application it describes, with the entry's
// parameters as that application's files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "watch_fixture.h"
#include "schedule/entry.h"
#include "shell/app.h"
#include "watch/watch.h"
#include "win16/testing/win16test.h"

namespace fs = std::filesystem;

namespace {

RegistEntry table[RegistSlotCount];

std::vector<std::string> Lines(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Paths here are ASCII, so that they read the same in CP932.
class WatchLauncher : public WatchFixture {
protected:
    WatchLauncher()
        : WatchFixture(table, true)
    {
    }

    void SetUp() override
    {
        WatchFixture::SetUp();
        std::string pattern = (fs::temp_directory_path() / "dawncall-launcher-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = fs::canonical(pattern);
        work = root / "work";
        fs::create_directories(work);
        fs::path recorder = root / "recorder";
        std::ofstream(recorder) << "#!/bin/sh\n"
                                   "printf '%s\\n' \"$@\" > '"
                                << (root / "args").string()
                                << "'\n"
                                   "pwd -P > '"
                                << (root / "pwd").string()
                                << "'\n"
                                   ": > '"
                                << (root / "done").string() << "'\n";
        fs::permissions(recorder, fs::perms::owner_all);
        launcher = root / "recorder.desktop";
        std::ofstream(launcher) << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
                                << " %F\n";
    }

    void TearDown() override
    {
        WatchFixture::TearDown();
        fs::remove_all(root);
    }

    fs::path root, work, launcher;
};

TEST_F(WatchLauncher, DueEntryStartsTheLaunchersProgramWithItsFiles)
{
    RegistEntry& e = table[0];
    strcpy(e.title, "launcher");
    strcpy(e.command, launcher.c_str());
    strcpy(e.params, "note 'a b'");
    strcpy(e.workDir, work.c_str());
    e.day = DayEveryDay;
    e.hour = 7;
    e.minute = 30;
    win16test::SetLocalNow(2026, 12, 16, 7, 30, 0);

    WatchTick(hwnd);
    bool ran = false;
    for (int i = 0; i < 1000 && !ran; ++i) {
        ran = fs::exists(root / "done");
        if (!ran)
            usleep(10000);
    }

    EXPECT_TRUE(win16test::ModalLog().empty()) << "the launcher was taken for a missing program";
    ASSERT_TRUE(ran) << "the launcher's program did not run";
    EXPECT_EQ(Lines(root / "args"), (std::vector<std::string>{(work / "note").string(), (work / "a b").string()}));
    EXPECT_EQ(Lines(root / "pwd"), std::vector<std::string>{work.string()});
}

}  // namespace
