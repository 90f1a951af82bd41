// SPDX-License-Identifier: MIT

// GIO, for the shell's desktop launchers only.  It is loaded the first time a
// launcher is started rather than linked: linked, its libraries (and those
// of GObject, libmount, libselinux, libffi and libblkid after them) were
// mapped and relocated at every start of the program, and put in the way of
// every symbol lookup of Qt's, for a feature most schedules never use.
// Layer-internal.
#pragma once

#include <gio/gdesktopappinfo.h>

namespace win16::gio {

// The calls the shell makes, resolved from the loaded library.
struct Calls {
    decltype(&g_desktop_app_info_new_from_filename) newFromFilename;
    decltype(&g_desktop_app_info_get_string) getString;
    decltype(&g_desktop_app_info_launch_uris_as_manager) launchUrisAsManager;
    decltype(&g_object_unref) objectUnref;
    decltype(&g_app_launch_context_new) launchContextNew;
    decltype(&g_app_launch_context_setenv) launchContextSetenv;
    decltype(&g_app_launch_context_unsetenv) launchContextUnsetenv;
};

// The calls, after loading GIO on the first use; nullptr when it cannot be
// loaded or lacks one of them, and then the next call tries again.  Once
// loaded, the library stays: the types it registers with GObject cannot be
// taken back.
const Calls* Load();

}  // namespace win16::gio
