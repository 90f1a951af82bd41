// SPDX-License-Identifier: MIT

// The drawing service: brushes, pens and device contexts that draw into the
// images behind the windows.
//
// All GDI objects and device contexts share one handle table, so that no
// handle of one kind is ever mistaken for another.  The stock objects sit at
// fixed handles at the top of the 16-bit range, which the table never gives
// out; the small numbers stay free because the original platform reads a
// "brush" of 1 to 31 as a system colour.
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <variant>

#include "win16/accessible_impl.h"
#include "win16/codec.h"
#include "win16/gdi.h"
#include "win16/gdi_impl.h"
#include "win16/handles_impl.h"

namespace win16::gdi {

namespace {

struct Brush {
    COLORREF color;
    bool hollow;
};

struct Pen {
    COLORREF color;
    int width;  // 0 for the null pen
};

// The system font; it has no state of its own.
struct Font { };

struct DeviceContext {
    QImage* target;
    QPoint origin;
    QRegion clip;
    std::function<void(const QRect&)> drawn;
    LazyImage lazy;
    HBRUSH brush;
    HPEN pen;
    HFONT font;
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    HWND window = 0;  // whose surface it draws on, if a window's
};

using Object = std::variant<Brush, Pen, Font, DeviceContext>;

constexpr HGDIOBJ kStockBase = 0xFFF1;  // GetStockObject(i) is kStockBase + i
constexpr uint16_t kFirstHandle = 0x0020;
// How far a glyph may reach out of its text cell (a descender below it).
constexpr QMargins kOverhang(2, 2, 2, 2);

struct StockObject {
    int index;
    Object object;
};

const StockObject kStock[] = {
    {WHITE_BRUSH, Brush{RGB(255, 255, 255), false}},
    {LTGRAY_BRUSH, Brush{RGB(192, 192, 192), false}},
    {GRAY_BRUSH, Brush{RGB(128, 128, 128), false}},
    {DKGRAY_BRUSH, Brush{RGB(64, 64, 64), false}},
    {BLACK_BRUSH, Brush{RGB(0, 0, 0), false}},
    {NULL_BRUSH, Brush{0, true}},
    {WHITE_PEN, Pen{RGB(255, 255, 255), 1}},
    {BLACK_PEN, Pen{RGB(0, 0, 0), 1}},
    {NULL_PEN, Pen{0, 0}},
    {SYSTEM_FONT, Font{}},
};

HandleTable<Object>& Objects()
{
    static HandleTable<Object> table(kFirstHandle);
    return table;
}

const Object* Find(HANDLE h)
{
    if (h >= kStockBase) {
        for (const StockObject& s : kStock)
            if (h == kStockBase + s.index)
                return &s.object;
        return nullptr;
    }
    return Objects().Find(h);
}

template <typename T> const T* Get(HANDLE h)
{
    const Object* o = Find(h);
    return o ? std::get_if<T>(o) : nullptr;
}

DeviceContext* DcOf(HDC hdc)
{
    Object* o = hdc < kStockBase ? Objects().Find(hdc) : nullptr;
    return o ? std::get_if<DeviceContext>(o) : nullptr;
}

bool SelectedSomewhere(HGDIOBJ h)
{
    for (auto& [handle, o] : Objects().Items())
        if (auto* dc = std::get_if<DeviceContext>(&o); dc && (dc->brush == h || dc->pen == h || dc->font == h))
            return true;
    return false;
}

// Runs paint with a painter on the context's image in logical coordinates,
// clipped to the context, then tells the owner what was touched.  paint
// returns the logical rectangle it may have touched.
template <typename Paint> void Draw(DeviceContext& dc, Paint paint)
{
    if (dc.lazy.prepare && !dc.lazy.prepare())
        return;
    QRect touched;
    {
        QPainter p(dc.target);
        p.setClipRegion(dc.clip);
        p.translate(dc.origin);
        touched = paint(p);
    }
    QRect image(QPoint(0, 0), dc.target->deviceIndependentSize().toSize());
    QRect inImage = touched.translated(dc.origin) & dc.clip.boundingRect() & image;
    if (!inImage.isEmpty() && dc.drawn)
        dc.drawn(inImage);
}

QRect ToQRect(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

QString Decode(LPCSTR text, int count)
{
    if (text == nullptr)
        return QString();
    size_t length = count < 0 ? std::strlen(text) : size_t(count);
    return QString::fromStdString(Cp932ToUtf8(std::string_view(text, length)));
}

// Sets the painter up to draw the context's text: its font and colours.
void PrepareText(QPainter& p, const DeviceContext& dc)
{
    p.setFont(SystemFont());
    p.setPen(ToQColor(dc.textColor));
    p.setBackground(ToQColor(dc.bkColor));
    p.setBackgroundMode(dc.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
}

}  // namespace

HDC CreateImageDC(QImage* target, QPoint origin, const QRegion& clip, std::function<void(const QRect&)> drawn,
                  LazyImage lazy)
{
    if (target == nullptr || (target->isNull() && !lazy.prepare))
        return 0;
    return Objects().Add(DeviceContext{target, origin, clip, std::move(drawn), std::move(lazy),
                                       HBRUSH(kStockBase + WHITE_BRUSH), HPEN(kStockBase + BLACK_PEN),
                                       HFONT(kStockBase + SYSTEM_FONT)});
}

void SetDcWindow(HDC hdc, HWND hwnd)
{
    if (DeviceContext* dc = DcOf(hdc))
        dc->window = hwnd;
}

void DeleteImageDC(HDC hdc)
{
    if (DcOf(hdc))
        Objects().Remove(hdc);
}

bool IsDC(HDC hdc)
{
    return DcOf(hdc) != nullptr;
}

QColor ToQColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

bool BrushColor(HBRUSH brush, QColor* color)
{
    const Brush* b = Get<Brush>(brush);
    if (b == nullptr || b->hollow)
        return false;
    if (color)
        *color = ToQColor(b->color);
    return true;
}

}  // namespace win16::gdi

using namespace win16::gdi;

HBRUSH CreateSolidBrush(COLORREF color)
{
    return Objects().Add(Brush{color & 0xFFFFFF, false});
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    return Objects().Add(Pen{color & 0xFFFFFF, style == PS_NULL ? 0 : std::max(width, 1)});
}

HGDIOBJ GetStockObject(int index)
{
    for (const StockObject& s : kStock)
        if (s.index == index)
            return HGDIOBJ(kStockBase + index);
    return 0;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    DeviceContext* dc = DcOf(hdc);
    if (dc == nullptr)
        return 0;
    if (Get<Brush>(object))
        return std::exchange(dc->brush, object);
    if (Get<Pen>(object))
        return std::exchange(dc->pen, object);
    if (Get<Font>(object))
        return std::exchange(dc->font, object);
    return 0;
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (object >= kStockBase || DcOf(object) || Find(object) == nullptr || SelectedSomewhere(object))
        return FALSE;
    Objects().Remove(object);
    return TRUE;
}

int SetBkMode(HDC hdc, int mode)
{
    DeviceContext* dc = DcOf(hdc);
    if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(dc->bkMode, mode);
}

int GetBkMode(HDC hdc)
{
    DeviceContext* dc = DcOf(hdc);
    return dc ? dc->bkMode : 0;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    DeviceContext* dc = DcOf(hdc);
    return dc ? std::exchange(dc->bkColor, color & 0xFFFFFF) : 0;
}

COLORREF GetBkColor(HDC hdc)
{
    DeviceContext* dc = DcOf(hdc);
    return dc ? dc->bkColor : 0;
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    DeviceContext* dc = DcOf(hdc);
    return dc ? std::exchange(dc->textColor, color & 0xFFFFFF) : 0;
}

COLORREF GetTextColor(HDC hdc)
{
    DeviceContext* dc = DcOf(hdc);
    return dc ? dc->textColor : 0;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    DeviceContext* dc = DcOf(hdc);
    if (dc == nullptr)
        return FALSE;
    QRect box = ToQRect(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom));
    if (box.isEmpty())
        return TRUE;
    const Brush* brush = Get<Brush>(dc->brush);
    const Pen* pen = Get<Pen>(dc->pen);
    int width = pen ? pen->width : 0;
    // A wide pen is centred on the one-pixel outline.
    int out = width > 0 ? (width - 1) / 2 : 0;
    QRect outer = box.adjusted(-out, -out, out, out);
    QRect inner = outer.adjusted(width, width, -width, -width);
    Draw(*dc, [&](QPainter& p) {
        if (brush && !brush->hollow && !inner.isEmpty())
            p.fillRect(inner, ToQColor(brush->color));
        if (width > 0)
            for (const QRect& band : QRegion(outer).subtracted(QRegion(inner)))
                p.fillRect(band, ToQColor(pen->color));
        return outer;
    });
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    DeviceContext* dc = DcOf(hdc);
    const Brush* b = Get<Brush>(brush);
    if (dc == nullptr || rect == nullptr || b == nullptr)
        return 0;
    QRect box = ToQRect(rect->left, rect->top, rect->right, rect->bottom);
    if (b->hollow || box.isEmpty() || (dc->lazy.showsOnly && dc->lazy.showsOnly(ToQColor(b->color))))
        return 1;
    Draw(*dc, [&](QPainter& p) {
        p.fillRect(box, ToQColor(b->color));
        return box;
    });
    return 1;
}

int DrawText(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format)
{
    DeviceContext* dc = DcOf(hdc);
    if (dc == nullptr || rect == nullptr)
        return 0;
    QString s = Decode(text, count);
    QRect r = ToQRect(rect->left, rect->top, rect->right, rect->bottom);
    QRect box = PrefixedTextBox(SystemFont(), r, s, format);
    if (format & DT_CALCRECT) {
        rect->right = int16_t(rect->left + box.width());
        rect->bottom = int16_t(rect->top + box.height());
        return box.height();
    }
    if (dc->window)
        win16::NoteShownText(dc->window, r.top(), win16::SpokenText(s, !(format & DT_NOPREFIX)));
    if (box.height() > 0)
        Draw(*dc, [&](QPainter& p) {
            PrepareText(p, *dc);
            PaintPrefixedText(p, r, s, format);
            QRect glyphs = box.marginsAdded(kOverhang);
            return (format & DT_NOCLIP) ? glyphs : glyphs & r;
        });
    return box.height();
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count)
{
    DeviceContext* dc = DcOf(hdc);
    if (dc == nullptr)
        return FALSE;
    QString s = Decode(text, count);
    const UINT flags = DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP;
    QRect box = PrefixedTextBox(SystemFont(), QRect(x, y, 0, 0), s, flags);
    if (box.width() > 0)
        Draw(*dc, [&](QPainter& p) {
            PrepareText(p, *dc);
            PaintPrefixedText(p, box, s, flags);
            return box.marginsAdded(kOverhang);
        });
    return TRUE;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics)
{
    if (!IsDC(hdc) || metrics == nullptr)
        return FALSE;
    TextCell cell = CellOf(SystemFont());
    TEXTMETRIC tm{};
    tm.tmHeight = int16_t(cell.height);
    tm.tmAscent = int16_t(cell.ascent);
    tm.tmDescent = int16_t(cell.height - cell.ascent);
    // The original platform's Japanese system font: 8 by 16 pixel half-width
    // cells.  The program's layout arithmetic counts on these, so they are
    // reported even where the font in use measures a little differently.
    tm.tmAveCharWidth = 8;
    tm.tmMaxCharWidth = 16;
    tm.tmWeight = 400;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFC;
    tm.tmDefaultChar = 0x81;
    tm.tmBreakChar = 0x20;
    tm.tmPitchAndFamily = 0x30;  // fixed pitch, modern family
    tm.tmCharSet = 128;          // Shift JIS
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    *metrics = tm;
    return TRUE;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, int count)
{
    if (!IsDC(hdc))
        return 0;
    QFont font = SystemFont();
    int width = TextRunWidth(font, Decode(text, count));
    return MAKELONG(width, CellOf(font).height);
}
