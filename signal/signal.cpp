// SPDX-License-Identifier: MIT

// The time-signal window.  It opens at the place the settings choose, shows
// the time it was drawn and the entry's title in the settings' colours,
// redraws when the minute changes, and closes on a mouse press, Enter, Esc,
// the system Close, or by itself after eraseSeconds ticks.
#include "signal/signal.h"

#include <ctime>

#include "resources/ids.h"
#include "schedule/entry.h"

// Shows one entry in a modal dialog and keeps its state in these file-wide values, so it serves
// one window at a time. Timer ticks and WM_PAINT both lead to PaintSignal, which compares the
// current minute with lastPaintMinute to decide whether to draw. Mouse presses, the system Close
// and the time limit are all turned into an IDCANCEL command, so closing goes through CloseSignal.
// The rectangle and fill helpers depend on none of this state.
static int16_t signalSlot;       // slot of the entry being shown
static int16_t lastPaintMinute;  // minute last shown; -1: show whatever it is
static int16_t signalTicks;      // timer messages since the window opened

static const UINT SignalTimer = 1;

// Copies the local time out at once, because localtime returns storage that later calls overwrite.
static int16_t CurrentMinute(struct tm* now)
{
    time_t t = time(NULL);
    *now = *localtime(&t);
    return (int16_t)now->tm_min;
}

// GetWindowRect answers in screen coordinates, so both corners are converted to the dialog's
// client coordinates, the ones used for drawing.
void ChildClientRect(HWND hDlg, int controlId, RECT* rect)
{
    GetWindowRect(GetDlgItem(hDlg, controlId), rect);
    POINT topLeft = {rect->left, rect->top};
    POINT bottomRight = {rect->right, rect->bottom};
    ScreenToClient(hDlg, &topLeft);
    ScreenToClient(hDlg, &bottomRight);
    rect->left = topLeft.x;
    rect->top = topLeft.y;
    rect->right = bottomRight.x;
    rect->bottom = bottomRight.y;
}

// Steps one pixel in on each side, so that a fill leaves the frame's own line standing.
void FrameInside(HWND hDlg, int frameId, RECT* rect)
{
    ChildClientRect(hDlg, frameId, rect);
    rect->left += 1;
    rect->top += 1;
    rect->right -= 1;
    rect->bottom -= 1;
}

// Fills the inside of the frame and leaves the context ready for text. The previous objects and
// modes are kept in fill, so each call needs an EndFramedFill with the same hdc and fill. The pen
// has the background colour, so that Rectangle shows no outline.
void BeginFramedFill(HWND hDlg, int frameId, HDC hdc, COLORREF text, COLORREF back, FramedFill* fill)
{
    FrameInside(hDlg, frameId, &fill->inside);
    fill->brush = CreateSolidBrush(back);
    fill->pen = CreatePen(PS_SOLID, 0, back);
    fill->oldBrush = SelectObject(hdc, fill->brush);
    fill->oldPen = SelectObject(hdc, fill->pen);
    fill->oldMode = SetBkMode(hdc, TRANSPARENT);
    fill->oldColor = SetTextColor(hdc, text);
    Rectangle(hdc, fill->inside.left, fill->inside.top, fill->inside.right, fill->inside.bottom);
}

void EndFramedFill(HDC hdc, const FramedFill* fill)
{
    SetTextColor(hdc, fill->oldColor);
    SetBkMode(hdc, fill->oldMode);
    // The old pen and brush go back first, since a GDI object must not be deleted while it is
    // selected into a context.
    SelectObject(hdc, fill->oldPen);
    SelectObject(hdc, fill->oldBrush);
    DeleteObject(fill->pen);
    DeleteObject(fill->brush);
}

static void SetSignalTitle(HWND hDlg)
{
    struct tm now;
    int16_t minute = CurrentMinute(&now);
    if (minute == lastPaintMinute)
        return;
    char title[32];
    strftime(title, sizeof title, "%Y/%m/%d(%a) %H:%M", &now);
    SetWindowText(hDlg, title);
    // This marks the minute as shown for PaintSignal too. The first WM_PAINT still draws, because
    // PaintUpdate resets the value to -1.
    lastPaintMinute = minute;
}

