// SPDX-License-Identifier: MIT

// The scroll bar control: what each press posts, held presses that repeat,
// the thumb drag, a thumb that only the program moves, the bar too short for
// a shaft, and a disabled bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "win16/scrollbar.h"
#include "win16/testing/win16test.h"
#include "win16/window_impl.h"

namespace {

// Sends made-up Qt mouse and key events to the scroll bar control and checks the WM_HSCROLL and
// WM_VSCROLL messages its parent gets. ParentProc unpacks them into a shared vector; Posted pumps
// the queue, hands that record over and empties it, so a call shows just what came since the last
// one. Repeats are triggered with FireTimer instead of waiting. The parent procedure never moves
// the thumb in answer, so the position changes only where a test sets it.
struct Scroll {
    UINT message;
    WPARAM code;
    int position;
    HWND bar;
    // Lets EXPECT_EQ compare whole vectors, so a missing, extra or misplaced message fails as well
    // as a wrong field.
    bool operator==(const Scroll& o) const
    {
        return message == o.message && code == o.code && position == o.position && bar == o.bar;
    }
};
// Gives gtest readable text for a failed comparison; without it the struct would be printed as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Scroll& s)
{
    return os << (s.message == WM_HSCROLL ? "H" : "V") << " code " << s.code << " pos " << s.position << " bar "
              << s.bar;
}
std::vector<Scroll> seen;

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The whole wParam is the code; lParam holds the position in its low word and the bar's handle
    // in its high word. The cast to int16_t keeps the sign of the position.
    if (message == WM_HSCROLL || message == WM_VSCROLL)
        seen.push_back({message, wParam, (int16_t)LOWORD(lParam), (HWND)HIWORD(lParam)});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A bar of 200 x 20 pixels: arrows of 20, the shaft from 20 to 180, a thumb
// of 20 that travels 140 pixels over the range 0 ... 100.
constexpr int kLength = 200;
constexpr int kThickness = 20;

class ScrollBar : public testing::Test {
protected:
    void SetUp() override
    {
        // 260 pixels each way leave room for the bar at x 10 to 210 and for the vertical one a
        // test adds at x 230 to 250.
        parent = win16test::CreateTestWindow("SCROLLTEST", ParentProc, 260, 260);
        ASSERT_NE(parent, 0);
        bar = Make(SBS_HORZ, 10, 10, kLength, kThickness);
        SetScrollRange(bar, SB_CTL, 0, 100, TRUE);
        SetScrollPos(bar, SB_CTL, 50, TRUE);
        win16test::RunPendingMessages();
        // Emptied only after pumping, so anything the set-up posted is not counted in the test.
        seen.clear();
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        win16test::RunPendingMessages();
    }

    // The new bar is a child of the parent window and goes when TearDown destroys that. EXPECT_NE
    // is used because the ASSERT macros cannot stand in a function that returns a value.
    HWND Make(DWORD style, int x, int y, int width, int height) const
    {
        HWND h = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent, (HMENU)1015,
                              0, nullptr);
        EXPECT_NE(h, 0);
        return h;
    }

    // Builds the event as Qt would: a move names no button but lists the left one as held, and a
    // release names the left button with none held any more. The event goes straight to the bar's
    // widget, so a point outside it, such as x 400 in the drag test, still arrives, as it would
    // while the mouse is grabbed.
    static void Mouse(HWND h, QEvent::Type type, QPoint at)
    {
        QWidget* widget = win16::Wnd(h)->frame;
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &e);
    }
    static void Press(HWND h, QPoint at) { Mouse(h, QEvent::MouseButtonPress, at); }
    static void Move(HWND h, QPoint at) { Mouse(h, QEvent::MouseMove, at); }
    static void Release(HWND h, QPoint at) { Mouse(h, QEvent::MouseButtonRelease, at); }

    static std::vector<Scroll> Posted()
    {
        // Pumping comes first, since the notifications wait in the queue until a loop hands them
        // to ParentProc.
        win16test::RunPendingMessages();
        std::vector<Scroll> out = seen;
        seen.clear();
        return out;
    }

    // The left end of the thumb as drawn: the first pixel along the middle
    // line of the shaft that is not the shaft's colour (the colour of most
    // of that line: the thumb takes 20 of its 160 pixels).
    static int DrawnThumb(HWND h)
    {
        win16test::Grab g = win16test::GrabWindow(h);
        int y = g.height / 2;
        std::map<COLORREF, int> counts;
        // Both arrows are left out, so x runs from 20 to 179. If the line has a single colour, no
        // thumb is found and the result is -1.
        for (int x = kThickness; x < kLength - kThickness; ++x)
            ++counts[g.At(x, y)];
        COLORREF shaft =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        for (int x = kThickness; x < kLength - kThickness; ++x)
            if (g.At(x, y) != shaft)
                return x;
        return -1;
    }

    // The message expected from the fixture's own bar; other bars are spelled out in full.
    Scroll H(WPARAM code, int position) const { return Scroll{WM_HSCROLL, code, position, bar}; }

    HWND parent = 0;
    HWND bar = 0;
};

