// SPDX-License-Identifier: MIT

#include "win16/userstore_impl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "win16/kernel_impl.h"

namespace win16::userstore {
namespace {

// What the store knows for the whole run, settled at the first call.
struct Store {
    bool settled = false;
    std::string folder;  // the executable's folder
    std::string stem;    // the executable's name up to its first dot
    bool redirected = false;
    std::string mine;     // the private folder; empty when there is none
    std::string oldCopy;  // where the package's per-user copy kept its files
};

Store store;  // of this process: there is one executable

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An absolute folder from the environment; relative values are ignored, as
// the base directory rules of the desktop ask.
std::string AbsoluteFolder(const char* variable)
{
    const char* value = getenv(variable);
    return value != nullptr && value[0] == '/' ? value : "";
}

void Settle(const std::string& module)
{
    store.settled = true;
    store.folder = FolderOf(module);
    std::string name = NameOf(module);
    store.stem = name.substr(0, name.find('.'));
    // Without the executable's own path there is no folder to stand in for.
    store.redirected = !module.empty() && access(store.folder.c_str(), W_OK) != 0;
    std::string data = AbsoluteFolder("XDG_DATA_HOME");
    std::string home = AbsoluteFolder("HOME");
    if (data.empty() && !home.empty())
        data = home + "/.local/share";
    if (!data.empty())
        store.mine = data + "/dawncall";
    if (!home.empty())
        store.oldCopy = home + "/.local/lib/dawncall";
}

Store& StoreOf(const std::string& module)
{
    if (!store.settled)
        Settle(module);
    return store;
}

// Whether st is a folder that only this user can change: the program's
// entries name programs to start, so a profile that someone else could
// replace would let them run their programs as this user.
bool IsPrivate(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool PrivateFolderIsThere(const Store& s)
{
    struct stat st;
    return !s.mine.empty() && lstat(s.mine.c_str(), &st) == 0 && IsPrivate(st);
}

// Makes the private folder when it is missing, and every missing folder
// above it, each readable by the user alone; true when it is there and
// private.
bool MakePrivateFolder(const Store& s)
{
    if (s.mine.empty()) {
        errno = ENOENT;
        return false;
    }
    for (size_t slash = s.mine.find('/', 1);; slash = s.mine.find('/', slash + 1)) {
        std::string part = s.mine.substr(0, slash);
        struct stat st;
        if (stat(part.c_str(), &st) != 0) {
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
            // The new folder reaches the disk with its parent's entry, or
            // the profile saved into it after could be lost with it.
            FlushFolderOf(part);
        }
        if (slash == std::string::npos)
            break;
    }
    if (!PrivateFolderIsThere(s)) {
        errno = EACCES;
        return false;
    }
    return true;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The package's per-user copy kept the files named after the program, with
// one extension, beside itself; name is one of them.
bool KeptByOldCopy(const Store& s, const std::string& name)
{
    if (s.oldCopy.empty() || name.size() <= s.stem.size() + 1 || name.compare(0, s.stem.size(), s.stem) != 0)
        return false;
    std::string extension = name.substr(s.stem.size());
    return extension[0] == '.' && extension.find('.', 1) == std::string::npos;
}

// Moves the old copy's file of this name into the private folder; when it
// cannot be moved, returns the old file's path so that it is read where it
// is.  Empty when there is nothing to move.
std::string BringOver(const Store& s, const std::string& name, const std::string& target)
{
    std::string old = s.oldCopy + "/" + name;
    struct stat st;
    if (!KeptByOldCopy(s, name) || lstat(old.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
        return "";
    if (MakePrivateFolder(s) && rename(old.c_str(), target.c_str()) == 0) {
        // Both folders reach the disk, the new one first: a power cut then
        // leaves the file in one of them, never in neither.
        FlushFolderOf(target);
        FlushFolderOf(old);
        return target;
    }
    return old;
}

}  // namespace

bool Place(const std::string& module, Use use, std::string& path)
{
    Store& s = StoreOf(module);
    if (!s.redirected || FolderOf(path) != s.folder)
        return true;
    std::string name = NameOf(path);
    std::string target = s.mine.empty() ? "" : s.mine + "/" + name;
    if (use == Use::Write) {
        if (!MakePrivateFolder(s))
            return false;
        path = target;
        return true;
    }
    // A file in an unsafe private folder is passed over, and the copy
    // beside the executable is read instead.
    if (PrivateFolderIsThere(s) && Exists(target)) {
        path = target;
        return true;
    }
    std::string moved = target.empty() ? "" : BringOver(s, name, target);
    if (!moved.empty())
        path = moved;
    return true;
}

bool Divert(const std::string& module, int error, std::string& path)
{
    Store& s = StoreOf(module);
    if (s.redirected || FolderOf(path) != s.folder)
        return false;
    // A file of that name that refuses to be replaced is that file's
    // matter; only a folder that refuses new files sends them elsewhere.
    bool folderRefused = error == EROFS || (error == EACCES && !Exists(path));
    if (!folderRefused || !MakePrivateFolder(s))
        return false;
    s.redirected = true;
    path = s.mine + "/" + NameOf(path);
    return true;
}

}  // namespace win16::userstore
