// SPDX-License-Identifier: MIT
// A call looked up in a library the layer loads only when it needs it
// (GIO, the X-Resource extension).  Layer-internal.
#pragma once

#include <dlfcn.h>

namespace win16 {

// Sets function to the library's call of that name; false when it has none.
template <typename Function> bool Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace win16
