// SPDX-License-Identifier: MIT

// The drawing service: objects and device contexts, rectangles and text,
// checked on the pixels of real images.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "win16/codec.h"
#include "win16/gdi.h"
#include "win16/gdi_impl.h"
#include "win16/resource.h"

namespace {

const QRgb kPaper = qRgb(0x12, 0x34, 0x56);  // the image before anything is drawn
const QRgb kInk = qRgb(0xFF, 0x80, 0x80);
const COLORREF kInkRef = RGB(0xFF, 0x80, 0x80);

std::string Cp932(const std::string& utf8)
{
    std::string out;
    EXPECT_TRUE(win16::Utf8ToCp932(utf8, out)) << utf8;
    return out;
}

QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000u;
}

int Count(const QImage& image, QRgb color, QRect area = QRect())
{
    if (area.isNull())
        area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += At(image, x, y) == color;
    return n;
}

// The smallest rectangle around every pixel of that colour (empty if none).
QRect Box(const QImage& image, QRgb color)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (At(image, x, y) == color)
                box |= QRect(x, y, 1, 1);
    return box;
}

// A device context over a fresh image; draw runs with it.
QImage Render(const std::function<void(HDC)>& draw, QSize size = QSize(200, 60))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kPaper);
    HDC hdc = win16::gdi::CreateImageDC(&image, QPoint(0, 0), QRegion(image.rect()), nullptr);
    EXPECT_NE(hdc, 0);
    draw(hdc);
    win16::gdi::DeleteImageDC(hdc);
    return image;
}

// A line of text in kInk, transparent, in rect with flags.
QImage RenderText(const std::string& utf8, RECT rect, UINT flags, QSize size = QSize(200, 60))
{
    std::string text = Cp932(utf8);
    return Render(
        [&](HDC hdc) {
            SetTextColor(hdc, kInkRef);
            SetBkMode(hdc, TRANSPARENT);
            DrawText(hdc, text.c_str(), -1, &rect, flags);
        },
        size);
}

class GdiTest : public ::testing::Test {
protected:
    GdiTest()
        : image(200, 60, QImage::Format_RGB32)
    {
        image.fill(kPaper);
    }

    ~GdiTest() override
    {
        for (HDC hdc : dcs)
            win16::gdi::DeleteImageDC(hdc);
    }

    HDC Dc(QPoint origin = QPoint(0, 0), QRegion clip = QRegion(0, 0, 200, 60))
    {
        HDC hdc = win16::gdi::CreateImageDC(&image, origin, clip, [this](const QRect& r) { drawn.push_back(r); });
        EXPECT_TRUE(win16::gdi::IsDC(hdc));
        dcs.push_back(hdc);
        return hdc;
    }

    QImage image;
    std::vector<QRect> drawn;
    std::vector<HDC> dcs;
};

// ---- rectangles ----

TEST_F(GdiTest, RectangleFillsWithTheBrushInsideAOnePixelOutlineOfThePen)
{
    for (int width : {0, 1}) {
        SCOPED_TRACE(width);
        image.fill(kPaper);
        HDC hdc = Dc();
        HBRUSH brush = CreateSolidBrush(RGB(200, 30, 60));
        HPEN pen = CreatePen(PS_SOLID, width, RGB(10, 220, 40));
        SelectObject(hdc, brush);
        SelectObject(hdc, pen);
        EXPECT_TRUE(Rectangle(hdc, 10, 10, 20, 16));
        for (int y = 8; y < 18; ++y)
            for (int x = 8; x < 22; ++x) {
                bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 15;
                bool edge = inside && (x == 10 || x == 19 || y == 10 || y == 15);
                QRgb want = !inside ? kPaper : edge ? qRgb(10, 220, 40) : qRgb(200, 30, 60);
                ASSERT_EQ(At(image, x, y), want) << x << "," << y;
            }
        SelectObject(hdc, GetStockObject(WHITE_BRUSH));
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        EXPECT_TRUE(DeleteObject(brush));
        EXPECT_TRUE(DeleteObject(pen));
    }
}

