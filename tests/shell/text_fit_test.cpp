// SPDX-License-Identifier: MIT

// Every button and label of the program shows its whole text: the main
// window's and those of each dialog as its command opens it, with the texts
// the dialog writes when it opens.  A text is measured as its control lays
// it out, against the place the control gives it.
#include <string>
#include <vector>

#include "program_fixture.h"

namespace {

using TextFit = Program;

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += "\n  " + line;
    return out;
}

TEST_F(TextFit, EveryButtonAndLabelShowsItsWholeText)
{
    Store(0, "朝", DayEveryDay, 7, 0);
    WriteProfile();
    struct Case {
        const char* what;
        UINT command;
        const char* templateName;
    } cases[] = {
        {"the About box", IDM_ABOUT, "ABOUT"},
        {"the entry editor", IDC_ADD, "REGIST"},
        {"the watch-interval dialog", IDM_INTERVAL, "SETTING_TIMEOUT"},
        {"the time-signal settings", IDM_SIGNAL, "SETTING_SIGNAL"},
    };
    std::vector<std::string> mainCut;
    std::vector<std::vector<std::string>> dialogCut(std::size(cases));
    std::vector<std::string> opened(std::size(cases));
    size_t current = 0;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        if (m.kind == win16test::ModalKind::DialogBox && m.idleCalls == 0) {
            opened[current] = m.templateName;
            dialogCut[current] = win16test::TextsNotShownWhole(m.hwnd);
            SendMessage(m.hwnd, WM_COMMAND, IDCANCEL, 0);
        }
        return IDOK;
    });
    std::vector<std::function<void()>> steps = {[&] { mainCut = win16test::TextsNotShownWhole(hMainWnd); }};
    for (size_t i = 0; i < std::size(cases); ++i)
        steps.push_back([&, i] {
            current = i;
            SendMessage(hMainWnd, WM_COMMAND, cases[i].command, 0);
        });
    Run(steps);

    EXPECT_TRUE(mainCut.empty()) << "the main window:" << Joined(mainCut);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(opened[i], cases[i].templateName) << cases[i].what;
        EXPECT_TRUE(dialogCut[i].empty()) << cases[i].what << ":" << Joined(dialogCut[i]);
    }
}

}  // namespace
