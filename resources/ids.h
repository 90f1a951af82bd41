// SPDX-License-Identifier: MIT

// The identifiers of every control and command, as the dialog templates and
// the menu give them.  Identifiers repeat between dialogs (1022 and 1023 are
// labels in the entry editor and the erase-time controls in the time-signal
// settings); each dialog's block names its own.
#pragma once

// ---- main window ----
#define IDC_ADD 1017
#define IDC_EDIT 7
#define IDC_DELETE 5
#define IDC_WATCH 6
#define IDC_LIST 1005

// ---- menu "DAWNCALL" ----
#define IDM_ABOUT 102
#define IDM_INTERVAL 107
#define IDM_SIGNAL 108
#define IDM_EXIT 109

// ---- entry editor "Regist" ----
#define IDC_BROWSE 3
#define IDC_HOUR_EDIT 1010
#define IDC_MINUTE_EDIT 1011
#define IDC_DAY_COMBO 1012
#define IDC_MINIMIZED_CHECK 1013
#define IDC_SIGNAL_CHECK 1014
#define IDC_HOUR_SCROLL 1015
#define IDC_MINUTE_SCROLL 1016
#define IDC_COMMAND_LABEL 1022
#define IDC_PARAMS_LABEL 1023
#define IDC_WORKDIR_LABEL 1024
#define IDC_NOW 1035
#define IDC_COMMAND_EDIT 1502
#define IDC_PARAMS_EDIT 1504
#define IDC_WORKDIR_EDIT 1506
#define IDC_TITLE_EDIT 1508

// ---- watch-interval dialog "Setting_Timeout" ----
#define IDC_INTERVAL_VALUE 1020
#define IDC_INTERVAL_SCROLL 1021

// ---- time-signal settings "Setting_Signal" ----
#define IDC_ERASE_SCROLL 1022
#define IDC_ERASE_VALUE 1023
#define IDC_POS_TOPLEFT 1026
#define IDC_POS_TOPRIGHT 1027
#define IDC_POS_BOTTOMLEFT 1028
#define IDC_POS_BOTTOMRIGHT 1029
#define IDC_POS_CENTER 1030
#define IDC_AUTOERASE_CHECK 1031
#define IDC_ERASE_GROUP 1032
#define IDC_ERASE_UNIT 1033
#define IDC_TEXT_COLOR 1038
#define IDC_BACK_COLOR 1039
#define IDC_COLOR_SAMPLE 1040

// ---- time-signal window "Signal" ----
#define IDC_SIGNAL_FRAME 1041

// ---- About box "About" ----
#define IDC_VERSION_LINE 1047
#define IDC_CREDIT_LINE 1048
