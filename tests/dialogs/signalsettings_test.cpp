// SPDX-License-Identifier: MIT

// The time-signal settings dialog: what it opens with, the position buttons,
// the auto-erase check box and its group, every scroll code of the erase
// time, the colour picker and the sample, and which ways of closing store
// what.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../schedule/schedule_fixture.h"
#include "dialog_driver.h"
#include "dialogs/signalsettings.h"
#include "resources/ids.h"
#include "signal/signal.h"
#include "win16/dialog_impl.h"

namespace {

using win16test::Modal;
using win16test::ModalKind;
using Step = DialogDriver::Step;

// The position buttons by position code.
const int PositionIds[PositionCount] = {IDC_POS_TOPLEFT, IDC_POS_TOPRIGHT, IDC_POS_CENTER, IDC_POS_BOTTOMLEFT,
                                        IDC_POS_BOTTOMRIGHT};
const int AutoEraseGroupIds[4] = {IDC_ERASE_GROUP, IDC_ERASE_UNIT, IDC_ERASE_VALUE, IDC_ERASE_SCROLL};

const COLORREF White = RGB(0xFF, 0xFF, 0xFF);

HWND Bar(HWND hDlg)
{
    return GetDlgItem(hDlg, IDC_ERASE_SCROLL);
}

// The scroll bar's message as the bar itself sends it.
void Scroll(HWND hDlg, UINT code, WORD position = 0)
{
    SendMessage(hDlg, WM_HSCROLL, code, MAKELPARAM(position, Bar(hDlg)));
}

bool Checked(HWND hDlg, int id)
{
    return SendDlgItemMessage(hDlg, id, BM_GETCHECK, 0, 0) == 1;
}

// The identifier of the one checked position button, 0 for none, -1 for
// more than one.
int CheckedPosition(HWND hDlg)
{
    int found = 0;
    for (int id : PositionIds)
        if (Checked(hDlg, id))
            found = found == 0 ? id : -1;
    return found;
}

// 1 when all four erase-time controls are enabled, 0 when all are disabled,
// -1 when they disagree.
int GroupEnabled(HWND hDlg)
{
    int enabled = 0;
    for (int id : AutoEraseGroupIds)
        enabled += IsWindowEnabled(GetDlgItem(hDlg, id)) ? 1 : 0;
    return enabled == 4 ? 1 : enabled == 0 ? 0 : -1;
}

void ClickArrow(HWND hDlg, bool right)
{
    ClickBarArrow(hDlg, IDC_ERASE_SCROLL, right);
}

// What the dialog shows inside the sample's frame, in client coordinates.
struct Sample {
    win16test::Grab grab;
    int dx = 0, dy = 0;  // the client origin within the grab
    RECT frame{};        // the frame control

    COLORREF At(int x, int y) const { return grab.At(x + dx, y + dy); }
    size_t InsideArea() const { return (size_t)((frame.right - frame.left - 2) * (frame.bottom - frame.top - 2)); }

    // Pixels of one colour strictly inside the frame.
    std::vector<POINT> Find(COLORREF color) const
    {
        std::vector<POINT> found;
        for (int y = frame.top + 1; y < frame.bottom - 1; ++y)
            for (int x = frame.left + 1; x < frame.right - 1; ++x)
                if (At(x, y) == color)
                    found.push_back({(int16_t)x, (int16_t)y});
        return found;
    }

