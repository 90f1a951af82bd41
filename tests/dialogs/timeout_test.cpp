// SPDX-License-Identifier: MIT

// The watch-interval dialog: what it opens with, how every scroll code moves
// the number and the thumb, and which ways of closing store the interval and
// rewrite the profile file.
#include <functional>
#include <string>
#include <vector>

#include "../schedule/schedule_fixture.h"
#include "dialog_driver.h"
#include "dialogs/timeout.h"
#include "resources/ids.h"
#include "signal/signal.h"
#include "win16/dialog_impl.h"

namespace {

using Step = DialogDriver::Step;

HWND Bar(HWND hDlg)
{
    return GetDlgItem(hDlg, IDC_INTERVAL_SCROLL);
}

// The scroll bar's message as the bar itself sends it.
void Scroll(HWND hDlg, UINT code, WORD position = 0)
{
    SendMessage(hDlg, WM_HSCROLL, code, MAKELPARAM(position, Bar(hDlg)));
}

void ClickArrow(HWND hDlg, bool right)
{
    ClickBarArrow(hDlg, IDC_INTERVAL_SCROLL, right);
}

class TimeoutDialog : public ScheduleTest {
protected:
    // Runs the dialog through its runner, one step on each idle turn of its
    // loop.  The dialog has to end with the last step; one that stays open
    // fails the test and is ended here.  Returns whether it ended in time.
    bool Run(std::vector<Step> steps, HWND owner = 0)
    {
        DialogDriver driver;
        driver.Run(steps, [owner] {
            RunTimeoutDialog(0, owner);
            return 0;
        });
        return !driver.LeftOpen();
    }

