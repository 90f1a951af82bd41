// SPDX-License-Identifier: MIT

#include "win16/search_impl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win16/app_impl.h"
#include "win16/environment_impl.h"

namespace win16 {

namespace {

bool IsExecutableFile(const std::string& path)
{
    struct stat st;
    // AT_EACCESS tests with the effective user and group, as exec does; plain access would use the
    // real ones.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

bool IsFileNotFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string SearchPath()
{
    std::string path;
    if (environment::Get("PATH", path))
        return path;
    // The size counts the closing 0 byte, so the string is made that long for confstr to fill,
    // then cut by one.
    size_t size = confstr(_CS_PATH, nullptr, 0);
    if (size == 0)
        return "/usr/bin:/bin";
    path.resize(size);
    confstr(_CS_PATH, path.data(), size);
    path.resize(size - 1);
    return path;
}

std::string ProgramFolder()
{
    const std::string& path = ModulePath();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // For a program directly under the root, cutting at 0 would give an empty folder, which
    // FindCommand takes as none.
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string FindCommand(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    if (name.empty() || name == "." || name == "..")
        return std::string();
    std::string dirs = SearchPath();
    // The bound is inclusive so that an empty entry at the end still counts: with "/bin:" (size
    // 5), begin 5 gives the current directory, and begin 6 then ends the loop.
    for (size_t begin = 0; begin <= dirs.size();) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(begin, end - begin);
        begin = end + 1;
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (IsExecutableFile(candidate))
            return candidate;
    }
    std::string folder = ProgramFolder();
    if (!folder.empty() && IsFileNotFolder(folder + "/" + name))
        return folder + "/" + name;
    return std::string();
}

}  // namespace win16
