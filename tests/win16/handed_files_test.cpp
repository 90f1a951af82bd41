// SPDX-License-Identifier: MIT
// Files handed to the running program (by a later start, or a file
// manager's "Open with") reach its window as a drop would: at once when the
// window takes drops, and only once it may take them again while it runs a
// modal loop of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win16/shell.h"
#include "win16/shell_impl.h"
#include "win16/testing/win16test.h"
#include "win16/window.h"

namespace {

int dropsSeen = 0;
std::string firstFile;

LRESULT DropProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DROPFILES) {
        ++dropsSeen;
        char name[260] = "";
        DragQueryFile((HDROP)wParam, 0, name, sizeof name);
        firstFile = name;
        DragFinish((HDROP)wParam);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class HandedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dropsSeen = 0;
        firstFile.clear();
        hwnd = win16test::CreateTestWindow("HANDEDFILES", DropProc, 120, 80);
        DragAcceptFiles(hwnd, TRUE);
    }
    void TearDown() override { DestroyWindow(hwnd); }

    // Lets Qt's timers and the layer's queue run until a drop has come.
    bool DropArrives()
    {
        return win16test::WaitForQt([] {
            win16test::RunPendingMessages();
            return dropsSeen > 0;
        });
    }

    HWND hwnd = 0;
};

TEST_F(HandedFiles, ReachAWindowThatTakesDropsAtOnce)
{
    win16::shell::DeliverHandedFiles(hwnd, {"/tmp/job.sh"});
    win16test::RunPendingMessages();
    EXPECT_EQ(dropsSeen, 1);
    EXPECT_EQ(firstFile, "/tmp/job.sh");
}

TEST_F(HandedFiles, WaitWhileTheWindowRunsAModalLoopAndComeWhenItEnds)
{
    // The owner of a running question or dialog is disabled.
    EnableWindow(hwnd, FALSE);
    win16::shell::DeliverHandedFiles(hwnd, {"/tmp/job.sh"});
    // Long enough for the files to have looked again more than once.
    win16test::WaitForQt([] {
        win16test::RunPendingMessages();
        return dropsSeen > 0;
    });
    EXPECT_EQ(dropsSeen, 0) << "the files reached a window that runs a modal loop";

    EnableWindow(hwnd, TRUE);
    ASSERT_TRUE(DropArrives());
    EXPECT_EQ(dropsSeen, 1);
    EXPECT_EQ(firstFile, "/tmp/job.sh");
}

}  // namespace
