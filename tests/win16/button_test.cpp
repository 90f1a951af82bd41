// SPDX-License-Identifier: MIT

// Buttons as the user works them: clicks reach the parent as BN_CLICKED from
// the layer's loop, check boxes and radio buttons follow the original
// platform's check rules (automatic radio buttons exclusive per group, yet
// clearable all at once by the program), disabled buttons take nothing, and
// check boxes and group boxes draw in the colours their parent gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <string>
#include <vector>

#include "win16/testing/win16test.h"

namespace {

// The tests put buttons into a parent window, work them with simulated clicks, keys and messages,
// and check what the parent's procedure noted in the variables below. A click's WM_COMMAND arrives
// only when the layer's loop runs, so pending messages are run before commands is read. Those
// variables are shared by all tests: SetUp resets the records and the brush, and a test that
// checks several steps clears commands between them.
struct Command {
    WPARAM id;
    HWND control;
    WORD code;
};
std::vector<Command> commands;  // WM_COMMAND as the parent received them
int parentPresses = 0;          // WM_LBUTTONDOWN that reached the parent itself
COLORREF parentText = 0;        // what the parent answers to WM_CTLCOLOR for buttons
HBRUSH parentBrush = 0;         // 0: the parent leaves buttons to the default colours

// WM_COMMAND carries the control in the low word of lParam and the notification code in the high
// word. A button's WM_CTLCOLOR is answered here only while parentBrush is set; otherwise it goes
// on to DefWindowProc. The brush stays the test's own, which has to delete it.
LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: commands.push_back({wParam, (HWND)LOWORD(lParam), HIWORD(lParam)}); return 0;
    case WM_LBUTTONDOWN: ++parentPresses; return 0;
    case WM_CTLCOLOR:
        if (HIWORD(lParam) == CTLCOLOR_BTN && parentBrush != 0) {
            SetTextColor((HDC)wParam, parentText);
            return (LRESULT)parentBrush;
        }
        break;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class Buttons : public testing::Test {
protected:
    void SetUp() override
    {
        parent = win16test::CreateTestWindow("BUTTONTEST", ParentProc, 420, 300);
        ASSERT_NE(parent, 0);
        // Lets the messages of the window's creation arrive before the records are cleared, so
        // that they do not count for the test.
        win16test::RunPendingMessages();
        commands.clear();
        parentPresses = 0;
        parentBrush = 0;
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        win16test::RunPendingMessages();
        // Still set only if a test ended before it deleted its brush. The window goes first, as
        // its buttons could ask for the brush while they paint.
        if (parentBrush)
            DeleteObject(parentBrush);
        parentBrush = 0;
        MSG m;
        // Takes what is left in the queue without dispatching it, so that no message of this test
        // reaches the next one.
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
            ;
    }

    // For a child window the menu argument holds the control's identifier. The order of the calls
    // matters, since radio button groups follow the order in which the controls were made.
    HWND Add(const char* text, DWORD style, int id, int x, int y, int width = 120, int height = 20)
    {
        return CreateWindow("button", text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent, (HMENU)(WORD)id,
                            0, nullptr);
    }

    // A click near the right end of a button, well away from the short
    // label and the indicator: the original platform's buttons take it
    // anywhere in their window.
    void ClickButton(HWND button)
    {
        RECT r;
        GetWindowRect(button, &r);
        POINT p{(int16_t)(r.right - 4), (int16_t)((r.top + r.bottom) / 2)};
        ScreenToClient(parent, &p);
        // The click goes to the parent at that point, not straight to the button, so a disabled or
        // framed button is met as the pointer would meet it. A button of 120 x 20 at (20, 20) is
        // clicked at (136, 30).
        win16test::Click(parent, p.x, p.y);
        win16test::RunPendingMessages();
    }

    UINT Check(HWND button) { return (UINT)SendMessage(button, BM_GETCHECK, 0, 0); }

    HWND parent = 0;
};

TEST_F(Buttons, ClickPostsBnClickedWithTheButtonInLParamAndTakesTheFocus)
{
    const DWORD styles[] = {BS_PUSHBUTTON,   BS_DEFPUSHBUTTON, BS_CHECKBOX,
                            BS_AUTOCHECKBOX, BS_RADIOBUTTON,   BS_AUTORADIOBUTTON};
    for (DWORD style : styles) {
        HWND other = Add("other", BS_PUSHBUTTON, 90, 200, 200);
        HWND button = Add("x", style | WS_TABSTOP, 1017, 20, 20);
        // The focus starts elsewhere, so finding it on the button afterwards proves that the click
        // moved it.
        SetFocus(other);
        commands.clear();
        ClickButton(button);
        ASSERT_EQ(commands.size(), 1u) << "style " << style;
        EXPECT_EQ(commands[0].id, 1017);
        EXPECT_EQ(commands[0].control, button);
        EXPECT_EQ(commands[0].code, BN_CLICKED);
        EXPECT_EQ(GetFocus(), button) << "style " << style;
        DestroyWindow(button);
        DestroyWindow(other);
        win16test::RunPendingMessages();
    }
}

TEST_F(Buttons, OnlyTheAutomaticKindsChangeTheirStateWhenClicked)
{
    // An automatic check box toggles, while an automatic radio button that is checked stays
    // checked. The other kinds leave the change to the program, yet each click still sends one
    // notification.
    struct Case {
        DWORD style;
        UINT before, after;
    } cases[] = {
        {BS_CHECKBOX, 0, 0},        {BS_CHECKBOX, 1, 1},        {BS_AUTOCHECKBOX, 0, 1},
        {BS_AUTOCHECKBOX, 1, 0},    {BS_RADIOBUTTON, 0, 0},     {BS_RADIOBUTTON, 1, 1},
        {BS_AUTORADIOBUTTON, 0, 1}, {BS_AUTORADIOBUTTON, 1, 1}, {BS_PUSHBUTTON, 0, 0},
    };
    for (const Case& c : cases) {
        HWND button = Add("x", c.style, 7, 20, 20);
        SendMessage(button, BM_SETCHECK, c.before, 0);
        ASSERT_EQ(Check(button), c.before) << "style " << c.style;
        commands.clear();
        ClickButton(button);
        EXPECT_EQ(Check(button), c.after) << "style " << c.style << " from " << c.before;
        EXPECT_EQ(commands.size(), 1u) << "style " << c.style;
        DestroyWindow(button);
        win16test::RunPendingMessages();
    }
}

// Five position buttons form one group from the first control on; a check
// box follows in the same group; a second group starts with WS_GROUP.
TEST_F(Buttons, AutomaticRadioButtonsAreExclusivePerGroupAndTheProgramMayClearThemAll)
{
    std::vector<HWND> first, second;
    // The identifiers run from 1026 to 1030 here and from 1040 to 1042 in the second group, so the
    // clicks on first[4] and second[2] must arrive as 1030 and 1042.
    for (int i = 0; i < 5; ++i)
        first.push_back(Add("p", BS_AUTORADIOBUTTON | WS_TABSTOP, 1026 + i, 10, 10 + 24 * i));
    HWND box = Add("c", BS_AUTOCHECKBOX | WS_TABSTOP, 1031, 10, 130);
    for (int i = 0; i < 3; ++i)
        second.push_back(Add("q", BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0), 1040 + i, 200, 10 + 24 * i));
    SendMessage(first[2], BM_SETCHECK, 1, 0);
    SendMessage(second[0], BM_SETCHECK, 1, 0);
    SendMessage(box, BM_SETCHECK, 1, 0);
    win16test::RunPendingMessages();
    EXPECT_TRUE(commands.empty()) << "BM_SETCHECK notifies nothing";