    // The pixels strictly inside the frame, row by row.
    std::vector<COLORREF> Inside() const
    {
        std::vector<COLORREF> pixels;
        for (int y = frame.top + 1; y < frame.bottom - 1; ++y)
            for (int x = frame.left + 1; x < frame.right - 1; ++x)
                pixels.push_back(At(x, y));
        return pixels;
    }
};

Sample GrabSample(HWND hDlg)
{
    Sample s;
    s.grab = win16test::GrabWindow(hDlg);
    // The grab holds what the layer draws: the client area alone when the
    // desktop draws the caption and the frame.
    RECT window, client;
    GetWindowRect(hDlg, &window);
    GetClientRect(hDlg, &client);
    POINT origin{0, 0};
    ClientToScreen(hDlg, &origin);
    if (s.grab.width != client.right || s.grab.height != client.bottom) {
        s.dx = origin.x - window.left;
        s.dy = origin.y - window.top;
    }
    ChildClientRect(hDlg, IDC_COLOR_SAMPLE, &s.frame);
    return s;
}

// The sample as it should look: the frame's own edge left alone, the inside
// filled with the background colour, and the text in the text colour across
// the middle of it.
void ExpectSample(const Sample& s, COLORREF text, COLORREF back, const std::string& what)
{
    const RECT& f = s.frame;
    ASSERT_GT(s.grab.width, 0) << what;
    EXPECT_EQ(s.At(f.left, f.top), White) << what;
    EXPECT_EQ(s.At(f.right - 1, f.bottom - 1), White) << what;
    EXPECT_EQ(s.At(f.left + 1, f.top + 1), back) << what;
    EXPECT_EQ(s.At(f.right - 2, f.bottom - 2), back) << what;
    EXPECT_EQ(s.At(f.left + 1, (f.top + f.bottom) / 2), back) << what;
    std::vector<POINT> ink = s.Find(text);
    ASSERT_GT(ink.size(), 40u) << what;
    // Centred both ways: as much room on either side of the text's ink.
    int left = f.right, right = f.left, top = f.bottom, bottom = f.top;
    for (POINT p : ink) {
        left = std::min<int>(left, p.x);
        right = std::max<int>(right, p.x);
        top = std::min<int>(top, p.y);
        bottom = std::max<int>(bottom, p.y);
    }
    EXPECT_NEAR(left - (f.left + 1), (f.right - 2) - right, 2) << what;
    EXPECT_NEAR(top - (f.top + 1), (f.bottom - 2) - bottom, 2) << what;
}

// Paints the inside of the frame black, so that a drawing of the sample
// shows.
void Blacken(HWND hDlg)
{
    RECT r;
    FrameInside(hDlg, IDC_COLOR_SAMPLE, &r);
    HDC hdc = GetDC(hDlg);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(hdc, &r, black);
    DeleteObject(black);
    ReleaseDC(hDlg, hdc);
}

class SignalSettingsDialog : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        win16test::UseTemporaryQtSettings();
    }

    // Runs the dialog through its runner, one step on each idle turn of its
    // loop.  Each colour picker that opens is answered by the next entry of
    // driver.pickers.  The dialog has to end with the last step; one that
    // stays open fails the test and is ended here.  Returns whether it ended
    // in time.
    bool Run(std::vector<Step> steps, HWND owner = 0)
    {
        driver.Run(steps, [owner] {
            RunSignalSettingsDialog(0, owner);
            return 0;
        });
        return !driver.LeftOpen();
    }

    static void Cancel(HWND hDlg) { SendMessage(hDlg, WM_COMMAND, IDCANCEL, 0); }
    static void Ok(HWND hDlg) { SendMessage(hDlg, WM_COMMAND, IDOK, 0); }

    DialogDriver driver;
};

TEST_F(SignalSettingsDialog, OpensWithTheDefaults)
{
    ASSERT_EQ(ProfileSettings.signalTextColor, 0x00FF8080u);
    ASSERT_EQ(ProfileSettings.signalBackColor, 0x00800000u);
    int position = 0, low = -1, high = -1, thumb = -1, group = -1;
    bool checkBox = false, firstHasFocus = false;
    std::string shown, caption(64, '\0');
    Sample sample;
    EXPECT_TRUE(Run({[&](HWND h) {
        position = CheckedPosition(h);
        checkBox = Checked(h, IDC_AUTOERASE_CHECK);
        shown = Text(h, IDC_ERASE_VALUE);
        thumb = GetScrollPos(Bar(h), SB_CTL);
        GetScrollRange(Bar(h), SB_CTL, &low, &high);
        group = GroupEnabled(h);
        firstHasFocus = GetFocus() == GetDlgItem(h, IDC_POS_TOPLEFT);
        GetWindowText(h, caption.data(), (int)caption.size());
        sample = GrabSample(h);
        Cancel(h);
    }}));
    EXPECT_EQ(position, IDC_POS_CENTER);
    EXPECT_TRUE(checkBox);
    EXPECT_EQ(shown, " 3");
    EXPECT_EQ(thumb, 3);
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 10);
    EXPECT_EQ(group, 1);
    EXPECT_TRUE(firstHasFocus);
    EXPECT_STREQ(caption.c_str(), "時報の設定");
    ExpectSample(sample, 0x00FF8080, 0x00800000, "defaults");
}

