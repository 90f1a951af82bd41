// SPDX-License-Identifier: MIT

#include "dialogs/modal.h"

// Closes dialogs through their own Cancel handling and runs them modally from a template.
BOOL CloseAsCancel(HWND hDlg, WPARAM command)
{
    if (command != SC_CLOSE)
        return FALSE;
    // Sent, not posted, so the dialog's IDCANCEL branch has run before TRUE is returned.
    SendMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

int RunModalDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc)
{
    DLGPROC proc = (DLGPROC)MakeProcInstance((FARPROC)dialogProc, instance);
    int result = DialogBox(instance, templateName, owner, proc);
    // DialogBox returns only once the dialog has ended, so nothing calls proc any more.
    FreeProcInstance((FARPROC)proc);
    return result;
}
