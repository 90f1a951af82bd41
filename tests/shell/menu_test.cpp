// SPDX-License-Identifier: MIT

// The main window's menu as a person works it: each command opened from
// the menu bar with Alt, the arrow keys and Enter reaches the main window
// and does what its item says.  A path the menu does not hold is named in
// the failure, with what the menu holds instead.
#include <gtest/gtest-spi.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace {

using MainMenu = Program;

TEST_F(MainMenu, EveryDialogCommandOpensItsDialogFromTheMenu)
{
    struct Case {
        std::vector<std::string> path;
        const char* templateName;
    } cases[] = {
        {{"ファイル(F)", "設定(S)", "監視間隔(T)..."}, "SETTING_TIMEOUT"},
        {{"ファイル(&F)", "設定(&S)", "時報(&S)..."}, "SETTING_SIGNAL"},
        {{"ヘルプ(H)", "バージョン情報(A)..."}, "ABOUT"},
    };
    std::vector<std::string> opened;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        if (m.kind == win16test::ModalKind::DialogBox && m.idleCalls == 0) {
            opened.push_back(m.templateName);
            SendMessage(m.hwnd, WM_COMMAND, IDCANCEL, 0);
        }
        return IDOK;
    });
    std::vector<std::function<void()>> steps;
    for (const Case& c : cases)
        steps.push_back([&] { EXPECT_TRUE(win16test::ChooseMenuItem(hMainWnd, c.path)); });
    Run(steps);

    ASSERT_EQ(opened.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(opened[i], cases[i].templateName) << cases[i].path.back();
}

TEST_F(MainMenu, ExitEndsTheProgram)
{
    bool chosen = false;
    int steps = 0;
    win16test::SetIdleHandler([&] {
        if (++steps == 1) {
            chosen = win16test::ChooseMenuItem(hMainWnd, {"ファイル(F)", "終了(X)"});
        } else if (steps > 100) {
            ADD_FAILURE() << "the program did not end";
            PostQuitMessage(1);
        }
    });
    int code = WinMain(0x0100, 0, (LPSTR) "", SW_SHOWNORMAL);
    win16test::ClearIdleHandler();

    EXPECT_TRUE(chosen);
    EXPECT_EQ(code, 0);
}

// While a dialog runs, its owner's menu takes no keys, as the rest of the
// owner takes no input.
TEST_F(MainMenu, TheMenuTakesNoKeysWhileADialogRuns)
{
    bool tried = false;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        if (m.kind == win16test::ModalKind::DialogBox && m.idleCalls == 0) {
            EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(win16test::ChooseMenuItem(hMainWnd, {"ファイル(F)", "終了(X)"})),
                                    "did not open the menu");
            tried = true;
            SendMessage(m.hwnd, WM_COMMAND, IDCANCEL, 0);
        }
        return IDOK;
    });
    Run({[] { SendMessage(hMainWnd, WM_COMMAND, IDM_ABOUT, 0); }});
    EXPECT_TRUE(tried);
}

// The failure names the text that is not there and what the menu holds.
TEST_F(MainMenu, AnItemTheMenuDoesNotHoldIsNamed)
{
    struct Case {
        std::vector<std::string> path;
        const char* named;
    } cases[] = {
        {{"編集(E)", "追加(A)"}, "has no menu \"編集(E)\"; it has \"ファイル(F)\", \"ヘルプ(H)\""},
        {{"ファイル(F)", "保存(S)"}, "has no item \"保存(S)\"; it has \"設定(S)\", \"終了(X)\""},
        {{"ファイル(F)", "設定(S)"}, "\"設定(S)\" opens a submenu"},
    };
    std::vector<std::function<void()>> steps;
    for (const Case& c : cases)
        steps.push_back([&] {
            std::string named = win16test::Utf8(c.named);
            EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(win16test::ChooseMenuItem(hMainWnd, c.path)), named);
        });
    // Nothing stays open for the next step.
    steps.push_back([] { EXPECT_EQ(GetActiveWindow(), hMainWnd); });
    Run(steps);
}

}  // namespace
