// The Qt widgets behind the windows (surface.cpp): making them, the regions
// still to be painted, and the default erasing.  Layer-internal.
#pragma once

#include <QRegion>

#include "win16/types.h"

class QWidget;

namespace win16 {

struct WindowRecord;

// Painting: the first window (parents before children) with something to
// paint, limited to filter and its children when filter is not 0.
HWND WindowNeedingPaint(HWND filter);
bool WindowNeedsPaint(HWND hwnd);
void Invalidate(WindowRecord* w, const QRegion& region, bool erase);

// Creates the Qt side of a window record: a top-level frame or a child
// surface.  Predefined controls make their own widget instead and call
// AttachControlWidget.
void CreateWindowWidgets(WindowRecord* w, int x, int y, int width, int height);
void AttachControlWidget(WindowRecord* w, QWidget* widget, int x, int y, int width, int height);

// WM_ERASEBKGND's default: fills the update region with the class brush.
LRESULT EraseWithClassBrush(HWND hwnd, HDC hdc);

}  // namespace win16