static void PlaceSignalWindow(HWND hDlg)
{
    RECT r;
    GetWindowRect(hDlg, &r);
    int16_t w = (int16_t)(r.right - r.left);
    int16_t h = (int16_t)(r.bottom - r.top);
    int16_t sw = (int16_t)GetSystemMetrics(SM_CXSCREEN);
    int16_t sh = (int16_t)GetSystemMetrics(SM_CYSCREEN);
    int16_t x = 0, y = 0;
    switch (ProfileSettings.signalPosition) {
    case PositionTopRight: x = (int16_t)(sw - w); break;
    case PositionCentre:
        // The exact centre moved toward zero to a multiple of 8.
        x = (int16_t)((int16_t)((int16_t)(sw - w) / 2) / 8 * 8);
        // On a screen 480 high, a window 130 high gives 350 / 2 = 175, then 175 / 8 = 21, and 21 *
        // 8 = 168.
        y = (int16_t)((int16_t)((int16_t)(sh - h) / 2) / 8 * 8);
        break;
    case PositionBottomLeft: y = (int16_t)(sh - h); break;
    case PositionBottomRight:
        x = (int16_t)(sw - w);
        y = (int16_t)(sh - h);
        break;
    default: break;  // top left, and a code outside 0 to 4, stand at 0, 0
    }
    MoveWindow(hDlg, x, y, w, h, TRUE);
    SetSignalTitle(hDlg);
    // Keeps the signal above other windows; the flags leave the place and size just set by
    // MoveWindow.
    SetWindowPos(hDlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

static void PaintSignal(HWND hDlg, HDC hdc)
{
    struct tm now;
    int16_t minute = CurrentMinute(&now);
    if (minute == lastPaintMinute)
        return;
    char line[32];
    strftime(line, sizeof line, "<%Y/%m/%d(%a) %H:%M>", &now);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    int16_t th = tm.tmHeight;

    FramedFill fill;
    BeginFramedFill(hDlg, IDC_SIGNAL_FRAME, hdc, ProfileSettings.signalTextColor, ProfileSettings.signalBackColor,
                    &fill);
    RECT rect = fill.inside;
    // Shares the height left over by two text lines into three equal gaps. With 100 pixels inside
    // and a text height of 16, the gap is (100 - 32) / 3 = 22: the time starts at 22, the title at
    // 22 + 16 + 22 = 60, and 24 remain below.
    int16_t gap = (int16_t)(((int16_t)(rect.bottom - rect.top) - 2 * th) / 3);
    rect.top += gap;
    DrawText(hdc, line, -1, &rect, DT_SINGLELINE | DT_CENTER);
    rect.top += th + gap;
    char title[TitleWidth + 1];
    // The title is read from the table at each drawing, so the slot must keep its entry while the
    // window is open.
    CopyField(title, RegistTable[signalSlot].title, TitleWidth);
    DrawText(hdc, title, -1, &rect, DT_SINGLELINE | DT_CENTER);
    EndFramedFill(hdc, &fill);
    lastPaintMinute = minute;
}

static void PaintUpdate(HWND hDlg)
{
    RECT update;
    if (!GetUpdateRect(hDlg, &update, FALSE))
        return;
    // Forces a full drawing: the window may have been uncovered within the same minute, when
    // PaintSignal would otherwise draw nothing.
    lastPaintMinute = -1;
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hDlg, &ps);
    PaintSignal(hDlg, hdc);
    EndPaint(hDlg, &ps);
}

static void CloseSignal(HWND hDlg)
{
    KillTimer(hDlg, SignalTimer);
    SetWindowPos(hDlg, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(hDlg, SW_HIDE);
    // EndDialog only marks the dialog as finished; it is destroyed after the procedure returns, so
    // CountTick can still use hDlg after this.
    EndDialog(hDlg, 1);
}

static void CountTick(HWND hDlg)
{
    signalTicks += 1;
    // Ticks come about once a second and are counted before the test, so eraseSeconds = 5 closes
    // the window at the fifth tick.
    if (ProfileSettings.autoErase != 0 && signalTicks == ProfileSettings.eraseSeconds)
        SendMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
    // Every tick brings the time up to date, also the one that just closed
    // the window; PaintSignal draws only when the minute has changed.
    HDC hdc = GetDC(hDlg);
    PaintSignal(hDlg, hdc);
    ReleaseDC(hDlg, hdc);
}

// A dialog procedure: FALSE leaves the message to the dialog's default handling, and TRUE for
// WM_INITDIALOG lets the system set the first focus.
BOOL SIGNALWNDPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        PlaceSignalWindow(hDlg);
        signalTicks = 0;
        SetTimer(hDlg, SignalTimer, 1000, NULL);
        return TRUE;
    case WM_PAINT: PaintUpdate(hDlg); return FALSE;
    case WM_TIMER: CountTick(hDlg); return FALSE;
    case WM_COMMAND:
        if (wParam == IDOK || wParam == IDCANCEL)
            CloseSignal(hDlg);
        return FALSE;
    case WM_SYSCOMMAND:
        if (wParam == SC_CLOSE)
            SendMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
        return FALSE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: SendMessage(hDlg, WM_COMMAND, IDCANCEL, 0); return FALSE;
    default: return FALSE;
    }
}

// Returns only when the window has closed, as DialogBox is modal. The slot and the -1 must be set
// before it, because WM_INITDIALOG already writes the title, and the procedure instance must last
// until it returns.
void RunSignalWindow(HINSTANCE instance, HWND owner, int16_t slot)
{
    signalSlot = slot;
    lastPaintMinute = -1;
    DLGPROC proc = (DLGPROC)MakeProcInstance((FARPROC)SIGNALWNDPROC, instance);
    DialogBox(instance, "Signal", owner, proc);
    FreeProcInstance((FARPROC)proc);
}
