// SPDX-License-Identifier: MIT

// The module's resource table: every dialog template, menu and icon of the
// program, found by the platform by name, and the names a screen reader
// says for the controls without a text or a label.
#include "resources/resources.h"

static const DLGTEMPLATE_DEF* const dialogs[] = {&RegistTemplate, &TimeoutTemplate, &SignalSettingsTemplate,
                                                 &AboutTemplate, &SignalTemplate};
static const MENU_DEF* const menus[] = {&MainMenu};
static const ICON_DEF* const icons[] = {&AppIcon};

// Every other control is named by its text or by its label.
static const SPOKENNAME_DEF spokenNames[] = {
    {"DAWNCALL", IDC_LIST, "登録一覧"},
    {"REGIST", IDC_NOW, "現在時刻"},
    {"SETTING_TIMEOUT", IDC_INTERVAL_SCROLL, "監視間隔"},
    {"SETTING_SIGNAL", IDC_ERASE_SCROLL, "消去時間"},
};

// The day box and the list show every day as "--", which is no word.
static const SPOKENWORD_DEF spokenWords[] = {
    {"--", "毎日"},
};

const RESOURCE_TABLE ModuleResources = {
    dialogs,     (int16_t)(sizeof dialogs / sizeof *dialogs),
    menus,       1,
    icons,       1,
    spokenNames, (int16_t)(sizeof spokenNames / sizeof *spokenNames),
    spokenWords, (int16_t)(sizeof spokenWords / sizeof *spokenWords),
};
