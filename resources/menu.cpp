// SPDX-License-Identifier: MIT

// The menu "DAWNCALL", the class menu of the main window.
#include "resources/resources.h"

static const MENUITEM_DEF items[] = {
    {MF_POPUP, 0, "ファイル(&F)"},
    {MF_POPUP, 0, "設定(&S)"},
    {MF_STRING, IDM_INTERVAL, "監視間隔(&T)..."},
    {MF_STRING | MF_END, IDM_SIGNAL, "時報(&S)..."},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING | MF_END, IDM_EXIT, "終了(&X)"},
    {MF_POPUP | MF_END, 0, "ヘルプ(&H)"},
    {MF_STRING | MF_END, IDM_ABOUT, "バージョン情報(&A)..."},
};

const MENU_DEF MainMenu = {"DAWNCALL", items, (int16_t)(sizeof items / sizeof *items)};