    ClickButton(first[4]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Check(first[i]), i == 4 ? 1u : 0u) << "first group, button " << i;
    EXPECT_EQ(Check(box), 1u) << "a check box in the group is no radio button";
    EXPECT_EQ(Check(second[0]), 1u) << "the other group stays";

    ClickButton(second[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Check(second[i]), i == 2 ? 1u : 0u) << "second group, button " << i;
    EXPECT_EQ(Check(first[4]), 1u);

    // Clearing goes button by button and must not make the layer check another one: a group may
    // stand with none checked.
    for (HWND h : first)
        SendMessage(h, BM_SETCHECK, 0, 0);
    win16test::RunPendingMessages();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Check(first[i]), 0u) << "cleared by the program, button " << i;

    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].id, 1030);
    EXPECT_EQ(commands[1].id, 1042);
}

TEST_F(Buttons, DisabledButtonsTakeNoClickAndNoKey)
{
    const DWORD styles[] = {BS_PUSHBUTTON, BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON};
    for (DWORD style : styles) {
        HWND button = Add("x", style | WS_TABSTOP, 1013, 20, 20);
        // The button has the focus before it is disabled, so the space key is tried where it would
        // otherwise have worked.
        SetFocus(button);
        EnableWindow(button, FALSE);
        ClickButton(button);
        win16test::PressKey(button, VK_SPACE);
        win16test::RunPendingMessages();
        EXPECT_TRUE(commands.empty()) << "style " << style;
        EXPECT_EQ(Check(button), 0u) << "style " << style;

        // The same click at the same point now counts, which shows that it missed nothing before
        // and that only the disabled state held it back.
        EnableWindow(button, TRUE);
        ClickButton(button);
        EXPECT_EQ(commands.size(), 1u) << "enabled again, style " << style;
        commands.clear();
        DestroyWindow(button);
        win16test::RunPendingMessages();
    }
}

