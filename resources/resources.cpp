// The module's resource table: every dialog template, menu and icon of the
// program, found by the platform by name.
#include "resources/resources.h"

static const DLGTEMPLATE_DEF* const dialogs[] = {&RegistTemplate, &TimeoutTemplate, &SignalSettingsTemplate,
                                                 &AboutTemplate, &SignalTemplate};
static const MENU_DEF* const menus[] = {&MainMenu};
static const ICON_DEF* const icons[] = {&AppIcon};

const RESOURCE_TABLE ModuleResources = {dialogs, (int16_t)(sizeof dialogs / sizeof *dialogs), menus, 1, icons, 1};