    static void Cancel(HWND hDlg) { SendMessage(hDlg, WM_COMMAND, IDCANCEL, 0); }
};

TEST_F(TimeoutDialog, OpensWithTheStoredIntervalAsItIs)
{
    struct Case {
        int16_t stored;
        const char* shown;
        int thumb;  // the bar keeps its thumb within 1 to 30
    } cases[] = {
        {5, " 5", 5}, {1, " 1", 1}, {30, "30", 30}, {10, "10", 10}, {45, "45", 30}, {0, " 0", 1}, {-3, "-3", 1},
    };
    for (const Case& c : cases) {
        ProfileSettings.watchInterval = c.stored;
        std::string shown, caption(64, '\0');
        int thumb = -1, low = -1, high = -1;
        bool okHasFocus = false;
        EXPECT_TRUE(Run({[&](HWND h) {
            shown = Text(h, IDC_INTERVAL_VALUE);
            thumb = GetScrollPos(Bar(h), SB_CTL);
            GetScrollRange(Bar(h), SB_CTL, &low, &high);
            okHasFocus = GetFocus() == GetDlgItem(h, IDOK);
            GetWindowText(h, caption.data(), (int)caption.size());
            Cancel(h);
        }}));
        EXPECT_EQ(shown, c.shown) << c.stored;
        EXPECT_EQ(thumb, c.thumb) << c.stored;
        EXPECT_EQ(low, 1);
        EXPECT_EQ(high, 30);
        EXPECT_TRUE(okHasFocus) << c.stored;
        EXPECT_STREQ(caption.c_str(), "監視間隔の設定");
        EXPECT_EQ(ProfileSettings.watchInterval, c.stored);
    }
}

// Each case opens the dialog on a stored interval, sends one message of the
// scroll bar, reads the number and the thumb, and confirms with OK, so the
// value the dialog kept is the value stored.
TEST_F(TimeoutDialog, EveryScrollCodeMovesTheIntervalByItsRule)
{
    struct Case {
        int16_t from;
        UINT code;
        WORD position;
        const char* shown;
        int thumb;
        int16_t stored;
    } cases[] = {
        {5, SB_LINEUP, 5, " 4", 4, 4},
        {2, SB_LINEUP, 2, " 1", 1, 1},
        {1, SB_LINEUP, 1, " 1", 1, 1},  // at the limit: nothing happens
        {5, SB_LINEDOWN, 5, " 6", 6, 6},
        {29, SB_LINEDOWN, 29, "30", 30, 30},
        {30, SB_LINEDOWN, 30, "30", 30, 30},
        {4, SB_PAGEUP, 4, " 1", 1, 1},  // a page step stops at the limit
        {5, SB_PAGEUP, 5, " 1", 1, 1},
        {6, SB_PAGEUP, 6, " 1", 1, 1},
        {7, SB_PAGEUP, 7, " 2", 2, 2},
        {1, SB_PAGEUP, 1, " 1", 1, 1},
        {24, SB_PAGEDOWN, 24, "29", 29, 29},
        {25, SB_PAGEDOWN, 25, "30", 30, 30},
        {26, SB_PAGEDOWN, 26, "30", 30, 30},
        {5, SB_PAGEDOWN, 5, "10", 10, 10},
        {5, SB_THUMBPOSITION, 17, "17", 17, 17},
        {5, SB_THUMBPOSITION, 40, "40", 30, 40},  // no range test on the released thumb
        {5, SB_THUMBTRACK, 17, " 5", 5, 5},       // dragging leaves the number alone
        {5, SB_TOP, 1, " 5", 5, 5},
        {5, SB_BOTTOM, 30, " 5", 5, 5},
        {5, SB_ENDSCROLL, 9, " 5", 5, 5},
        {5, 9, 9, " 5", 5, 5},  // no such code
        // A stored interval outside 1 to 30 is stepped from where it is.
        {45, SB_LINEDOWN, 30, "45", 30, 45},
        {45, SB_PAGEDOWN, 30, "30", 30, 30},
        {45, SB_LINEUP, 30, "44", 30, 44},
        {45, SB_PAGEUP, 30, "40", 30, 40},
        {0, SB_LINEUP, 1, " 0", 1, 0},
        {0, SB_LINEDOWN, 1, " 1", 1, 1},
        {-3, SB_PAGEUP, 1, " 1", 1, 1},
    };
    for (const Case& c : cases) {
        ProfileSettings.watchInterval = c.from;
        std::string shown;
        int thumb = -1;
        EXPECT_TRUE(Run({[&](HWND h) {
            Scroll(h, c.code, c.position);
            shown = Text(h, IDC_INTERVAL_VALUE);
            thumb = GetScrollPos(Bar(h), SB_CTL);
            SendMessage(h, WM_COMMAND, IDOK, 0);
        }}));
        EXPECT_EQ(shown, c.shown) << "from " << c.from << " code " << c.code;
        EXPECT_EQ(thumb, c.thumb) << "from " << c.from << " code " << c.code;
        EXPECT_EQ(ProfileSettings.watchInterval, c.stored) << "from " << c.from << " code " << c.code;
    }
}

TEST_F(TimeoutDialog, StepsAddUpAndOnlyTheReleasedThumbCounts)
{
    std::vector<std::string> shown;
    auto scrollAndRead = [&](UINT code, WORD position) {
        return [&shown, code, position](HWND h) {
            Scroll(h, code, position);
            shown.push_back(Text(h, IDC_INTERVAL_VALUE) + "@" + std::to_string(GetScrollPos(Bar(h), SB_CTL)));
        };
    };
    EXPECT_TRUE(Run({
        scrollAndRead(SB_PAGEDOWN, 5),
        scrollAndRead(SB_PAGEDOWN, 10),
        scrollAndRead(SB_LINEDOWN, 15),
        scrollAndRead(SB_THUMBTRACK, 3),
        scrollAndRead(SB_THUMBTRACK, 2),
        scrollAndRead(SB_THUMBPOSITION, 2),
        scrollAndRead(SB_ENDSCROLL, 2),
        scrollAndRead(SB_LINEUP, 2),
        scrollAndRead(SB_LINEUP, 1),
        [](HWND h) { SendMessage(h, WM_COMMAND, IDOK, 0); },
    }));
    std::vector<std::string> expected = {"10@10", "15@15", "16@16", "16@16", "16@16", " 2@2", " 2@2", " 1@1", " 1@1"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(ProfileSettings.watchInterval, 1);
}

// The bar's own arrows, pressed with the mouse, reach the rules above.
TEST_F(TimeoutDialog, TheBarsArrowsStepTheInterval)
{
    ProfileSettings.watchInterval = 29;
    std::vector<std::string> shown;
    auto read = [&](HWND h) { shown.push_back(Text(h, IDC_INTERVAL_VALUE)); };
    EXPECT_TRUE(Run({
        [](HWND h) { ClickArrow(h, true); },
        [&](HWND h) {
            read(h);
            ClickArrow(h, true);
        },
        [&](HWND h) {
            read(h);
            ClickArrow(h, false);
        },
        [&](HWND h) {
            read(h);
            ClickControl(h, IDOK);
        },
    }));
    std::vector<std::string> expected = {"30", "30", "29"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(ProfileSettings.watchInterval, 29);
}

// By keyboard alone: Tab goes from Cancel to the bar, whose keys post the
// codes the mouse does; Home and End mean nothing to the dialog.
TEST_F(TimeoutDialog, TheBarTakesTheFocusByTabAndItsKeysStepTheInterval)
{
    ProfileSettings.watchInterval = 5;
    WriteBytes(ProfileFile(), Stale());
    std::vector<std::string> shown;
    auto press = [&](std::vector<int> keys) {
        return [&shown, keys](HWND h) {
            shown.push_back(Text(h, IDC_INTERVAL_VALUE));
            for (int key : keys)
                win16test::PressKey(h, key);
        };
    };
    EXPECT_TRUE(Run({
        press({VK_TAB, VK_TAB}),
        [&](HWND h) {
            EXPECT_EQ(GetFocus(), Bar(h));
            press({VK_RIGHT, VK_UP, VK_RIGHT})(h);
        },
        press({VK_NEXT}),
        press({VK_HOME, VK_END, VK_LEFT, VK_DOWN}),
        press({VK_PRIOR}),
        press({VK_RETURN}),
    }));
    std::vector<std::string> expected = {" 5", " 5", " 6", "11", "11", " 6"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(ProfileSettings.watchInterval, 6);
    EXPECT_EQ(ReadBytes(ProfileFile()), ExpectedFile());
}

TEST_F(TimeoutDialog, ScrollMessagesOfAnotherControlAreIgnored)
{
    std::string shown;
    EXPECT_TRUE(Run({[&](HWND h) {
        SendMessage(h, WM_HSCROLL, SB_PAGEDOWN, MAKELPARAM(0, GetDlgItem(h, IDOK)));
        SendMessage(h, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(20, GetDlgItem(h, IDC_INTERVAL_VALUE)));
        shown = Text(h, IDC_INTERVAL_VALUE);
        SendMessage(h, WM_COMMAND, IDOK, 0);
    }}));
    EXPECT_EQ(shown, " 5");
    EXPECT_EQ(ProfileSettings.watchInterval, 5);
}

// The interval is moved before each way of closing; only OK and Enter keep it,
// and only they write the file, which is rewritten whole even from a stale
// one.
TEST_F(TimeoutDialog, OnlyOkStoresTheIntervalAndRewritesTheFile)
{
    struct Case {
        const char* name;
        Step close;
        bool stores;
    } cases[] = {
        {"OK button", [](HWND h) { ClickControl(h, IDOK); }, true},
        {"Enter", [](HWND h) { win16test::PressKey(h, VK_RETURN); }, true},
        {"Cancel button", [](HWND h) { ClickControl(h, IDCANCEL); }, false},
        {"Esc", [](HWND h) { win16test::PressKey(h, VK_ESCAPE); }, false},
        {"Alt+F4", [](HWND h) { win16test::PressKey(h, VK_F4, true); }, false},
        {"system Close", [](HWND h) { PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0); }, false},
    };
    for (const Case& c : cases) {
        ProfileSettings.watchInterval = 5;
        WriteBytes(ProfileFile(), Stale());
        EXPECT_TRUE(Run({[](HWND h) { Scroll(h, SB_PAGEDOWN, 5); }, c.close})) << c.name;
        EXPECT_EQ(ProfileSettings.watchInterval, c.stores ? 10 : 5) << c.name;
        EXPECT_EQ(ReadBytes(ProfileFile()), c.stores ? ExpectedFile() : Stale()) << c.name;
    }
}

TEST_F(TimeoutDialog, OkWithoutAChangeStillWritesTheFile)
{
    ProfileSettings.watchInterval = 45;
    WriteBytes(ProfileFile(), Stale());
    EXPECT_TRUE(Run({[](HWND h) { SendMessage(h, WM_COMMAND, IDOK, 0); }}));
    EXPECT_EQ(ProfileSettings.watchInterval, 45);
    EXPECT_EQ(ReadBytes(ProfileFile()), ExpectedFile());
}

TEST_F(TimeoutDialog, EndsWithOneEitherWay)
{
    for (WPARAM id : {IDOK, IDCANCEL}) {
        win16test::SetModalHandler([id](const win16test::Modal& m) {
            if (m.idleCalls == 0)
                SendMessage(m.hwnd, WM_COMMAND, id, 0);
            else
                EndDialog(m.hwnd, 0);
            return 0;
        });
        EXPECT_EQ(DialogBox(0, "Setting_Timeout", 0, SETTINGTIMEOUTWNDPROC), 1) << id;
    }
}

TEST_F(TimeoutDialog, RunnerRunsItsTemplateForTheOwnerAndFreesItsProcedure)
{
    HWND owner = CreateWindow("static", "", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100, 0, 0, 0, nullptr);
    ASSERT_NE(owner, 0);
    int instancesBefore = win16::LiveProcInstances();
    int instancesWhileOpen = -1;
    bool ownerDisabled = false;
    EXPECT_TRUE(Run({[&](HWND h) {
                        instancesWhileOpen = win16::LiveProcInstances();
                        ownerDisabled = !IsWindowEnabled(owner);
                        Cancel(h);
                    }},
                    owner));
    DestroyWindow(owner);
    ASSERT_FALSE(win16test::ModalLog().empty());
    const win16test::Modal& m = win16test::ModalLog().front();
    EXPECT_EQ(m.templateName, "SETTING_TIMEOUT");
    EXPECT_EQ(m.owner, owner);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(instancesWhileOpen, instancesBefore + 1);
    EXPECT_EQ(win16::LiveProcInstances(), instancesBefore);
}

}  // namespace
