// SPDX-License-Identifier: MIT

// The entry editor, driven through its controls while it is open: what it
// shows for a new and for an existing entry, the time-signal box, the hour
// and minute arrows, the Now button, drops, Browse, the checks of OK and what
// OK writes, and every way of leaving without writing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../time_zone.h"
#include "dialog_driver.h"
#include "dialogs/regist.h"
#include "resources/ids.h"
#include "schedule/entry.h"
#include "schedule/profile.h"
#include "shell/app.h"
#include "signal/signal.h"
#include "win16/shell_impl.h"
#include "win16/testing/win16test.h"

namespace {

namespace fs = std::filesystem;
using win16test::Modal;
using win16test::ModalKind;

// The one table that the editor reads and writes in these tests. SetUp zeroes it and points
// RegistTable at it, Put fills single slots, and several tests compare it whole, byte for byte,
// with a copy taken before the editor ran.
RegistEntry table[RegistSlotCount];

// The controls that only a program entry uses.
const int programControls[] = {
    IDC_COMMAND_EDIT, IDC_COMMAND_LABEL, IDC_PARAMS_EDIT,     IDC_PARAMS_LABEL,
    IDC_WORKDIR_EDIT, IDC_WORKDIR_LABEL, IDC_MINIMIZED_CHECK, IDC_BROWSE,
};

// prefix, then count copies of piece.
std::string Repeat(const std::string& piece, int count, const std::string& prefix = "")
{
    // A count of zero or less gives the prefix alone. The prefix shifts where double-byte
    // characters fall: in CP932, 23 of them after "a" end at byte 47, after "ab" at byte 48.
    std::string out = prefix;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

std::string Caption(HWND hDlg)
{
    // A caption of 100 bytes or more would come back cut to 99 and ended with a 0 byte, far beyond
    // the captions compared here.
    char text[100];
    GetWindowText(hDlg, text, sizeof text);
    return text;
}

bool Enabled(HWND hDlg, int id)
{
    return IsWindowEnabled(GetDlgItem(hDlg, id)) != 0;
}

bool Checked(HWND hDlg, int id)
{
    // Only state 1 counts as checked; the third, undetermined state 2 of a check box would read as
    // unchecked.
    return IsDlgButtonChecked(hDlg, id) == 1;
}

int SelectedDay(HWND hDlg)
{
    // With nothing selected the combo box answers CB_ERR. The cast to 16 bits makes that -1
    // whether it arrives as -1 or as 0xFFFF, so tests can compare with a plain -1.
    return (int16_t)SendDlgItemMessage(hDlg, IDC_DAY_COMBO, CB_GETCURSEL, 0, 0);
}

void Scroll(HWND hDlg, int scrollId, int code)
{
    // Sent rather than posted, so the editor has handled the code when this returns and its edits
    // can be read in the same step. The control's handle travels in the high word of lParam, the
    // position, here 0, in the low word. No mouse is involved, so codes can also be sent in the
    // name of a control that is no scroll bar.
    SendMessage(hDlg, WM_HSCROLL, (WPARAM)code, MAKELPARAM(0, GetDlgItem(hDlg, scrollId)));
}

// Fills one slot as a stored entry. The parameters are always "-q" and the folder "/var/tmp", and
// many tests rely on these two to see that the editor left them alone. Title and command are
// copied without a length check, so each must fit its field with its 0 byte.
void Put(int slot, const char* title, const std::string& command, int16_t day, int16_t hour, int16_t minute,
         int16_t startMinimized = 0, int16_t timeSignal = 0)
{
    RegistEntry& e = table[slot];
    // Clearing the whole structure first leaves no old bytes behind the texts or between the
    // fields, which the memcmp checks would otherwise see as differences.
    memset(&e, 0, sizeof e);
    strcpy(e.title, title);
    strcpy(e.command, command.c_str());
    strcpy(e.params, "-q");
    strcpy(e.workDir, "/var/tmp");
    e.day = day;
    e.hour = hour;
    e.minute = minute;
    e.startMinimized = startMinimized;
    e.timeSignal = timeSignal;
}

// The fixture for all editor tests. A test fills slots with Put, chooses the mode and slot in
// editMode and editSlot, then calls Run with its steps. Run returns the slot number written by OK,
// or -1 when nothing was written. The table, the mode, the slot and the pending drop are globals,
// so SetUp has to reset them before each test.
class EntryEditor : public testing::Test {
protected:
    using Step = DialogDriver::Step;

    void SetUp() override
    {
        memset(table, 0, sizeof table);
        RegistTable = table;
        // The default is adding to slot 3. Tests that edit set mode 0 and their own slot before
        // Run.
        editMode = 1;
        editSlot = 3;
        // A drop left pending by an earlier test would otherwise become the command of the next
        // editor that opens.
        dropPending = 0;
        dropHandle = 0;
        // A fixed zone keeps the results independent of the machine's own; tests of the Now button
        // set theirs again along with the clock.
        UseTimeZone("UTC");
        // The process number in the name keeps test processes that run at the same time out of
        // each other's folder. A leftover folder of the same name is removed before the new one is
        // made.
        dir = fs::temp_directory_path() / ("regist_test_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Comes after the folder exists. OK refuses a program entry whose command names no file,
        // so most tests need this real one.
        program = MakeFile("backup.exe");
        win16test::ClearModalLog();
    }

    void TearDown() override
    {
        // Run resets the handler itself on its normal way out; doing it here as well covers
        // whatever else a test left set, as the next line does for the clock.
        win16test::ResetModalHandler();
        win16test::UseRealClock();
        RegistTable = nullptr;
        fs::remove_all(dir);
        // Removes the profile file that belongs to the name "PFB", so that nothing is carried over
        // to a later test. An empty path means there is none to remove, and a file that does not
        // exist merely makes remove fail, which is ignored.
        char profile[ProfilePathSize];
        MakeProfilePath(0, profile, "PFB");
        if (profile[0] != '\0')
            remove(profile);
    }

    // Makes a file in the test's folder; name and result are CP932.
    std::string MakeFile(const std::string& name)
    {
        // The path exists in two spellings: CP932, as the editor's controls and the table hold it,
        // and UTF-8, as the file system does. The file is made under the second and the first is
        // returned, ready for comparing with a control's text.
        std::string path = win16test::Cp932(dir.string()) + "/" + name;
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement, before the path is handed out.
        std::ofstream(win16test::Utf8(path)) << "#!/bin/sh\n";
        return path;
    }

    // Runs the editor.  Each step runs on one idle turn of its loop, so that
    // the clicks and keys of one step have been handled when the next runs.
    // When the steps are done and the editor is still open, it is cancelled
    // (closedByTest tells); message boxes are answered with OK and an
    // open-file dialog is handed to fileDialog once it is up.
    int16_t Run(std::vector<Step> steps)
    {
        // With Leftover::Cancel an editor still open after the last step is sent IDCANCEL, so a
        // test may just look at the controls and stop. The table then stays as it was and the
        // result is -1.
        DialogDriver driver(DialogDriver::Leftover::Cancel);
        // Any message box is answered, so an unexpected one does not fail the test by itself.
        // Tests that expect none must check that Messages() is empty.
        driver.messageBoxAnswer = IDOK;
        // Copied here, so a test has to set fileDialog before it calls Run. Left empty, an
        // open-file dialog that appears fails the test and is cancelled.
        driver.fileDialog = fileDialog;
        int16_t result = (int16_t)driver.Run(steps, [this] { return RunRegistDialog(0, owner); });
        // Tells the two causes of a -1 apart: true means the steps left the editor open and the
        // driver cancelled it, false that it closed by itself.
        closedByTest = driver.LeftOpen();
        return result;
    }

    // The message boxes the editor showed, in order.
    std::vector<Modal> Messages() const
    {
        // The log also holds the editor and other dialogs, hence the filter. It grows until
        // ClearModalLog is called, so tests that run several cases and count messages clear it
        // before each case.
        std::vector<Modal> out;
        for (const Modal& m : win16test::ModalLog())
            if (m.kind == ModalKind::MessageBox)
                out.push_back(m);
        return out;
    }

    // Kept in the file system's spelling; it goes through Cp932 wherever the editor is to see it.
    fs::path dir;
    std::string program;  // an existing file, CP932
    bool closedByTest = false;
    std::function<void(const Modal&)> fileDialog;
    HWND owner = 0;  // the editor's owner; none unless a test makes one
};

// ---- opening ----

TEST_F(EntryEditor, OpensOnAnEmptyEntryForEveryDayToAdd)
{
    // A free slot may still hold old data behind its empty title.
    Put(3, "", program, 2, 9, 30, 1, 1);
    // The index is the day code an entry stores: 0 for Sunday to 6 for Saturday, then 7 for every
    // day.
    const char* const labels[8] = {"日", "月", "火", "水", "木", "金", "土", "--"};
    HWND dialog = 0;
    // This only step does not close the editor; the driver cancels it on the next idle turn, which
    // is why the window must be gone after Run.
    Run({[&](HWND h) {
        dialog = h;
        EXPECT_EQ(Caption(h), "実行ファイルの追加");
        for (int id : {IDC_TITLE_EDIT, IDC_COMMAND_EDIT, IDC_PARAMS_EDIT, IDC_WORKDIR_EDIT})
            EXPECT_EQ(Text(h, id), "") << id;
        // A failed ASSERT in a step leaves only that lambda. The driver still closes the editor
        // and the checks after Run still take place.
        ASSERT_EQ(SendDlgItemMessage(h, IDC_DAY_COMBO, CB_GETCOUNT, 0, 0), 8);
        for (int day = 0; day < 8; ++day) {
            // Emptied for each day, so a label that cannot be fetched shows up as empty instead of
            // as the one before.
            char label[16] = "";
            SendDlgItemMessage(h, IDC_DAY_COMBO, CB_GETLBTEXT, (WPARAM)day, (LPARAM)label);
            EXPECT_STREQ(label, labels[day]) << day;
        }
        EXPECT_EQ(SelectedDay(h), DayEveryDay);
        EXPECT_EQ(Text(h, IDC_HOUR_EDIT), "00");
        EXPECT_EQ(Text(h, IDC_MINUTE_EDIT), "00");
        EXPECT_FALSE(Checked(h, IDC_MINIMIZED_CHECK));
        EXPECT_FALSE(Checked(h, IDC_SIGNAL_CHECK));
        for (int id : programControls)
            EXPECT_TRUE(Enabled(h, id)) << id;
    }});
    // front() on an empty log would be undefined, so the test stops here if no dialog was
    // recorded. The first record is the editor itself.
    ASSERT_FALSE(win16test::ModalLog().empty());
    EXPECT_EQ(win16test::ModalLog().front().templateName, "REGIST");
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(EntryEditor, OpensOnTheStoredEntryToEdit)
{
    struct Case {
        const char* name;
        int16_t day, hour, minute, startMinimized, timeSignal;
        const char* hourText;
        const char* minuteText;
    } cases[] = {
        {"program entry", 3, 7, 5, 1, 0, "07", "05"},
        {"program entry, normal window", 0, 23, 59, 0, 0, "23", "59"},
        // The program controls are disabled but show what the entry holds.
        {"time-signal entry", 6, 0, 0, 1, 1, "00", "00"},
    };
    // Each case overwrites slot 12 and opens it in edit mode. No step presses OK, so the editor is
    // cancelled after the checks.
    for (const Case& c : cases) {
        Put(12, "朝のバックアップ", program, c.day, c.hour, c.minute, c.startMinimized, c.timeSignal);
        editMode = 0;
        editSlot = 12;
        Run({[&](HWND h) {
            EXPECT_EQ(Caption(h), "実行ファイルの編集") << c.name;
            EXPECT_EQ(Text(h, IDC_TITLE_EDIT), "朝のバックアップ") << c.name;
            EXPECT_EQ(Text(h, IDC_COMMAND_EDIT), program) << c.name;
            EXPECT_EQ(Text(h, IDC_PARAMS_EDIT), "-q") << c.name;
            EXPECT_EQ(Text(h, IDC_WORKDIR_EDIT), "/var/tmp") << c.name;
            EXPECT_EQ(SelectedDay(h), c.day) << c.name;
            EXPECT_EQ(Text(h, IDC_HOUR_EDIT), c.hourText) << c.name;
            EXPECT_EQ(Text(h, IDC_MINUTE_EDIT), c.minuteText) << c.name;
            EXPECT_EQ(Checked(h, IDC_MINIMIZED_CHECK), c.startMinimized != 0) << c.name;
            EXPECT_EQ(Checked(h, IDC_SIGNAL_CHECK), c.timeSignal != 0) << c.name;
            for (int id : programControls)
                EXPECT_EQ(Enabled(h, id), c.timeSignal == 0) << c.name << " control " << id;
            EXPECT_TRUE(Enabled(h, IDC_TITLE_EDIT)) << c.name;
            EXPECT_TRUE(Enabled(h, IDC_SIGNAL_CHECK)) << c.name;
        }});
    }
}

TEST_F(EntryEditor, TypingStopsAtTheFieldWidthAndTheTimeEditsTakeNone)
{
    // The limits are bytes and leave room for the 0 byte: 47 in the title, whose field is 48 wide.
    // For the two time edits the number only sets how many keys are tried, 2 + 3 = 5.
    struct Case {
        int id;
        size_t limit;
    } cases[] = {{IDC_TITLE_EDIT, 47},    {IDC_COMMAND_EDIT, 127}, {IDC_PARAMS_EDIT, 127},
                 {IDC_WORKDIR_EDIT, 127}, {IDC_HOUR_EDIT, 2},      {IDC_MINUTE_EDIT, 2}};
    Run({[&](HWND h) {
        for (const Case& c : cases) {
            HWND edit = GetDlgItem(h, c.id);
            std::string before = Text(h, c.id);
            SetFocus(edit);
            // Three presses more than fit: 50 for the title, of which 47 may arrive. Without the
            // surplus the test could not tell a limit from a short input.
            for (size_t i = 0; i < c.limit + 3; ++i)
                win16test::PressKey(edit, 'K');
            std::string after = Text(h, c.id);
            if (c.id == IDC_HOUR_EDIT || c.id == IDC_MINUTE_EDIT)
                EXPECT_EQ(after, before) << "read-only edit " << c.id;
            else
                EXPECT_EQ(after.size(), c.limit) << "edit " << c.id;
        }
    }});
}

// ---- the time-signal box ----

TEST_F(EntryEditor, TheTimeSignalBoxDisablesAndEnablesTheProgramControlsKeepingThem)
{
    // Starts as a program entry with the minimized box ticked, so that each program control holds
    // something that could get lost.
    Put(4, "会議", program, 1, 10, 0, 1, 0);
    editMode = 0;
    editSlot = 4;
    // Used for both states: only the enabling differs, while the texts and the tick must be the
    // same after switching to a time signal and back.
    auto expectProgramControls = [&](HWND h, bool enabled) {
        for (int id : programControls)
            EXPECT_EQ(Enabled(h, id), enabled) << id;
        EXPECT_EQ(Text(h, IDC_COMMAND_EDIT), program);
        EXPECT_EQ(Text(h, IDC_PARAMS_EDIT), "-q");
        EXPECT_EQ(Text(h, IDC_WORKDIR_EDIT), "/var/tmp");
        EXPECT_TRUE(Checked(h, IDC_MINIMIZED_CHECK));
    };
    // Each click is checked one step later, because the editor's loop has to deliver it first. The
    // second step clicks again, and the third sees the controls enabled once more.
    Run({
        [](HWND h) { ClickControl(h, IDC_SIGNAL_CHECK); },
        [&](HWND h) {
            EXPECT_TRUE(Checked(h, IDC_SIGNAL_CHECK));
            expectProgramControls(h, false);
            ClickControl(h, IDC_SIGNAL_CHECK);
        },
        [&](HWND h) {
            EXPECT_FALSE(Checked(h, IDC_SIGNAL_CHECK));
            expectProgramControls(h, true);
        },
    });
}

// ---- hour and minute ----

TEST_F(EntryEditor, ArrowsStepHourAndMinuteRoundTheirRangesIndependently)
{
    // SB_LINEUP lowers the value and SB_LINEDOWN raises it. Each wraps within its own range
    // without a carry: 23:59 with a minute step up becomes 23:00, not 00:00. focusId is where the
    // focus must be afterwards: on the stepped edit, or still on the title if the code did
    // nothing.
    struct Case {
        int16_t hour, minute;
        int scrollId, code;
        const char* hourText;
        const char* minuteText;
        int focusId;
    } cases[] = {
        {0, 30, IDC_HOUR_SCROLL, SB_LINEUP, "23", "30", IDC_HOUR_EDIT},
        {23, 30, IDC_HOUR_SCROLL, SB_LINEDOWN, "00", "30", IDC_HOUR_EDIT},
        {12, 30, IDC_HOUR_SCROLL, SB_LINEUP, "11", "30", IDC_HOUR_EDIT},
        {12, 30, IDC_HOUR_SCROLL, SB_LINEDOWN, "13", "30", IDC_HOUR_EDIT},
        {5, 0, IDC_MINUTE_SCROLL, SB_LINEUP, "05", "59", IDC_MINUTE_EDIT},
        {5, 59, IDC_MINUTE_SCROLL, SB_LINEDOWN, "05", "00", IDC_MINUTE_EDIT},
        {23, 59, IDC_MINUTE_SCROLL, SB_LINEDOWN, "23", "00", IDC_MINUTE_EDIT},
        {5, 8, IDC_MINUTE_SCROLL, SB_LINEDOWN, "05", "09", IDC_MINUTE_EDIT},
        // Values from a file this program did not write: the comparisons are
        // signed, so a negative hour counts as below the range.
        {-5, 30, IDC_HOUR_SCROLL, SB_LINEUP, "23", "30", IDC_HOUR_EDIT},
        {40, 30, IDC_HOUR_SCROLL, SB_LINEDOWN, "00", "30", IDC_HOUR_EDIT},
        // Shaft, thumb and the rest change nothing, not even the focus.
        {5, 8, IDC_HOUR_SCROLL, SB_PAGEUP, "05", "08", IDC_TITLE_EDIT},
        {5, 8, IDC_HOUR_SCROLL, SB_PAGEDOWN, "05", "08", IDC_TITLE_EDIT},
        {5, 8, IDC_MINUTE_SCROLL, SB_PAGEUP, "05", "08", IDC_TITLE_EDIT},
        {5, 8, IDC_MINUTE_SCROLL, SB_THUMBPOSITION, "05", "08", IDC_TITLE_EDIT},
        {5, 8, IDC_HOUR_SCROLL, SB_THUMBTRACK, "05", "08", IDC_TITLE_EDIT},
        {5, 8, IDC_HOUR_SCROLL, SB_TOP, "05", "08", IDC_TITLE_EDIT},
        {5, 8, IDC_MINUTE_SCROLL, SB_BOTTOM, "05", "08", IDC_TITLE_EDIT},
        {5, 8, IDC_MINUTE_SCROLL, SB_ENDSCROLL, "05", "08", IDC_TITLE_EDIT},
        // An arrow code from some other control is not a step.
        {5, 8, IDC_DAY_COMBO, SB_LINEUP, "05", "08", IDC_TITLE_EDIT},
    };
    for (const Case& c : cases) {
        Put(0, "x", program, 7, c.hour, c.minute);
        editMode = 0;
        editSlot = 0;
        int16_t stored = Run({
            [&](HWND h) {
                // Puts the focus on a control that no step would choose, so that a focus moved by
                // the arrow can be told from one left alone.
                SetFocus(GetDlgItem(h, IDC_TITLE_EDIT));
                Scroll(h, c.scrollId, c.code);
                EXPECT_EQ(Text(h, IDC_HOUR_EDIT), c.hourText) << c.hour << ":" << c.minute << " code " << c.code;
                EXPECT_EQ(Text(h, IDC_MINUTE_EDIT), c.minuteText) << c.hour << ":" << c.minute << " code " << c.code;
                EXPECT_EQ(GetFocus(), GetDlgItem(h, c.focusId)) << c.hour << ":" << c.minute << " code " << c.code;
                SendMessage(h, WM_COMMAND, IDOK, 0);
            },
        });
        // OK stores what the edits show.
        EXPECT_EQ(stored, 0);
        // The expected number comes from the expected text. atoi reads decimal in spite of the
        // leading zero, so "09" gives 9.
        EXPECT_EQ(table[0].hour, atoi(c.hourText)) << c.hour << " code " << c.code;
        EXPECT_EQ(table[0].minute, atoi(c.minuteText)) << c.minute << " code " << c.code;
    }
}

TEST_F(EntryEditor, TheArrowsOfTheRealScrollBarsStepOnceAClick)
{
    RECT hourBar{}, minuteBar{};
    Run({
        [&](HWND h) {
            // Measured in the editor's client coordinates, the ones Click takes, so the test
            // follows the template if the bars move.
            ChildClientRect(h, IDC_HOUR_SCROLL, &hourBar);
            ChildClientRect(h, IDC_MINUTE_SCROLL, &minuteBar);
            // The left arrow of the hour bar and the right one of the minute bar.
            win16test::Click(h, hourBar.left + 2, (hourBar.top + hourBar.bottom) / 2);
            // A rectangle's right edge lies just outside it, so right - 3 is two pixels in from
            // the last column, the mirror image of left + 2 above.
            win16test::Click(h, minuteBar.right - 3, (minuteBar.top + minuteBar.bottom) / 2);
        },
        [](HWND h) {
            // A new entry opens at 00:00. One step down wraps the hour to 23, one step up makes
            // the minute 01, and the later click leaves the focus on the minute.
            EXPECT_EQ(Text(h, IDC_HOUR_EDIT), "23");
            EXPECT_EQ(Text(h, IDC_MINUTE_EDIT), "01");
            EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_MINUTE_EDIT));
        },
    });
}

TEST_F(EntryEditor, TabReachesTheHourTheMinuteAndNowRightAfterTheDay)
{
    // The expected stops from the first focus on. The scroll bars are not among them, so the
    // arrows must be reachable by keys in the edits instead.
    const int order[] = {IDC_TITLE_EDIT, IDC_COMMAND_EDIT, IDC_PARAMS_EDIT, IDC_WORKDIR_EDIT,   IDC_DAY_COMBO,
                         IDC_HOUR_EDIT,  IDC_MINUTE_EDIT,  IDC_NOW,         IDC_MINIMIZED_CHECK};
    std::vector<int> reached;
    std::vector<Step> steps;
    // One step per stop, since a Tab is handled only between steps. i is captured by value because
    // the steps run after the loop has ended; the rest is captured by reference and outlives Run.
    for (size_t i = 0; i < sizeof order / sizeof *order; ++i)
        steps.push_back([&, i](HWND h) {
            reached.push_back(GetDlgCtrlID(GetFocus()));
            // The last step only records: nine stops need eight Tabs.
            if (i + 1 < sizeof order / sizeof *order)
                win16test::PressKey(h, VK_TAB);
        });
    Run(steps);
    EXPECT_EQ(reached, std::vector<int>(std::begin(order), std::end(order)));
}

TEST_F(EntryEditor, ArrowKeysInTheTimeEditsStepAsTheScrollArrowsDo)
{
    // Up and Right raise the value, Down and Left lower it, with the same wrapping as the arrows:
    // 23 goes to 00 and 00 to 59 for the minute. Note that the Up key raises while SB_LINEUP
    // lowers.
    struct Case {
        int editId;
        int key;
        int16_t hour, minute;
        const char* hourText;
        const char* minuteText;
    } cases[] = {
        {IDC_HOUR_EDIT, VK_UP, 12, 30, "13", "30"},   {IDC_HOUR_EDIT, VK_RIGHT, 23, 30, "00", "30"},
        {IDC_HOUR_EDIT, VK_DOWN, 0, 30, "23", "30"},  {IDC_HOUR_EDIT, VK_LEFT, 12, 30, "11", "30"},
        {IDC_MINUTE_EDIT, VK_UP, 5, 59, "05", "00"},  {IDC_MINUTE_EDIT, VK_RIGHT, 5, 8, "05", "09"},
        {IDC_MINUTE_EDIT, VK_DOWN, 5, 0, "05", "59"}, {IDC_MINUTE_EDIT, VK_LEFT, 23, 8, "23", "07"},
    };
    for (const Case& c : cases) {
        Put(0, "x", program, 7, c.hour, c.minute);
        editMode = 0;
        editSlot = 0;
        Run({
            [&](HWND h) {
                // PressKey is given the dialog, and the key acts on whichever control has the
                // focus, so the focus has to be set first.
                SetFocus(GetDlgItem(h, c.editId));
                win16test::PressKey(h, c.key);
            },
            [&](HWND h) {
                EXPECT_EQ(Text(h, IDC_HOUR_EDIT), c.hourText) << c.editId << " key " << c.key;
                EXPECT_EQ(Text(h, IDC_MINUTE_EDIT), c.minuteText) << c.editId << " key " << c.key;
                EXPECT_EQ(GetFocus(), GetDlgItem(h, c.editId));
            },
        });
    }
}

TEST_F(EntryEditor, KeysGoOnWhereAClickOnTheArrowsLeftTheFocusAndNowTakesEnter)
{
    UseTimeZone("UTC");
    // A fixed clock of 09:41, with both parts unlike anything the arrows reach earlier in this
    // test, so the values can only come from Now.
    win16test::SetLocalNow(2026, 3, 4, 9, 41);
    // The minute runs 00, 01 by the click, 03 by two Up keys, then 41 by Now; the hour becomes 09
    // by Now and 08 by Down. The last Enter falls on an edit and therefore presses OK, which
    // stores 08:41 in slot 3, the default of SetUp.
    int16_t result = Run({
        [](HWND h) {
            SetDlgItemText(h, IDC_TITLE_EDIT, "x");
            // As a time signal the entry needs no command, so the OK at the end has only the title
            // to check.
            CheckDlgButton(h, IDC_SIGNAL_CHECK, 1);
            SetFocus(GetDlgItem(h, IDC_TITLE_EDIT));
            ClickBarArrow(h, IDC_MINUTE_SCROLL, true);
        },
        [](HWND h) {
            EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_MINUTE_EDIT));
            win16test::PressKey(h, VK_UP);
            win16test::PressKey(h, VK_UP);
        },
        [](HWND h) {
            EXPECT_EQ(Text(h, IDC_MINUTE_EDIT), "03");
            SetFocus(GetDlgItem(h, IDC_NOW));
            win16test::PressKey(h, VK_RETURN);
        },
        [](HWND h) {
            // Enter on the focused Now button presses it, not OK.
            EXPECT_TRUE(IsWindowVisible(h));
            EXPECT_EQ(Text(h, IDC_HOUR_EDIT), "09");
            EXPECT_EQ(Text(h, IDC_MINUTE_EDIT), "41");
            EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_HOUR_EDIT));
            win16test::PressKey(h, VK_DOWN);
        },
        [](HWND h) {
            EXPECT_EQ(Text(h, IDC_HOUR_EDIT), "08");
            win16test::PressKey(h, VK_RETURN);
        },
    });
    EXPECT_EQ(result, 3);
    EXPECT_EQ(table[3].hour, 8);
    EXPECT_EQ(table[3].minute, 41);
}

