// SPDX-License-Identifier: MIT
// The one-unit lines of group boxes and static frames, drawn at the scales
// of today's screens: each line of a frame comes out equally wide all round,
// wherever the control stands, also at a scale of 1.5 where a unit is a
// pixel and a half.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <string>
#include <vector>

#include "win16/testing/win16test.h"
#include "win16/window_impl.h"

namespace {

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The window as a screen of this scale shows it.
QImage Picture(HWND window, qreal scale)
{
    QWidget* frame = win16::Wnd(window)->frame;
    QImage image((frame->size() * scale), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    frame->render(&image);
    return image;
}

bool Dark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 96;
}

// The widths of the dark runs along a row (across) or a column of the image.
std::vector<int> Runs(const QImage& image, int at, bool across)
{
    std::vector<int> runs;
    int length = across ? image.width() : image.height();
    int run = 0;
    for (int i = 0; i < length; ++i) {
        bool dark = across ? Dark(image, i, at) : Dark(image, at, i);
        if (dark) {
            run += 1;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run > 0)
        runs.push_back(run);
    return runs;
}

std::string Describe(const std::vector<int>& runs)
{
    std::string text;
    for (int r : runs)
        text += std::to_string(r) + " ";
    return text;
}

TEST(Frames, EachLineIsEquallyWideAllRoundAtEveryScale)
{
    struct Kind {
        const char* what;
        const char* className;
        DWORD style;
    } kinds[] = {
        {"group box", "button", BS_GROUPBOX},
        {"black frame", "static", SS_BLACKFRAME},
    };
    // Places at even and odd pixels, so that at 1.5 a line falls on a whole
    // pixel and on half of one.
    struct Place {
        int x, y, width, height;
    } places[] = {{10, 10, 100, 50}, {11, 13, 101, 51}, {17, 20, 61, 33}};
    const qreal scales[] = {1, 1.5, 2};
    for (const Kind& kind : kinds) {
        for (const Place& place : places) {
            HWND parent = win16test::CreateTestWindow("FRAMETEST", ParentProc, 200, 120);
            ShowWindow(parent, SW_SHOWNORMAL);
            CreateWindow(kind.className, "", WS_CHILD | WS_VISIBLE | kind.style, place.x, place.y, place.width,
                         place.height, parent, (HMENU)1, 0, nullptr);
            win16test::RunPendingMessages();
            for (qreal scale : scales) {
                SCOPED_TRACE(std::string(kind.what) + " at " + std::to_string(place.x) + "," + std::to_string(place.y) +
                             ", scale " + std::to_string(scale));
                QImage picture = Picture(parent, scale);
                int wide = qRound(scale);
                // A row through the frame's middle crosses its left and right
                // lines; a column its top and bottom ones (the group box's top
                // line stands half a text line down).
                std::vector<int> row = Runs(picture, qRound((place.y + place.height * 0.6) * scale), true);
                std::vector<int> column = Runs(picture, qRound((place.x + place.width * 0.6) * scale), false);
                EXPECT_EQ(row, (std::vector<int>{wide, wide})) << "left and right: " << Describe(row);
                EXPECT_EQ(column, (std::vector<int>{wide, wide})) << "top and bottom: " << Describe(column);
            }
            win16test::DestroyTestWindow(parent);
        }
    }
}

}  // namespace
