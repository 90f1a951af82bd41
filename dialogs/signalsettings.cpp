// SPDX-License-Identifier: MIT

// The time-signal settings dialog.  The erase time and the two colours are
// edited in working copies and the position is read from its buttons, all
// stored only by OK.  Two changes do not wait for OK: the auto-erase check
// box writes autoErase the moment it is clicked, and the colour picker keeps
// its custom colours directly in the settings.
#include "dialogs/signalsettings.h"

#include <cstring>

#include "dialogs/modal.h"
#include "dialogs/scrollrule.h"
#include "resources/ids.h"
#include "schedule/entry.h"
#include "schedule/profile.h"
#include "signal/signal.h"

static int16_t pendingEraseSeconds;  // the erase time being edited while the dialog is open
static COLORREF pendingColors[2];    // the text colour [0] and background colour [1] being edited

// The position buttons by position code.  Their identifiers are not in code
// order; in the template they stand in code order.
static const int PositionButtons[PositionCount] = {
    IDC_POS_TOPLEFT,      // PositionTopLeft
    IDC_POS_TOPRIGHT,     // PositionTopRight
    IDC_POS_CENTER,       // PositionCentre
    IDC_POS_BOTTOMLEFT,   // PositionBottomLeft
    IDC_POS_BOTTOMRIGHT,  // PositionBottomRight
};

// The controls that are enabled exactly while auto-erase is on, in the order
// they are switched.
static const int AutoEraseGroup[] = {IDC_ERASE_GROUP, IDC_ERASE_UNIT, IDC_ERASE_VALUE, IDC_ERASE_SCROLL};

static const char SampleText[] = "表示サンプル";

// The erase time's scroll codes.  A line step at a limit is refused
// outright, while a page step near one stops at it.  Only the released thumb
// sets the value directly; while it is dragged the number stays, and Home,
// End and the end of scrolling do nothing.
// clang-format off
static const ScrollRule EraseSecondsRules[] = {
    // code            move               delta  threshold  atLimit
    {SB_LINEUP,        ScrollMove::Step,  -1,    2,         ScrollRefused},
    {SB_LINEDOWN,      ScrollMove::Step,  +1,    10,        ScrollRefused},
    {SB_PAGEUP,        ScrollMove::Step,  -2,    3,         2},
    {SB_PAGEDOWN,      ScrollMove::Step,  +2,    9,         10},
    {SB_THUMBPOSITION, ScrollMove::Thumb, 0,     0,         0},
    {SB_THUMBTRACK,    ScrollMove::None,  0,     0,         0},
    {SB_TOP,           ScrollMove::None,  0,     0,         0},
    {SB_BOTTOM,        ScrollMove::None,  0,     0,         0},
    {SB_ENDSCROLL,     ScrollMove::None,  0,     0,         0},
};
// clang-format on

static const int16_t LowestEraseSeconds = 2;
static const int16_t HighestEraseSeconds = 10;

static void ShowEraseSeconds(HWND hDlg)
{
    char text[8];
    wsprintf(text, "%2d", pendingEraseSeconds);
    SetDlgItemText(hDlg, IDC_ERASE_VALUE, text);
}

void ScrollEraseSeconds(HWND hDlg, UINT scrollCode, WORD position, HWND scrollBar)
{
    if (GetWindowWord(scrollBar, GWW_ID) != IDC_ERASE_SCROLL)
        return;
    int16_t value;
    const int rules = (int)(sizeof EraseSecondsRules / sizeof *EraseSecondsRules);
    if (!ApplyScrollRule(EraseSecondsRules, rules, scrollCode, position, pendingEraseSeconds, &value))
        return;
    pendingEraseSeconds = value;
    SetScrollPos(GetDlgItem(hDlg, IDC_ERASE_SCROLL), SB_CTL, pendingEraseSeconds, TRUE);
    ShowEraseSeconds(hDlg);
}

int16_t GetSelectedPosition(HWND hDlg)
{
    for (int16_t code = PositionTopLeft; code < PositionCount; ++code) {
        if (SendDlgItemMessage(hDlg, PositionButtons[code], BM_GETCHECK, 0, 0) == 1)
            return code;
    }
    return PositionTopLeft;
}

void SelectPosition(HWND hDlg, int16_t position)
{
    for (int16_t code = PositionTopLeft; code < PositionCount; ++code)
        SendDlgItemMessage(hDlg, PositionButtons[code], BM_SETCHECK, code == position ? 1 : 0, 0);
}

// Any non-zero autoErase enables the erase-time controls, as the time-signal
// window closes by itself for any non-zero value.
static void ApplyAutoEraseGroup(HWND hDlg)
{
    for (int id : AutoEraseGroup)
        EnableWindow(GetDlgItem(hDlg, id), ProfileSettings.autoErase);
}

// The check box's state as autoErase keeps it: 1 set, 0 clear.
static int16_t AutoEraseChecked(HWND hDlg)
{
    return (int16_t)SendDlgItemMessage(hDlg, IDC_AUTOERASE_CHECK, BM_GETCHECK, 0, 0);
}

