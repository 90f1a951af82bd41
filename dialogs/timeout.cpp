// The watch-interval dialog.  The interval is edited in a working copy that
// only the scroll bar changes and only OK stores; Cancel, Esc and the system
// Close leave the settings and the profile file as they were.
#include "dialogs/timeout.h"

#include "resources/ids.h"
#include "schedule/entry.h"
#include "schedule/profile.h"

static int16_t pendingInterval;  // the interval being edited while the dialog is open

namespace {

// How a scroll code moves a value: by a step, to the released thumb's
// position, or not at all.
enum class Move { Step, Thumb, None };

struct ScrollRule {
    UINT code;
    Move move;
    int16_t delta;      // change of a step, negative toward the low limit
    int16_t threshold;  // at or beyond it, in the step's direction, the step ...
    int16_t atLimit;    // ... gives this value instead, or is Refused
};

}  // namespace

static const int16_t Refused = INT16_MIN;  // the step changes nothing at all

// The interval's scroll codes.  A line step at a limit is refused outright,
// while a page step near one stops at it.  Only the released thumb sets the
// value directly; while it is dragged the number stays, and Home, End and
// the end of scrolling do nothing.
static const ScrollRule IntervalRules[] = {
    // code            move         delta  threshold  atLimit
    {SB_LINEUP,        Move::Step,  -1,    1,         Refused},
    {SB_LINEDOWN,      Move::Step,  +1,    30,        Refused},
    {SB_PAGEUP,        Move::Step,  -5,    5,         1},
    {SB_PAGEDOWN,      Move::Step,  +5,    26,        30},
    {SB_THUMBPOSITION, Move::Thumb, 0,     0,         0},
    {SB_THUMBTRACK,    Move::None,  0,     0,         0},
    {SB_TOP,           Move::None,  0,     0,         0},
    {SB_BOTTOM,        Move::None,  0,     0,         0},
    {SB_ENDSCROLL,     Move::None,  0,     0,         0},
};

static const int16_t LowestInterval = 1;
static const int16_t HighestInterval = 30;

// Sets value to the new interval for a scroll code; false when nothing is
// to change.
static bool IntervalAfter(UINT scrollCode, WORD position, int16_t* value)
{
    for (const ScrollRule& rule : IntervalRules) {
        if (rule.code != scrollCode)
            continue;
        switch (rule.move) {
        case Move::Thumb:
            // The bar maps the thumb into its range; the value is taken as
            // it comes.
            *value = (int16_t)position;
            return true;
        case Move::Step: {
            bool atLimit = rule.delta < 0 ? pendingInterval <= rule.threshold
                                          : pendingInterval >= rule.threshold;
            *value = atLimit ? rule.atLimit : (int16_t)(pendingInterval + rule.delta);
            return *value != Refused;
        }
        case Move::None:
            return false;
        }
    }
    return false;
}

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
    if (!IntervalAfter(scrollCode, position, &value))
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
    case IDOK:
        StoreInterval(hDlg);
        return TRUE;
    case IDCANCEL:
        EndDialog(hDlg, 1);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL SETTINGTIMEOUTWNDPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitTimeoutDialog(hDlg);
        return TRUE;
    case WM_COMMAND:
        return TimeoutCommand(hDlg, wParam);
    case WM_SYSCOMMAND:
        // The system menu's Close and Alt+F4 take the road of Cancel.
        if (wParam != SC_CLOSE)
            return FALSE;
        SendMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    case WM_HSCROLL:
        ScrollInterval(hDlg, wParam, LOWORD(lParam), (HWND)HIWORD(lParam));
        return FALSE;
    default:
        return FALSE;
    }
}

void RunTimeoutDialog(HINSTANCE instance, HWND owner)
{
    DLGPROC proc = (DLGPROC)MakeProcInstance((FARPROC)SETTINGTIMEOUTWNDPROC, instance);
    DialogBox(instance, "Setting_Timeout", owner, proc);
    FreeProcInstance((FARPROC)proc);
}
