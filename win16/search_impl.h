// SPDX-License-Identifier: MIT

// Finding a program that is named without a folder ("xterm", "notes.sh"),
// as a shell finds a command, for the existence test and the start alike, so
// that what the one accepts is what the other starts.  Layer-internal.
#pragma once

#include <string>

namespace win16 {

// A name with a '/' names that file, relative names in the current
// directory; it is returned as it stands.  A name without one is looked for
// along the user's PATH (the system's default path when PATH is not set): the
// first folder that holds a regular file of that name which we may execute;
// an empty entry is the current directory, a relative entry is taken there,
// as a shell takes them.  Failing that, the program's own folder, where any
// file of the name counts that is not a folder (a program, a launcher or a
// document, as for a path).  Returns the path found, in the file system's
// UTF-8, relative when the entry was; empty when there is none.
std::string FindCommand(const std::string& name);

}  // namespace win16
