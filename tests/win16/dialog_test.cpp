// SPDX-License-Identifier: MIT

// The dialog manager: templates in dialog units, WM_INITDIALOG and focus,
// the keyboard's Enter and Esc, the system Close, the owner disabled while a
// dialog runs, and message boxes as the tests see them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>

#include "win16/dialog_impl.h"
#include "win16/window_impl.h"
#include "win16/testing/win16test.h"

namespace {

// Runs real modal dialogs and plays the user from inside their loop. A test installs a modal
// handler first, because the DialogBox call that follows does not return until the dialog has
// ended; the handler then presses keys, reads state or ends the dialog. ProbeProc logs the
// messages it gets in this shared list and ends the dialog with the command's id, so a test can
// check both the log and the returned result. The handler is global too and has to be reset after
// use, as it may refer to a test's locals.
std::vector<std::string> events;

// Only 102 has WS_TABSTOP, and the focus test relies on its being the second item. Its rectangle
// is the one the geometry test measures.
const DLGITEMTEMPLATE_DEF items[] = {
    {"static", "one", 101, WS_CHILD | WS_VISIBLE | SS_LEFT, 8, 8, 40, 8},
    {"static", "two", 102, WS_CHILD | WS_VISIBLE | SS_LEFT | WS_TABSTOP, 8, 20, 40, 16},
};
// The last value is the number of entries in items and must be changed along with them.
const DLGTEMPLATE_DEF dialog = {"PROBE",  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
                                10,       6,
                                100,      50,
                                "probe",  10,
                                "System", items,
                                2};

BOOL ProbeProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // The log notes whether control 101 can already be found, which shows that the controls
        // exist before WM_INITDIALOG is sent.
        events.push_back("init " + std::to_string(lParam) + (GetDlgItem(hDlg, 101) ? " with items" : ""));
        return TRUE;
    case WM_COMMAND:
        events.push_back("command " + std::to_string(wParam));
        // The command's id becomes the dialog's result, so Enter, arriving as command 1, makes
        // DialogBoxIndirectParam return IDOK.
        EndDialog(hDlg, wParam);
        return TRUE;
    case WM_SYSCOMMAND:
        if (wParam == SC_CLOSE)
            events.push_back("close");
        // Returning FALSE leaves the close to the dialog manager, which turns it into the IDCANCEL
        // command; TRUE would stop it here and the dialog would stay open.
        return FALSE;
    default: return FALSE;
    }
}

class Dialogs : public testing::Test {
protected:
    void SetUp() override { events.clear(); }
    void TearDown() override { win16test::ResetModalHandler(); }

    // Runs the probe dialog; act drives it once it is up.
    int Run(std::function<void(HWND)> act, LPARAM param = 0)
    {
        win16test::SetModalHandler([act](const win16test::Modal& m) {
            // The action runs once, on the first idle call. If the dialog is still up after 20
            // more, it is ended with -2, a result no test expects, so a lost key fails the test
            // instead of hanging it.
            if (m.idleCalls == 0)
                act(m.hwnd);
            else if (m.idleCalls > 20)
                EndDialog(m.hwnd, -2);
            return 0;
        });
        return DialogBoxIndirectParam(0, &dialog, 0, ProbeProc, param);
    }
};

TEST_F(Dialogs, InitDialogComesWithTheControlsAndTheParameter)
{
    EXPECT_EQ(Run([](HWND h) { EndDialog(h, 5); }, 77), 5);
    // Stops the test here if nothing was logged, since the next line reads the first entry.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], "init 77 with items");
}

TEST_F(Dialogs, GeometryIsInDialogUnitsOfEightBySixteen)
{
    RECT item{}, client{};
    // The measuring is done while the dialog is up, as its window handles are no longer valid once
    // it has ended.
    Run([&](HWND h) {
        RECT r;
        GetWindowRect(GetDlgItem(h, 102), &r);
        POINT p{r.left, r.top};
        ScreenToClient(h, &p);
        // The sums are computed as int, and brace initialization refuses to narrow them without
        // the casts.
        item = RECT{p.x, p.y, (int16_t)(p.x + r.right - r.left), (int16_t)(p.y + r.bottom - r.top)};
        GetClientRect(h, &client);
        EndDialog(h, 0);
    });
    // A horizontal unit is a quarter of 8 pixels and a vertical one an eighth of 16, so both are 2
    // pixels: 100 by 50 units give 200 by 100, and item 102 at 8, 20 with size 40 by 16 lands at
    // 16, 40 with size 80 by 32.
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);
    EXPECT_EQ(item.left, 16);
    EXPECT_EQ(item.top, 40);
    EXPECT_EQ(item.right - item.left, 80);
    EXPECT_EQ(item.bottom - item.top, 32);
}