// Stored values are shown as they are; OK then stores what the dialog
// shows: the checked button's code (0 when none is), the check box's state
// and the erase time unchanged.
TEST_F(SignalSettingsDialog, OpensWithStoredValuesAndOkStoresWhatItShows)
{
    struct Case {
        int16_t position, autoErase, eraseSeconds;
        int checkedId;  // 0: none
        bool checkBox;
        const char* shown;
        int thumb;  // the bar keeps its thumb within 2 to 10
        int16_t storedPosition, storedAutoErase;
    } cases[] = {
        {0, 1, 2, IDC_POS_TOPLEFT, true, " 2", 2, 0, 1},
        {1, 0, 10, IDC_POS_TOPRIGHT, false, "10", 10, 1, 0},
        {2, 1, 5, IDC_POS_CENTER, true, " 5", 5, 2, 1},
        {3, 5, 7, IDC_POS_BOTTOMLEFT, true, " 7", 7, 3, 1},  // any non-zero autoErase is on
        {4, 0, 3, IDC_POS_BOTTOMRIGHT, false, " 3", 3, 4, 0},
        {5, 1, 12, 0, true, "12", 10, 0, 1},
        {-1, 0, 1, 0, false, " 1", 2, 0, 0},
    };
    for (const Case& c : cases) {
        ProfileSettings.signalPosition = c.position;
        ProfileSettings.autoErase = c.autoErase;
        ProfileSettings.eraseSeconds = c.eraseSeconds;
        int checkedId = -2, thumb = -1, group = -1;
        bool checkBox = !c.checkBox;
        std::string shown;
        EXPECT_TRUE(Run({[&](HWND h) {
            checkedId = CheckedPosition(h);
            checkBox = Checked(h, IDC_AUTOERASE_CHECK);
            shown = Text(h, IDC_ERASE_VALUE);
            thumb = GetScrollPos(Bar(h), SB_CTL);
            group = GroupEnabled(h);
            Ok(h);
        }}));
        std::string what = "position " + std::to_string(c.position);
        EXPECT_EQ(checkedId, c.checkedId) << what;
        EXPECT_EQ(checkBox, c.checkBox) << what;
        EXPECT_EQ(shown, c.shown) << what;
        EXPECT_EQ(thumb, c.thumb) << what;
        EXPECT_EQ(group, c.checkBox ? 1 : 0) << what;
        EXPECT_EQ(ProfileSettings.signalPosition, c.storedPosition) << what;
        EXPECT_EQ(ProfileSettings.autoErase, c.storedAutoErase) << what;
        EXPECT_EQ(ProfileSettings.eraseSeconds, c.eraseSeconds) << what;
    }
}

TEST_F(SignalSettingsDialog, EachPositionButtonStandsForItsCode)
{
    for (int16_t code = 0; code < PositionCount; ++code) {
        ProfileSettings.signalPosition = (int16_t)((code + 1) % PositionCount);
        int checkedId = 0;
        EXPECT_TRUE(Run({
            [&](HWND h) { ClickControl(h, PositionIds[code]); },
            [&](HWND h) {
                checkedId = CheckedPosition(h);
                Ok(h);
            },
        }));
        EXPECT_EQ(checkedId, PositionIds[code]) << code;
        EXPECT_EQ(ProfileSettings.signalPosition, code);
    }
}

