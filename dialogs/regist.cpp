// SPDX-License-Identifier: MIT

// The entry editor.  It opens on a copy of the slot (or on an empty entry for
// every day), lets the user change the texts, the day and the time, and on OK
// checks the title and, for a program entry, that the program file exists
// before it writes the whole entry back.  A time-signal entry disables the
// program controls but keeps what they hold, so that switching an entry to a
// time signal and back loses nothing.
#include "dialogs/regist.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "dialogs/modal.h"
#include "resources/ids.h"
#include "schedule/entry.h"
#include "shell/app.h"
#include "watch/watch.h"

int16_t editMode = 1;
int16_t editSlot = 0;
BOOL dropPending = 0;
HDROP dropHandle = 0;

static RegistEntry EditBuffer;    // the entry as the editor opened it, and as OK rebuilds it
static int16_t editHour;          // hour shown in the hour edit, 0 to 23
static int16_t editMinute;        // minute shown in the minute edit, 0 to 59
static char browseFileName[260];  // the full path the open-file dialog chose
static int16_t openedDay;         // day code of the entry when the editor opened
static WNDPROC timeEditProc;      // the edit class's procedure, under TIMEEDITWNDPROC

// Texts are read through a buffer far larger than any field, so that the
// checks see what the user entered and only the stored copy is cut.
static const int ReadBufferSize = 512;

// The four text edits and the fields of the entry they hold.
struct TextField {
    int editId;
    size_t offset;  // of the field in RegistEntry
    int width;      // of the field, its 0 byte included
};
static const TextField TextFields[] = {
    {IDC_TITLE_EDIT, offsetof(RegistEntry, title), TitleWidth},
    {IDC_COMMAND_EDIT, offsetof(RegistEntry, command), PathWidth},
    {IDC_PARAMS_EDIT, offsetof(RegistEntry, params), PathWidth},
    {IDC_WORKDIR_EDIT, offsetof(RegistEntry, workDir), PathWidth},
};

// The controls that only a program entry uses, in the order they are
// enabled and disabled; each label goes with its edit.
static const int ProgramControls[] = {
    IDC_COMMAND_EDIT, IDC_COMMAND_LABEL, IDC_PARAMS_EDIT,     IDC_PARAMS_LABEL,
    IDC_WORKDIR_EDIT, IDC_WORKDIR_LABEL, IDC_MINIMIZED_CHECK, IDC_BROWSE,
};

// The two scroll bars serve only as pairs of arrows: each steps its working
// value round its range, independently of the other, and shows it at once.
struct TimeStepper {
    int scrollId;
    int editId;
    int16_t* value;
    int16_t last;  // the highest value; one step past it comes round to 0
};
static const TimeStepper TimeSteppers[] = {
    {IDC_HOUR_SCROLL, IDC_HOUR_EDIT, &editHour, 23},
    {IDC_MINUTE_SCROLL, IDC_MINUTE_EDIT, &editMinute, 59},
};

// The arrow keys in the hour and the minute edit step them as the scroll
// bars' arrows do: up and right one up, down and left one down.
struct KeyStep {
    WPARAM virtualKey;
    int scrollCode;
};
static const KeyStep KeySteps[] = {
    {VK_UP, SB_LINEDOWN},
    {VK_RIGHT, SB_LINEDOWN},
    {VK_DOWN, SB_LINEUP},
    {VK_LEFT, SB_LINEUP},
};

// Pairs of a name and its patterns, ended by an empty name.
static const char ProgramFilter[] = "実行ファイル\0*.exe;*.com;*.pif;*.bat\0全てのファイル\0*.*\0";

static char* FieldOf(RegistEntry* entry, const TextField& field)
{
    return (char*)entry + field.offset;
}

static void ShowField(HWND hDlg, const TextField& field)
{
    // A field from a file may lack its 0 byte; CopyField stops at the width.
    char text[PathWidth + 1];
    CopyField(text, FieldOf(&EditBuffer, field), field.width);
    SetDlgItemText(hDlg, field.editId, text);
}

static void EnableProgramControls(HWND hDlg, BOOL enable)
{
    for (int id : ProgramControls)
        EnableWindow(GetDlgItem(hDlg, id), enable);
}

static void FillDayCombo(HWND hDlg)
{
    // The box does not sort, so a list index is a day code.  A code that no
    // label has (from a file this program did not write) selects nothing.
    SendDlgItemMessage(hDlg, IDC_DAY_COMBO, CB_RESETCONTENT, 0, 0);
    for (int day = DaySunday; day <= DayEveryDay; ++day)
        SendDlgItemMessage(hDlg, IDC_DAY_COMBO, CB_ADDSTRING, 0, (LPARAM)DayNames[day]);
    SendDlgItemMessage(hDlg, IDC_DAY_COMBO, CB_SETCURSEL, (WPARAM)EditBuffer.day, 0);
}

static void TakeDroppedFile(HWND hDlg, HDROP hDrop);
static LRESULT TIMEEDITWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