TEST_F(GdiTest, NullPenLetsTheFillCoverTheWholeRectangleAndNullBrushLeavesTheInside)
{
    HDC hdc = Dc();
    HBRUSH brush = CreateSolidBrush(RGB(200, 30, 60));
    SelectObject(hdc, brush);
    SelectObject(hdc, GetStockObject(NULL_PEN));
    Rectangle(hdc, 10, 10, 20, 16);
    EXPECT_EQ(Count(image, qRgb(200, 30, 60)), 10 * 6);
    EXPECT_EQ(Box(image, qRgb(200, 30, 60)), QRect(10, 10, 10, 6));

    SelectObject(hdc, GetStockObject(NULL_BRUSH));
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    Rectangle(hdc, 30, 10, 40, 16);
    EXPECT_EQ(Count(image, qRgb(0, 0, 0)), 2 * 10 + 2 * 4);
    EXPECT_EQ(Count(image, kPaper, QRect(31, 11, 8, 4)), 8 * 4);
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST_F(GdiTest, FillRectCoversLeftToRightMinusOneWithStockAndOwnBrushes)
{
    struct Case {
        HBRUSH brush;
        QRgb color;
    } cases[] = {
        {GetStockObject(WHITE_BRUSH), qRgb(255, 255, 255)}, {GetStockObject(LTGRAY_BRUSH), qRgb(192, 192, 192)},
        {GetStockObject(GRAY_BRUSH), qRgb(128, 128, 128)},  {GetStockObject(DKGRAY_BRUSH), qRgb(64, 64, 64)},
        {GetStockObject(BLACK_BRUSH), qRgb(0, 0, 0)},       {CreateSolidBrush(0x00332211), qRgb(0x11, 0x22, 0x33)},
    };
    HDC hdc = Dc();
    for (const Case& c : cases) {
        image.fill(kPaper);
        RECT r{5, 6, 15, 9};
        EXPECT_EQ(FillRect(hdc, &r, c.brush), 1);
        EXPECT_EQ(Box(image, c.color), QRect(5, 6, 10, 3));
        EXPECT_EQ(Count(image, c.color), 30);
    }
    EXPECT_TRUE(DeleteObject(cases[5].brush));

    image.fill(kPaper);
    RECT r{5, 6, 15, 9};
    FillRect(hdc, &r, GetStockObject(NULL_BRUSH));
    EXPECT_EQ(Count(image, kPaper), 200 * 60);
}

// ---- objects ----

TEST_F(GdiTest, SelectObjectReturnsThePreviousObjectOfTheSameKind)
{
    HDC hdc = Dc();
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(1, 2, 3));
    EXPECT_EQ(SelectObject(hdc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(hdc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(hdc, GetStockObject(SYSTEM_FONT)), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(hdc, GetStockObject(GRAY_BRUSH)), brush);
    EXPECT_EQ(SelectObject(hdc, GetStockObject(NULL_PEN)), pen);

    EXPECT_EQ(SelectObject(hdc, 0x1234), 0);
    EXPECT_EQ(SelectObject(hdc, hdc), 0);
    EXPECT_EQ(SelectObject(brush, pen), 0);
    EXPECT_EQ(SelectObject(hdc, GetStockObject(GRAY_BRUSH)), GetStockObject(GRAY_BRUSH));
    DeleteObject(brush);
    DeleteObject(pen);
}

TEST_F(GdiTest, DeleteObjectRefusesStockObjectsSelectedObjectsAndStrangers)
{
    for (int index : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN,
                      BLACK_PEN, NULL_PEN, SYSTEM_FONT}) {
        HGDIOBJ stock = GetStockObject(index);
        ASSERT_NE(stock, 0) << index;
        EXPECT_FALSE(DeleteObject(stock)) << index;
        EXPECT_EQ(GetStockObject(index), stock);
    }
    EXPECT_EQ(GetStockObject(9), 0);
    EXPECT_EQ(GetStockObject(-1), 0);

    HDC hdc = Dc();
    RECT r{0, 0, 4, 4};
    EXPECT_EQ(FillRect(hdc, &r, GetStockObject(BLACK_BRUSH)), 1);
    EXPECT_EQ(At(image, 3, 3), qRgb(0, 0, 0));

    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    SelectObject(hdc, brush);
    EXPECT_FALSE(DeleteObject(brush));
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush));
    QColor c;
    EXPECT_FALSE(win16::gdi::BrushColor(brush, &c));
    EXPECT_FALSE(DeleteObject(hdc));
    EXPECT_TRUE(win16::gdi::IsDC(hdc));
    EXPECT_FALSE(DeleteObject(0));
}

TEST(GdiObjects, BrushColorKnowsSolidBrushesOnly)
{
    QColor c;
    HBRUSH brush = CreateSolidBrush(RGB(200, 30, 60));
    ASSERT_TRUE(win16::gdi::BrushColor(brush, &c));
    EXPECT_EQ(c, QColor(200, 30, 60));
    ASSERT_TRUE(win16::gdi::BrushColor(GetStockObject(LTGRAY_BRUSH), &c));
    EXPECT_EQ(c, QColor(192, 192, 192));
    EXPECT_FALSE(win16::gdi::BrushColor(GetStockObject(NULL_BRUSH), &c));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
    EXPECT_FALSE(win16::gdi::BrushColor(pen, &c));
    EXPECT_EQ(win16::gdi::ToQColor(0x01336699), QColor(0x99, 0x66, 0x33));
    DeleteObject(brush);
    DeleteObject(pen);
}