TEST_F(EntryEditor, NowTakesTheLocalHourAndMinuteAndLeavesTheDay)
{
    // In this notation the sign is reversed: JST-9 is nine hours ahead of UTC. In UTC the clock
    // below would read 12:07, so a button that ignored the zone would show the wrong hour.
    UseTimeZone("JST-9");
    // The 45 seconds must be dropped, not rounded up to 21:08. The date is a Sunday, code 0, while
    // the entry's day is 3, so a Now that touched the day would be noticed.
    win16test::SetLocalNow(1998, 6, 7, 21, 7, 45);
    Put(2, "x", program, 3, 5, 50);
    editMode = 0;
    editSlot = 2;
    int16_t result = Run({
        [](HWND h) {
            SetFocus(GetDlgItem(h, IDC_TITLE_EDIT));
            ClickControl(h, IDC_NOW);
        },
        [](HWND h) {
            EXPECT_EQ(Text(h, IDC_HOUR_EDIT), "21");
            EXPECT_EQ(Text(h, IDC_MINUTE_EDIT), "07");
            EXPECT_EQ(SelectedDay(h), 3);
            EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_HOUR_EDIT));
            // The arrows go on from the time Now set.
            Scroll(h, IDC_MINUTE_SCROLL, SB_LINEUP);
            // Stored from the edits, after the step from 07 down to 06.
            SendMessage(h, WM_COMMAND, IDOK, 0);
        },
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(table[2].hour, 21);
    EXPECT_EQ(table[2].minute, 6);
    EXPECT_EQ(table[2].day, 3);
}

