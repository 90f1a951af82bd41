// SPDX-License-Identifier: MIT

// GIO, for the shell's desktop launchers and for the desktop notices' bus.
// It is loaded the first time a launcher is started or a notice shown rather
// than linked: linked, its libraries (and those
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

// The calls that reach the session bus (notify.cpp).
struct BusCalls {
    decltype(&g_dbus_address_escape_value) addressEscapeValue;
    decltype(&g_dbus_connection_new_for_address) connectionNewForAddress;
    decltype(&g_dbus_connection_new_for_address_finish) connectionNewForAddressFinish;
    decltype(&g_dbus_connection_call) connectionCall;
    decltype(&g_dbus_connection_call_finish) connectionCallFinish;
    decltype(&g_dbus_connection_signal_subscribe) connectionSignalSubscribe;
    decltype(&g_dbus_connection_is_closed) connectionIsClosed;
    decltype(&g_cancellable_new) cancellableNew;
    decltype(&g_cancellable_cancel) cancellableCancel;
    decltype(&g_signal_connect_data) signalConnectData;
    decltype(&g_object_unref) objectUnref;
};

// The calls, after loading GIO on the first use; nullptr when it cannot be
// loaded or lacks one of them, and then the next call tries again.  Once
// loaded, the library stays: the types it registers with GObject cannot be
// taken back.
const Calls* Load();
const BusCalls* LoadBus();

}  // namespace win16::gio