TEST_F(Buttons, SpaceAndTheMnemonicClickAsTheMouseDoes)
{
    HWND box = Add("x", BS_AUTOCHECKBOX | WS_TABSTOP, 1014, 20, 20);
    HWND push = Add("push", BS_PUSHBUTTON | WS_TABSTOP, 1017, 20, 60);
    SetFocus(box);
    win16test::PressKey(box, VK_SPACE);
    win16test::RunPendingMessages();
    EXPECT_EQ(Check(box), 1u);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, 1014);

    // The mnemonic comes with the text the program sets; Qt clicks the
    // button once it has shown it pressed for a moment.
    std::string text = win16test::Cp932("追加(&A)...");
    SetWindowText(push, text.c_str());
    char back[32] = "";
    GetWindowText(push, back, sizeof back);
    EXPECT_EQ(std::string(back), text);
    commands.clear();
    // The key goes to the parent while the check box has the focus, so the button has to be found
    // by its mnemonic alone.
    win16test::PressKey(parent, 'A', true);
    QElapsedTimer waited;
    waited.start();
    // Qt's events must run for the button to be released, and then the layer's loop to deliver the
    // WM_COMMAND. After five seconds the test fails instead of hanging.
    while (commands.empty() && waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        win16test::RunPendingMessages();
    }
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, 1017);
    EXPECT_EQ(commands[0].control, push);
}