// ProbeProc returns TRUE without setting a focus, which leaves the choice to the dialog manager;
// it has to pass over 101, which takes no Tab.
TEST_F(Dialogs, TrueFromInitDialogFocusesTheFirstTabStop)
{
    HWND focus = 0, expected = 0;
    Run([&](HWND h) {
        focus = GetFocus();
        expected = GetDlgItem(h, 102);
        EndDialog(h, 0);
    });
    EXPECT_EQ(focus, expected);
}

// A dialog whose controls take no Tab (the time signal) over an owner whose
// control had the focus: the dialog holds the focus itself, and Enter and
// Esc reach it instead of the owner's control.
const DLGITEMTEMPLATE_DEF frameOnly[] = {
    {"static", "", 1041, WS_CHILD | WS_VISIBLE | SS_WHITEFRAME, 0, 0, 100, 24},
};
const DLGTEMPLATE_DEF noTabStops =
    {"NOTABS", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 100, 24, "", 10, "System", frameOnly, 1};

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(Dialogs, WithoutTabStopsTheDialogHoldsTheFocusAndTakesEnterAndEsc)
{
    HWND owner = win16test::CreateTestWindow("FOCUSOWNER", OwnerProc, 200, 100);
    HWND button = CreateWindow("button", "watch", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 10, 10, 80, 30, owner,
                               (HMENU)6, 0, nullptr);
    struct Case {
        const char* name;
        int key;
        int result;
    } cases[] = {{"Enter", VK_RETURN, IDOK}, {"Esc", VK_ESCAPE, IDCANCEL}};
    for (const Case& c : cases) {
        // The focus is put on the owner's button before each dialog, so that the dialog has to
        // take it away each time.
        SetFocus(button);
        HWND focus = 0, hDlg = 0;
        win16test::SetModalHandler([&](const win16test::Modal& m) {
            if (m.idleCalls == 0) {
                hDlg = m.hwnd;
                // Read before the key is pressed, because the key ends the dialog and moves the
                // focus again.
                focus = GetFocus();
                win16test::PressKey(m.hwnd, c.key);
            } else if (m.idleCalls > 20) {
                EndDialog(m.hwnd, -2);
            }
            return 0;
        });
        events.clear();
        EXPECT_EQ(DialogBoxIndirectParam(0, &noTabStops, owner, ProbeProc, 0), c.result) << c.name;
        EXPECT_EQ(focus, hDlg) << c.name;
    }
    win16test::DestroyTestWindow(owner);
}

// The owner gets the activation back when its dialog ends; a minimized owner
// takes it as an icon, as on the platform, and no desktop is asked to
// activate its window, which some would restore.
TEST_F(Dialogs, EndingOverAMinimizedOwnerLeavesItMinimized)
{
    HWND owner = win16test::CreateTestWindow("ICONOWNER", OwnerProc, 200, 100);
    ShowWindow(owner, SW_SHOWNORMAL);
    ShowWindow(owner, SW_MINIMIZE);
    QWidget* frame = win16::Wnd(owner)->frame;
    ASSERT_TRUE(frame->isMinimized());
    win16test::SetModalHandler([](const win16test::Modal& m) {
        // Makes the dialog's frame the active one for Qt, so that ending it really has an
        // activation to hand back.
        QApplication::setActiveWindow(win16::Wnd(m.hwnd)->frame);
        EndDialog(m.hwnd, IDOK);
        return 0;
    });
    EXPECT_EQ(DialogBoxIndirectParam(0, &noTabStops, owner, ProbeProc, 0), IDOK);
    // Lets activations and state changes still queued by the ending take effect before the owner
    // is checked.
    QApplication::processEvents();
    EXPECT_TRUE(IsIconic(owner));
    EXPECT_TRUE(frame->isMinimized());
    // The layer's active window and Qt's are checked separately: the owner is active for the
    // program while its frame is not for Qt.
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_NE(QApplication::activeWindow(), frame) << "the desktop was asked to activate the minimized window";
    win16test::DestroyTestWindow(owner);
}

