// Start-up: the fixed order of steps, the geometry, the system menu, and the
// ways start-up ends early.
#include "program_fixture.h"

#include <fcntl.h>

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