TEST_F(SignalSettingsDialog, GetSelectedPositionTakesTheFirstCheckedButtonInCodeOrder)
{
    struct Case {
        std::vector<int> checked;
        int16_t code;
    } cases[] = {
        {{}, 0},
        {{IDC_POS_BOTTOMLEFT}, 3},
        {{IDC_POS_BOTTOMRIGHT, IDC_POS_CENTER}, 2},
        {{IDC_POS_BOTTOMLEFT, IDC_POS_TOPRIGHT}, 1},
    };
    for (const Case& c : cases) {
        int16_t code = -1;
        EXPECT_TRUE(Run({[&](HWND h) {
            SelectPosition(h, -1);
            for (int id : c.checked)
                SendDlgItemMessage(h, id, BM_SETCHECK, 1, 0);
            code = GetSelectedPosition(h);
            Cancel(h);
        }}));
        EXPECT_EQ(code, c.code);
    }
}

// The check box writes autoErase at once and switches the four erase-time
// controls with it; Cancel keeps what it wrote and writes no file.
TEST_F(SignalSettingsDialog, TheCheckBoxSwitchesAutoEraseAndItsGroupAtOnce)
{
    ProfileSettings.autoErase = 0;
    WriteBytes(ProfileFile(), Stale());
    std::vector<std::string> seen;
    auto look = [&](HWND h) {
        seen.push_back(std::to_string(ProfileSettings.autoErase) + "/" + std::to_string(GroupEnabled(h)));
    };
    EXPECT_TRUE(Run({
        [&](HWND h) {
            look(h);
            ClickControl(h, IDC_AUTOERASE_CHECK);
        },
        [&](HWND h) {
            look(h);
            ClickControl(h, IDC_AUTOERASE_CHECK);
        },
        [&](HWND h) {
            look(h);
            ClickControl(h, IDC_AUTOERASE_CHECK);
        },
        [&](HWND h) {
            look(h);
            ClickControl(h, IDCANCEL);
        },
    }));
    std::vector<std::string> expected = {"0/0", "1/1", "0/0", "1/1"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(ProfileSettings.autoErase, 1);
    EXPECT_EQ(ReadBytes(ProfileFile()), Stale());
}

// Each case opens the dialog on a stored erase time, sends one message of
// the scroll bar, reads the number and the thumb, and confirms with OK, so
// the value the dialog kept is the value stored.
TEST_F(SignalSettingsDialog, EveryScrollCodeMovesTheEraseTimeByItsRule)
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
        {3, SB_LINEUP, 3, " 2", 2, 2},
        {2, SB_LINEUP, 2, " 2", 2, 2},  // at the limit: nothing happens
        {5, SB_LINEDOWN, 5, " 6", 6, 6},
        {9, SB_LINEDOWN, 9, "10", 10, 10},
        {10, SB_LINEDOWN, 10, "10", 10, 10},
        {3, SB_PAGEUP, 3, " 2", 2, 2},  // a page step stops at the limit
        {4, SB_PAGEUP, 4, " 2", 2, 2},
        {5, SB_PAGEUP, 5, " 3", 3, 3},
        {2, SB_PAGEUP, 2, " 2", 2, 2},
        {7, SB_PAGEDOWN, 7, " 9", 9, 9},
        {8, SB_PAGEDOWN, 8, "10", 10, 10},
        {9, SB_PAGEDOWN, 9, "10", 10, 10},
        {10, SB_PAGEDOWN, 10, "10", 10, 10},
        {3, SB_THUMBPOSITION, 8, " 8", 8, 8},
        {3, SB_THUMBPOSITION, 15, "15", 10, 15},  // no range test on the released thumb
        {3, SB_THUMBTRACK, 8, " 3", 3, 3},        // dragging leaves the number alone
        {3, SB_TOP, 2, " 3", 3, 3},
        {3, SB_BOTTOM, 10, " 3", 3, 3},
        {3, SB_ENDSCROLL, 6, " 3", 3, 3},
        {3, 9, 6, " 3", 3, 3},  // no such code
        // A stored erase time outside 2 to 10 is stepped from where it is.
        {12, SB_LINEDOWN, 10, "12", 10, 12},
        {12, SB_PAGEDOWN, 10, "10", 10, 10},
        {12, SB_LINEUP, 10, "11", 10, 11},
        {1, SB_LINEUP, 2, " 1", 2, 1},
        {1, SB_PAGEUP, 2, " 2", 2, 2},
        {1, SB_LINEDOWN, 2, " 2", 2, 2},
    };
    for (const Case& c : cases) {
        ProfileSettings.eraseSeconds = c.from;
        std::string shown;
        int thumb = -1;
        EXPECT_TRUE(Run({[&](HWND h) {
            Scroll(h, c.code, c.position);
            shown = Text(h, IDC_ERASE_VALUE);
            thumb = GetScrollPos(Bar(h), SB_CTL);
            Ok(h);
        }}));
        EXPECT_EQ(shown, c.shown) << "from " << c.from << " code " << c.code;
        EXPECT_EQ(thumb, c.thumb) << "from " << c.from << " code " << c.code;
        EXPECT_EQ(ProfileSettings.eraseSeconds, c.stored) << "from " << c.from << " code " << c.code;
    }
}

