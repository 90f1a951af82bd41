// SPDX-License-Identifier: MIT

// Windows: classes, creation, the default window procedure, geometry, state,
// focus, painting regions, system metrics and menus.
#pragma once

#include "win16/types.h"

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// What WM_CREATE receives in lParam.
struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int16_t cy, cx, y, x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

BOOL RegisterClass(const WNDCLASS* wc);

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menuOrId, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
HWND FindWindow(LPCSTR className, LPCSTR windowName);

BOOL ShowWindow(HWND hwnd, int showCommand);
void UpdateWindow(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();

void GetWindowRect(HWND hwnd, RECT* rect);
void GetClientRect(HWND hwnd, RECT* rect);
void ScreenToClient(HWND hwnd, POINT* point);
void ClientToScreen(HWND hwnd, POINT* point);
void MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

void SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);
WORD GetWindowWord(HWND hwnd, int index);
LONG GetWindowLong(HWND hwnd, int index);
// Subclassing: the window's procedure is replaced and the old one returned,
// for the new one to hand on what it does not handle with CallWindowProc.
// The arrow keys of a subclassed control come to its procedure as
// WM_KEYDOWN; what reaches the control's own procedure acts as before.
WNDPROC SubclassWindow(HWND hwnd, WNDPROC proc);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Device contexts of a window.  GetDC draws anywhere in the client area
// (over the controls' places too: they sit on top); BeginPaint only in the
// update region, which it empties.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);

int GetSystemMetrics(int index);
// Low word: pixels per 4 horizontal dialog units; high word: per 8 vertical.
DWORD GetDialogBaseUnits();

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);

HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
