// SPDX-License-Identifier: MIT

// Dialog boxes from templates and message boxes.  Every modal loop here
// delivers posted messages and timers like the program's own loop, with the
// owner disabled while it runs.
#pragma once

#include "win16/resource.h"
#include "win16/types.h"

// Procedure instances: on this platform a procedure is its own instance;
// the calls are kept so that the program's order of calls holds.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);

// Runs a modal dialog from the template name (compared without regard to
// case) and returns what EndDialog gave, or -1 when it could not be made.
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
int DialogBoxIndirectParam(HINSTANCE instance, const DLGTEMPLATE_DEF* dialog, HWND owner, DLGPROC proc, LPARAM param);
void EndDialog(HWND dialog, int result);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND dialog, MSG* msg);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

// Message boxes: a NULL caption shows the platform's default caption.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
// The desktop's warning sound: the X bell.
void MessageBeep(UINT type);