TEST_F(SignalSettingsDialog, TheBarsArrowsStepTheEraseTimeAndOtherControlsDoNot)
{
    ProfileSettings.eraseSeconds = 9;
    std::vector<std::string> shown;
    auto read = [&](HWND h) { shown.push_back(Text(h, IDC_ERASE_VALUE)); };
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
            SendMessage(h, WM_HSCROLL, SB_LINEUP, MAKELPARAM(0, GetDlgItem(h, IDC_AUTOERASE_CHECK)));
            SendMessage(h, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(4, GetDlgItem(h, IDC_ERASE_VALUE)));
            read(h);
            Ok(h);
        },
    }));
    std::vector<std::string> expected = {"10", "10", " 9", " 9"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(ProfileSettings.eraseSeconds, 9);
}

TEST_F(SignalSettingsDialog, TheBarTakesTheFocusByTabAndItsKeysStepTheEraseTime)
{
    ProfileSettings.eraseSeconds = 3;
    std::vector<std::string> shown;
    EXPECT_TRUE(Run({
        [](HWND h) {
            SetFocus(GetDlgItem(h, IDCANCEL));
            win16test::PressKey(h, VK_TAB);
        },
        [&](HWND h) {
            EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_ERASE_SCROLL));
            win16test::PressKey(h, VK_LEFT);
            win16test::PressKey(h, VK_LEFT);
        },
        [&](HWND h) {
            shown.push_back(Text(h, IDC_ERASE_VALUE));
            win16test::PressKey(h, VK_NEXT);
            win16test::PressKey(h, VK_DOWN);
        },
        [&](HWND h) {
            shown.push_back(Text(h, IDC_ERASE_VALUE));
            win16test::PressKey(h, VK_RETURN);
        },
    }));
    std::vector<std::string> expected = {" 2", " 5"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(ProfileSettings.eraseSeconds, 5);
}