// ---- the checks of OK ----

TEST_F(EntryEditor, OkRefusesTheFirstFaultAndStaysOpenWithTheTableUntouched)
{
    const std::string missing = win16test::Cp932(dir.string()) + "/nothing.exe";
    // The cases fix the order of the checks: the title first, even for a time signal, then an
    // empty command, then whether the file exists. With title and command both empty only the
    // title's message may appear.
    struct Case {
        const char* name;
        std::string title, command;
        bool timeSignal;
        std::string message;
    } cases[] = {
        {"empty title", "", program, false, "タイトルに入力がされていません"},
        {"empty title and command", "", "", false, "タイトルに入力がされていません"},
        {"empty title, time signal", "", "", true, "タイトルに入力がされていません"},
        {"empty command", "x", "", false, "コマンドラインに入力がされていません"},
        {"missing program", "x", missing, false,
         "ファイル " + missing + " が存在しません。\n\nパスおよびファイル名を確認してください。"},
        // Arguments belong in the parameters: the whole field is one path.
        {"program with arguments", "x", program + " -v", false,
         "ファイル " + program + " -v が存在しません。\n\nパスおよびファイル名を確認してください。"},
    };
    for (const Case& c : cases) {
        Put(8, "元のタイトル", program, 2, 6, 15, 0, c.timeSignal ? 1 : 0);
        editMode = 0;
        editSlot = 8;
        // A copy of the whole table, so that the comparison after the refusal covers the other
        // slots as well as the edited one.
        RegistEntry before[RegistSlotCount];
        memcpy(before, table, sizeof table);
        win16test::ClearModalLog();
        HWND dialog = 0;
        int16_t result = Run({
            [&](HWND h) {
                dialog = h;
                SetDlgItemText(h, IDC_TITLE_EDIT, c.title.c_str());
                SetDlgItemText(h, IDC_COMMAND_EDIT, c.command.c_str());
                // Moves the hour from 06 to 07 in the control only. After the refusal the edit
                // must still show 07 while the table holds 6, so neither the input is lost nor a
                // part of it stored.
                Scroll(h, IDC_HOUR_SCROLL, SB_LINEDOWN);
                // Enter in the editor presses OK. The message box opens and is answered before the
                // next step, which then finds the editor still open.
                win16test::PressKey(h, VK_RETURN);
            },
            [&](HWND h) {
                EXPECT_TRUE(IsWindowVisible(h)) << c.name;
                EXPECT_EQ(Text(h, IDC_TITLE_EDIT), c.title) << c.name;
                EXPECT_EQ(Text(h, IDC_COMMAND_EDIT), c.command) << c.name;
                EXPECT_EQ(Text(h, IDC_HOUR_EDIT), "07") << c.name;
            },
        });
        // The -1 comes from the driver's cancel after the second step, as closedByTest confirms;
        // the refused OK itself returned nothing.
        EXPECT_EQ(result, -1) << c.name;
        EXPECT_TRUE(closedByTest) << c.name;
        EXPECT_EQ(memcmp(before, table, sizeof table), 0) << c.name;
        std::vector<Modal> messages = Messages();
        // Exactly one message, even where several fields are at fault.
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].text, c.message) << c.name;
        EXPECT_EQ(messages[0].caption, "ドーンコール") << c.name;
        EXPECT_EQ(messages[0].style, MB_OK | MB_ICONEXCLAMATION) << c.name;
        EXPECT_EQ(messages[0].owner, dialog) << c.name;
    }
}