TEST_F(ScrollBar, EachPartPostsItsCodeAndTheReleaseEndsTheScroll)
{
    HWND vertical = Make(SBS_VERT, 230, 10, kThickness, kLength);
    SetScrollRange(vertical, SB_CTL, 0, 100, FALSE);
    SetScrollPos(vertical, SB_CTL, 50, FALSE);
    // At position 50 the thumb covers 90 to 109, so 89 and 110 are the pixels right beside it, and
    // 199 is the last pixel of the bottom arrow.
    struct Case {
        const char* part;
        bool vertical;
        int along;
        WPARAM code;
    } cases[] = {
        {"left arrow", false, 5, SB_LINEUP},
        {"right arrow", false, 195, SB_LINEDOWN},
        {"shaft before the thumb", false, 40, SB_PAGEUP},
        {"shaft after the thumb", false, 150, SB_PAGEDOWN},
        {"top arrow", true, 2, SB_LINEUP},
        {"bottom arrow", true, 199, SB_LINEDOWN},
        {"shaft above the thumb", true, 89, SB_PAGEUP},
        {"shaft below the thumb", true, 110, SB_PAGEDOWN},
    };
    for (const Case& c : cases) {
        HWND h = c.vertical ? vertical : bar;
        QPoint at = c.vertical ? QPoint(10, c.along) : QPoint(c.along, 10);
        UINT message = c.vertical ? WM_VSCROLL : WM_HSCROLL;
        Press(h, at);
        // Read before the release, so the part's code has to come with the press and SB_ENDSCROLL
        // with the release, not both at the end.
        std::vector<Scroll> pressed = Posted();
        Release(h, at);
        std::vector<Scroll> released = Posted();
        EXPECT_EQ(pressed, (std::vector<Scroll>{{message, c.code, 50, h}})) << c.part;
        EXPECT_EQ(released, (std::vector<Scroll>{{message, SB_ENDSCROLL, 50, h}})) << c.part;
    }
    // The thumb only moves when the program says so.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);
    // The shaft starts at 20 and half of the 140 pixels of travel is 70, which gives 90.
    EXPECT_EQ(DrawnThumb(bar), 90);
}

TEST_F(ScrollBar, WithTheFocusTheKeysPostTheCodesOfTheMouseAndShowIt)
{
    // Kept for two comparisons: the focused bar must differ from it, and the bar that lost the
    // focus must match it again pixel by pixel.
    win16test::Grab before = win16test::GrabWindow(bar);
    SetFocus(bar);
    win16test::RunPendingMessages();
    win16test::Grab focused = win16test::GrabWindow(bar);
    EXPECT_NE(focused.pixels, before.pixels) << "the focus does not show";
    struct Case {
        Qt::Key key;
        WPARAM code;
    } cases[] = {
        {Qt::Key_Left, SB_LINEUP},   {Qt::Key_Up, SB_LINEUP},     {Qt::Key_Right, SB_LINEDOWN},
        {Qt::Key_Down, SB_LINEDOWN}, {Qt::Key_PageUp, SB_PAGEUP}, {Qt::Key_PageDown, SB_PAGEDOWN},
        {Qt::Key_Home, SB_TOP},      {Qt::Key_End, SB_BOTTOM},
    };
    QWidget* widget = win16::Wnd(bar)->frame;
    for (const Case& c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        // The last argument marks an auto-repeated press. It must post the code again without an
        // SB_ENDSCROLL in between; only the key's release ends the scroll.
        QKeyEvent repeat(QEvent::KeyPress, c.key, Qt::NoModifier, QString(), true);
        QKeyEvent release(QEvent::KeyRelease, c.key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &repeat);
        EXPECT_EQ(Posted(), (std::vector<Scroll>{H(c.code, 50), H(c.code, 50)})) << c.key;
        QApplication::sendEvent(widget, &release);
        EXPECT_EQ(Posted(), (std::vector<Scroll>{H(SB_ENDSCROLL, 50)})) << c.key;
    }
    // Other keys are not the bar's; the thumb stays where the program put it.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(widget, &letter);
    // Not even an SB_ENDSCROLL may come for a key that started no scroll.
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);
    SetFocus(parent);
    win16test::RunPendingMessages();
    EXPECT_EQ(win16test::GrabWindow(bar).pixels, before.pixels);
}

