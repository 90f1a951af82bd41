// SPDX-License-Identifier: MIT
// The order of the messages that the layer sends for an action: one table
// per action of the messages the platform sends, in order, compared with
// what the window procedures of the test's windows record.  A message the
// platform sends but the layer does not (yet) is marked optional, so the
// table reads against the platform's documentation and the layer's gaps
// stay visible; painting's own messages, timers and text queries are not
// recorded.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "win16/dialog_impl.h"
#include "win16/testing/win16test.h"

namespace {

// Messages the platform sends that the layer does not define for the
// program.
constexpr UINT kWmCancelMode = 0x001F;
constexpr UINT kWmSetFont = WM_SETFONT;

enum Flags {
    kSent = 0,
    kOptional = 1,  // the platform sends it; the layer may not
};

// One expected message: which window gets it, the message, its wParam
// ("*" for any; a window's role for a window handle; else a number), and
// whether it must come.
struct Message {
    const char* window;
    UINT message;
    const char* wParam;
    int flags;
};

struct Recorded {
    std::string window;
    UINT message;
    std::string wParam;
};

std::vector<Recorded> recorded;
std::vector<std::pair<HWND, std::string>> roles;

std::string RoleOf(HWND hwnd)
{
    if (hwnd == 0)
        return "0";
    for (const auto& [h, role] : roles)
        if (h == hwnd)
            return role;
    return "other window";
}

bool Recordable(UINT message)
{
    switch (message) {
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_CTLCOLOR:
    case WM_TIMER:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETDLGCODE: return false;
    default: return true;
    }
}

void Record(HWND hwnd, UINT message, WPARAM wParam)
{
    if (!Recordable(message))
        return;
    bool handle = message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_INITDIALOG;
    recorded.push_back({RoleOf(hwnd), message, handle ? RoleOf((HWND)wParam) : std::to_string(wParam)});
}

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Record(hwnd, message, wParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LPARAM initParam = 0;

BOOL RecordingDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    Record(hDlg, message, wParam);
    if (message == WM_INITDIALOG) {
        initParam = lParam;
        return TRUE;
    }
    return FALSE;
}

std::string Name(UINT message)
{
    static const struct {
        UINT message;
        const char* name;
    } names[] = {
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"},
        {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_ENABLE, "WM_ENABLE"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {WM_NCCREATE, "WM_NCCREATE"},
        {WM_NCDESTROY, "WM_NCDESTROY"},
        {WM_INITDIALOG, "WM_INITDIALOG"},
        {kWmCancelMode, "WM_CANCELMODE"},
        {kWmSetFont, "WM_SETFONT"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
    };
    for (const auto& n : names)
        if (n.message == message)
            return n.name;
    char hex[16];
    snprintf(hex, sizeof hex, "0x%04X", message);
    return hex;
}

std::string Text(const std::string& window, UINT message, const std::string& wParam)
{
    return window + " " + Name(message) + "(" + wParam + ")";
}

// Wine's rule: each recorded message must be the next expected one; an
// optional message that does not come is passed over.
void ExpectSequence(const std::vector<Message>& expected, const char* action)
{
    std::string want, got;
    for (const Message& m : expected)
        want += "\n  " + Text(m.window, m.message, m.wParam) + (m.flags & kOptional ? "  (optional)" : "");
    for (const Recorded& r : recorded)
        got += "\n  " + Text(r.window, r.message, r.wParam);
    size_t e = 0;
    bool ok = true;
    for (const Recorded& r : recorded) {
        while (e < expected.size() && (expected[e].flags & kOptional) &&
               !(r.window == expected[e].window && r.message == expected[e].message))
            ++e;
        if (e == expected.size() || r.window != expected[e].window || r.message != expected[e].message ||
            (std::string(expected[e].wParam) != "*" && r.wParam != expected[e].wParam)) {
            ok = false;
            break;
        }
        ++e;
    }
    for (; ok && e < expected.size(); ++e)
        ok = expected[e].flags & kOptional;
    EXPECT_TRUE(ok) << action << ": expected" << want << "\nrecorded" << got;
    recorded.clear();
}

// ---- the tables ----

const std::vector<Message> kCreateTopLevel = {
    {"main", WM_NCCREATE, "0", kOptional},
    {"main", WM_CREATE, "0", kSent},
};
// A visible child is sized and placed as it is created.
const std::vector<Message> kCreateChild = {
    {"child", WM_NCCREATE, "0", kOptional},   {"child", WM_CREATE, "0", kSent},
    {"child", WM_SIZE, "*", kOptional},       {"child", WM_MOVE, "*", kOptional},
    {"child", WM_SHOWWINDOW, "1", kOptional},
};
const std::vector<Message> kShowTopLevel = {
    {"main", WM_SHOWWINDOW, "1", kOptional}, {"main", WM_ACTIVATE, "1", kOptional},
    {"main", WM_SETFOCUS, "0", kOptional},   {"main", WM_SIZE, "*", kOptional},
    {"main", WM_MOVE, "*", kOptional},
};
// Another top-level window made active: the one that was loses the
// activation first, then the new one gains it and, as DefWindowProc does on
// WM_ACTIVATE, the focus.
const std::vector<Message> kActivate = {
    {"other", WM_ACTIVATE, "0", kOptional},
    {"main", WM_ACTIVATE, "1", kOptional},
    {"other", WM_KILLFOCUS, "main", kOptional},
    {"main", WM_SETFOCUS, "other", kOptional},
};
const std::vector<Message> kFocusFromNowhere = {{"child", WM_SETFOCUS, "0", kSent}};
const std::vector<Message> kFocusMoves = {
    {"child", WM_KILLFOCUS, "main", kSent},
    {"main", WM_SETFOCUS, "child", kSent},
};
const std::vector<Message> kFocusAgain = {};
const std::vector<Message> kFocusToNowhere = {{"main", WM_KILLFOCUS, "0", kSent}};
const std::vector<Message> kDisable = {
    {"main", kWmCancelMode, "0", kOptional},
    {"main", WM_ENABLE, "0", kSent},
};
const std::vector<Message> kEnable = {{"main", WM_ENABLE, "1", kSent}};
const std::vector<Message> kUnchanged = {};
// The window first, then its children; each forgets its memory after its
// children have.
const std::vector<Message> kDestroyWithChild = {
    {"main", WM_SHOWWINDOW, "0", kOptional}, {"main", WM_DESTROY, "0", kSent},   {"child", WM_DESTROY, "0", kSent},
    {"child", WM_NCDESTROY, "0", kSent},     {"main", WM_NCDESTROY, "0", kSent},
};
// A dialog's start: its font, WM_INITDIALOG with the focus it will get and
// the caller's parameter, the owner's focus going to the dialog, then the
// owner disabled for as long as the dialog runs.
const std::vector<Message> kDialogStarts = {
    {"dialog", kWmSetFont, "*", kOptional},  {"dialog", WM_INITDIALOG, "*", kSent},
    {"main", WM_KILLFOCUS, "*", kSent},      {"main", kWmCancelMode, "0", kOptional},
    {"main", WM_ENABLE, "0", kSent},         {"dialog", WM_SHOWWINDOW, "1", kOptional},
    {"dialog", WM_ACTIVATE, "*", kOptional}, {"main", WM_ACTIVATE, "0", kOptional},
};
// Its end: hidden by EndDialog, the owner enabled again before the dialog
// is destroyed, so that the activation goes back to the owner.
const std::vector<Message> kDialogEnds = {
    {"dialog", WM_SHOWWINDOW, "0", kOptional}, {"main", WM_ENABLE, "1", kSent},
    {"dialog", WM_ACTIVATE, "0", kOptional},   {"main", WM_ACTIVATE, "*", kOptional},
    {"main", WM_SETFOCUS, "*", kOptional},     {"dialog", WM_DESTROY, "0", kSent},
    {"dialog", WM_NCDESTROY, "0", kSent},
};

const DLGITEMTEMPLATE_DEF kItems[] = {
    {"button", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 8, 40, 14},
};
const DLGTEMPLATE_DEF kDialog = {"SEQUENCE", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
                                 10,         6,
                                 100,        50,
                                 "sequence", 10,
                                 "System",   kItems,
                                 1};

class MessageSequence : public testing::Test {
protected:
    void SetUp() override
    {
        recorded.clear();
        roles.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "Sequence";
        RegisterClass(&wc);  // again for each test: that fails, and that is all
    }

    void TearDown() override
    {
        win16test::ResetModalHandler();
        if (IsWindow(main))
            DestroyWindow(main);
        win16test::RunPendingMessages();
        roles.clear();
    }

    HWND CreateMain(DWORD style)
    {
        main = CreateWindow("Sequence", "main", style, 10, 10, 200, 100, 0, 0, 0, nullptr);
        return main;
    }

    HWND CreateChild()
    {
        child = CreateWindow("Sequence", "child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, main, (HMENU)5, 0, nullptr);
        return child;
    }

    // The handle is known only once CreateWindow returns: the messages
    // that it sent are named after it.
    void Known(HWND hwnd, const char* role)
    {
        for (Recorded& r : recorded)
            if (r.window == "other window")
                r.window = role;
        roles.push_back({hwnd, role});
    }

    HWND main = 0, child = 0;
};

constexpr DWORD kOverlapped = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

TEST_F(MessageSequence, CreateShowAndDestroy)
{
    Known(CreateMain(kOverlapped), "main");
    ExpectSequence(kCreateTopLevel, "CreateWindow of a hidden top-level window");
    ShowWindow(main, SW_SHOWNORMAL);
    ExpectSequence(kShowTopLevel, "ShowWindow(SW_SHOWNORMAL)");
    Known(CreateChild(), "child");
    ExpectSequence(kCreateChild, "CreateWindow of a visible child");
    DestroyWindow(main);
    ExpectSequence(kDestroyWithChild, "DestroyWindow of a window with a child");
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(MessageSequence, ActivationOfAnotherWindow)
{
    Known(CreateMain(kOverlapped | WS_VISIBLE), "main");
    HWND other = CreateWindow("Sequence", "other", kOverlapped | WS_VISIBLE, 40, 40, 200, 100, 0, 0, 0, nullptr);
    Known(other, "other");
    win16test::RunPendingMessages();
    SetActiveWindow(other);
    SetFocus(other);
    recorded.clear();
    SetActiveWindow(main);
    ExpectSequence(kActivate, "SetActiveWindow(main)");
    DestroyWindow(other);
    recorded.clear();
}

TEST_F(MessageSequence, FocusMovesWithKillBeforeSet)
{
    Known(CreateMain(kOverlapped | WS_VISIBLE), "main");
    Known(CreateChild(), "child");
    win16test::RunPendingMessages();
    SetFocus(0);
    recorded.clear();
    SetFocus(child);
    ExpectSequence(kFocusFromNowhere, "SetFocus(child) with the focus nowhere");
    SetFocus(main);
    ExpectSequence(kFocusMoves, "SetFocus(main) from the child");
    SetFocus(main);
    ExpectSequence(kFocusAgain, "SetFocus(main) again");
    SetFocus(0);
    ExpectSequence(kFocusToNowhere, "SetFocus(0)");
}

TEST_F(MessageSequence, EnableTellsOnlyOfAChange)
{
    Known(CreateMain(kOverlapped | WS_VISIBLE), "main");
    win16test::RunPendingMessages();
    recorded.clear();
    EnableWindow(main, FALSE);
    ExpectSequence(kDisable, "EnableWindow(FALSE)");
    EnableWindow(main, FALSE);
    ExpectSequence(kUnchanged, "EnableWindow(FALSE) of a disabled window");
    EnableWindow(main, TRUE);
    ExpectSequence(kEnable, "EnableWindow(TRUE)");
    EnableWindow(main, TRUE);
    ExpectSequence(kUnchanged, "EnableWindow(TRUE) of an enabled window");
}

TEST_F(MessageSequence, DialogStartsAndEnds)
{
    Known(CreateMain(kOverlapped | WS_VISIBLE), "main");
    win16test::RunPendingMessages();
    SetFocus(main);
    recorded.clear();
    bool up = false;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        if (m.idleCalls == 0) {
            up = true;
            Known(m.hwnd, "dialog");
            ExpectSequence(kDialogStarts, "DialogBox up");
            EndDialog(m.hwnd, 7);
        }
        return 0;
    });
    EXPECT_EQ(DialogBoxIndirectParam(0, &kDialog, main, RecordingDialogProc, 33), 7);
    ASSERT_TRUE(up);
    EXPECT_EQ(initParam, 33);
    ExpectSequence(kDialogEnds, "EndDialog and the dialog's end");
}

}  // namespace
