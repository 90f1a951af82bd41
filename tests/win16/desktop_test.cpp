// SPDX-License-Identifier: MIT

// The layer's core with the desktop's part taken out and a desktop of the
// test's own put in its place: each action of the core asks the desktop
// exactly the questions of its table, in order, and does what the answers
// say.  Then the core alone (no desktop installed at all): no other
// instance, a plain minimize, no frame fitting, no drops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

#include "win16/desktop_impl.h"
#include "win16/testing/win16test.h"
#include "win16/window_impl.h"

namespace {

// A window of the other instance, as the test's desktop knows it.
const HWND kOtherWindow = 0x7E57;

// These globals are shared because the policy's functions below are free functions with no fixture
// to reach. The log only means something if it is cleared just before the action under test.
std::vector<std::string> asked;  // the questions the core asked, in order
bool standingIn = false;         // whether the test's desktop stands in for the window

// A null class name is logged as an empty one and finds nothing. Just "OTHERCLASS" yields the
// other instance's window; the title is not looked at.
HWND FindOther(LPCSTR className, LPCSTR)
{
    asked.push_back(std::string("findOtherWindow ") + (className ? className : ""));
    return className && std::string(className) == "OTHERCLASS" ? kOtherWindow : 0;
}

// A false answer leaves the window to the core. That is why showing a window of our own also logs
// this question first: the core asks, is told no, and carries on.
bool ActivateOther(HWND hwnd)
{
    asked.push_back("activateOtherWindow");
    return hwnd == kOtherWindow;
}

// Logging alone would leave the window as it was, so the work is passed on to the bare policy; the
// minimizing case then finds the window iconic.
void Minimize(win16::WindowRecord* w)
{
    asked.push_back("minimize");
    win16::desktop::Bare().minimize(w);
}

bool StandsIn(const win16::WindowRecord*)
{
    asked.push_back("standsIn");
    return standingIn;
}

void EndStandIn(win16::WindowRecord*)
{
    asked.push_back("endStandIn");
    standingIn = false;
}

// No case expects this entry, so a call during a case's action makes its comparison fail.
void FitFrame(HWND)
{
    asked.push_back("fitFrame");
}

// Accepting the enter event is what lets DragAndDropAFile report true under this policy, as
// DeliverDrop ignores the drop itself.
void EnterDrag(QDragEnterEvent* e)
{
    asked.push_back("enterDrag");
    e->acceptProposedAction();
}

void DeliverDrop(HWND, QDropEvent* e)
{
    asked.push_back("deliverDrop");
    e->ignore();
}

void StartedMinimized(const win16::startminimized::Started&)
{
    asked.push_back("startedMinimized");
}

bool AwaitsIconify(const win16::WindowRecord*)
{
    asked.push_back("awaitsIconify");
    return false;
}

// The entries are matched to the policy's members by position. StandsIn and AwaitsIconify share a
// signature, as do Minimize and EndStandIn, so swapping either pair would still compile.
const win16::desktop::Policy kTestDesktop = {FindOther, ActivateOther, Minimize,    StandsIn,         EndStandIn,
                                             FitFrame,  EnterDrag,     DeliverDrop, StartedMinimized, AwaitsIconify};

LRESULT Plain(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class DesktopPolicy : public testing::Test {
protected:
    void SetUp() override
    {
        // The window is made before the test's desktop is installed, so its creation puts no
        // questions to the test's functions.
        window = win16test::CreateTestWindow("DESKTOPTEST", Plain, 200, 100);
        ASSERT_NE(window, 0);
        win16::desktop::Use(kTestDesktop);
        asked.clear();
        standingIn = false;
    }
    void TearDown() override
    {
        // The policy is global to the process and must be put back for later tests. Doing so
        // before the window is destroyed also keeps the destruction out of the test's functions.
        win16::desktop::Use(win16::desktop::OfTheDesktop());
        win16test::DestroyTestWindow(window);
    }

    // A drag of one file over the window's client area, and its drop.
    bool DragAndDropAFile()
    {
        DragAcceptFiles(window, TRUE);
        QWidget* surface = win16::Wnd(window)->client;
        // Both events keep a pointer to this object and do not own it, so it has to outlive them.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile("/bin/sh")});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &enter);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &drop);
        // Either acceptance counts: a true result says that something took the drag or the drop,
        // not which of them.
        return enter.isAccepted() || drop.isAccepted();
    }

    HWND window = 0;
};

TEST_F(DesktopPolicy, EachActionOfTheCoreAsksTheDesktopItsQuestionsInOrder)
{
    // The action and the outcome are kept apart because an outcome may ask questions of its own,
    // as the second FindWindow for "OTHERCLASS" does.
    struct Case {
        const char* action;
        std::function<void(HWND self)> act;
        std::vector<std::string> questions;
        std::function<bool(HWND self)> outcome;
    } cases[] = {
        {"FindWindow of one of ours",
         [](HWND) { FindWindow("DESKTOPTEST", nullptr); },
         {},
         [](HWND self) { return FindWindow("DESKTOPTEST", nullptr) == self; }},
        {"FindWindow of none of ours",
         [](HWND) { FindWindow("OTHERCLASS", nullptr); },
         {"findOtherWindow OTHERCLASS"},
         [](HWND) { return FindWindow("OTHERCLASS", nullptr) == kOtherWindow; }},
        {"ShowWindow of the other instance's window",
         [](HWND) { ShowWindow(kOtherWindow, SW_SHOWNORMAL); },
         {"activateOtherWindow"},
         [](HWND self) { return IsWindowVisible(self) && !IsIconic(self); }},
        {"SetActiveWindow of the other instance's window",
         [](HWND) { SetActiveWindow(kOtherWindow); },
         {"activateOtherWindow"},
         [](HWND self) { return !IsIconic(self); }},
        // The frame's change of state asks too: the desktop may stand in.
        {"minimizing",
         [](HWND self) { ShowWindow(self, SW_MINIMIZE); },
         {"activateOtherWindow", "minimize", "standsIn"},
         [](HWND self) { return IsIconic(self) != FALSE; }},
        {"restoring",
         [](HWND self) { ShowWindow(self, SW_RESTORE); },
         {"activateOtherWindow", "endStandIn"},
         [](HWND self) { return !IsIconic(self) && IsWindowVisible(self); }},
        {"showing while the desktop stands in",
         [](HWND self) {
             standingIn = true;
             ShowWindow(self, SW_HIDE);
             // The hide asks endStandIn, which resets the flag, so it is set once more. The log is
             // then emptied so that just the questions of SW_SHOW are compared; the answer "stands
             // in" keeps the frame hidden.
             standingIn = true;
             asked.clear();
             ShowWindow(self, SW_SHOW);
         },
         {"activateOtherWindow", "standsIn"},
         [](HWND self) { return !win16::Wnd(self)->frame->isVisible(); }},
        {"hiding",
         [](HWND self) { ShowWindow(self, SW_HIDE); },
         {"activateOtherWindow", "endStandIn"},
         [](HWND self) { return !IsWindowVisible(self); }},
    };
    for (const Case& c : cases) {
        asked.clear();
        c.act(window);
        // The log is compared before the outcome runs, since the outcome could add entries to it.
        EXPECT_EQ(asked, c.questions) << c.action;
        asked.clear();
        EXPECT_TRUE(c.outcome(window)) << c.action;
        // All cases share one window, so it is brought back to a normal, shown state. The
        // questions this raises, and those of messages still queued, are wiped by the clear that
        // opens the next round.
        ShowWindow(window, SW_SHOWNORMAL);
        win16test::RunPendingMessages();
    }
}

TEST_F(DesktopPolicy, ADropIsTheDesktopsToTake)
{
    EXPECT_TRUE(DragAndDropAFile());
    EXPECT_EQ(asked, (std::vector<std::string>{"enterDrag", "deliverDrop"}));
}

TEST_F(DesktopPolicy, TheCoreRunsWithoutTheDesktop)
{
    // This replaces the test's policy that SetUp installed, so from here on none of the recording
    // functions should be reached.
    win16::desktop::Use(win16::desktop::Bare());
    EXPECT_EQ(FindWindow("DESKTOPTEST", nullptr), window);
    EXPECT_EQ(FindWindow("OTHERCLASS", nullptr), 0);
    EXPECT_FALSE(ShowWindow(kOtherWindow, SW_SHOWNORMAL));

    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(window));
    // SW_SHOW does not restore the window, but its frame must become visible; with a desktop
    // standing in, the same call leaves it hidden.
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(win16::Wnd(window)->frame->isVisible()) << "nothing stands in for a minimized window";
    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsWindowVisible(window));

    EXPECT_FALSE(DragAndDropAFile()) << "the core alone takes no drops";
    win16::desktop::Use(win16::desktop::OfTheDesktop());
    EXPECT_TRUE(DragAndDropAFile()) << "the desktop takes them";
    // An empty log shows that neither the bare policy nor the real desktop's went through the
    // test's functions.
    EXPECT_TRUE(asked.empty());
}

}  // namespace
