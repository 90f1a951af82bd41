// SPDX-License-Identifier: MIT

// The Qt widgets behind the windows (surface.cpp).  Layer-internal.
#pragma once

#include "win16/types.h"

class QColor;
class QImage;
class QWidget;

namespace win16 {

class SurfaceWidget;
struct WindowRecord;

// Creates the Qt side of a window record: a top-level frame or a child
// surface.  Predefined controls make their own widget instead and call
// AttachControlWidget.
void CreateWindowWidgets(WindowRecord* w, int x, int y, int width, int height);
void AttachControlWidget(WindowRecord* w, QWidget* widget, int x, int y, int width, int height);

// The image that keeps what the program drew on a surface, at the screen's
// device pixel ratio, made the first time it is asked for.
QImage& SurfaceImage(SurfaceWidget* surface);
// Where that image is kept: a null image until it is made.
QImage* SurfaceImageSlot(SurfaceWidget* surface);
// Whether the surface has no image yet and shows only this colour.
bool SurfaceShowsOnly(SurfaceWidget* surface, const QColor& colour);

}  // namespace win16
