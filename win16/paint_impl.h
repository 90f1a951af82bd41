// SPDX-License-Identifier: MIT

// The regions still to be painted (paint.cpp).  Layer-internal.
#pragma once

#include <QRegion>

#include "win16/types.h"

namespace win16 {

struct WindowRecord;

// The first window (parents before children) with something to paint,
// limited to filter and its children when filter is not 0.
HWND WindowNeedingPaint(HWND filter);
bool WindowNeedsPaint(HWND hwnd);
void Invalidate(WindowRecord* w, const QRegion& region, bool erase);

// WM_ERASEBKGND's default: fills the update region with the class brush.
LRESULT EraseWithClassBrush(HWND hwnd, HDC hdc);

}  // namespace win16
