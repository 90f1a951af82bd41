// SPDX-License-Identifier: MIT

// What the kernel's file services share inside the layer; the helpers that
// the other file services share too are in files_impl.h.
#pragma once

#include <string>

#include "win16/types.h"
#include "win16/userstore_impl.h"

namespace win16 {

// A CP932 path as the operating system wants it; false when it cannot be.
bool NativeFilePath(LPCSTR path, std::string& out);
// The same, pointed at the file this user's file services use for it (see
// userstore_impl.h); and, after creating that file failed with error, at the
// user's own store when the executable's folder refused the new file.
bool PlacedFilePath(LPCSTR path, userstore::Use use, std::string& out);
bool DivertFilePath(int error, std::string& native);
// Names who tells whether this process holds the rule of one instance for a
// file (a native path, links followed), so that what saves of that file
// left behind is its own to clear (RemoveStaleReplacements).  The rule of
// one instance (instance.cpp) names itself as the process starts.
void AskRuleOfOneInstance(bool (*holds)(const std::string& file));

}  // namespace win16
