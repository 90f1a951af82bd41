// SPDX-License-Identifier: MIT

// The template "Setting_Signal": the time-signal settings.  The five
// position buttons stand in code order and form one group: no control before
// the erase-time value carries WS_GROUP.  The two colour buttons are wide
// enough that their captions keep clear of their frames; the sample beside
// them gave up the room.
#include "resources/resources.h"

static const DWORD Radio = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_TABSTOP;
static const DWORD Button = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP;
static const DWORD Group = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;

static const DLGITEMTEMPLATE_DEF items[] = {
    {"button", "左上", IDC_POS_TOPLEFT, Radio, 12, 52, 32, 10},
    {"button", "右上", IDC_POS_TOPRIGHT, Radio, 60, 52, 32, 10},
    {"button", "真ん中", IDC_POS_CENTER, Radio, 32, 68, 40, 10},
    {"button", "左下", IDC_POS_BOTTOMLEFT, Radio, 12, 84, 32, 10},
    {"button", "右下", IDC_POS_BOTTOMRIGHT, Radio, 60, 84, 32, 10},
    {"button", "時報を自動的に消す", IDC_AUTOERASE_CHECK, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 104, 41, 83, 10},
    {"button", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 105, 50, 15},
    {"button", "ｷｬﾝｾﾙ", IDCANCEL, Button, 136, 105, 50, 15},
    {"button", " 時報表示の位置 ", -1, Group, 8, 41, 84, 56},
    {"button", " 消去時間 ", IDC_ERASE_GROUP, Group, 104, 52, 80, 28},
    {"scrollbar", "", IDC_ERASE_SCROLL, WS_CHILD | WS_VISIBLE | SBS_HORZ | WS_TABSTOP, 108, 68, 40, 8},
    {"static", "", IDC_ERASE_VALUE, WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | WS_GROUP, 156, 68, 12, 8},
    {"static", "秒", IDC_ERASE_UNIT, WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP, 168, 68, 9, 8},
    {"static", "", -1, WS_CHILD | WS_VISIBLE | SS_BLACKFRAME, 8, 100, 180, 1},
    {"button", "文字色(&T)...", IDC_TEXT_COLOR, Button, 78, 17, 52, 14},
    {"button", "背景色(&B)...", IDC_BACK_COLOR, Button, 133, 17, 52, 14},
    {"button", " 時報の配色 ", -1, Group, 8, 4, 180, 32},
    {"static", "", IDC_COLOR_SAMPLE, WS_CHILD | WS_VISIBLE | SS_WHITEFRAME, 16, 17, 59, 12},
};

const DLGTEMPLATE_DEF SignalSettingsTemplate = {
    "SETTING_SIGNAL", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 193, 124,
    "時報の設定", 10, "System", items, (int16_t)(sizeof items / sizeof *items),
};