static void ShowTwoDigits(HWND hDlg, int itemId, int16_t value)
{
    char text[8];
    snprintf(text, sizeof text, "%02d", value);
    SetDlgItemText(hDlg, itemId, text);
}

static void InitRegistDialog(HWND hDlg)
{
    for (const TextField& field : TextFields)
        SendDlgItemMessage(hDlg, field.editId, EM_LIMITTEXT, (WPARAM)(field.width - 1), 0);

    LPCSTR caption;
    if (editMode == 1) {
        caption = "実行ファイルの追加";
        memset(&EditBuffer, 0, sizeof EditBuffer);
        EditBuffer.day = DayEveryDay;
    } else {
        caption = "実行ファイルの編集";
        memcpy(&EditBuffer, &RegistTable[editSlot], sizeof EditBuffer);
    }
    SetWindowText(hDlg, caption);

    // A file dropped on the main window becomes the program, whatever the
    // mode; the main window only drops into a new entry.
    for (const TextField& field : TextFields) {
        if (field.editId == IDC_COMMAND_EDIT && dropPending != 0)
            TakeDroppedFile(hDlg, dropHandle);
        else
            ShowField(hDlg, field);
    }

    FillDayCombo(hDlg);
    openedDay = EditBuffer.day;
    ShowTwoDigits(hDlg, IDC_HOUR_EDIT, EditBuffer.hour);
    ShowTwoDigits(hDlg, IDC_MINUTE_EDIT, EditBuffer.minute);
    SendDlgItemMessage(hDlg, IDC_HOUR_EDIT, EM_SETREADONLY, TRUE, 0);
    SendDlgItemMessage(hDlg, IDC_MINUTE_EDIT, EM_SETREADONLY, TRUE, 0);
    for (const TimeStepper& stepper : TimeSteppers)
        timeEditProc = SubclassWindow(GetDlgItem(hDlg, stepper.editId), TIMEEDITWNDPROC);
    editHour = EditBuffer.hour;
    editMinute = EditBuffer.minute;

    if (EditBuffer.startMinimized != 0)
        CheckDlgButton(hDlg, IDC_MINIMIZED_CHECK, 1);
    if (EditBuffer.timeSignal != 0) {
        CheckDlgButton(hDlg, IDC_SIGNAL_CHECK, 1);
        EnableProgramControls(hDlg, FALSE);
    }
}

static void TakeDroppedFile(HWND hDlg, HDROP hDrop)
{
    // Only the first file counts; the path stops at whole characters within
    // the command field, and the disabled command edit of a time-signal
    // entry takes it too.
    char path[PathWidth] = "";
    DragQueryFile(hDrop, 0, path, sizeof path);
    DragFinish(hDrop);
    SetDlgItemText(hDlg, IDC_COMMAND_EDIT, path);
}

static void StepHourMinute(HWND hDlg, int scrollCode, HWND scrollBar)
{
    int id = (int16_t)GetWindowWord(scrollBar, GWW_ID);
    // Page steps and the thumb mean nothing here: the bars have no range,
    // and such a code does not even move the focus.
    if (scrollCode != SB_LINEUP && scrollCode != SB_LINEDOWN)
        return;
    for (const TimeStepper& stepper : TimeSteppers) {
        if (stepper.scrollId != id)
            continue;
        SetFocus(GetDlgItem(hDlg, stepper.editId));
        int16_t& value = *stepper.value;
        if (scrollCode == SB_LINEUP)
            value = value <= 0 ? stepper.last : (int16_t)(value - 1);
        else
            value = value >= stepper.last ? 0 : (int16_t)(value + 1);
        ShowTwoDigits(hDlg, stepper.editId, value);
    }
}

static LRESULT TIMEEDITWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The arrows of a scroll bar leave the focus in its edit, so the keys
    // work there, through the very routine the arrows call.
    if (message == WM_KEYDOWN) {
        HWND hDlg = (HWND)GetWindowWord(hwnd, GWW_HWNDPARENT);
        int id = GetDlgCtrlID(hwnd);
        for (const TimeStepper& stepper : TimeSteppers)
            for (const KeyStep& step : KeySteps)
                if (stepper.editId == id && step.virtualKey == wParam) {
                    StepHourMinute(hDlg, step.scrollCode, GetDlgItem(hDlg, stepper.scrollId));
                    return 0;
                }
    }
    return CallWindowProc(timeEditProc, hwnd, message, wParam, lParam);
}

static void ToggleTimeSignal(HWND hDlg)
{
    // The program controls keep their texts and the minimized box its state
    // while they are disabled.
    EditBuffer.timeSignal = IsDlgButtonChecked(hDlg, IDC_SIGNAL_CHECK) ? 1 : 0;
    EnableProgramControls(hDlg, EditBuffer.timeSignal == 0);
}

static void Refuse(HWND hDlg, LPCSTR text)
{
    MessageBox(hDlg, text, AppTitle, MB_OK | MB_ICONEXCLAMATION);
}