TEST_F(Buttons, StateBitsAndTheDefaultLook)
{
    HWND box = Add("x", BS_CHECKBOX | WS_TABSTOP, 1, 20, 20);
    SendMessage(box, BM_SETCHECK, 1, 0);
    SendMessage(box, BM_SETSTATE, 1, 0);
    // 0x0001 is checked and 0x0004 is pressed, together 0x0005; the mask leaves out 0x0008, the
    // focus. With the press taken back and the focus set, 0x0001 and 0x0008 give the 0x0009 below.
    EXPECT_EQ(SendMessage(box, BM_GETSTATE, 0, 0) & 0x0007, 0x0005);
    SendMessage(box, BM_SETSTATE, 0, 0);
    SetFocus(box);
    EXPECT_EQ(SendMessage(box, BM_GETSTATE, 0, 0), 0x0009);

    // Two buttons alike but for the default look; BM_SETSTYLE moves it.
    HWND plain = Add("OK", BS_PUSHBUTTON, 2, 20, 60, 100, 30);
    HWND def = Add("OK", BS_DEFPUSHBUTTON, 3, 20, 100, 100, 30);
    // Neither button may have the focus, or its mark would make the two pictures differ for a
    // reason other than the default look.
    SetFocus(0);
    win16test::RunPendingMessages();
    win16test::Grab plainLook = win16test::GrabWindow(plain);
    win16test::Grab defaultLook = win16test::GrabWindow(def);
    // Two empty pictures would make the comparisons that follow meaningless.
    ASSERT_GT(plainLook.width, 0);
    EXPECT_NE(plainLook.pixels, defaultLook.pixels);

    SendMessage(def, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendMessage(plain, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    win16test::RunPendingMessages();
    EXPECT_EQ(win16test::GrabWindow(def).pixels, plainLook.pixels);
    EXPECT_EQ(win16test::GrabWindow(plain).pixels, defaultLook.pixels);
    // The low four bits of the style hold the kind of button, so BM_SETSTYLE has to change the
    // stored style as well as the look.
    EXPECT_EQ(GetWindowLong(plain, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLong(def, GWL_STYLE) & 0x0F, BS_PUSHBUTTON);
}

// One pixel of exactly this colour is enough; pixels blended with the background at the edges of
// letters do not count.
bool Shows(const win16test::Grab& g, COLORREF color)
{
    for (COLORREF c : g.pixels)
        if (c == color)
            return true;
    return false;
}

TEST_F(Buttons, CheckBoxesRadioButtonsAndGroupBoxesTakeTheParentsTextColour)
{
    const COLORREF red = RGB(0xFF, 0, 0);
    const DWORD styles[] = {BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON, BS_GROUPBOX};
    for (DWORD style : styles) {
        HWND button = Add("MMMM", style, 5, 20, 20, 120, 40);
        win16test::RunPendingMessages();
        EXPECT_FALSE(Shows(win16test::GrabWindow(button), red)) << "style " << style;

        parentText = red;
        parentBrush = CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF));
        // Setting the two variables repaints nothing; the button asks its parent for colours again
        // when it is next painted.
        InvalidateRect(button, nullptr, TRUE);
        win16test::RunPendingMessages();
        EXPECT_TRUE(Shows(win16test::GrabWindow(button), red)) << "style " << style;

        DestroyWindow(button);
        win16test::RunPendingMessages();
        DeleteObject(parentBrush);
        // Back to 0 so that the next style is first drawn in the default colours and TearDown does
        // not delete the brush again.
        parentBrush = 0;
    }
}

// The group box comes after the control it frames, as in a dialog template.
TEST_F(Buttons, GroupBoxTakesNoClickAndNoFocus)
{
    // The group box covers (10, 10) to (210, 110) and the check box lies within it, so the click
    // at (126, 50) falls inside both and must reach the check box.
    HWND box = Add("c", BS_AUTOCHECKBOX | WS_TABSTOP, 1031, 30, 40, 100, 20);
    HWND group = Add(" group ", BS_GROUPBOX, 1032, 10, 10, 200, 100);
    SetFocus(box);
    ClickButton(box);
    EXPECT_EQ(Check(box), 1u);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].control, box);

    commands.clear();
    // This point is inside the group box but below the check box, which ends at y = 60. The press
    // falls through to the parent, and a count of 1 also shows that the first click did not reach
    // it.
    win16test::Click(parent, 100, 90);
    win16test::RunPendingMessages();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(parentPresses, 1);
    EXPECT_NE(GetFocus(), group);
}

}  // namespace