TEST_F(EntryEditor, OkAcceptsWhatNeedsNoProgramCheck)
{
    // Only an empty title is refused; one of spaces passes. For a time signal the command is not
    // looked at, but it is still stored as it stands.
    struct Case {
        const char* name;
        std::string title, command;
        bool clickTimeSignal;
    } cases[] = {
        {"title of spaces", "   ", program, false},
        {"time signal without command", "時報", "", true},
        // A former program entry turned time signal keeps its program, even
        // one that no longer exists.
        {"time signal keeping its program", "時報", "/no/such/program", true},
    };
    for (const Case& c : cases) {
        // Begins as a program entry, so one click on the time-signal box turns it into a time
        // signal. The minimized flag is 1 and has to survive that as well.
        Put(9, "元", program, 4, 6, 15, 1, 0);
        editMode = 0;
        editSlot = 9;
        win16test::ClearModalLog();
        int16_t result = Run({
            [&](HWND h) {
                SetDlgItemText(h, IDC_TITLE_EDIT, c.title.c_str());
                SetDlgItemText(h, IDC_COMMAND_EDIT, c.command.c_str());
                if (c.clickTimeSignal)
                    ClickControl(h, IDC_SIGNAL_CHECK);
            },
            [](HWND h) { ClickControl(h, IDOK); },
        });
        EXPECT_EQ(result, 9) << c.name;
        // Needed beside the result, because the driver would have answered a message box without
        // failing the test.
        EXPECT_TRUE(Messages().empty()) << c.name;
        const RegistEntry& e = table[9];
        EXPECT_STREQ(e.title, c.title.c_str()) << c.name;
        EXPECT_STREQ(e.command, c.command.c_str()) << c.name;
        EXPECT_STREQ(e.params, "-q") << c.name;
        EXPECT_STREQ(e.workDir, "/var/tmp") << c.name;
        EXPECT_EQ(e.startMinimized, 1) << c.name;
        EXPECT_EQ(e.timeSignal, c.clickTimeSignal ? 1 : 0) << c.name;
    }
}

