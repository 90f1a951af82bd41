// SPDX-License-Identifier: MIT

// Scroll bars: the range and the thumb position of a scroll bar control.
//
// A scroll bar never moves by itself.  Its arrows, its shaft and its thumb
// only tell the parent what the user did (WM_HSCROLL or WM_VSCROLL with an
// SB_ code and MAKELPARAM(position, scroll bar)); the parent decides and
// moves the thumb with SetScrollPos.
#pragma once

#include "win16/types.h"

// bar is SB_CTL for a scroll bar control (hwnd is the control).  Windows
// have no scroll bars of their own here: SB_HORZ and SB_VERT do nothing and
// read as 0.
//
// SetScrollPos keeps the position within the range and returns the previous
// one.  SetScrollRange brings the position into the new range; a range whose
// maximum is not above its minimum (the 0 ... 0 of a new bar) shows no thumb.
// With redraw FALSE the bar shows the change the next time it is drawn.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, int* min, int* max);

namespace win16 {

// A press held on an arrow or in the shaft repeats with a timer of this
// identifier on the scroll bar's own window: first after
// kScrollRepeatDelay, then every kScrollRepeatPeriod milliseconds.
constexpr UINT kScrollRepeatTimer = 0x7F10;
constexpr UINT kScrollRepeatDelay = 400;
constexpr UINT kScrollRepeatPeriod = 100;

}  // namespace win16
