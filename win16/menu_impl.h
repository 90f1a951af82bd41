// SPDX-License-Identifier: MIT

// The menu bar widget (menu.cpp), for the frames of top-level windows.
// Layer-internal.
#pragma once

#include "win16/types.h"

class QWidget;

namespace win16 {

// The widget that stands for the window's menu bar, built from its HMENU.
QWidget* CreateMenuBar(HWND hwnd, HMENU menu, QWidget* parent);

}  // namespace win16
