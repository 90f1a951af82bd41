// SPDX-License-Identifier: MIT

// Input as the desktop delivers it to a window of the layer: a disabled
// window (the owner of a modal dialog) takes none of it, neither keys nor
// the mnemonics of its buttons and menu bar, clicks or dropped files; the
// same window enabled again takes them all, which shows each way works.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <string>
#include <vector>

#include "win16/testing/win16test.h"
#include "win16/window_impl.h"

namespace {

std::vector<WPARAM> commands;  // WM_COMMAND identifiers the window received
int drops = 0;                 // WM_DROPFILES the window received

LRESULT TargetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: commands.push_back(wParam); return 0;
    case WM_DROPFILES:
        ++drops;
        DragFinish((HDROP)wParam);
        return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Lets Qt and the layer's queue run until done() or a few seconds have gone
// (a mnemonic clicks its button only after showing it pressed).
void RunUntil(const std::function<bool()>& done, int milliseconds = 2000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        win16test::RunPendingMessages();
    }
}

class DisabledInput : public testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = TargetProc;
        wc.hbrBackground = GetStockObject(LTGRAY_BRUSH);
        wc.lpszClassName = "INPUTTARGET";
        RegisterClass(&wc);
        window = CreateWindow("INPUTTARGET", "target", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 300, 200,
                              0, LoadMenu(0, "DAWNCALL"), 0, nullptr);
        ASSERT_NE(window, 0);
        std::string text = win16test::Cp932("追加(&A)...");
        button = CreateWindow("button", text.c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 100, 30, window,
                              (HMENU)1017, 0, nullptr);
        DragAcceptFiles(window, TRUE);
        win16test::RunPendingMessages();
        win16::Wnd(window)->frame->activateWindow();
        RunUntil([] { return QApplication::activeWindow() != nullptr; });
        commands.clear();
        drops = 0;
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        win16test::DestroyTestWindow(window);
    }

    // Each way into the window; true when the window heard of it.
    struct Way {
        const char* name;
        std::function<void()> act;
        std::function<bool()> heard;
    };
    std::vector<Way> Ways()
    {
        return {
            {"the button's mnemonic", [this] { win16test::PressKey(window, 'A', true); },
             [] { return !commands.empty(); }},
            {"a click on the button", [this] { win16test::Click(window, 40, 25); }, [] { return !commands.empty(); }},
            {"the menu bar's mnemonic", [this] { win16test::PressKey(window, 'F', true); },
             [] { return QApplication::activePopupWidget() != nullptr; }},
            {"a dropped file", [this] { DropFile(); }, [] { return drops > 0; }},
        };
    }

    void DropFile()
    {
        QWidget* surface = win16::Wnd(window)->client;
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile("/bin/sh")});
        QPointF at(150, 100);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &drop);
        dropAccepted = enter.isAccepted() || drop.isAccepted();
    }

    HWND window = 0;
    HWND button = 0;
    bool dropAccepted = false;
};

TEST_F(DisabledInput, NoWayInReachesADisabledWindowAndEveryOneReachesItEnabled)
{
    for (const Way& way : Ways()) {
        EnableWindow(window, FALSE);
        commands.clear();
        drops = 0;
        way.act();
        RunUntil(way.heard, 500);
        EXPECT_FALSE(way.heard()) << way.name << " reached the disabled window";
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();

        EnableWindow(window, TRUE);
        way.act();
        RunUntil(way.heard);
        EXPECT_TRUE(way.heard()) << way.name << " did not reach the enabled window";
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // A mnemonic's click still on its way must not count for the next way.
        RunUntil([] { return false; }, 200);
    }
}

TEST_F(DisabledInput, ADisabledWindowRefusesTheDragItself)
{
    EnableWindow(window, FALSE);
    DropFile();
    EXPECT_FALSE(dropAccepted);
    win16test::RunPendingMessages();
    EXPECT_EQ(drops, 0);
    EnableWindow(window, TRUE);
    DropFile();
    EXPECT_TRUE(dropAccepted);
}

TEST_F(DisabledInput, AWidgetStandsForItsWindowUntilItIsDestroyed)
{
    // Input is sent to the window a widget stands for: the control's own
    // widget, anything inside it, the frame; a Qt window of its own is no
    // part of it.
    QWidget* control = win16::Wnd(button)->frame;
    auto* inside = new QWidget(control);
    EXPECT_EQ(win16::HwndOfWidget(control), button);
    EXPECT_EQ(win16::HwndOfWidget(inside), button);
    EXPECT_EQ(win16::HwndOfWidget(win16::Wnd(window)->frame), window);
    QWidget dialog(win16::Wnd(window)->frame, Qt::Dialog);
    EXPECT_EQ(win16::HwndOfWidget(&dialog), 0);

    // A destroyed widget stands for nothing, not even as the address of the
    // next widget made (the C library's allocator hands the same block out
    // again; a sanitizer's, which holds freed blocks back, does not).
    auto* tagged = new QWidget(win16::Wnd(window)->client);
    win16::TagWidget(tagged, button);
    delete tagged;
    auto* next = new QWidget(win16::Wnd(window)->client);
    EXPECT_EQ(win16::HwndOfWidget(next), window);
    delete next;
}

}  // namespace