TEST_F(GdiTest, ModesAndColoursReturnTheirPreviousValues)
{
    HDC hdc = Dc();
    EXPECT_EQ(GetBkMode(hdc), OPAQUE);
    EXPECT_EQ(SetBkMode(hdc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(hdc, 7), 0);
    EXPECT_EQ(GetBkMode(hdc), TRANSPARENT);
    EXPECT_EQ(SetTextColor(hdc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(hdc, RGB(4, 5, 6)), RGB(1, 2, 3));
    EXPECT_EQ(GetTextColor(hdc), RGB(4, 5, 6));
    EXPECT_EQ(SetBkColor(hdc, RGB(7, 8, 9)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(hdc), RGB(7, 8, 9));
}

TEST_F(GdiTest, AFreedDeviceContextDrawsNothing)
{
    HDC hdc = win16::gdi::CreateImageDC(&image, QPoint(0, 0), QRegion(image.rect()), nullptr);
    win16::gdi::DeleteImageDC(hdc);
    EXPECT_FALSE(win16::gdi::IsDC(hdc));
    RECT r{0, 0, 50, 20};
    EXPECT_FALSE(Rectangle(hdc, 0, 0, 10, 10));
    EXPECT_EQ(FillRect(hdc, &r, GetStockObject(BLACK_BRUSH)), 0);
    EXPECT_EQ(DrawText(hdc, "A", -1, &r, DT_SINGLELINE), 0);
    EXPECT_FALSE(TextOut(hdc, 0, 0, "A", 1));
    EXPECT_EQ(SelectObject(hdc, GetStockObject(BLACK_BRUSH)), 0);
    EXPECT_EQ(SetBkMode(hdc, TRANSPARENT), 0);
    TEXTMETRIC tm;
    EXPECT_FALSE(GetTextMetrics(hdc, &tm));
    EXPECT_EQ(Count(image, kPaper), 200 * 60);
}

// ---- device contexts: origin, clip, what was drawn ----

TEST_F(GdiTest, DrawnReportsTheTouchedAreaInImageCoordinates)
{
    HDC hdc = Dc(QPoint(5, 7));
    Rectangle(hdc, 10, 10, 20, 16);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], QRect(15, 17, 10, 6));
    EXPECT_EQ(Box(image, qRgb(0, 0, 0)), QRect(15, 17, 10, 6));
    EXPECT_EQ(At(image, 16, 18), qRgb(255, 255, 255));

    // Text: every pixel that changed lies inside what was reported.
    drawn.clear();
    QImage before = image;
    RECT r{0, 20, 120, 40};
    SetTextColor(hdc, kInkRef);
    DrawText(hdc, Cp932("日本語 gyp").c_str(), -1, &r, DT_SINGLELINE | DT_CENTER);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(QRect(5, 27, 120, 20).contains(drawn[0]));
    int changed = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != before.pixel(x, y)) {
                ++changed;
                EXPECT_TRUE(drawn[0].contains(x, y)) << x << "," << y;
            }
    EXPECT_GT(changed, 0);
}

TEST_F(GdiTest, DrawingStaysInsideTheClipAndReportsOnlyThatPart)
{
    HDC hdc = Dc(QPoint(0, 0), QRegion(0, 0, 15, 60));
    SelectObject(hdc, GetStockObject(BLACK_BRUSH));
    Rectangle(hdc, 10, 10, 20, 16);
    EXPECT_EQ(Box(image, qRgb(0, 0, 0)), QRect(10, 10, 5, 6));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], QRect(10, 10, 5, 6));

    Rectangle(hdc, 30, 10, 40, 16);
    EXPECT_EQ(drawn.size(), 1u);
    EXPECT_EQ(Count(image, qRgb(0, 0, 0)), 30);
}

// ---- text ----

