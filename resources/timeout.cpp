// SPDX-License-Identifier: MIT

// The template "Setting_Timeout": the watch-interval dialog.
#include "resources/resources.h"

// Row order is also creation and Tab order, so Tab goes from OK to Cancel to the scroll bar. The
// scroll bar has no text; its spoken name comes from resources.cpp, keyed by this template's name
// and the control's identifier.
static const DLGITEMTEMPLATE_DEF items[] = {
    {"button", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 40, 50, 15},
    {"button", "ｷｬﾝｾﾙ", IDCANCEL, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 64, 40, 50, 15},
    {"button", " 監視間隔 ", -1, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 8, 4, 80, 28},
    {"scrollbar", "", IDC_INTERVAL_SCROLL, WS_CHILD | WS_VISIBLE | SBS_HORZ | WS_TABSTOP, 12, 20, 40, 8},
    {"static", "", IDC_INTERVAL_VALUE, WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | WS_GROUP, 60, 20, 12, 8},
    {"static", "秒", -1, WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP, 72, 20, 9, 8},
    {"static", "", -1, WS_CHILD | WS_VISIBLE | SS_BLACKFRAME, 8, 36, 108, 1},
};

// The 121 by 60 area leaves 5 units past the rule (8 + 108 = 116) and below the buttons (40 + 15 =
// 55).
const DLGTEMPLATE_DEF TimeoutTemplate = {
    "SETTING_TIMEOUT", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 121, 60,
    "監視間隔の設定", 10, "System", items, (int16_t)(sizeof items / sizeof *items),
};
