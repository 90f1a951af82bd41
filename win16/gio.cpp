#include "win16/gio_impl.h"

#include <dlfcn.h>

#include "win16/resolve_impl.h"

namespace win16::gio {

namespace {

bool LoadInto(Calls& calls)
{
    void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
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

}  // namespace

// A failure is not kept: the scheduler runs for months, and GIO may be
// installed in the meantime.
const Calls* Load()
{
    static Calls calls;
    static bool loaded = false;
    if (!loaded)
        loaded = LoadInto(calls);
    return loaded ? &calls : nullptr;
}

}  // namespace win16::gio