TEST_F(GdiTest, SystemFontMeasuresSixteenByEight)
{
    HDC hdc = Dc();
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(hdc, &tm));
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmAveCharWidth, 8);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 16);

    struct Case {
        const char* utf8;
        int width;
    } cases[] = {{"A", 8}, {"日", 16}, {"日本語ABC", 72}, {"AV", 16}, {"ｱｲ", 16}, {"", 0}};
    for (const Case& c : cases) {
        std::string text = Cp932(c.utf8);
        DWORD extent = GetTextExtent(hdc, text.c_str(), int(text.size()));
        EXPECT_EQ(LOWORD(extent), c.width) << c.utf8;
        EXPECT_EQ(HIWORD(extent), 16) << c.utf8;
    }
    EXPECT_EQ(LOWORD(GetTextExtent(hdc, "ABCD", 2)), 16);
}

TEST(GdiText, DrawTextPlacesTheLineByItsAlignmentFlags)
{
    // "WWWW" is 32 pixels wide and 16 high; the rectangle is 100 by 40 at 20, 10.
    struct Case {
        UINT flags;
        int left, top;
    } cases[] = {
        {DT_SINGLELINE, 20, 10},
        {DT_SINGLELINE | DT_CENTER, 54, 10},
        {DT_SINGLELINE | DT_RIGHT, 88, 10},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER, 54, 22},
        {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 88, 34},
        {DT_CENTER | DT_VCENTER, 54, 10},  // vertical alignment is for single lines only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        QImage image = RenderText("WWWW", RECT{20, 10, 120, 50}, c.flags);
        QRect ink = Box(image, kInk);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(QRect(c.left, c.top, 32, 16).contains(ink)) << ink.x() << "," << ink.y();
        EXPECT_LE(std::abs(ink.center().x() - (c.left + 16)), 2);
        EXPECT_LE(std::abs(ink.center().y() - (c.top + 8)), 3);
    }
}

TEST(GdiText, TheInkBoxIsWhereTheGlyphsAndUnderlinesAreDrawn)
{
    // The glyphs of a text seldom fill their cells; the ink box is what
    // DrawText really inks, the mnemonic's underline included.
    struct Case {
        const char* text;
        UINT flags;
    } cases[] = {
        {"文字色(&T)...", DT_SINGLELINE | DT_CENTER | DT_VCENTER},
        {"背景色(&B)...", DT_SINGLELINE | DT_CENTER | DT_VCENTER},
        {"OK", DT_SINGLELINE},
        {"j&&g", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM},
        {"二行の\n文字", DT_LEFT},
    };
    const RECT rect{4, 6, 190, 54};
    QRect r(4, 6, 186, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromUtf8(c.text);
        QRect drawn = Box(RenderText(c.text, rect, c.flags), kInk);
        QRect ink = win16::gdi::PrefixedInkBox(win16::gdi::SystemFont(), r, text, c.flags);
        EXPECT_EQ(ink, drawn);
        EXPECT_TRUE(win16::gdi::PrefixedTextBox(win16::gdi::SystemFont(), r, text, c.flags).contains(ink));
    }
    EXPECT_TRUE(
        win16::gdi::PrefixedInkBox(win16::gdi::SystemFont(), r, QStringLiteral("   "), DT_SINGLELINE).isEmpty());
    EXPECT_TRUE(win16::gdi::PrefixedInkBox(win16::gdi::SystemFont(), r, QString(), DT_SINGLELINE).isEmpty());
}

// Every caption the program shows on a control: the templates' texts, the
// main window's buttons and the message boxes' buttons, and texts at the
// edges of the layout (doubled and trailing marks, blanks, half-width
// kana, two lines).
std::vector<std::string> EveryCaption()
{
    std::vector<std::string> texts;
    for (int d = 0; d < ModuleResources.dialogCount; ++d) {
        const DLGTEMPLATE_DEF* t = ModuleResources.dialogs[d];
        for (int i = 0; i < t->itemCount; ++i)
            if (t->items[i].text && *t->items[i].text)
                texts.push_back(win16::Cp932ToUtf8(t->items[i].text));
    }
    for (const char* text :
         {"追加(&A)...", "編集(&E)...", "削除(&D)",        "▼監視(&S)", "OK",    "キャンセル", "中止(&A)", "再試行(&R)",
          "無視(&I)",    "はい(&Y)",    "いいえ(&N)",      "&&",        "a&&&b", "末尾&",      " 前後 ",   "&j",
          "gyp&q",       "ｷｬﾝｾﾙ(&C)",   "上の行\n&下の行", "_"})
        texts.push_back(text);
    return texts;
}