// ---- what OK writes ----

TEST_F(EntryEditor, OkWritesExactlyTheEntryTheControlsShow)
{
    // The slot holds bytes behind its texts' ends that must not survive.
    Put(7, "old", program, 2, 5, 6);
    // "old" ends at index 3 and "-q" at index 2, so the filler starts right behind their 0 bytes
    // and the texts still read the same. If OK only copied the new text over the old, part of the
    // filler would remain.
    memset(table[7].title + 4, 'j', 20);
    memset(table[7].params + 3, 'j', 100);
    Put(8, "neighbour", program, 1, 1, 1);
    // Taken after the filler and the neighbour are in place; slot 7 in it is replaced by the
    // expected entry further down.
    RegistEntry before[RegistSlotCount];
    memcpy(before, table, sizeof table);
    editMode = 0;
    editSlot = 7;

    int16_t result = Run({
        [&](HWND h) {
            SetDlgItemText(h, IDC_TITLE_EDIT, "夜のバックアップ");
            SetDlgItemText(h, IDC_PARAMS_EDIT, "-a --all");
            SetDlgItemText(h, IDC_WORKDIR_EDIT, win16test::Cp932(dir.string()).c_str());
            SendDlgItemMessage(h, IDC_DAY_COMBO, CB_SETCURSEL, 5, 0);
            // The hour goes from 5 to 6 and, with the next line, the minute from 6 to 5, as
            // expected below.
            Scroll(h, IDC_HOUR_SCROLL, SB_LINEDOWN);
            Scroll(h, IDC_MINUTE_SCROLL, SB_LINEUP);
            ClickControl(h, IDC_MINIMIZED_CHECK);
        },
        [](HWND h) { ClickControl(h, IDOK); },
    });

    // Built on zeroed memory, because the comparison covers each byte of the structure and not
    // just its texts and numbers.
    RegistEntry expected;
    memset(&expected, 0, sizeof expected);
    strcpy(expected.title, "夜のバックアップ");
    strcpy(expected.command, program.c_str());
    strcpy(expected.params, "-a --all");
    strcpy(expected.workDir, win16test::Cp932(dir.string()).c_str());
    expected.day = 5;
    expected.hour = 6;
    expected.minute = 5;
    expected.startMinimized = 1;
    expected.timeSignal = 0;
    EXPECT_EQ(result, 7);
    EXPECT_EQ(memcmp(&table[7], &expected, sizeof expected), 0);
    // With the expected entry put into the copy, one comparison of the whole table shows that slot
    // 7 changed as it should and no other slot changed at all.
    memcpy(&before[7], &expected, sizeof expected);
    EXPECT_EQ(memcmp(before, table, sizeof table), 0) << "another slot changed";
}