// Before each way of closing, a position is clicked, the erase time moved,
// the check box cleared, a text colour picked and a custom colour defined.
// Only OK and Enter keep the position, the erase time and the colour, and
// only they write the file; the check box and the custom colour hold either
// way.
TEST_F(SignalSettingsDialog, OnlyOkStoresTheSettingsAndRewritesTheFile)
{
    struct Case {
        const char* name;
        Step close;
        bool stores;
    } cases[] = {
        {"OK button", [](HWND h) { ClickControl(h, IDOK); }, true},
        {"Enter",
         [](HWND h) {
             SetFocus(GetDlgItem(h, IDOK));
             win16test::PressKey(h, VK_RETURN);
         },
         true},
        {"Cancel button", [](HWND h) { ClickControl(h, IDCANCEL); }, false},
        {"Esc", [](HWND h) { win16test::PressKey(h, VK_ESCAPE); }, false},
        {"Alt+F4", [](HWND h) { win16test::PressKey(h, VK_F4, true); }, false},
        {"system Close", [](HWND h) { PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0); }, false},
    };
    const SettingsRecord before = ProfileSettings;
    const COLORREF picked = RGB(0x12, 0x34, 0x56), custom = RGB(0x65, 0x43, 0x21);
    for (const Case& c : cases) {
        ProfileSettings = before;
        WriteBytes(ProfileFile(), Stale());
        driver.pickers = {[&] {
            EXPECT_TRUE(win16test::SetCustomColorInDialog(3, custom));
            EXPECT_TRUE(win16test::ChooseColorValue(picked));
        }};
        EXPECT_TRUE(Run({
            [](HWND h) {
                ClickControl(h, IDC_POS_BOTTOMRIGHT);
                Scroll(h, SB_PAGEDOWN);
                ClickControl(h, IDC_AUTOERASE_CHECK);
                ClickControl(h, IDC_TEXT_COLOR);
            },
            c.close,
        })) << c.name;
        EXPECT_EQ(ProfileSettings.signalPosition, c.stores ? 4 : before.signalPosition) << c.name;
        EXPECT_EQ(ProfileSettings.eraseSeconds, c.stores ? 5 : before.eraseSeconds) << c.name;
        EXPECT_EQ(ProfileSettings.signalTextColor, c.stores ? picked : before.signalTextColor) << c.name;
        EXPECT_EQ(ProfileSettings.signalBackColor, before.signalBackColor) << c.name;
        EXPECT_EQ(ProfileSettings.autoErase, 0) << c.name;
        EXPECT_EQ(ProfileSettings.customColors[3], custom) << c.name;
        EXPECT_EQ(ProfileSettings.customColors[2], before.customColors[2]) << c.name;
        EXPECT_EQ(ReadBytes(ProfileFile()), c.stores ? ExpectedFile() : Stale()) << c.name;
    }
}

TEST_F(SignalSettingsDialog, OkWithoutAChangeStillWritesTheFile)
{
    ProfileSettings.signalPosition = 9;
    WriteBytes(ProfileFile(), Stale());
    EXPECT_TRUE(Run({[](HWND h) { Ok(h); }}));
    EXPECT_EQ(ProfileSettings.signalPosition, 0);
    EXPECT_EQ(ReadBytes(ProfileFile()), ExpectedFile());
}

// Each picker belongs to the dialog and starts on the colour being edited,
// which is the one picked before, not the stored one.
TEST_F(SignalSettingsDialog, ThePickerStartsOnTheColourBeingEdited)
{
    const SettingsRecord before = ProfileSettings;
    const COLORREF text = RGB(0xF0, 0x10, 0x20), back = RGB(0x00, 0x40, 0x00);
    std::vector<COLORREF> shown;
    auto answer = [&](std::function<bool()> act) {
        return [&shown, act] {
            COLORREF c = 0xFFFFFFFF;
            EXPECT_TRUE(win16test::ShownColor(&c));
            shown.push_back(c);
            EXPECT_TRUE(act());
        };
    };
    driver.pickers = {
        answer([&] { return win16test::ChooseColorValue(text); }),
        answer([&] { return win16test::ChooseColorValue(back); }),
        answer([] { return win16test::CancelCommonDialog(); }),
        answer([] { return win16test::CancelCommonDialog(); }),
    };
    HWND dialog = 0;
    Sample sample;
    EXPECT_TRUE(Run({
        [&](HWND h) {
            dialog = h;
            ClickControl(h, IDC_TEXT_COLOR);
        },
        [](HWND h) { ClickControl(h, IDC_BACK_COLOR); },
        [](HWND h) { ClickControl(h, IDC_TEXT_COLOR); },
        [](HWND h) { ClickControl(h, IDC_BACK_COLOR); },
        [&](HWND h) {
            sample = GrabSample(h);
            Ok(h);
        },
    }));
    std::vector<COLORREF> expected = {before.signalTextColor, before.signalBackColor, text, back};
    EXPECT_EQ(shown, expected);
    ASSERT_EQ(driver.pickerCalls.size(), 4u);
    for (const Modal& m : driver.pickerCalls) {
        EXPECT_EQ(m.owner, dialog);
        EXPECT_EQ(m.style, CC_RGBINIT);
    }
    ExpectSample(sample, text, back, "both picked");
    EXPECT_EQ(ProfileSettings.signalTextColor, text);
    EXPECT_EQ(ProfileSettings.signalBackColor, back);
}