static BOOL StoreRegistEntry(HWND hDlg)
{
    char text[ReadBufferSize];
    memset(&EditBuffer, 0, sizeof EditBuffer);
    EditBuffer.timeSignal = IsDlgButtonChecked(hDlg, IDC_SIGNAL_CHECK) ? 1 : 0;

    GetDlgItemText(hDlg, IDC_TITLE_EDIT, text, sizeof text);
    if (text[0] == '\0') {
        Refuse(hDlg, "タイトルに入力がされていません");
        return FALSE;
    }
    // A time-signal entry starts nothing, so its program is not checked.
    if (EditBuffer.timeSignal == 0) {
        GetDlgItemText(hDlg, IDC_COMMAND_EDIT, text, sizeof text);
        if (text[0] == '\0') {
            Refuse(hDlg, "コマンドラインに入力がされていません");
            return FALSE;
        }
        // The whole text is tested, not its stored cut: arguments after the
        // program's name belong in the parameters and fail here.
        if (!FileExists(text)) {
            ReportMissingProgram(hDlg, text);
            return FALSE;
        }
    }

    // With nothing selected (the entry came with a day code no label has)
    // the entry keeps the day it had rather than a code the list box gives.
    int16_t day = (int16_t)SendDlgItemMessage(hDlg, IDC_DAY_COMBO, CB_GETCURSEL, 0, 0);
    EditBuffer.day = day < 0 ? openedDay : day;
    EditBuffer.hour = (int16_t)GetDlgItemInt(hDlg, IDC_HOUR_EDIT, NULL, FALSE);
    EditBuffer.minute = (int16_t)GetDlgItemInt(hDlg, IDC_MINUTE_EDIT, NULL, FALSE);

    // Disabled edits are read too.  Each text is cut to its field at a whole
    // character: half a double-byte character would spoil the stored text.
    for (const TextField& field : TextFields) {
        GetDlgItemText(hDlg, field.editId, text, sizeof text);
        Cp932CopyCut(FieldOf(&EditBuffer, field), text, field.width - 1);
    }
    EditBuffer.startMinimized = IsDlgButtonChecked(hDlg, IDC_MINIMIZED_CHECK) ? 1 : 0;

    memcpy(&RegistTable[editSlot], &EditBuffer, sizeof EditBuffer);
    return TRUE;
}

static void SetTimeToNow(HWND hDlg)
{
    time_t t = time(NULL);
    struct tm now = *localtime(&t);
    editHour = (int16_t)now.tm_hour;
    editMinute = (int16_t)now.tm_min;
    ShowTwoDigits(hDlg, IDC_HOUR_EDIT, editHour);
    ShowTwoDigits(hDlg, IDC_MINUTE_EDIT, editMinute);
    SetFocus(GetDlgItem(hDlg, IDC_HOUR_EDIT));
}

static BOOL BrowseForProgram(HWND hDlg)
{
    char fileTitle[260];
    browseFileName[0] = '\0';
    OPENFILENAME ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hDlg;
    ofn.lpstrFilter = ProgramFilter;
    ofn.nFilterIndex = 0;
    ofn.lpstrFile = browseFileName;
    ofn.nMaxFile = sizeof browseFileName;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = sizeof fileTitle;
    ofn.lpstrTitle = "実行ファイルの参照";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    return GetOpenFileName(&ofn);
}

static BOOL DoCommand(HWND hDlg, WPARAM id)
{
    switch (id) {
    case IDOK:
        if (StoreRegistEntry(hDlg)) {
            DragAcceptFiles(hDlg, FALSE);
            EndDialog(hDlg, editSlot);
        }
        return TRUE;
    case IDCANCEL:
        DragAcceptFiles(hDlg, FALSE);
        EndDialog(hDlg, -1);
        return TRUE;
    case IDC_BROWSE:
        // The chosen path replaces the command; parameters and start
        // directory stay as they are.
        if (BrowseForProgram(hDlg))
            SetDlgItemText(hDlg, IDC_COMMAND_EDIT, browseFileName);
        return TRUE;
    case IDC_SIGNAL_CHECK: ToggleTimeSignal(hDlg); return TRUE;
    case IDC_NOW: SetTimeToNow(hDlg); return TRUE;
    default: return FALSE;
    }
}

BOOL REGISTWNDPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitRegistDialog(hDlg);
        DragAcceptFiles(hDlg, TRUE);
        return FALSE;
    case WM_COMMAND: return DoCommand(hDlg, wParam);
    case WM_SYSCOMMAND: return CloseAsCancel(hDlg, wParam);
    case WM_HSCROLL: StepHourMinute(hDlg, wParam, (HWND)HIWORD(lParam)); return FALSE;
    case WM_DROPFILES: TakeDroppedFile(hDlg, (HDROP)wParam); return FALSE;
    default: return FALSE;
    }
}

int16_t RunRegistDialog(HINSTANCE instance, HWND owner)
{
    // A slot outside the table would be written past its end; such a call
    // ends like a dialog that could not be opened.
    if (editSlot < 0 || editSlot >= RegistSlotCount)
        return -1;
    return (int16_t)RunModalDialog(instance, "Regist", owner, REGISTWNDPROC);
}
