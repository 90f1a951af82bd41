// SPDX-License-Identifier: MIT

// The watch-interval dialog.  The interval is edited in a working copy that
// only the scroll bar changes and only OK stores; Cancel, Esc and the system
// Close leave the settings and the profile file as they were.
#include "dialogs/timeout.h"

#include "dialogs/modal.h"
#include "dialogs/scrollrule.h"
#include "resources/ids.h"
#include "schedule/entry.h"
#include "schedule/profile.h"

static int16_t pendingInterval;  // the interval being edited while the dialog is open

// The interval's scroll codes.  A line step at a limit is refused outright,
// while a page step near one stops at it.  Only the released thumb sets the
// value directly; while it is dragged the number stays, and Home, End and
// the end of scrolling do nothing.
// clang-format off
static const ScrollRule IntervalRules[] = {
    // code            move               delta  threshold  atLimit
    {SB_LINEUP,        ScrollMove::Step,  -1,    1,         ScrollRefused},
    {SB_LINEDOWN,      ScrollMove::Step,  +1,    30,        ScrollRefused},
    {SB_PAGEUP,        ScrollMove::Step,  -5,    5,         1},
    {SB_PAGEDOWN,      ScrollMove::Step,  +5,    26,        30},
    {SB_THUMBPOSITION, ScrollMove::Thumb, 0,     0,         0},
    {SB_THUMBTRACK,    ScrollMove::None,  0,     0,         0},
    {SB_TOP,           ScrollMove::None,  0,     0,         0},
    {SB_BOTTOM,        ScrollMove::None,  0,     0,         0},
    {SB_ENDSCROLL,     ScrollMove::None,  0,     0,         0},
};
// clang-format on

static const int16_t LowestInterval = 1;
static const int16_t HighestInterval = 30;

static void ShowInterval(HWND hDlg)
{
    char text[8];
    wsprintf(text, "%2d", pendingInterval);
    SetDlgItemText(hDlg, IDC_INTERVAL_VALUE, text);
}

void ScrollInterval(HWND hDlg, UINT scrollCode, WORD position, HWND scrollBar)
{
    if (GetWindowWord(scrollBar, GWW_ID) != IDC_INTERVAL_SCROLL)
        return;
    int16_t value;
    const int rules = (int)(sizeof IntervalRules / sizeof *IntervalRules);
    if (!ApplyScrollRule(IntervalRules, rules, scrollCode, position, pendingInterval, &value))
        return;
    pendingInterval = value;
    SetScrollPos(GetDlgItem(hDlg, IDC_INTERVAL_SCROLL), SB_CTL, pendingInterval, TRUE);
    ShowInterval(hDlg);
}

// The stored interval is shown and edited as it is: a value from a foreign
// profile file outside 1 to 30 is corrected only if the user moves the bar.
static void InitTimeoutDialog(HWND hDlg)
{
    pendingInterval = ProfileSettings.watchInterval;
    ShowInterval(hDlg);
    HWND bar = GetDlgItem(hDlg, IDC_INTERVAL_SCROLL);
    SetScrollRange(bar, SB_CTL, LowestInterval, HighestInterval, TRUE);
    SetScrollPos(bar, SB_CTL, pendingInterval, TRUE);
}

// The file is rewritten even when the value did not change, so OK always
// leaves a profile file that holds what the user sees.
static void StoreInterval(HWND hDlg)
{
    ProfileSettings.watchInterval = pendingInterval;
    SaveProfile();
    EndDialog(hDlg, 1);
}

static BOOL TimeoutCommand(HWND hDlg, WPARAM id)
{
    switch (id) {
    case IDOK: StoreInterval(hDlg); return TRUE;
    case IDCANCEL: EndDialog(hDlg, 1); return TRUE;
    default: return FALSE;
    }
}

BOOL SETTINGTIMEOUTWNDPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: InitTimeoutDialog(hDlg); return TRUE;
    case WM_COMMAND: return TimeoutCommand(hDlg, wParam);
    case WM_SYSCOMMAND: return CloseAsCancel(hDlg, wParam);
    case WM_HSCROLL: ScrollInterval(hDlg, wParam, LOWORD(lParam), (HWND)HIWORD(lParam)); return FALSE;
    default: return FALSE;
    }
}

void RunTimeoutDialog(HINSTANCE instance, HWND owner)
{
    RunModalDialog(instance, "Setting_Timeout", owner, SETTINGTIMEOUTWNDPROC);
}