TEST_F(ScrollBar, AHeldPressRepeatsWhileTheMouseStaysOnItsPart)
{
    // The press itself posts the first SB_LINEUP and starts the timer with the longer first wait;
    // the two expiries below add one each, which makes the three expected at the end.
    Press(bar, QPoint(5, 10));
    EXPECT_TRUE(win16test::TimerRunning(bar, win16::kScrollRepeatTimer));
    EXPECT_EQ(win16test::TimerPeriod(bar, win16::kScrollRepeatTimer), win16::kScrollRepeatDelay);
    win16test::FireTimer(bar, win16::kScrollRepeatTimer);
    // The first expiry has to be handled before the period is read, because it is what changes the
    // delay to the repeat period. The message stays in the record, as Posted is not called yet.
    win16test::RunPendingMessages();
    EXPECT_EQ(win16test::TimerPeriod(bar, win16::kScrollRepeatTimer), win16::kScrollRepeatPeriod);
    win16test::FireTimer(bar, win16::kScrollRepeatTimer);
    EXPECT_EQ(Posted(), (std::vector<Scroll>{H(SB_LINEUP, 50), H(SB_LINEUP, 50), H(SB_LINEUP, 50)}));

    // Off the arrow the press waits; back on it, it repeats again.
    Move(bar, QPoint(100, 10));
    win16test::FireTimer(bar, win16::kScrollRepeatTimer);
    EXPECT_TRUE(Posted().empty());
    Move(bar, QPoint(6, 12));
    win16test::FireTimer(bar, win16::kScrollRepeatTimer);
    EXPECT_EQ(Posted(), (std::vector<Scroll>{H(SB_LINEUP, 50)}));

    Release(bar, QPoint(6, 12));
    EXPECT_EQ(Posted(), (std::vector<Scroll>{H(SB_ENDSCROLL, 50)}));
    EXPECT_FALSE(win16test::TimerRunning(bar, win16::kScrollRepeatTimer));
}

TEST_F(ScrollBar, APageStepStopsRepeatingOnceTheThumbReachesTheMouse)
{
    // x 150 lies after the thumb, which covers 90 to 109. Nobody moves the thumb at first, so the
    // press and the expiry each post a page step.
    Press(bar, QPoint(150, 10));
    win16test::FireTimer(bar, win16::kScrollRepeatTimer);
    EXPECT_EQ(Posted(), (std::vector<Scroll>{H(SB_PAGEDOWN, 50), H(SB_PAGEDOWN, 50)}));
    // The parent moves the thumb (at 90 of 100 it covers 146 to 166).
    SetScrollPos(bar, SB_CTL, 90, TRUE);
    // The thumb now starts at 20 + 126 = 146 and lies under the mouse at 150, so this expiry must
    // post nothing.
    win16test::FireTimer(bar, win16::kScrollRepeatTimer);
    EXPECT_TRUE(Posted().empty());
    Release(bar, QPoint(150, 10));
    EXPECT_EQ(Posted(), (std::vector<Scroll>{H(SB_ENDSCROLL, 90)}));
}

TEST_F(ScrollBar, DraggingTheThumbTracksAndTheReleaseGivesThePosition)
{
    Press(bar, QPoint(100, 10));  // the middle of the thumb, which starts at 90
    EXPECT_TRUE(Posted().empty());
    Move(bar, QPoint(135, 10));  // thumb at 125: 105 of 140 pixels, 75 of 100
    Move(bar, QPoint(136, 10));  // 106 of 140 pixels: 75.7, rounded to 76
    Move(bar, QPoint(400, 10));  // beyond the end: the maximum
    std::vector<Scroll> dragged = Posted();
    // Read while the drag is still on: tracking reports positions but leaves the stored one alone.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);
    Release(bar, QPoint(400, 10));
    EXPECT_EQ(dragged, (std::vector<Scroll>{H(SB_THUMBTRACK, 75), H(SB_THUMBTRACK, 76), H(SB_THUMBTRACK, 100)}));
    // SB_THUMBPOSITION carries the place the thumb was dragged to, 100, while SB_ENDSCROLL carries
    // the stored position, still 50.
    EXPECT_EQ(Posted(), (std::vector<Scroll>{H(SB_THUMBPOSITION, 100), H(SB_ENDSCROLL, 50)}));
    // Nobody moved it: the thumb is drawn where it was.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);
    EXPECT_EQ(DrawnThumb(bar), 90);
}