TEST_F(EntryEditor, OkWritesANewEntryIntoTheFreeSlot)
{
    editMode = 1;
    editSlot = 0;
    // One step is enough: Enter closes the editor. If it did not, the driver would cancel and the
    // result would be -1 instead of slot 0, which is a valid result.
    int16_t result = Run({[&](HWND h) {
        SetDlgItemText(h, IDC_TITLE_EDIT, "新しい");
        SetDlgItemText(h, IDC_COMMAND_EDIT, program.c_str());
        win16test::PressKey(h, VK_RETURN);
    }});
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(table[0].title, "新しい");
    EXPECT_STREQ(table[0].command, program.c_str());
    EXPECT_EQ(table[0].day, DayEveryDay);
    EXPECT_EQ(table[0].hour, 0);
    EXPECT_EQ(table[0].minute, 0);
    EXPECT_EQ(table[0].timeSignal, 0);
    // The slot behind the new entry must stay free.
    EXPECT_EQ(table[1].title[0], '\0');
}

TEST_F(EntryEditor, TextsAreCutToTheirFieldsAtWholeCharacters)
{
    // A text field keeps one byte for its 0, so 47 bytes are usable in the title and 127 in the
    // others. 24 characters of two bytes need 48, so 23 are kept, 46 bytes. After "ab" only 22
    // fit, after "a" 23 fit exactly. 64 characters need 128 bytes, so 63 stay.
    struct Case {
        const char* name;
        int id;
        std::string text;
        std::string stored;
    } cases[] = {
        // 24 double-byte characters are 48 bytes: the 24th would be cut in half.
        {"kanji title", IDC_TITLE_EDIT, Repeat("あ", 24), Repeat("あ", 23)},
        {"odd start", IDC_TITLE_EDIT, Repeat("あ", 23, "ab"), Repeat("あ", 22, "ab")},
        {"exact fit", IDC_TITLE_EDIT, Repeat("あ", 23, "a"), Repeat("あ", 23, "a")},
        {"half-width katakana", IDC_TITLE_EDIT, Repeat("ｱ", 50), Repeat("ｱ", 47)},
        {"kanji parameters", IDC_PARAMS_EDIT, Repeat("漢", 64), Repeat("漢", 63)},
        // The second byte of this character is a backslash.
        {"exact fit of a directory", IDC_WORKDIR_EDIT, Repeat("表", 70, "/"), Repeat("表", 63, "/")},
    };
    for (const Case& c : cases) {
        Put(1, "x", program, 7, 0, 0);
        editMode = 0;
        editSlot = 1;
        int16_t result = Run({[&](HWND h) {
            // Setting the text from the program is not held to the typing limit, so the edit can
            // hold more than the field and OK has to do the cutting.
            SetDlgItemText(h, c.id, c.text.c_str());
            SendMessage(h, WM_COMMAND, IDOK, 0);
        }});
        ASSERT_EQ(result, 1) << c.name;
        // Picks the field that belongs to the control; the last branch serves the directory, the
        // one other control in the cases.
        const char* field = c.id == IDC_TITLE_EDIT    ? table[1].title
                            : c.id == IDC_PARAMS_EDIT ? table[1].params
                                                      : table[1].workDir;
        EXPECT_EQ(std::string(field), c.stored) << c.name;
    }
}

TEST_F(EntryEditor, ATitleFromAFileWithoutItsEndIsShownWholeAndStoredCut)
{
    Put(5, "", program, 1, 2, 3);
    // Fills the title to its last byte, which Put could not do since it always writes a 0 byte as
    // well.
    memcpy(table[5].title, Repeat("あ", 24).data(), TitleWidth);  // no 0 byte
    editMode = 0;
    editSlot = 5;
    int16_t result = Run({[](HWND h) {
        // All 24 characters must appear and nothing after them: the editor has to stop at the
        // field's width, not at a 0 byte.
        EXPECT_EQ(Text(h, IDC_TITLE_EDIT), Repeat("あ", 24));
        SendMessage(h, WM_COMMAND, IDOK, 0);
    }});
    EXPECT_EQ(result, 5);
    // Storing needs a byte for the end, so the last character goes and 46 bytes remain.
    EXPECT_EQ(std::string(table[5].title), Repeat("あ", 23));
}

TEST_F(EntryEditor, ADayCodeWithoutALabelIsKeptUnlessTheUserChoosesOne)
{
    // Code 9 has no label, so the box shows no selection. Left alone, 9 is written back; with 2
    // chosen, 2 is written. A stored -1 equals the box's own answer for no selection and must stay
    // -1 too.
    struct Case {
        int16_t stored;
        int chosen;  // -1: the user leaves the box alone
        int16_t written;
    } cases[] = {{9, -1, 9}, {-1, -1, -1}, {9, 2, 2}, {4, -1, 4}};
    for (const Case& c : cases) {
        Put(6, "x", program, c.stored, 1, 2);
        editMode = 0;
        editSlot = 6;
        int16_t result = Run({[&](HWND h) {
            // The labels cover codes 0 to 7; any other code must leave the box without a selection
            // instead of falling on a wrong day.
            EXPECT_EQ(SelectedDay(h), c.stored >= 0 && c.stored <= 7 ? c.stored : -1);
            // Setting the selection by message is how the test plays the user's choice; -1 skips
            // it.
            if (c.chosen >= 0)
                SendDlgItemMessage(h, IDC_DAY_COMBO, CB_SETCURSEL, (WPARAM)c.chosen, 0);
            SendMessage(h, WM_COMMAND, IDOK, 0);
        }});
        EXPECT_EQ(result, 6);
        EXPECT_EQ(table[6].day, c.written) << c.stored << " chosen " << c.chosen;
    }
}

// ---- leaving without writing ----

