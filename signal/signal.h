// SPDX-License-Identifier: MIT

// The time signal: the small always-on-top window that a time-signal entry
// shows when it is due, with the date and time and the entry's title.  The
// watch pass runs it modally and waits until it has closed.
#pragma once

#include "win16/win16.h"

void RunSignalWindow(HINSTANCE instance, HWND owner, int16_t slot);
BOOL SIGNALWNDPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The rectangle of a dialog's control in the dialog's client coordinates.
void ChildClientRect(HWND hDlg, int controlId, RECT* rect);
// The inside of a frame control: its rectangle one pixel in from each edge,
// so that the frame stays visible around what is drawn there.
void FrameInside(HWND hDlg, int frameId, RECT* rect);

// The time signal and the settings dialog's sample are drawn alike: the
// inside of a frame control filled with the background colour, then text
// in the text colour written over it without a background of its own.
// BeginFramedFill fills and sets up the device context; EndFramedFill puts
// the context back as it was and frees what the fill made.
struct FramedFill {
    RECT inside;  // the filled rectangle, to write the text into
    HBRUSH brush;
    HPEN pen;
    HGDIOBJ oldBrush;
    HGDIOBJ oldPen;
    int oldMode;
    COLORREF oldColor;
};
void BeginFramedFill(HWND hDlg, int frameId, HDC hdc, COLORREF text, COLORREF back, FramedFill* fill);
void EndFramedFill(HDC hdc, const FramedFill* fill);
