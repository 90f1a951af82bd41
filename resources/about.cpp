// SPDX-License-Identifier: MIT

// The template "About": the icon, the title with its version, a rule and the
// credit line.  The two texts are replaced when the box opens.
#include "resources/resources.h"

static const DLGITEMTEMPLATE_DEF items[] = {
    {"button", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 63, 32, 38, 12},
    {"static", "", IDC_CREDIT_LINE, WS_CHILD | WS_VISIBLE | SS_LEFT, 36, 20, 124, 8},
    {"static", "ドーンコール Ver.0.00", IDC_VERSION_LINE, WS_CHILD | WS_VISIBLE | SS_LEFT, 36, 4, 124, 8},
    {"static", "DAWNCALL", -1, WS_CHILD | WS_VISIBLE | SS_ICON, 8, 8, 18, 20},
    {"static", "", -1, WS_CHILD | WS_VISIBLE | SS_BLACKFRAME, 36, 16, 124, 1},
};

const DLGTEMPLATE_DEF AboutTemplate = {
    "ABOUT", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 165, 48,
    "バージョン情報", 10, "System", items, (int16_t)(sizeof items / sizeof *items),
};