// An accepted colour is drawn at once, even the colour that was there; a
// cancelled picker draws nothing and changes nothing.
TEST_F(SignalSettingsDialog, AnAcceptedColourRedrawsTheSampleAtOnce)
{
    const COLORREF text = ProfileSettings.signalTextColor, back = ProfileSettings.signalBackColor;
    const COLORREF newText = RGB(0xFF, 0xFF, 0x00);
    driver.pickers = {
        [&] { EXPECT_TRUE(win16test::CancelCommonDialog()); },
        [&] { EXPECT_TRUE(win16test::ChooseColorValue(back)); },
        [&] { EXPECT_TRUE(win16test::ChooseColorValue(newText)); },
        [&] { EXPECT_TRUE(win16test::CancelCommonDialog()); },
    };
    Sample afterCancel, afterSame, afterNew, afterSecondCancel;
    EXPECT_TRUE(Run({
        [](HWND h) {
            Blacken(h);
            ClickControl(h, IDC_TEXT_COLOR);
        },
        [&](HWND h) {
            afterCancel = GrabSample(h);
            ClickControl(h, IDC_BACK_COLOR);
        },
        [&](HWND h) {
            afterSame = GrabSample(h);
            ClickControl(h, IDC_TEXT_COLOR);
        },
        [&](HWND h) {
            afterNew = GrabSample(h);
            ClickControl(h, IDC_BACK_COLOR);
        },
        [&](HWND h) {
            afterSecondCancel = GrabSample(h);
            Ok(h);
        },
    }));
    EXPECT_EQ(afterCancel.Find(RGB(0, 0, 0)).size(), afterCancel.InsideArea());
    ExpectSample(afterSame, text, back, "the same background");
    ExpectSample(afterNew, newText, back, "a new text colour");
    EXPECT_TRUE(afterNew.Find(text).empty());
    // The buttons' focus moves between the two grabs; the sample stays.
    EXPECT_EQ(afterSecondCancel.Inside(), afterNew.Inside());
    EXPECT_EQ(ProfileSettings.signalTextColor, newText);
    EXPECT_EQ(ProfileSettings.signalBackColor, back);
}

TEST_F(SignalSettingsDialog, EndsWithOneEitherWay)
{
    for (WPARAM id : {IDOK, IDCANCEL}) {
        win16test::SetModalHandler([id](const Modal& m) {
            if (m.idleCalls == 0)
                SendMessage(m.hwnd, WM_COMMAND, id, 0);
            else
                EndDialog(m.hwnd, 0);
            return 0;
        });
        EXPECT_EQ(DialogBox(0, "Setting_Signal", 0, SETTINGSIGNALWNDPROC), 1) << id;
    }
}

TEST_F(SignalSettingsDialog, RunnerRunsItsTemplateForTheOwnerAndFreesItsProcedure)
{
    HWND owner = CreateWindow("static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, nullptr);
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
    const Modal& m = win16test::ModalLog().front();
    EXPECT_EQ(m.templateName, "SETTING_SIGNAL");
    EXPECT_EQ(m.owner, owner);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(instancesWhileOpen, instancesBefore + 1);
    EXPECT_EQ(win16::LiveProcInstances(), instancesBefore);
}

}  // namespace
