// SPDX-License-Identifier: MIT

// The template "Regist": the entry editor.  Its 25 controls in template
// order, which is also the order of creation and of the Tab key.  The hour,
// the minute and the Now button come right after the day box, so that Tab
// reaches them where the eye does; they keep their places in the group.
#include "resources/resources.h"

static const DWORD TextEdit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
static const DWORD Label = WS_CHILD | WS_VISIBLE | SS_LEFT;
static const DWORD GroupLabel = WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP;
static const DWORD Frame = WS_CHILD | WS_VISIBLE | SS_BLACKFRAME;
static const DWORD CheckBox = WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP;
static const DWORD Button = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP;
static const DWORD TimeEdit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;

static const DLGITEMTEMPLATE_DEF items[] = {
    {"static", "タイトル(&T)", -1, Label, 8, 8, 76, 10},
    {"edit", "", IDC_TITLE_EDIT, TextEdit, 88, 8, 100, 12},
    {"static", "コマンドライン(&C)", IDC_COMMAND_LABEL, Label, 8, 24, 76, 10},
    {"edit", "", IDC_COMMAND_EDIT, TextEdit, 88, 24, 100, 12},
    {"static", "パラメータ(&P)", IDC_PARAMS_LABEL, Label, 8, 40, 75, 10},
    {"edit", "", IDC_PARAMS_EDIT, TextEdit, 88, 40, 100, 12},
    {"static", "起動ディレクトリ(&D)", IDC_WORKDIR_LABEL, Label, 8, 56, 76, 10},
    {"edit", "", IDC_WORKDIR_EDIT, TextEdit, 88, 56, 100, 12},
    {"button", " 起こすタイミング ", -1, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 8, 72, 108, 44},
    {"combobox", "", IDC_DAY_COMBO, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 16, 88, 24, 44},
    {"edit", "", IDC_HOUR_EDIT, TimeEdit, 68, 88, 12, 12},
    {"edit", "", IDC_MINUTE_EDIT, TimeEdit, 92, 88, 12, 12},
    {"button", "", IDC_NOW, Button, 104, 80, 6, 6},
    {"static", "曜日", -1, GroupLabel, 42, 92, 16, 8},
    {"static", "", -1, Frame, 60, 88, 1, 25},
    {"static", "時", -1, GroupLabel, 82, 92, 8, 8},
    {"scrollbar", "", IDC_HOUR_SCROLL, WS_CHILD | WS_VISIBLE | SBS_HORZ, 68, 104, 20, 8},
    {"static", "分", -1, GroupLabel, 105, 92, 8, 8},
    {"scrollbar", "", IDC_MINUTE_SCROLL, WS_CHILD | WS_VISIBLE | SBS_HORZ, 92, 104, 20, 8},
    {"button", "最小化で起動", IDC_MINIMIZED_CHECK, CheckBox, 120, 96, 68, 10},
    {"button", "時報を告げる", IDC_SIGNAL_CHECK, CheckBox, 120, 108, 68, 10},
    {"button", "参照(&B)...", IDC_BROWSE, Button, 136, 76, 50, 15},
    {"static", "", -1, Frame, 8, 120, 176, 1},
    {"button", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 124, 50, 15},
    {"button", "ｷｬﾝｾﾙ", IDCANCEL, Button, 136, 124, 50, 15},
};

const DLGTEMPLATE_DEF RegistTemplate = {
    "REGIST", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 193, 144, "",
    10, "System", items, (int16_t)(sizeof items / sizeof *items),
};
