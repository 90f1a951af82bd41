// SPDX-License-Identifier: MIT

#include "win16/gio_impl.h"

#include <dlfcn.h>

#include "win16/resolve_impl.h"

namespace win16::gio {

namespace {

// Fills tables of function pointers from GIO at run time. Load and LoadBus each go through
// LoadOnce, which picks the LoadInto overload for its table type; that opens the library and
// resolves the entries by name. Callers get a pointer to a static table, and only once its every
// entry has been found.
void* OpenLibrary()
{
    // RTLD_NOW makes a missing dependency symbol fail here, as a null handle, rather than at some
    // later call; RTLD_LOCAL keeps the names out of the global scope, so they are looked up
    // through this handle.
    return dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

bool LoadInto(Calls& calls)
{
    void* library = OpenLibrary();
    if (library == nullptr)
        return false;
    // g_object_unref lives in GObject, which GIO depends on; dlsym on GIO's
    // handle searches its dependencies too.
    bool complete = Resolve(library, "g_desktop_app_info_new_from_filename", calls.newFromFilename) &&
                    Resolve(library, "g_desktop_app_info_get_string", calls.getString) &&
                    Resolve(library, "g_desktop_app_info_launch_uris_as_manager", calls.launchUrisAsManager) &&
                    Resolve(library, "g_object_unref", calls.objectUnref) &&
                    Resolve(library, "g_app_launch_context_new", calls.launchContextNew) &&
                    Resolve(library, "g_app_launch_context_setenv", calls.launchContextSetenv) &&
                    Resolve(library, "g_app_launch_context_unsetenv", calls.launchContextUnsetenv);
    return complete;
}

bool LoadInto(BusCalls& calls)
{
    void* library = OpenLibrary();
    if (library == nullptr)
        return false;
    // The chain stops at the first name not found, leaving the later entries unset, so a false
    // result means the table must not be used.
    bool complete = Resolve(library, "g_dbus_address_escape_value", calls.addressEscapeValue) &&
                    Resolve(library, "g_dbus_connection_new_for_address", calls.connectionNewForAddress) &&
                    Resolve(library, "g_dbus_connection_new_for_address_finish", calls.connectionNewForAddressFinish) &&
                    Resolve(library, "g_dbus_connection_call", calls.connectionCall) &&
                    Resolve(library, "g_dbus_connection_call_finish", calls.connectionCallFinish) &&
                    Resolve(library, "g_dbus_connection_signal_subscribe", calls.connectionSignalSubscribe) &&
                    Resolve(library, "g_dbus_connection_is_closed", calls.connectionIsClosed) &&
                    Resolve(library, "g_cancellable_new", calls.cancellableNew) &&
                    Resolve(library, "g_cancellable_cancel", calls.cancellableCancel) &&
                    Resolve(library, "g_signal_connect_data", calls.signalConnectData) &&
                    Resolve(library, "g_object_unref", calls.objectUnref);
    return complete;
}

template <typename Table> const Table* LoadOnce()
{
    // Each Table type has its own pair of statics: one table can be ready while the other still
    // fails.
    static Table calls;
    static bool loaded = false;
    // After a failure the whole table is resolved again, from the dlopen on; after a success
    // neither is repeated.
    if (!loaded)
        loaded = LoadInto(calls);
    return loaded ? &calls : nullptr;
}

}  // namespace

// A failure is not kept: the scheduler runs for months, and GIO may be
// installed in the meantime.
const Calls* Load()
{
    return LoadOnce<Calls>();
}

const BusCalls* LoadBus()
{
    return LoadOnce<BusCalls>();
}

}  // namespace win16::gio
