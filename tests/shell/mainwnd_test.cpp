// SPDX-License-Identifier: MIT

// The main window: its list and count, Delete, Add with a full table, drops,
// the double click, and watching only while minimized.
#include "program_fixture.h"

#include "win16/shell_impl.h"

namespace {

using MainWindow = Program;

// Each case is a whole run of the program: the entries go to the profile, and one step reads the
// list and the count while the window exists. The checks wait until the run is over, when only the
// copies are needed.
TEST_F(MainWindow, ListShowsEachEntryInColumnsWithTheCount)
{
    // The entries to store, the lines expected from top to bottom with tabs between the columns,
    // and the count label's text.
    struct Case {
        const char* name;
        std::function<void(MainWindow*)> fill;
        std::vector<std::string> lines;
        const char* count;
    } cases[] = {
        {"empty", [](MainWindow*) {}, {}, "00/30"},
        {"several",
         [](MainWindow* t) {
             // The slots are out of time order on purpose: slot 20 at 00:00 must come first and
             // slot 3 at 23:59 last. The last argument of 1 is what puts the star before the
             // title, and the two entries at 07:05 check a tie.
             t->Store(3, "夕方", 6, 23, 59);
             t->Store(7, "朝", DayEveryDay, 7, 5, 1);
             t->Store(12, "会議", 3, 7, 5);
             t->Store(20, "週", 0, 0, 0);
         },
         {"00:00\t日\t週", "07:05\t--\t*朝", "07:05\t水\t会議", "23:59\t土\t夕方"},
         "04/30"},
        {"a day code from a foreign file", [](MainWindow* t) { t->Store(0, "x", 9, 1, 2); }, {"01:02\t??\tx"}, "01/30"},
        {"a title that fills its field",
         [](MainWindow* t) { t->Store(0, std::string(TitleWidth, 'x').c_str(), 1, 1, 2); },
         {"01:02\t月\t" + std::string(TitleWidth, 'x')},
         "01/30"},
    };
    for (const Case& c : cases) {
        // Every case needs an empty table, so the set-up runs again here: the four entries of
        // "several" would otherwise still count in the next case, which expects 01/30.
        SetUp();
        c.fill(this);
        WriteProfile();
        std::vector<std::string> lines;
        std::string count;
        Run({[&] {
            lines = Lines();
            count = Text(hCountLabel);
        }});
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
}

TEST_F(MainWindow, IsDrawnByItsControlsAndKeepsNoImageOfItsOwn)
{
    // The list, the buttons and the count are controls; the window itself
    // shows only its background, which needs no backing image.
    Store(0, "朝", DayEveryDay, 7, 0);
    WriteProfile();
    // Starts as true so that the test fails if the step is never reached.
    bool hasImage = true;
    Run({[&] {
        win16test::RunPendingMessages();
        hasImage = win16test::HasBackingImage(hMainWnd);
    }});
    EXPECT_FALSE(hasImage);
}

TEST_F(MainWindow, ThirtyEntriesFillTheCount)
{
    // The minute differs in every slot while day and hour wrap round: slot 29 gets day 5, hour 5
    // and minute 29. The equal titles must not merge entries.
    for (int i = 0; i < RegistSlotCount; ++i)
        Store(i, "e", (int16_t)(i % 8), (int16_t)(i % 24), (int16_t)i);
    WriteProfile();
    std::string count;
    size_t lines = 0;
    Run({[&] {
        count = Text(hCountLabel);
        lines = Lines().size();
    }});
    EXPECT_EQ(count, "30/30");
    EXPECT_EQ(lines, 30u);
}

// The steps build on one another: three lines stay three after No, then shrink to two, one and
// none, with the list and selection recorded after each step.
TEST_F(MainWindow, DeleteAsksAndSelectsTheSameOrTheLastLine)
{
    Store(0, "一", DayEveryDay, 7, 0);
    Store(1, "二", 1, 8, 0);
    Store(2, "三", 2, 9, 30);
    WriteProfile();
    // Only four questions are expected. The fifth answer keeps a wrong extra question within the
    // vector, so that the check of the number asked reports it.
    std::vector<int> answers = {IDNO, IDYES, IDYES, IDYES, IDYES};
    size_t asked = 0;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        EXPECT_EQ(m.kind, win16test::ModalKind::MessageBox);
        return answers[asked++];
    });
    std::vector<std::vector<std::string>> seen;
    std::vector<int16_t> selections;
    auto remember = [&] {
        seen.push_back(Lines());
        selections.push_back(Selection());
    };
    // Both messages are sent, not posted, so the question has been answered and the list refilled
    // by the time the result is recorded.
    auto deleteLine = [&](int line) {
        SendMessage(hList, LB_SETCURSEL, (WPARAM)line, 0);
        SendMessage(hMainWnd, WM_COMMAND, IDC_DELETE, 0);
        remember();
    };
    Run({[&] { deleteLine(2); },  // No
         [&] { deleteLine(2); },  // the last of three: the new last line is selected
         [&] { deleteLine(0); },  // the first: the same index stays selected
         [&] { deleteLine(0); },  // the only line: nothing is selected
         [&] {
             SendMessage(hMainWnd, WM_COMMAND, IDC_DELETE, 0);  // nothing selected: nothing asked
             remember();
         }});
    // Stops the test here if the number is wrong, since the first log entry is read next.
    ASSERT_EQ(asked, 4u);
    const win16test::Modal& first = win16test::ModalLog()[0];
    EXPECT_EQ(first.text, "09:30 火 三\n\n上記の登録を削除しますか？");
    EXPECT_EQ(first.caption, AppTitle);
    EXPECT_EQ(first.style, MB_YESNO);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].size(), 3u);
    EXPECT_EQ(selections[0], 2);
    EXPECT_EQ(seen[1], (std::vector<std::string>{"07:00\t--\t一", "08:00\t月\t二"}));
    EXPECT_EQ(selections[1], 1);
    EXPECT_EQ(seen[2], (std::vector<std::string>{"08:00\t月\t二"}));
    EXPECT_EQ(selections[2], 0);
    EXPECT_TRUE(seen[3].empty());
    EXPECT_EQ(selections[3], LB_ERR);
    EXPECT_TRUE(seen[4].empty());
    // Each confirmed delete was saved: the file holds an empty table.
    EXPECT_EQ(SavedSlot(0).title[0], '\0');
}