TEST(GdiText, TheInkBoxOfEveryCaptionIsWhereItsPixelsAre)
{
    // The ink box is put together from each glyph's ink; the pixels
    // DrawText inks are the reference, for each caption as buttons place it
    // and as labels do, and again in a rectangle elsewhere (the box of a
    // caption measured before, moved with it).
    std::vector<std::string> texts = EveryCaption();
    ASSERT_GT(texts.size(), 30u);
    for (QPoint at : {QPoint(4, 6), QPoint(1, 9)}) {
        const RECT rect{int16_t(at.x()), int16_t(at.y()), int16_t(at.x() + 192), int16_t(at.y() + 48)};
        QRect r(at, QSize(192, 48));
        for (UINT flags :
             {UINT(DT_SINGLELINE | DT_CENTER | DT_VCENTER), UINT(DT_LEFT), UINT(DT_RIGHT | DT_WORDBREAK)}) {
            for (const std::string& utf8 : texts) {
                SCOPED_TRACE(utf8 + " flags " + std::to_string(flags) + " at " + std::to_string(at.x()));
                QRect drawn = Box(RenderText(utf8, rect, flags), kInk);
                EXPECT_EQ(win16::gdi::PrefixedInkBox(win16::gdi::SystemFont(), r, QString::fromStdString(utf8), flags),
                          drawn);
            }
        }
    }
}

// Every character the program's texts can hold, in code order: the single
// bytes, then each pair CP932 gives a meaning.
QString EveryCp932Character()
{
    std::string bytes;
    for (int b = 0x20; b <= 0xDF; ++b)
        if (b < 0x7F || b > 0xA0)
            bytes += char(b);
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0)
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F)
                continue;
            std::string pair{char(lead), char(trail)};
            std::string utf8 = win16::Cp932ToUtf8(pair);
            if (utf8 != "\xEF\xBF\xBD")
                bytes += pair;
        }
    }
    return QString::fromStdString(win16::Cp932ToUtf8(bytes));
}

// A line drawn with QPainter::drawText, which shapes it, or as a run of
// glyphs, each on the pen's colour, at the device pixel ratio.
QImage DrawLine(const QString& text, qreal ratio, bool asRun)
{
    QImage image((QSizeF(34 * 16 + 8, 24) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(kPaper);
    QPainter p(&image);
    p.setFont(win16::gdi::SystemFont());
    p.setPen(QColor(kInk));
    if (asRun)
        win16::gdi::DrawTextRun(p, QPoint(4, 18), text);
    else
        p.drawText(QPoint(4, 18), text);
    return image;
}

TEST(GdiText, ALineDrawnAsARunLooksAndMeasuresAsQtShapesIt)
{
    // Runs of glyphs stand in for Qt's text layout; every character the
    // program can show must come out as the layout has it, pixel for pixel
    // and in width, side by side with its neighbours in code order, at both
    // ratios.  The last lines hold what a run must leave to the layout:
    // combining marks, right-to-left text, a character the font lacks, a tab.
    QString all = EveryCp932Character();
    ASSERT_GT(all.size(), 7000);
    QStringList lines;
    for (qsizetype i = 0; i < all.size(); i += 32)
        lines << all.mid(i, 32);
    lines << QStringLiteral("office affluent fjord ffi ffl") << QString::fromUtf8("ｶﾞｷﾞﾊﾟ ﾎﾟｯﾌﾟ ｰ｡｢｣")
          << QString::fromUtf8("e\u0301a\u0308 cafe\u0301") << QString::fromUtf8("abc אבג 123 دهو")
          << QString::fromUtf8("𠀋 😀 ☃") << QStringLiteral("a\tb");
    QFontMetrics fm(win16::gdi::SystemFont());
    int mismatched = 0;
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(win16::gdi::TextRunWidth(win16::gdi::SystemFont(), line), fm.horizontalAdvance(line));
        for (qreal ratio : {1.0, 2.0}) {
            bool same = DrawLine(line, ratio, true) == DrawLine(line, ratio, false);
            EXPECT_TRUE(same) << "at ratio " << ratio;
            mismatched += !same;
        }
        if (mismatched > 5)
            break;
    }
}

TEST(GdiText, RunsOfOtherFontsMeasureAsQtHintsThem)
{
    // A run takes a face's design widths where they are whole pixels and the
    // face promises that its instructions leave them alone; elsewhere the
    // hinted widths.  Faces of each kind at sizes where design and hinted
    // widths part: a proportional face, a face made bold by the font engine
    // (its glyphs get a pixel wider), and faces whose instructions may
    // change widths (DejaVu Serif at 16 pixels hints ten glyphs with whole
    // design widths a pixel apart from them).
    struct Case {
        const char* family;
        int pixels;
        bool bold;
    };
    const Case cases[] = {
        {"IPAGothic", 16, true},    {"IPAGothic", 12, false},        {"IPAGothic", 11, false},
        {"IPAPGothic", 16, false},  {"IPAPGothic", 11, true},        {"DejaVu Serif", 16, false},
        {"DejaVu Sans", 11, false}, {"DejaVu Sans Mono", 16, false},
    };
    QString all = EveryCp932Character();
    for (const Case& c : cases) {
        // The system font's rendering, in another face and size.
        QFont font = win16::gdi::SystemFont();
        font.setFamily(QString::fromUtf8(c.family));
        font.setPixelSize(c.pixels);
        font.setBold(c.bold);
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.pixels) + (c.bold ? " bold" : ""));
        ASSERT_EQ(QFontInfo(font).family(), QString::fromUtf8(c.family));
        QFontMetrics fm(font);
        int mismatched = 0;
        for (qsizetype i = 0; i < all.size() && mismatched < 5; i += 16) {
            QString line = all.mid(i, 16);
            int width = win16::gdi::TextRunWidth(font, line);
            EXPECT_EQ(width, fm.horizontalAdvance(line)) << line.toStdString();
            mismatched += width != fm.horizontalAdvance(line);
        }
    }
}