TEST_F(Dialogs, KeysAndCloseBecomeCommands)
{
    // The tail is what ProbeProc logs after its init entry. Alt+F4 gives "close" and then "command
    // 2", while Esc goes straight to "command 2".
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        int result;
        std::vector<std::string> tail;
    } cases[] = {
        {"Enter", [](HWND h) { win16test::PressKey(h, VK_RETURN); }, IDOK, {"command 1"}},
        {"Esc", [](HWND h) { win16test::PressKey(h, VK_ESCAPE); }, IDCANCEL, {"command 2"}},
        {"Alt+F4", [](HWND h) { win16test::PressKey(h, VK_F4, true); }, IDCANCEL, {"close", "command 2"}},
        {"system Close", [](HWND h) { PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL, {"close", "command 2"}},
    };
    for (const Case& c : cases) {
        events.clear();
        EXPECT_EQ(Run(c.act), c.result) << c.name;
        // Skips the init entry; this needs at least one event in the log, which WM_INITDIALOG
        // supplies.
        std::vector<std::string> tail(events.begin() + 1, events.end());
        EXPECT_EQ(tail, c.tail) << c.name;
    }
}

TEST_F(Dialogs, ProcInstancesArePairedAndTemplatesFoundByName)
{
    // Counted relative to the start, so instances still held from elsewhere do not matter.
    int before = win16::LiveProcInstances();
    FARPROC p = MakeProcInstance((FARPROC)ProbeProc, 0);
    EXPECT_EQ(win16::LiveProcInstances(), before + 1);
    FreeProcInstance(p);
    EXPECT_EQ(win16::LiveProcInstances(), before);
    EXPECT_EQ(DialogBox(0, "NO SUCH TEMPLATE", 0, ProbeProc), -1);
}

TEST_F(Dialogs, MessageBoxIsSeenWithItsTextCaptionAndFlags)
{
    // The log outlives a single test, and the checks below rely on these two boxes being its
    // entries 0 and 1.
    win16test::ClearModalLog();
    std::string text = win16test::Cp932("ファイル\nです");
    // The handler's return value is the box's result, so even the MB_OK box below answers IDRETRY.
    win16test::SetModalHandler([](const win16test::Modal&) { return IDRETRY; });
    EXPECT_EQ(MessageBox(0, text.c_str(), nullptr, MB_RETRYCANCEL | MB_ICONEXCLAMATION), IDRETRY);
    EXPECT_EQ(MessageBox(0, "b", "caption", MB_OK), IDRETRY);
    ASSERT_EQ(win16test::ModalLog().size(), 2u);
    const win16test::Modal& first = win16test::ModalLog()[0];
    EXPECT_EQ(first.kind, win16test::ModalKind::MessageBox);
    EXPECT_EQ(first.text, text);
    EXPECT_FALSE(first.captionGiven);
    EXPECT_EQ(first.style, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
    EXPECT_TRUE(win16test::ModalLog()[1].captionGiven);
    EXPECT_EQ(win16test::ModalLog()[1].caption, "caption");
}

TEST(DialogItems, GetDlgItemIntReadsUnsignedNumbers)
{
    // 65535 is the largest value a 16-bit UINT holds, so 65536 fails instead of wrapping round. A
    // leading blank is skipped, and a minus sign is refused because the call asks for an unsigned
    // number.
    struct Case {
        const char* text;
        UINT value;
        BOOL translated;
    } cases[] = {{"07", 7, TRUE},        {" 23", 23, TRUE},   {"", 0, FALSE},  {"x1", 0, FALSE},
                 {"65535", 65535, TRUE}, {"65536", 0, FALSE}, {"-1", 0, FALSE}};
    for (const Case& c : cases) {
        // Neither 99 nor 2 is an expected answer, so a call that left either variable unwritten
        // would show.
        UINT value = 99;
        BOOL translated = 2;
        win16test::SetModalHandler([&](const win16test::Modal& m) {
            SetDlgItemText(m.hwnd, 101, c.text);
            value = GetDlgItemInt(m.hwnd, 101, &translated, FALSE);
            EndDialog(m.hwnd, 0);
            return 0;
        });
        DialogBoxIndirectParam(0, &dialog, 0, ProbeProc, 0);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(translated, c.translated) << c.text;
    }
    // This test does not use the fixture, so it has to drop the handler itself; the handler refers
    // to locals of the loop that are gone by now.
    win16test::ResetModalHandler();
}

}  // namespace
