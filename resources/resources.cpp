// The module's resource table: every dialog template, menu and icon of the
// program, found by the platform by name.
#include "resources/resources.h"

static const DLGTEMPLATE_DEF* const dialogs[] = {&SignalTemplate};
static const MENU_DEF* const menus[] = {nullptr};
static const ICON_DEF* const icons[] = {nullptr};

const RESOURCE_TABLE ModuleResources = {dialogs, (int16_t)(sizeof dialogs / sizeof *dialogs), menus, 0, icons, 0};
