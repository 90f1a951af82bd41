// SPDX-License-Identifier: MIT

// Drawing: device contexts, brushes, pens and text.
//
// A device context comes from the windows service (GetDC, BeginPaint) and
// starts with the white brush, the black pen, the system font, black text on
// an opaque white background.  Brushes and pens are solid colours; the only
// font is the system font, a 16-pixel Japanese font whose half-width
// characters are 8 pixels wide.  Rectangles cover the pixels from left to
// right - 1 and from top to bottom - 1, as on the original platform.  Texts
// are CP932.
#pragma once

#include "win16/types.h"

HBRUSH CreateSolidBrush(COLORREF color);
// Every style but PS_NULL draws a solid line; a width of 0 or 1 is one pixel.
HPEN CreatePen(int style, int width, COLORREF color);
// WHITE_BRUSH .. NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN, SYSTEM_FONT; 0
// for any other index.  Stock objects are never deleted.
HGDIOBJ GetStockObject(int index);
// Returns the object of the same kind that was selected before, or 0.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Refuses (FALSE) stock objects, unknown handles and objects still selected
// into a device context.
BOOL DeleteObject(HGDIOBJ object);

// The setters return the previous value (0 for a bad device context).
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);

// Filled with the selected brush and outlined with the selected pen.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);

// count -1 takes the text up to its 0 byte.  Returns the height of the
// text.  Unless DT_NOPREFIX is given, a single '&' is not drawn and
// underlines the next character, and "&&" draws one '&'.  DT_VCENTER and
// DT_BOTTOM apply to DT_SINGLELINE text only; DT_CALCRECT draws nothing and
// sets rect's right and bottom to what the text needs.
int DrawText(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format);
// Draws the text with its top left corner at x, y; no prefix characters.
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics);
// Width in the low word, height in the high word.
DWORD GetTextExtent(HDC hdc, LPCSTR text, int count);
