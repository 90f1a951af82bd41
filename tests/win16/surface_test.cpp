// SPDX-License-Identifier: MIT
// A window's backing image: made only when something draws on the window,
// with the same picture either way.
#include <gtest/gtest.h>

#include <QImage>

#include "win16/gdi.h"
#include "win16/testing/win16test.h"
#include "win16/window.h"
#include "win16/window_impl.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kMark = RGB(0x20, 0x40, 0x60);

// What the test window draws in WM_PAINT: nothing but its background, or a
// mark as well.
bool paintsMark = false;

LRESULT PaintingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        if (paintsMark) {
            RECT mark{10, 10, 30, 20};
            HBRUSH brush = CreateSolidBrush(kMark);
            FillRect(hdc, &mark, brush);
            DeleteObject(brush);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The colours of the client area's pixels (grabbed from the screen's side),
// counted.
int CountOf(HWND hwnd, COLORREF colour)
{
    win16::WindowRecord* w = win16::Wnd(hwnd);
    QImage image = w->client->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb c = image.pixel(x, y);
            n += RGB(qRed(c), qGreen(c), qBlue(c)) == colour;
        }
    return n;
}

TEST(Surface, AWindowThatOnlyErasesKeepsNoImageAndShowsItsBackground)
{
    paintsMark = false;
    HWND hwnd = win16test::CreateTestWindow("ERASEONLY", PaintingProc, 120, 80);
    RECT client;
    GetClientRect(hwnd, &client);
    int pixels = client.right * client.bottom;
    ASSERT_GT(pixels, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    win16test::RunPendingMessages();
    EXPECT_FALSE(win16test::HasBackingImage(hwnd)) << "erasing with the window's own colour made an image";
    EXPECT_EQ(CountOf(hwnd, kWhite), pixels);

    // The first drawing makes the image, over the background.
    HDC hdc = GetDC(hwnd);
    RECT mark{0, 0, 4, 5};
    HBRUSH brush = CreateSolidBrush(kMark);
    FillRect(hdc, &mark, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, hdc);
    EXPECT_TRUE(win16test::HasBackingImage(hwnd));
    EXPECT_EQ(CountOf(hwnd, kMark), 20);
    EXPECT_EQ(CountOf(hwnd, kWhite), pixels - 20);
    win16test::DestroyTestWindow(hwnd);
}

TEST(Surface, AWindowThatPaintsHasItsPictureFromTheFirstPaint)
{
    paintsMark = true;
    HWND hwnd = win16test::CreateTestWindow("PAINTSMARK", PaintingProc, 120, 80);
    InvalidateRect(hwnd, nullptr, TRUE);
    win16test::RunPendingMessages();
    EXPECT_TRUE(win16test::HasBackingImage(hwnd));
    EXPECT_EQ(CountOf(hwnd, kMark), 200);
    // A DC of a window that is gone draws nowhere.
    HDC hdc = GetDC(hwnd);
    win16test::DestroyTestWindow(hwnd);
    RECT mark{0, 0, 4, 5};
    EXPECT_EQ(FillRect(hdc, &mark, GetStockObject(BLACK_BRUSH)), 1);
    ReleaseDC(0, hdc);
    paintsMark = false;
}

}  // namespace
