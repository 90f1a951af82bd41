// SPDX-License-Identifier: MIT

// The About box.  Its two lines are written when it opens, so the texts the
// template holds for them are never seen.
#include "dialogs/about.h"

#include "dialogs/modal.h"
#include "resources/ids.h"
#include "shell/app.h"

static const char VersionText[] = "1.10";
static const char VersionFormat[] = "%s Ver.%s";
// The credit line stands in a label of 124 units, 31 half-width characters
// of the system font; a longer line would be cut.
static const char CreditLine[] = "毎日の予定をお知らせします";

// One buffer holds the version line (22 bytes with its 0 byte) and then the
// credit line, which the compiler checks to fit.
static const int LineBufferSize = 130;
static_assert(sizeof CreditLine <= LineBufferSize);

static void InitAboutDialog(HWND hDlg)
{
    char line[LineBufferSize];
    wsprintf(line, VersionFormat, AppTitle, VersionText);
    SetDlgItemText(hDlg, IDC_VERSION_LINE, line);
    lstrcpy(line, CreditLine);
    SetDlgItemText(hDlg, IDC_CREDIT_LINE, line);
}

BOOL ABOUTWNDPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: InitAboutDialog(hDlg); return TRUE;
    case WM_COMMAND:
        if (wParam != IDOK && wParam != IDCANCEL)
            return FALSE;
        EndDialog(hDlg, 1);
        return TRUE;
    case WM_SYSCOMMAND: return CloseAsCancel(hDlg, wParam);
    default: return FALSE;
    }
}

void RunAboutDialog(HINSTANCE instance, HWND owner)
{
    RunModalDialog(instance, "About", owner, ABOUTWNDPROC);
}