// Add and a drop must end in the same message box, and the drop must also give its handle back
// although no editor took it.
TEST_F(MainWindow, FullTableRefusesAddAndReleasesADrop)
{
    for (int i = 0; i < RegistSlotCount; ++i)
        Store(i, "e", DayEveryDay, 1, (int16_t)i);
    WriteProfile();
    win16test::SetModalHandler([](const win16test::Modal& m) {
        EXPECT_EQ(m.kind, win16test::ModalKind::MessageBox) << "no editor opens";
        return IDOK;
    });
    HDROP drop = 0;
    // A start value that cannot pass for the 0 files expected of a released drop.
    UINT filesAfter = 99;
    Run({[&] { SendMessage(hMainWnd, WM_COMMAND, IDC_ADD, 0); },
         [&] {
             // The message is posted, so it is handled after this step returns and the next step
             // can look at the handle.
             drop = win16::shell::CreateDrop({"/bin/true"}, POINT{10, 10});
             PostMessage(hMainWnd, WM_DROPFILES, drop, 0);
         },
         [&] { filesAfter = DragQueryFile(drop, 0xFFFF, nullptr, 0); }});
    ASSERT_EQ(win16test::ModalLog().size(), 2u);
    for (const win16test::Modal& m : win16test::ModalLog()) {
        EXPECT_EQ(m.text, "これ以上は登録できません");
        EXPECT_EQ(m.caption, AppTitle);
        EXPECT_EQ(m.style, MB_OK);
    }
    EXPECT_EQ(filesAfter, 0u) << "the drop was released";
    EXPECT_EQ(dropPending, 0);
    EXPECT_EQ(dropHandle, 0);
}

TEST_F(MainWindow, DropOnTheMinimizedWindowRestoresItAndOpensTheEditorWithThePath)
{
    bool restored = false;
    std::string caption, command;
    // The editor is modal, so its state can only be read from in here. The handler also has to
    // cancel it, or the run would not go on.
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        if (m.kind == win16test::ModalKind::DialogBox && m.templateName == "REGIST") {
            // Read while the editor is open, which proves that the window was restored before the
            // editor appeared and not after it closed.
            restored = !IsIconic(hMainWnd);
            caption = Text(m.hwnd);
            char text[256] = "";
            GetDlgItemText(m.hwnd, IDC_COMMAND_EDIT, text, sizeof text);
            command = text;
            SendMessage(m.hwnd, WM_COMMAND, IDCANCEL, 0);
        }
        return 0;
    });
    Run({[&] { ShowWindow(hMainWnd, SW_MINIMIZE); },
         [&] {
             PostMessage(hMainWnd, WM_DROPFILES, win16::shell::CreateDrop({"/bin/true"}, POINT{5, 5}), 0);
         }});
    EXPECT_TRUE(restored);
    EXPECT_EQ(caption, "実行ファイルの追加");
    EXPECT_EQ(command, "/bin/true");
    EXPECT_EQ(dropPending, 0);
}

