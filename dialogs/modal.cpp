#include "dialogs/modal.h"

BOOL CloseAsCancel(HWND hDlg, WPARAM command)
{
    if (command != SC_CLOSE)
        return FALSE;
    SendMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}
