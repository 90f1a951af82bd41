// SPDX-License-Identifier: MIT

// Start-up: the fixed order of steps, the geometry, the system menu, and the
// ways start-up ends early.
#include "program_fixture.h"

#include <fcntl.h>

#include <algorithm>

#include <fstream>

namespace {

using StartUp = Program;

TEST_F(StartUp, MainWindowIsCentredWithTheClientAreaOfTheDialogUnits)
{
    RECT client{}, window{};
    std::string caption;
    HWND focus = 0;
    UINT period = 0;
    EXPECT_EQ(Run({[&] {
                  GetClientRect(hMainWnd, &client);
                  GetWindowRect(hMainWnd, &window);
                  caption = Text(hMainWnd);
                  focus = GetFocus();
                  period = win16test::TimerPeriod(hMainWnd, WatchTimer);
              }}),
              0);
    EXPECT_EQ(baseUnitX, 8);
    EXPECT_EQ(baseUnitY, 16);
    EXPECT_EQ(client.right, 392);
    EXPECT_EQ(client.bottom, 208);
    // 392 + 2 borders wide; caption 20 + menu 20 + 208 + 1 high.
    EXPECT_EQ(window.left, (1024 - 394) / 2);
    EXPECT_EQ(window.top, (768 - 249) / 2);
    EXPECT_EQ(window.right - window.left, 394);
    EXPECT_EQ(window.bottom - window.top, 249);
    EXPECT_EQ(caption, "ドーンコール");
    EXPECT_EQ(focus, hWatchButton);
    EXPECT_EQ(period, 5000u);
    EXPECT_TRUE(win16test::ModalLog().empty()) << "no box at a start without the 3-D library or a profile file";
    EXPECT_NE(access(profile, F_OK), 0) << "nothing is written until a change";
}

TEST_F(StartUp, SystemMenuOffersNeitherSizeNorMaximize)
{
    std::vector<UINT> ids;
    Run({[&] {
        HMENU menu = GetSystemMenu(hMainWnd, FALSE);
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            ids.push_back(GetMenuItemID(menu, i));
    }});
    EXPECT_EQ(ids, (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_MINIMIZE, 0, SC_CLOSE, 0, 0xF140}));
}

// The menu bar is one text line of 20 pixels.  Both items are shown in it
// (with Qt's own padding they do not fit, and Qt hides them behind an
// extension button), their mnemonic lines above its bottom edge, each item
// 6 pixels of padding wide on either side of its text and 6 from the next.
TEST_F(StartUp, MenuBarItemsFitTheirTwentyPixelLine)
{
    win16test::Grab frame;
    Run({[&] { frame = win16test::GrabWindow(hMainWnd); }});
    ASSERT_GE(frame.height, 20);
    auto ink = [&](int x, int y) { return GetRValue(frame.At(x, y)) < 0x80; };
    int bottom = -1;
    std::vector<int> columns;  // the columns with ink in the menu bar
    for (int x = 0; x < frame.width; ++x) {
        bool any = false;
        for (int y = 0; y < 20; ++y)
            if (ink(x, y)) {
                any = true;
                bottom = std::max(bottom, y);
            }
        if (any)
            columns.push_back(x);
    }
    ASSERT_FALSE(columns.empty());
    EXPECT_LT(bottom, 19) << "a text or its mnemonic line is cut at the bar's bottom edge";
    // The widest gap between inked columns is the one between the items.
    size_t gapAt = 1;
    for (size_t i = 1; i < columns.size(); ++i)
        if (columns[i] - columns[i - 1] > columns[gapAt] - columns[gapAt - 1])
            gapAt = i;
    // Glyphs begin a few pixels into their cells.
    EXPECT_GE(columns.front(), 6 + 6) << "the first text starts after its item's padding";
    EXPECT_LE(columns.front(), 6 + 6 + 4);
    EXPECT_GE(columns[gapAt] - columns[gapAt - 1], 6 + 6 + 6 - 4) << "padding, spacing, padding between the texts";
}

TEST_F(StartUp, DamagedProfileEndsTheLoopAtItsFirstMessage)
{
    std::string garbage(13348, 'x');
    std::ofstream(profile, std::ios::binary) << garbage;
    win16test::SetModalHandler([](const win16test::Modal&) { return IDOK; });
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(idleCalls, 0);
    ASSERT_EQ(win16test::ModalLog().size(), 1u);
    EXPECT_EQ(win16test::ModalLog()[0].text,
              "初期化ファイル[DAWNCALL.PFB]は存在しますが、\n異常を発見しました。削除して再起動してください。");
    std::ifstream in(profile, std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, garbage);
}

TEST_F(StartUp, NoMemoryForTheTableEndsWithItsMessage)
{
    win16test::SetModalHandler([](const win16test::Modal&) { return IDOK; });
    win16test::FailNextAllocations(1);
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(idleCalls, 0);
    ASSERT_EQ(win16test::ModalLog().size(), 1u);
    EXPECT_EQ(win16test::ModalLog()[0].text, "メモリが確保できませんでした");
    EXPECT_EQ(win16test::ModalLog()[0].caption, AppTitle);
    EXPECT_EQ(win16test::ModalLog()[0].style, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(StartUp, SecondInstanceActivatesTheFirstAndEnds)
{
    // Within one process the first instance is this test's own window.
    HWND first = 0, activeBefore = 0, activeAfter = 0;
    Run({[&] {
        first = hMainWnd;
        HWND other = CreateWindow("DAWNCALL", "other", WS_POPUP, 0, 0, 10, 10, 0, 0, hInstance, nullptr);
        ShowWindow(other, SW_SHOWNORMAL);
        activeBefore = GetActiveWindow();
        EXPECT_EQ(WinMain(0x0200, 0x0100, (LPSTR) "", SW_SHOWNORMAL), 0);
        activeAfter = GetActiveWindow();
        hInstance = 0x0100;
        DestroyWindow(other);
        hMainWnd = first;
    }});
    EXPECT_NE(activeBefore, first);
    EXPECT_EQ(activeAfter, first);
}

}  // namespace