TEST_F(EntryEditor, CancelEscAndCloseLeaveTheSlotUntouched)
{
    struct Case {
        const char* name;
        int16_t mode;
        std::function<void(HWND)> leave;
    } cases[] = {
        {"Cancel button", 0, [](HWND h) { ClickControl(h, IDCANCEL); }},
        {"Esc", 0, [](HWND h) { win16test::PressKey(h, VK_ESCAPE); }},
        {"system Close", 0, [](HWND h) { PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Alt+F4", 0, [](HWND h) { win16test::PressKey(h, VK_F4, true); }},
        {"Cancel button, adding", 1, [](HWND h) { ClickControl(h, IDCANCEL); }},
        {"system Close, adding", 1, [](HWND h) { PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Case& c : cases) {
        memset(table, 0, sizeof table);
        Put(0, "残る", program, 1, 2, 3);
        editMode = c.mode;
        // Adding goes to the free slot 1, editing to the filled slot 0, so both an empty and a
        // used slot are shown to survive.
        editSlot = c.mode == 1 ? 1 : 0;
        RegistEntry before[RegistSlotCount];
        memcpy(before, table, sizeof table);
        HWND dialog = 0;
        // The first step changes the title, command, hour and time-signal box, so there is
        // something to throw away; the second leaves in the way under test.
        int16_t result = Run({
            [&](HWND h) {
                dialog = h;
                SetDlgItemText(h, IDC_TITLE_EDIT, "変えた");
                SetDlgItemText(h, IDC_COMMAND_EDIT, program.c_str());
                Scroll(h, IDC_HOUR_SCROLL, SB_LINEDOWN);
                ClickControl(h, IDC_SIGNAL_CHECK);
            },
            c.leave,
        });
        EXPECT_EQ(result, -1) << c.name;
        // A result of -1 alone would prove little, since the driver's own cancel gives the same.
        // This shows that the key, button or command closed the editor.
        EXPECT_FALSE(closedByTest) << c.name << " did not close the editor";
        EXPECT_FALSE(IsWindow(dialog)) << c.name;
        EXPECT_EQ(memcmp(before, table, sizeof table), 0) << c.name;
    }
}

TEST_F(EntryEditor, ASlotOutsideTheTableOpensNothing)
{
    // The values just below the first slot and just past the last one.
    for (int16_t slot : {-1, 30}) {
        editMode = 0;
        editSlot = slot;
        win16test::ClearModalLog();
        EXPECT_EQ(Run({}), -1) << slot;
        // The check that counts: had an editor opened, the driver would have cancelled it and the
        // result would be -1 all the same.
        EXPECT_TRUE(win16test::ModalLog().empty()) << slot;
    }
}

// ---- drops ----

TEST_F(EntryEditor, ADropPutsOnlyItsFirstFileIntoTheCommand)
{
    const std::string first = program;
    const std::string second = MakeFile("other.exe");
    // A path past 127 bytes is cut before a double-byte character that
    // would not fit whole: its 127th byte is the first half of the 63rd.
    const std::string longPath = "/a" + Repeat("長", 70);
    struct Case {
        const char* name;
        bool timeSignal;
        std::vector<std::string> paths;
        std::string command;
    } cases[] = {
        {"two files", false, {first, second}, first},
        {"on the disabled command of a time signal", true, {second}, second},
        {"a long path", false, {longPath}, "/a" + Repeat("長", 62)},
    };
    for (const Case& c : cases) {
        Put(10, "そのまま", "/old/command", 2, 3, 4, 0, c.timeSignal ? 1 : 0);
        editMode = 0;
        editSlot = 10;
        std::vector<std::string> utf8;
        for (const std::string& p : c.paths)
            utf8.push_back(win16test::Utf8(p));
        // A drop takes its paths in UTF-8, while the editor must show them in CP932, so the cases
        // are converted here and compared unconverted below.
        HDROP drop = win16::shell::CreateDrop(utf8, POINT{20, 20});
        ASSERT_NE(drop, 0);
        Run({
            [&](HWND h) { PostMessage(h, WM_DROPFILES, drop, 0); },
            [&](HWND h) {
                EXPECT_EQ(Text(h, IDC_COMMAND_EDIT), c.command) << c.name;
                // A drop on a time signal changes the text of the disabled command but must not
                // enable it.
                EXPECT_EQ(Enabled(h, IDC_COMMAND_EDIT), !c.timeSignal) << c.name;
                EXPECT_EQ(Text(h, IDC_TITLE_EDIT), "そのまま") << c.name;
                EXPECT_EQ(Text(h, IDC_PARAMS_EDIT), "-q") << c.name;
                EXPECT_EQ(Text(h, IDC_WORKDIR_EDIT), "/var/tmp") << c.name;
            },
        });
        // Index 0xFFFF asks for the number of files. Once the editor has released the drop, its
        // handle names none and the count is 0; a drop that was kept would still report its files.
        EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 0u) << c.name << ": the drop was not released";
    }
}

TEST_F(EntryEditor, ADropPendingWhenTheEditorOpensBecomesTheCommand)
{
    struct Case {
        const char* name;
        int16_t mode;
        const char* caption;
        const char* title;
        int day;
    } cases[] = {
        {"adding", 1, "実行ファイルの追加", "", DayEveryDay},
        // The pending drop wins whatever the mode.
        {"editing", 0, "実行ファイルの編集", "前から", 4},
    };
    for (const Case& c : cases) {
        // Both cases use slot 2 and store into it, so the table is cleared before each.
        memset(table, 0, sizeof table);
        Put(2, "前から", "/old/command", 4, 5, 6);
        editMode = c.mode;
        editSlot = 2;
        // Sets the handle and the flag as they stand when files were dropped before the editor
        // opened. Both must be in place before Run.
        dropHandle = win16::shell::CreateDrop({win16test::Utf8(program)}, POINT{5, 5});
        dropPending = 1;
        // Kept for the check after the run, whatever has become of dropHandle by then.
        HDROP drop = dropHandle;
        int16_t result = Run({[&](HWND h) {
            EXPECT_EQ(Caption(h), c.caption) << c.name;
            EXPECT_EQ(Text(h, IDC_COMMAND_EDIT), program) << c.name;
            EXPECT_EQ(Text(h, IDC_TITLE_EDIT), c.title) << c.name;
            EXPECT_EQ(SelectedDay(h), c.day) << c.name;
            // When adding, the title starts empty and OK would refuse it. The slot's old title is
            // not taken over in that mode, although the slot is in use.
            SetDlgItemText(h, IDC_TITLE_EDIT, "落とした");
            SendMessage(h, WM_COMMAND, IDOK, 0);
        }});
        EXPECT_EQ(result, 2) << c.name;
        EXPECT_STREQ(table[2].command, program.c_str()) << c.name;
        EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 0u) << c.name << ": the drop was not released";
    }
}

// ---- Browse ----

TEST_F(EntryEditor, BrowseChoosingAFileReplacesOnlyTheCommand)
{
    const std::string chosen = MakeFile("chosen.exe");
    Put(11, "x", "/old/command", 2, 3, 4);
    editMode = 0;
    editSlot = 11;
    HWND dialog = 0;
    Modal seen;
    // Runs while the open-file dialog is up. What it was opened with is copied, as the checks on
    // it come after the editor has closed.
    fileDialog = [&](const Modal& m) {
        seen = m;
        EXPECT_TRUE(win16test::ChooseFile(chosen));
    };
    Run({
        [&](HWND h) {
            dialog = h;
            // The open-file dialog opens, is answered and closes before the next step of the
            // editor runs, so that step already sees the chosen path.
            ClickControl(h, IDC_BROWSE);
        },
        [&](HWND h) {
            EXPECT_EQ(Text(h, IDC_COMMAND_EDIT), chosen);
            EXPECT_EQ(Text(h, IDC_PARAMS_EDIT), "-q");
            EXPECT_EQ(Text(h, IDC_WORKDIR_EDIT), "/var/tmp");
        },
    });
    EXPECT_EQ(seen.kind, ModalKind::OpenFileName);
    EXPECT_EQ(seen.caption, "実行ファイルの参照");
    EXPECT_EQ(seen.style, 0x1004);
    EXPECT_EQ(seen.owner, dialog);
    EXPECT_TRUE(Messages().empty());
}

// A letter typed on a button or a check box, which take no characters, is
// a mnemonic as with Alt; typed in an edit it is text.
TEST_F(EntryEditor, MnemonicsWorkWithoutAltWhereTheFocusTakesNoCharacters)
{
    const std::string chosen = MakeFile("chosen.exe");
    // Counts the open-file dialogs, so that B is shown to press Browse exactly once and the other
    // letters not at all.
    int browsed = 0;
    fileDialog = [&](const Modal&) {
        ++browsed;
        EXPECT_TRUE(win16test::ChooseFile(chosen));
    };
    // D on the OK button moves to the working directory, T on the check box to the title. C in the
    // title edit is text and leaves the focus there, and B on the Cancel button presses Browse.
    Run({
        [](HWND h) {
            SetFocus(GetDlgItem(h, IDOK));
            win16test::PressKey(h, 'D');
        },
        [](HWND h) {
            EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_WORKDIR_EDIT));
            SetFocus(GetDlgItem(h, IDC_SIGNAL_CHECK));
            win16test::PressKey(h, 'T');
        },
        [](HWND h) {
            EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_TITLE_EDIT));
            win16test::PressKey(h, 'C');
        },
        [](HWND h) {
            EXPECT_EQ(Text(h, IDC_TITLE_EDIT), "c");
            EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_TITLE_EDIT));
            SetFocus(GetDlgItem(h, IDCANCEL));
            win16test::PressKey(h, 'B');
            // The button shows itself pressed for a moment before it clicks.
            EXPECT_TRUE(win16test::WaitForQt(
                [h] { return (SendDlgItemMessage(h, IDC_BROWSE, BM_GETSTATE, 0, 0) & 0x0004) == 0; }));
        },
        [&](HWND h) {
            EXPECT_EQ(browsed, 1);
            EXPECT_EQ(Text(h, IDC_COMMAND_EDIT), chosen);
        },
    });
    // Repeated outside the steps, so it also holds if the last step was not reached or a second
    // dialog opened after it.
    EXPECT_EQ(browsed, 1);
}

