// SPDX-License-Identifier: MIT

// The program's resources: dialog templates, the menu and the icon, with the
// identifiers of every control and command.  Each template lives in a source
// of its own beside this header; resources.cpp lists them all for the
// platform, which finds them by name.  Every name is stored upper-case, as
// a resource compiler stores it; the platform compares names without regard
// to case, so the program asks for a template by its own spelling
// ("Setting_Timeout").
#pragma once

#include "win16/resource.h"
#include "win16/win16.h"
#include "resources/ids.h"

extern const DLGTEMPLATE_DEF SignalTemplate;
extern const DLGTEMPLATE_DEF RegistTemplate;
extern const DLGTEMPLATE_DEF TimeoutTemplate;
extern const DLGTEMPLATE_DEF SignalSettingsTemplate;
extern const DLGTEMPLATE_DEF AboutTemplate;
extern const MENU_DEF MainMenu;
extern const ICON_DEF AppIcon;