TEST_F(ScrollBar, OnlyTheProgramMovesTheThumb)
{
    // SetScrollPos returns the position it replaces, here the 50 from SetUp.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 75, TRUE), 50);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 75);
    EXPECT_EQ(DrawnThumb(bar), 20 + 105);
    // Positions stay in the range, and a new range brings them into it.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 130, TRUE), 75);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 100);
    // The stored 100 is pulled down to the new maximum, 10. The minimum is not zero, so the
    // drawing must subtract it: 10 gives (10 - 2) / 8 of the travel, all 140 pixels, and 2 gives
    // none.
    SetScrollRange(bar, SB_CTL, 2, 10, TRUE);
    int min = 0, max = 0;
    GetScrollRange(bar, SB_CTL, &min, &max);
    EXPECT_EQ(min, 2);
    EXPECT_EQ(max, 10);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    EXPECT_EQ(DrawnThumb(bar), 20 + 140);
    SetScrollPos(bar, SB_CTL, 2, TRUE);
    EXPECT_EQ(DrawnThumb(bar), 20);
    // Windows have no bars of their own here.
    EXPECT_EQ(SetScrollPos(parent, SB_HORZ, 5, TRUE), 0);
    // The control's position is 2 by now, so 0 shows that SB_HORZ does not read the value kept
    // under SB_CTL.
    EXPECT_EQ(GetScrollPos(bar, SB_HORZ), 0);
}

TEST_F(ScrollBar, ABarTooShortForAShaftIsTwoArrowsThatWorkWithoutARange)
{
    // The entry editor's bars: 20 x 8 dialog units, never given a range.
    HWND small = Make(SBS_HORZ, 10, 100, 40, 16);
    // Starting at -1 shows that the call writes both values, even for a bar that was never given a
    // range.
    int min = -1, max = -1;
    GetScrollRange(small, SB_CTL, &min, &max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 0);
    // 40 pixels are just two arrows of 20, so 19 and 20 are the neighbouring pixels where one ends
    // and the other begins.
    struct Case {
        int x;
        WPARAM code;
    } cases[] = {{0, SB_LINEUP}, {19, SB_LINEUP}, {20, SB_LINEDOWN}, {39, SB_LINEDOWN}};
    for (const Case& c : cases) {
        Press(small, QPoint(c.x, 8));
        Release(small, QPoint(c.x, 8));
        EXPECT_EQ(Posted(), (std::vector<Scroll>{{WM_HSCROLL, c.code, 0, small}, {WM_HSCROLL, SB_ENDSCROLL, 0, small}}))
            << c.x;
    }
    // The two arrows are all there is: no pixel of the shaft's colour, and
    // the same arrow drawn in each half.
    win16test::Grab big = win16test::GrabWindow(bar);
    // Taken at x 179, the last pixel of the long bar's shaft, well clear of its thumb at 90 to
    // 109.
    COLORREF shaft = big.At(kLength - kThickness - 1, kThickness / 2);
    win16test::Grab g = win16test::GrabWindow(small);
    // A wider picture would make x / 20 run past the two counters below, so the test stops here if
    // the width is not 40.
    ASSERT_EQ(g.width, 40);
    int ink[2] = {0, 0};
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            EXPECT_NE(g.At(x, y), shaft) << x << "," << y;
            ink[x / 20] += g.At(x, y) == RGB(0, 0, 0);
        }
    // Without this, two halves with no black in them would also count as equal.
    EXPECT_GT(ink[0], 10);
    EXPECT_EQ(ink[0], ink[1]);
}

TEST_F(ScrollBar, ADisabledBarTakesNoInputAndShowsIt)
{
    win16test::Grab enabled = win16test::GrabWindow(bar);
    EnableWindow(bar, FALSE);
    win16test::RunPendingMessages();
    // One point each on the arrow, the shaft and the thumb. The move of 30 pixels would drag the
    // thumb if the bar still took input.
    for (QPoint at : {QPoint(5, 10), QPoint(40, 10), QPoint(100, 10)}) {
        Press(bar, at);
        Move(bar, at + QPoint(30, 0));
        Release(bar, at);
    }
    EXPECT_TRUE(Posted().empty());
    EXPECT_NE(win16test::GrabWindow(bar).pixels, enabled.pixels);
    EnableWindow(bar, TRUE);
    win16test::RunPendingMessages();
    EXPECT_EQ(win16test::GrabWindow(bar).pixels, enabled.pixels);
}

TEST_F(ScrollBar, DisablingAHeldBarEndsTheScroll)
{
    Press(bar, QPoint(195, 10));
    // No release follows, so the bar itself must post SB_ENDSCROLL and stop its repeat timer;
    // otherwise the parent would never learn that the scroll is over.
    EnableWindow(bar, FALSE);
    EXPECT_EQ(Posted(), (std::vector<Scroll>{H(SB_LINEDOWN, 50), H(SB_ENDSCROLL, 50)}));
    EXPECT_FALSE(win16test::TimerRunning(bar, win16::kScrollRepeatTimer));
}

}  // namespace