TEST_F(MainWindow, ADropThatTheProfileCannotHoldIsRefusedNamingTheCharacter)
{
    // Paths are UTF-8, as the file manager gives them; the characters are
    // spelt as bytes, since this file's texts are CP932.
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        std::string refused;  // the character named, UTF-8; empty: the drop is taken
    } cases[] = {
        {"a path CP932 can write", {"/bin/true"}, ""},
        {"an accented letter", {"/tmp/caf\xC3\xA9.sh"}, "\xC3\xA9"},
        {"an emoji", {"/tmp/\xF0\x9F\x98\x80/run"}, "\xF0\x9F\x98\x80"},
        {"the first of two files", {"/tmp/caf\xC3\xA9.sh", "/bin/true"}, "\xC3\xA9"},
        // Only the first file makes the entry: a second that CP932 cannot
        // write does not stop it.
        {"the second of two files", {"/bin/true", "/tmp/caf\xC3\xA9.sh"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused case expects exactly one box, so those of earlier cases must not be counted.
        win16test::ClearModalLog();
        // Differs from an empty command field, so an editor that opened without a path is not
        // mistaken for none.
        std::string command = "(no editor)";
        win16test::SetModalHandler([&](const win16test::Modal& m) {
            if (m.kind == win16test::ModalKind::DialogBox) {
                char text[256] = "";
                GetDlgItemText(m.hwnd, IDC_COMMAND_EDIT, text, sizeof text);
                command = text;
                SendMessage(m.hwnd, WM_COMMAND, IDCANCEL, 0);
            }
            return IDOK;
        });
        bool taken = false;
        // The refusal is told once the desktop has finished the drop.
        Run({[&] { taken = win16test::DropFiles(hMainWnd, c.paths, 40, 80); },
             [] { win16test::RunPendingMessages(); }});
        EXPECT_EQ(dropPending, 0);
        if (c.refused.empty()) {
            EXPECT_TRUE(taken);
            EXPECT_EQ(command, c.paths[0]);
            continue;
        }
        EXPECT_FALSE(taken);
        EXPECT_EQ(command, "(no editor)");
        ASSERT_EQ(win16test::ModalLog().size(), 1u);
        const win16test::Modal& m = win16test::ModalLog()[0];
        EXPECT_EQ(m.kind, win16test::ModalKind::MessageBox);
        EXPECT_EQ(m.caption, AppTitle);
        EXPECT_EQ(m.style, (UINT)(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(m.owner, hMainWnd);
        // The box names the character between Japanese quotes, and the path.
        EXPECT_NE(m.shownText.find("\xE3\x80\x8C" + c.refused + "\xE3\x80\x8D"), std::string::npos) << m.shownText;
        EXPECT_NE(m.shownText.find(c.paths[0]), std::string::npos) << m.shownText;
        // A refused drop must leave nothing in the saved table either.
        EXPECT_EQ(SavedSlot(0).title[0], '\0');
    }
}

TEST_F(MainWindow, DoubleClickOpensTheEditorForThatLine)
{
    Store(0, "朝", DayEveryDay, 7, 0);
    Store(1, "夜", DayEveryDay, 22, 0);
    WriteProfile();
    std::string caption, title;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        caption = Text(m.hwnd);
        char text[64] = "";
        GetDlgItemText(m.hwnd, IDC_TITLE_EDIT, text, sizeof text);
        title = text;
        SendMessage(m.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    Run({[&] {
        SendMessage(hList, LB_SETCURSEL, 1, 0);
        PostMessage(hMainWnd, WM_COMMAND, IDC_LIST, MAKELPARAM(hList, LBN_DBLCLK));
    }});
    EXPECT_EQ(caption, "実行ファイルの編集");
    EXPECT_EQ(title, "夜");
}

TEST_F(MainWindow, WatchesOnlyWhileMinimizedAndTheWatchButtonMinimizes)
{
    // The clock stands at the entry's own minute, so whether it runs depends only on the state of
    // the window.
    win16test::SetLocalNow(2026, 12, 16, 7, 30, 0);
    Store(0, "朝", DayEveryDay, 7, 30);
    WriteProfile();
    // Starts at 0, so the -1 expected below must have been read by the second step.
    int32_t minuteWhileOpen = 0;
    bool minimized = false;
    Run({[&] { win16test::FireTimer(hMainWnd, WatchTimer); },
         [&] {
             minuteWhileOpen = lastWatchMinute;
             PostMessage(hMainWnd, WM_COMMAND, IDC_WATCH, MAKELPARAM(hWatchButton, BN_CLICKED));
         },
         [&] {
             minimized = IsIconic(hMainWnd);
             // The same timer as in the first step, now with the window minimized.
             win16test::FireTimer(hMainWnd, WatchTimer);
         }});
    EXPECT_EQ(minuteWhileOpen, -1);
    EXPECT_TRUE(minimized);
    // The remainder by 60 is the minute within the hour, 30 for 07:30.
    EXPECT_EQ(lastWatchMinute % 60, 30);
    // The timer fired twice but one launch is logged: the firing with the window open started
    // nothing.
    ASSERT_EQ(win16test::ShellLog().size(), 1u);
    EXPECT_EQ(win16test::ShellLog()[0].file, "/bin/true");
}

}  // namespace