TEST(GdiText, SignalLineIsCentredInItsBand)
{
    // The time-signal window's first line: 23 characters in a 382-pixel band.
    QImage image =
        RenderText("<1998/06/07(Sun) 07:30>", RECT{1, 5, 383, 47}, DT_SINGLELINE | DT_CENTER, QSize(384, 48));
    QRect ink = Box(image, kInk);
    int left = 1 + (382 - 184) / 2;
    EXPECT_TRUE(QRect(left, 5, 184, 16).contains(ink));
    EXPECT_LE(ink.left(), left + 2);
    EXPECT_GE(ink.right(), left + 184 - 3);
}

TEST(GdiText, OpaqueTextFillsItsCellsWithTheBackgroundColourTransparentDoesNot)
{
    std::string text = Cp932("日本 ab");
    for (int mode : {OPAQUE, TRANSPARENT}) {
        SCOPED_TRACE(mode);
        QImage image = Render([&](HDC hdc) {
            SetBkMode(hdc, mode);
            SetBkColor(hdc, RGB(0, 200, 0));
            SetTextColor(hdc, kInkRef);
            RECT r{10, 10, 150, 50};
            DrawText(hdc, text.c_str(), -1, &r, DT_SINGLELINE);
        });
        QRect cell(10, 10, 56, 16);
        int ink = Count(image, kInk, cell);
        int back = Count(image, qRgb(0, 200, 0), cell);
        EXPECT_GT(ink, 0);
        if (mode == OPAQUE) {
            EXPECT_EQ(ink + back, 56 * 16);
            EXPECT_EQ(Count(image, qRgb(0, 200, 0)), back);  // nothing beyond the cells
        } else {
            EXPECT_EQ(back, 0);
            EXPECT_EQ(ink + Count(image, kPaper, cell), 56 * 16);
        }
    }
}

TEST(GdiText, AnAmpersandUnderlinesTheNextCharacterAndIsNotDrawn)
{
    RECT r{10, 10, 150, 50};
    QImage marked = RenderText("&File", r, DT_SINGLELINE);
    QImage plain = RenderText("File", r, DT_SINGLELINE);
    // The two differ only by the underline under the F, in the last row of
    // the text cell.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            bool underline = y == 25 && x >= 10 && x < 18;
            if (underline)
                EXPECT_EQ(At(marked, x, y), kInk) << x;
            else
                ASSERT_EQ(At(marked, x, y), At(plain, x, y)) << x << "," << y;
        }
    EXPECT_LT(Count(plain, kInk, QRect(10, 25, 8, 1)), 8);

    // A mark in the middle underlines its own character.
    QImage middle = RenderText("Fi&le", r, DT_SINGLELINE);
    EXPECT_EQ(Count(middle, kInk, QRect(26, 25, 8, 1)), 8);
    EXPECT_LT(Count(middle, kInk, QRect(10, 25, 16, 1)), 16);
}

