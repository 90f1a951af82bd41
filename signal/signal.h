// The time signal: the small always-on-top window that a time-signal entry
// shows when it is due, with the date and time and the entry's title.  The
// watch pass runs it modally and waits until it has closed.
#pragma once

#include "win16/win16.h"

void RunSignalWindow(HINSTANCE instance, HWND owner, int16_t slot);
BOOL SIGNALWNDPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

void PlaceSignalWindow(HWND hDlg);
void SetSignalTitle(HWND hDlg);
void PaintSignal(HWND hDlg, HDC hdc);

// The rectangle of a dialog's control in the dialog's client coordinates.
void ChildClientRect(HWND hDlg, int controlId, RECT* rect);
