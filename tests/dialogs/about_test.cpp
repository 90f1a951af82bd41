// SPDX-License-Identifier: MIT

// The About box: the two lines it writes over the template's, and the ways
// it closes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "dialogs/about.h"
#include "resources/resources.h"
#include "signal/signal.h"
#include "win16/dialog_impl.h"
#include "win16/testing/win16test.h"

namespace {

class AboutBox : public testing::Test {
protected:
    void SetUp() override { win16test::ClearModalLog(); }
    void TearDown() override { win16test::ResetModalHandler(); }

    // Opens the box with opener and calls act once it is up; a box still
    // open at the next idle turn is recorded in stillOpen and ended with 0.
    // Returns what opener returns.
    int Drive(DialogDriver::Step act, const std::function<int()>& opener)
    {
        DialogDriver driver;
        int result = driver.Run({act}, opener);
        stillOpen = driver.LeftOpen();
        return result;
    }

    bool stillOpen = false;
};

TEST_F(AboutBox, WritesTheVersionLineAndTheCreditLineOverTheTemplates)
{
    // The same box with other texts in both lines: they must never show.
    std::vector<DLGITEMTEMPLATE_DEF> items(AboutTemplate.items, AboutTemplate.items + AboutTemplate.itemCount);
    for (DLGITEMTEMPLATE_DEF& item : items) {
        if (item.id == IDC_VERSION_LINE)
            item.text = "ドーンコール Ver.9.99";
        if (item.id == IDC_CREDIT_LINE)
            item.text = "テンプレートの文字";
    }
    DLGTEMPLATE_DEF altered = AboutTemplate;
    altered.items = items.data();

    for (const DLGTEMPLATE_DEF* t : {&AboutTemplate, (const DLGTEMPLATE_DEF*)&altered}) {
        std::string version, credit;
        bool okHasFocus = false;
        auto act = [&](HWND h) {
            version = Text(h, IDC_VERSION_LINE);
            credit = Text(h, IDC_CREDIT_LINE);
            okHasFocus = GetFocus() == GetDlgItem(h, IDOK);
            SendMessage(h, WM_COMMAND, IDOK, 0);
        };
        EXPECT_EQ(Drive(act, [t] { return DialogBoxIndirectParam(0, t, 0, ABOUTWNDPROC, 0); }), 1);
        EXPECT_EQ(version, "ドーンコール Ver.1.10");
        EXPECT_EQ(credit, "毎日の予定をお知らせします");
        EXPECT_TRUE(okHasFocus);
        EXPECT_FALSE(stillOpen);
    }
}

TEST_F(AboutBox, ItsIconIsTheOneLoadedResource)
{
    // The box loads its icon at every opening; each load must give the
    // handle of the first, whatever the spelling of the name.
    HICON icon = LoadIcon(0, "DAWNCALL");
    ASSERT_NE(icon, 0);
    EXPECT_EQ(LoadIcon(0, "DAWNCALL"), icon);
    EXPECT_EQ(LoadIcon(0, "dawncall"), icon);
    EXPECT_EQ(LoadIcon(0, "NO SUCH ICON"), 0);
    EXPECT_EQ(LoadIcon(0, IDI_APPLICATION), LoadIcon(0, IDI_APPLICATION));
    EXPECT_NE(LoadIcon(0, IDI_APPLICATION), icon);
}

TEST_F(AboutBox, ClosesEveryWayWithOne)
{
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
    } cases[] = {
        {"OK button", [](HWND h) { ClickControl(h, IDOK); }},
        {"Enter", [](HWND h) { win16test::PressKey(h, VK_RETURN); }},
        {"Esc", [](HWND h) { win16test::PressKey(h, VK_ESCAPE); }},
        {"system Close", [](HWND h) { PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Alt+F4", [](HWND h) { win16test::PressKey(h, VK_F4, true); }},
        {"IDCANCEL", [](HWND h) { SendMessage(h, WM_COMMAND, IDCANCEL, 0); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Drive(c.act, [] { return DialogBox(0, "About", 0, ABOUTWNDPROC); }), 1) << c.name;
        EXPECT_FALSE(stillOpen) << c.name;
    }
}

TEST_F(AboutBox, OtherCommandsLeaveItOpen)
{
    auto act = [](HWND h) {
        SendMessage(h, WM_COMMAND, IDC_VERSION_LINE, 0);
        SendMessage(h, WM_COMMAND, 3, 0);
    };
    EXPECT_EQ(Drive(act, [] { return DialogBox(0, "About", 0, ABOUTWNDPROC); }), 0);
    EXPECT_TRUE(stillOpen);
}

TEST_F(AboutBox, RunnerRunsItsTemplateForTheOwnerAndFreesItsProcedure)
{
    HWND owner = CreateWindow("static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
    ASSERT_NE(owner, 0);
    int instancesBefore = win16::LiveProcInstances();
    int instancesWhileOpen = -1;
    std::string version;
    auto act = [&](HWND h) {
        instancesWhileOpen = win16::LiveProcInstances();
        version = Text(h, IDC_VERSION_LINE);
        PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    Drive(act, [owner] {
        RunAboutDialog(0, owner);
        return 0;
    });
    DestroyWindow(owner);
    ASSERT_FALSE(win16test::ModalLog().empty());
    EXPECT_EQ(win16test::ModalLog().front().templateName, "ABOUT");
    EXPECT_EQ(win16test::ModalLog().front().owner, owner);
    EXPECT_EQ(version, "ドーンコール Ver.1.10");
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(instancesWhileOpen, instancesBefore + 1);
    EXPECT_EQ(win16::LiveProcInstances(), instancesBefore);
}

}  // namespace
