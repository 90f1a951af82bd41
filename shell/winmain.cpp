// SPDX-License-Identifier: MIT

// Start-up: one instance only, the window class, the 3-D controls, the
// geometry from the dialog base units, the table, the profile, the window,
// its system menu, and the message loop.  The order is fixed.
#include <cstdlib>

#include "schedule/entry.h"
#include "schedule/profile.h"
#include "shell/app.h"
#include "shell/ctl3d.h"
#include "shell/mainwnd.h"

// Brings the program up, runs the message loop and frees what was taken. CreateWindow runs
// WM_CREATE before it returns, and that handler places controls with the geometry values and sorts
// and lists RegistTable, so ComputeGeometry and LoadProfile have to come before it. The table is
// freed only after the loop, when no more messages are dispatched.
static const char ClassName[] = "DAWNCALL";
static const DWORD MainStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

static void RegisterMainClass()
{
    WNDCLASS wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIcon(hInstance, "DAWNCALL");
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = GetStockObject(LTGRAY_BRUSH);
    wc.lpszMenuName = "DAWNCALL";
    wc.lpszClassName = ClassName;
    RegisterClass(&wc);
}

static void ComputeGeometry()
{
    DWORD units = GetDialogBaseUnits();
    baseUnitX = LOWORD(units);
    baseUnitY = HIWORD(units);
    // With base units of 8 by 16 this gives 196 * 8 / 4 = 392 by 104 * 16 / 8 = 208 pixels.
    clientWidth = (int16_t)((196 * baseUnitX) / 4);
    clientHeight = (int16_t)((104 * baseUnitY) / 8);
}

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int showCommand)
{
    hInstance = instance;
    // 16-bit Windows passes a nonzero previous when another instance is running; its window is
    // found by class name and activated instead.
    if (previous != 0) {
        HWND running = FindWindow(ClassName, NULL);
        if (running)
            SetActiveWindow(running);
        return 0;
    }
    RegisterMainClass();
    Ctl3dLoad(hInstance);
    Ctl3dAutoSubclass(hInstance);

    int16_t screenWidth = (int16_t)GetSystemMetrics(SM_CXSCREEN);
    int16_t screenHeight = (int16_t)GetSystemMetrics(SM_CYSCREEN);
    ComputeGeometry();
    // CreateWindow takes the outer size, so borders, caption and menu bar are added to the client
    // area.
    int16_t width = (int16_t)(2 * GetSystemMetrics(SM_CXBORDER) + clientWidth);
    int16_t height = (int16_t)(GetSystemMetrics(SM_CYCAPTION) + clientHeight + GetSystemMetrics(SM_CYMENU) +
                               GetSystemMetrics(SM_CXBORDER));

    HGLOBAL table = GlobalAlloc(GMEM_FIXED, RegistTableBytes);
    RegistTable = table ? (RegistEntry*)GlobalLock(table) : NULL;
    if (RegistTable == NULL) {
        MessageBox(0, "メモリが確保できませんでした", AppTitle, MB_OK | MB_ICONEXCLAMATION);
        Ctl3dUnload(hInstance);
        return 0;
    }
    LoadProfile();

    hMainWnd = CreateWindow(ClassName, AppTitle, MainStyle, (screenWidth - width) / 2, (screenHeight - height) / 2,
                            width, height, 0, 0, hInstance, NULL);
    HMENU systemMenu = GetSystemMenu(hMainWnd, FALSE);
    // Items close up after the first deletion, so the second call removes what stood at position
    // 4. In the standard system menu these two are Size and Maximize.
    DeleteMenu(systemMenu, 2, MF_BYPOSITION);
    DeleteMenu(systemMenu, 3, MF_BYPOSITION);
    ShowWindow(hMainWnd, showCommand);
    UpdateWindow(hMainWnd);

    MSG msg;
    // GetMessage yields 0 at a quit request, including one that LoadProfile posted before the
    // window existed.
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }

    Ctl3dUnload(hInstance);
    GlobalUnlock(table);
    GlobalFree(table);
    RegistTable = NULL;
    return (int)msg.wParam;
}
