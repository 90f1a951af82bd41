// SPDX-License-Identifier: MIT

// The module's own path, which the kernel's files, the search for a
// command and the rule of one instance all start from.  A file of its own,
// so that each of them can ask without calling into the others.
#include <limits.h>
#include <unistd.h>

#include <string>

#include "win16/app_impl.h"

namespace win16 {

// The executable's path as it was when the program started.  Read once: a
// folder removed (and put back) under the running program makes the system
// report the path with " (deleted)" after it, which would send the next save
// to a file of another name.
const std::string& ModulePath()
{
    static const std::string path = [] {
        char native[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", native, sizeof native - 1);
        if (n <= 0)
            return std::string();
        std::string p(native, (size_t)n);
        static const std::string kDeletedSuffix = " (deleted)";
        if (p.size() > kDeletedSuffix.size() &&
            p.compare(p.size() - kDeletedSuffix.size(), kDeletedSuffix.size(), kDeletedSuffix) == 0)
            p.erase(p.size() - kDeletedSuffix.size());
        return p;
    }();
    return path;
}

}  // namespace win16