TEST(GdiText, DoubleAmpersandDrawsOneAmpersandAsWithoutPrefixes)
{
    RECT r{10, 10, 150, 50};
    QImage doubled = RenderText("A&&B", r, DT_SINGLELINE | DT_CENTER);
    QImage literal = RenderText("A&B", r, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
    EXPECT_EQ(doubled, literal);
    EXPECT_NE(doubled, RenderText("AB", r, DT_SINGLELINE | DT_CENTER));
}

TEST(GdiText, TextIsClippedToItsRectangleUnlessNoClip)
{
    RECT r{10, 10, 30, 20};
    QImage clipped = RenderText("WWWWWW", r, 0);
    QRect ink = Box(clipped, kInk);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(QRect(10, 10, 20, 10).contains(ink));
    QImage free = RenderText("WWWWWW", r, DT_NOCLIP);
    EXPECT_GT(Box(free, kInk).right(), 40);
    EXPECT_GT(Box(free, kInk).bottom(), 20);
}

TEST(GdiText, AWideLineCentredIsCutAtBothSides)
{
    // 20 characters, 160 pixels, centred in 80: the line starts 40 pixels
    // left of the rectangle and only its middle shows.
    std::string text = "ABCDEFGHIJKLMNOPQRST";
    QImage centred = RenderText(text, RECT{100, 10, 180, 30}, DT_SINGLELINE | DT_CENTER);
    QImage whole = RenderText(text, RECT{60, 10, 220, 30}, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(Count(whole, kInk, QRect(60, 10, 40, 16)), 0);
    EXPECT_GT(Count(whole, kInk, QRect(180, 10, 20, 16)), 0);
    EXPECT_EQ(Box(centred, kInk) & QRect(100, 10, 80, 20), Box(centred, kInk));
    for (int y = 10; y < 26; ++y)
        for (int x = 100; x < 180; ++x)
            ASSERT_EQ(At(centred, x, y), At(whole, x, y)) << x << "," << y;
}

TEST(GdiText, CalcRectMeasuresWithoutDrawing)
{
    struct Case {
        const char* utf8;
        UINT flags;
        int width, height;
    } cases[] = {
        {"&File", DT_SINGLELINE, 32, 16},
        {"A&&B", DT_SINGLELINE, 24, 16},
        {"A&&B", DT_SINGLELINE | DT_NOPREFIX, 32, 16},
        {"表示サンプル", DT_SINGLELINE | DT_CENTER | DT_VCENTER, 96, 16},
        {"", DT_SINGLELINE, 0, 0},
        {"一行目\r\n二行目です\n", 0, 80, 32},
        {"a\r\rb", 0, 8, 48},
        {"aaa bbb ccc", DT_WORDBREAK, 56, 32},           // "aaa bbb" fits in 60
        {"あいうえおかきくけこ", DT_WORDBREAK, 64, 48},  // 4 + 4 + 2 in 64
        {"abcdefghij k", DT_WORDBREAK, 80, 32},          // a long word keeps its own line
        {"aaa bbb ccc", DT_WORDBREAK | DT_SINGLELINE, 88, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string text = Cp932(c.utf8);
        RECT r{10, 5, 74, 25};
        int height = 0;
        QImage image = Render([&](HDC hdc) { height = DrawText(hdc, text.c_str(), -1, &r, c.flags | DT_CALCRECT); });
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 5);
        EXPECT_EQ(r.right, 10 + c.width);
        EXPECT_EQ(r.bottom, 5 + c.height);
        EXPECT_EQ(Count(image, kPaper), 200 * 60);
    }
}

TEST(GdiText, DrawTextReturnsTheHeightAndHonoursTheCount)
{
    std::string text = Cp932("一行目\n二行目\n三行目");
    QImage image = Render([&](HDC hdc) {
        RECT r{0, 0, 200, 60};
        SetTextColor(hdc, kInkRef);
        EXPECT_EQ(DrawText(hdc, text.c_str(), -1, &r, 0), 48);
        RECT single{0, 0, 200, 60};
        EXPECT_EQ(DrawText(hdc, text.c_str(), 6, &single, 0), 16);
    });
    QRect ink = Box(image, kInk);
    EXPECT_TRUE(QRect(0, 0, 48, 48).contains(ink));
    EXPECT_GT(ink.bottom(), 32);

    QImage full = RenderText("ABCDEF", RECT{0, 0, 200, 60}, DT_SINGLELINE);
    QImage part = Render([](HDC hdc) {
        RECT r{0, 0, 200, 60};
        SetTextColor(hdc, kInkRef);
        SetBkMode(hdc, TRANSPARENT);
        DrawText(hdc, "ABCDEF", 3, &r, DT_SINGLELINE);
    });
    EXPECT_EQ(part, RenderText("ABC", RECT{0, 0, 200, 60}, DT_SINGLELINE));
    EXPECT_NE(part, full);
}

TEST(GdiText, TextOutDrawsAtItsPointWithoutPrefixes)
{
    QImage out = Render([](HDC hdc) {
        SetTextColor(hdc, kInkRef);
        SetBkColor(hdc, RGB(0, 200, 0));
        EXPECT_TRUE(TextOut(hdc, 5, 7, "&AB", 3));
    });
    QImage drawn = Render([](HDC hdc) {
        SetTextColor(hdc, kInkRef);
        SetBkColor(hdc, RGB(0, 200, 0));
        RECT r{5, 7, 200, 60};
        DrawText(hdc, "&AB", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    });
    EXPECT_EQ(out, drawn);
    EXPECT_EQ(Box(out, qRgb(0, 200, 0)) | Box(out, kInk), QRect(5, 7, 24, 16));
}

}  // namespace

// ---- images at a device pixel ratio ----

// The window's image on a screen of scale 2: ratio 2, twice the pixels.
// The clip reaches past the image, so that only the image's own edge cuts
// what is reported as drawn.
QImage RenderAtRatio(qreal ratio, const std::function<void(HDC)>& draw, std::vector<QRect>* drawn)
{
    const QSize logical(200, 60);
    QImage image(logical * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(kPaper);
    HDC hdc = win16::gdi::CreateImageDC(&image, QPoint(0, 0), QRegion(QRect(QPoint(0, 0), logical * 4)),
                                        [drawn](const QRect& r) { drawn->push_back(r); });
    EXPECT_NE(hdc, 0);
    draw(hdc);
    win16::gdi::DeleteImageDC(hdc);
    return image;
}

// How many 2 x 2 blocks at even places are not of one colour: none in a
// picture that is only another one enlarged.
int MixedBlocks(const QImage& image, QRect area)
{
    int mixed = 0;
    for (int y = area.top(); y + 1 <= area.bottom(); y += 2)
        for (int x = area.left(); x + 1 <= area.right(); x += 2) {
            QRgb c = At(image, x, y);
            mixed += At(image, x + 1, y) != c || At(image, x, y + 1) != c || At(image, x + 1, y + 1) != c;
        }
    return mixed;
}

TEST(GdiRatio, AnImageAtRatioTwoTakesTheSameCoordinatesAndDrawsAtTwiceTheResolution)
{
    std::string line = Cp932("<2026/12/16(Wed) 07:30> 時報");
    auto draw = [&](HDC hdc) {
        SelectObject(hdc, GetStockObject(BLACK_BRUSH));
        SelectObject(hdc, GetStockObject(NULL_PEN));
        Rectangle(hdc, 4, 2, 30, 9);
        RECT r{0, 20, 200, 60};
        SetTextColor(hdc, kInkRef);
        SetBkMode(hdc, TRANSPARENT);
        DrawText(hdc, line.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER);
        // Reaches past the image's right edge.
        RECT beyond{180, 0, 260, 4};
        FillRect(hdc, &beyond, HBRUSH(GetStockObject(WHITE_BRUSH)));
    };
    std::vector<QRect> drawnOne, drawnTwo;
    QImage one = RenderAtRatio(1, draw, &drawnOne);
    QImage two = RenderAtRatio(2, draw, &drawnTwo);
    ASSERT_EQ(two.size(), QSize(400, 120));

    // The program's coordinates are the same: what is reported as drawn is
    // in them, cut at the image's edge in them.
    EXPECT_EQ(drawnTwo, drawnOne);
    ASSERT_EQ(drawnTwo.size(), 3u);
    EXPECT_EQ(drawnTwo[2], QRect(180, 0, 20, 4));

    // A rectangle covers twice the pixels each way, exactly.
    EXPECT_EQ(Box(one, qRgb(0, 0, 0)), QRect(4, 2, 26, 7));
    EXPECT_EQ(Box(two, qRgb(0, 0, 0)), QRect(8, 4, 52, 14));

    // The text is the font at twice its size, not the small text enlarged.
    QRect ink = Box(one, kInk);
    QRect inkTwo = Box(two, kInk);
    ASSERT_FALSE(ink.isEmpty());
    ASSERT_FALSE(inkTwo.isEmpty());
    EXPECT_LE(std::abs(inkTwo.left() - 2 * ink.left()), 2) << ink.left() << " " << inkTwo.left();
    EXPECT_LE(std::abs(inkTwo.top() - 2 * ink.top()), 2) << ink.top() << " " << inkTwo.top();
    EXPECT_LE(std::abs(inkTwo.width() - 2 * ink.width()), 3) << ink.width() << " " << inkTwo.width();
    EXPECT_LE(std::abs(inkTwo.height() - 2 * ink.height()), 3) << ink.height() << " " << inkTwo.height();
    EXPECT_GT(MixedBlocks(two, inkTwo), 0);
}
