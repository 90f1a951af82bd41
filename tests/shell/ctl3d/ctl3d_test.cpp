// SPDX-License-Identifier: MIT

// The 3-D controls binding against a library of the tests' own that lies
// beside this executable: the calls arrive in the program's order with the
// right arguments, and a routine the library lacks makes its wrapper do
// nothing and yield 0.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/ids.h"
#include "schedule/profile.h"
#include "shell/app.h"
#include "shell/ctl3d.h"
#include "shell/mainwnd.h"
#include "win16/testing/win16test.h"

namespace {

std::string LibraryPath()
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = '\0';
    std::string path = exe;
    return path.substr(0, path.rfind('/')) + "/ctl3d.dll";
}

std::vector<std::string> Calls()
{
    void* library = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return {};
    auto calls = (const char* (*)())dlsym(library, "FakeCtl3dCalls");
    std::vector<std::string> lines;
    std::string all = calls ? calls() : "";
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(all.substr(start, end - start));
    dlclose(library);
    return lines;
}

std::string Handle(HWND h)
{
    return std::to_string((unsigned)h);
}

TEST(Ctl3dBinding, CallsComeInTheProgramsOrder)
{
    // Keep the library loaded after the program frees it, to read its log.
    void* keep = dlopen(LibraryPath().c_str(), RTLD_NOW);
    ASSERT_NE(keep, nullptr);
    char profile[MAX_PATH];
    MakeProfilePath(0, profile, "PFB");
    unlink(profile);

    std::vector<std::string> atStart;
    LRESULT buttonBrush = 0;
    BOOL colorChange = -1;
    int step = 0;
    win16test::SetIdleHandler([&] {
        if (step++ == 0) {
            win16test::RunPendingMessages();
            atStart = Calls();
            SendMessage(hMainWnd, WM_SYSCOLORCHANGE, 0, 0);
            colorChange = Ctl3dColorChange();
            buttonBrush = SendMessage(hMainWnd, WM_CTLCOLOR, 1, MAKELPARAM(hAddButton, CTLCOLOR_BTN));
        }
        PostMessage(hMainWnd, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(WinMain(0x0100, 0, (LPSTR) "", SW_SHOWNORMAL), 0);
    win16test::ClearIdleHandler();
    std::vector<std::string> all = Calls();

    ASSERT_GE(atStart.size(), 10u);
    EXPECT_EQ(atStart[0], "register(256)");
    EXPECT_EQ(atStart[1], "autosubclass(256)");
    // The four labels, the list and the three rules, in creation order.
    int subclassed = 0;
    for (size_t i = 2; i < atStart.size() && atStart[i].rfind("subclassctl(", 0) == 0; ++i)
        ++subclassed;
    EXPECT_EQ(subclassed, 8);
    EXPECT_EQ(atStart[5], "subclassctl(" + Handle(hCountLabel) + ")");
    EXPECT_EQ(atStart[6], "subclassctl(" + Handle(hList) + ")");
    bool askedForStatic = false, askedForList = false;
    for (const std::string& c : atStart) {
        askedForStatic |= c == "ctlcolorex(25,6,1)";
        askedForList |= c == "ctlcolorex(25,2,1)";
    }
    EXPECT_TRUE(askedForStatic);
    EXPECT_TRUE(askedForList);
    // Types the main window does not colour itself get the library's brush.
    EXPECT_EQ(buttonBrush, 0xFFF1);

    int colorChanges = 0;
    for (const std::string& c : all)
        colorChanges += c == "colorchange()";
#ifdef CTL3D_VARIANT_partial
    EXPECT_EQ(colorChanges, 0);
    EXPECT_EQ(colorChange, 0);
#else
    EXPECT_EQ(colorChanges, 2);
    EXPECT_EQ(colorChange, 1);
#endif
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "unregister(256)");
    unlink(profile);
    dlclose(keep);
}

}  // namespace