// Nothing is validated: values of a foreign profile file are shown as they
// are and corrected only when the user changes them.  The sample is left to
// the first WM_PAINT.
static void InitSignalSettings(HWND hDlg)
{
    pendingEraseSeconds = ProfileSettings.eraseSeconds;
    pendingColors[0] = ProfileSettings.signalTextColor;
    pendingColors[1] = ProfileSettings.signalBackColor;
    SelectPosition(hDlg, ProfileSettings.signalPosition);
    ShowEraseSeconds(hDlg);
    HWND bar = GetDlgItem(hDlg, IDC_ERASE_SCROLL);
    SetScrollRange(bar, SB_CTL, LowestEraseSeconds, HighestEraseSeconds, TRUE);
    SetScrollPos(bar, SB_CTL, pendingEraseSeconds, TRUE);
    if (ProfileSettings.autoErase != 0)
        SendDlgItemMessage(hDlg, IDC_AUTOERASE_CHECK, BM_SETCHECK, 1, 0);
    ApplyAutoEraseGroup(hDlg);
}

// The check box writes the setting at once; Cancel does not take it back.
static void ToggleAutoErase(HWND hDlg)
{
    ProfileSettings.autoErase = AutoEraseChecked(hDlg);
    ApplyAutoEraseGroup(hDlg);
}

// The file is rewritten even when nothing changed, so OK always leaves a
// profile file that holds what the user sees.
static void StoreSignalSettings(HWND hDlg)
{
    ProfileSettings.signalPosition = GetSelectedPosition(hDlg);
    ProfileSettings.autoErase = AutoEraseChecked(hDlg);
    ProfileSettings.eraseSeconds = pendingEraseSeconds;
    ProfileSettings.signalTextColor = pendingColors[0];
    ProfileSettings.signalBackColor = pendingColors[1];
    SaveProfile();
    EndDialog(hDlg, 1);
}

// The colour picker's record is 32 bytes on the original platform; the layer
// takes that size as well as its own.
static const DWORD ChooseColorRecordSize = 32;

// The picker works on the settings' own custom colours, not on a copy, so
// the colours the user defines there stay whether this dialog ends with OK
// or with Cancel.
BOOL PickSignalColor(HWND hDlg, int which)
{
    CHOOSECOLOR cc;
    memset(&cc, 0, sizeof cc);
    cc.lStructSize = ChooseColorRecordSize;
    cc.hwndOwner = hDlg;
    cc.hInstance = 0;
    cc.rgbResult = pendingColors[which];
    cc.lpCustColors = ProfileSettings.customColors;
    cc.Flags = CC_RGBINIT;
    if (!ChooseColor(&cc))
        return FALSE;
    pendingColors[which] = cc.rgbResult;
    return TRUE;
}

void DrawColorSample(HWND hDlg, HDC hdc)
{
    FramedFill fill;
    BeginFramedFill(hDlg, IDC_COLOR_SAMPLE, hdc, pendingColors[0], pendingColors[1], &fill);
    DrawText(hdc, SampleText, -1, &fill.inside, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    EndFramedFill(hdc, &fill);
}

// The whole sample is drawn whatever part of the dialog is being repainted.
static void PaintSignalSettings(HWND hDlg)
{
    RECT update;
    if (!GetUpdateRect(hDlg, &update, FALSE))
        return;
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hDlg, &ps);
    DrawColorSample(hDlg, hdc);
    EndPaint(hDlg, &ps);
}

// A colour the picker accepts shows in the sample at once, also when it is
// the colour that was there before.
static void ChangeColor(HWND hDlg, int which)
{
    if (!PickSignalColor(hDlg, which))
        return;
    HDC hdc = GetDC(hDlg);
    DrawColorSample(hDlg, hdc);
    ReleaseDC(hDlg, hdc);
}

// The radio buttons are not handled here: the platform keeps one of them
// selected and OK reads them.
static BOOL SignalSettingsCommand(HWND hDlg, WPARAM id)
{
    switch (id) {
    case IDOK: StoreSignalSettings(hDlg); return TRUE;
    case IDCANCEL: EndDialog(hDlg, 1); return TRUE;
    case IDC_AUTOERASE_CHECK: ToggleAutoErase(hDlg); return TRUE;
    case IDC_TEXT_COLOR: ChangeColor(hDlg, 0); return TRUE;
    case IDC_BACK_COLOR: ChangeColor(hDlg, 1); return TRUE;
    default: return FALSE;
    }
}

BOOL SETTINGSIGNALWNDPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: InitSignalSettings(hDlg); return TRUE;
    case WM_PAINT: PaintSignalSettings(hDlg); return FALSE;
    case WM_COMMAND: return SignalSettingsCommand(hDlg, wParam);
    case WM_SYSCOMMAND: return CloseAsCancel(hDlg, wParam);
    case WM_HSCROLL: ScrollEraseSeconds(hDlg, wParam, LOWORD(lParam), (HWND)HIWORD(lParam)); return FALSE;
    default: return FALSE;
    }
}

void RunSignalSettingsDialog(HINSTANCE instance, HWND owner)
{
    RunModalDialog(instance, "Setting_Signal", owner, SETTINGSIGNALWNDPROC);
}