TEST_F(EntryEditor, BrowseCancelledChangesNothing)
{
    Put(11, "x", "/old/command", 2, 3, 4);
    editMode = 0;
    editSlot = 11;
    // Shows that the dialog did open and was cancelled; an unchanged command alone would also
    // result from a button that does nothing.
    int fileDialogs = 0;
    fileDialog = [&](const Modal&) {
        ++fileDialogs;
        EXPECT_TRUE(win16test::CancelCommonDialog());
    };
    Run({
        [](HWND h) { ClickControl(h, IDC_BROWSE); },
        [](HWND h) { EXPECT_EQ(Text(h, IDC_COMMAND_EDIT), "/old/command"); },
    });
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(EntryEditor, ALongBrowsedPathIsTestedWholeAndStoredCut)
{
    // A folder name that puts the 127th byte of the full path on the first
    // half of a double-byte character.
    std::string base = win16test::Cp932(dir.string()) + "/";
    // Keeps the cut at byte 127 inside the long folder name, where the double-byte characters are.
    ASSERT_LT(base.size(), 100u);
    // The 127th byte is a first half only if an odd number of bytes remains after base. With 31
    // bytes, 96 remain, so a letter is added; 95 then hold 47 whole characters up to byte 126, and
    // byte 127 begins the 48th.
    if ((127 - base.size()) % 2 == 0)
        base += "d";
    std::string folder = base + Repeat("深", 60);
    // The folder has to exist under its UTF-8 name before the file can be written into it.
    fs::create_directories(win16test::Utf8(folder));
    std::string path = folder + "/tool.exe";
    std::ofstream(win16test::Utf8(path)) << "#!/bin/sh\n";
    ASSERT_GT(path.size(), 127u);

    Put(13, "x", "/old/command", 2, 3, 4);
    editMode = 0;
    editSlot = 13;
    fileDialog = [&](const Modal&) { EXPECT_TRUE(win16test::ChooseFile(path)); };
    int16_t result = Run({
        [](HWND h) { ClickControl(h, IDC_BROWSE); },
        [&](HWND h) {
            // The edit takes the whole path, beyond the field's 127 bytes; OK cuts it only when it
            // stores.
            EXPECT_EQ(Text(h, IDC_COMMAND_EDIT), path);
            SendMessage(h, WM_COMMAND, IDOK, 0);
        },
    });
    // The cut path names no file: had it been tested, OK would have refused.
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(result, 13);
    // 126 bytes and not 127, because the character that begins at the 127th is dropped whole.
    EXPECT_EQ(std::string(table[13].command), path.substr(0, 126));
}

// A file whose path holds a character CP932 cannot write, dropped on the
// editor or chosen with Browse: the editor refuses it with a message that
// names the character, and the command keeps its text.
TEST_F(EntryEditor, APathTheProfileCannotHoldIsRefusedAndTheCommandKept)
{
    // The file system's spelling, UTF-8; the characters are spelt as bytes,
    // since this file's texts are CP932.
    const std::string accented = dir.string() + "/caf\xC3\xA9.sh";
    std::ofstream(accented) << "#!/bin/sh\n";
    // Run passes this window to the editor as its owner. The fixture does not destroy it, so the
    // test does so at its end.
    owner = CreateWindow("static", AppTitle, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
    ASSERT_NE(owner, 0);
    struct Case {
        const char* what;
        Step offer;
    } cases[] = {
        {"dropped", [&](HWND h) { EXPECT_FALSE(win16test::DropFiles(h, {accented}, 30, 30)); }},
        {"browsed", [&](HWND h) { ClickControl(h, IDC_BROWSE); }},
    };
    // Set for both cases though only Browse opens the dialog. The path is given in the file
    // system's own spelling, since CP932 has none for it.
    fileDialog = [&](const Modal&) { EXPECT_TRUE(win16test::ChooseFileByNativePath(accented)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must show exactly one message, so the log may not hold the one before.
        win16test::ClearModalLog();
        Put(12, "x", "/old/command", 2, 3, 4);
        editMode = 0;
        editSlot = 12;
        int16_t result = Run({
            c.offer,
            [](HWND) { win16test::RunPendingMessages(); },
            [](HWND h) { EXPECT_EQ(Text(h, IDC_COMMAND_EDIT), "/old/command"); },
        });
        // The steps never press OK, so the driver cancels the editor after the last one.
        EXPECT_EQ(result, -1);
        ASSERT_EQ(Messages().size(), 1u);
        const Modal m = Messages()[0];
        EXPECT_EQ(m.caption, AppTitle);
        EXPECT_EQ(m.style, (UINT)(MB_OK | MB_ICONEXCLAMATION));
        // Looks for the character between Japanese corner brackets, in UTF-8. The check uses
        // shownText because a CP932 text could not hold the character.
        EXPECT_NE(m.shownText.find("\xE3\x80\x8C\xC3\xA9\xE3\x80\x8D"), std::string::npos) << m.shownText;
        EXPECT_NE(m.shownText.find(accented), std::string::npos) << m.shownText;
        EXPECT_STREQ(table[12].command, "/old/command");
    }
    DestroyWindow(owner);
}

}  // namespace
