// SPDX-License-Identifier: MIT

#include "win16/userstore_impl.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "win16/files_impl.h"

namespace win16::userstore {
namespace {

// What the store knows for the whole run, settled at the first call.
struct Store {
    bool settled = false;
    std::string folder;  // the executable's folder
    std::string stem;    // the executable's name up to its first dot
    bool redirected = false;
    std::string mine;     // the private folder; empty when there is none
    int mineFd = -1;      // the private folder, opened and checked once, for the whole run
    bool kept = false;    // a file saved there while the executable's folder refused it is used there
    bool told = false;    // and the user has been told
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

// Whether st, a folder on the way to the private folder, is one that no
// other user can swap a name in: this user's or root's, and writable by
// no one else, or sticky (as /tmp is), where no one else may rename or
// remove what is not theirs.  A folder writable by the user's own group is
// taken as the user's: that is how systems with a group per user make them.
bool IsSafeParent(const struct stat& st)
{
    if (!S_ISDIR(st.st_mode) || (st.st_uid != geteuid() && st.st_uid != 0))
        return false;
    bool othersWrite = (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != getegid());
    return !othersWrite || (st.st_mode & S_ISVTX);
}

// The path with its symbolic links resolved as far as it exists, and the
// missing folders after that; empty when it cannot be resolved.
std::string ResolvedAsFarAsItExists(const std::string& path)
{
    std::string existing = path, missing;
    for (;;) {
        char resolved[PATH_MAX];
        if (realpath(existing.c_str(), resolved) != nullptr) {
            std::string found = resolved;
            return found == "/" && !missing.empty() ? missing : found + missing;
        }
        size_t slash = existing.rfind('/');
        if (errno != ENOENT || slash == std::string::npos || slash == 0)
            return "";
        missing = existing.substr(slash) + missing;
        existing.erase(slash);
    }
}

// Opens the private folder, walking from the root folder one step at a
// time and checking each folder it opens: the folders above it must be
// safe parents, and the folder itself must not be a link and must be
// private.  Missing folders are made on the way when make is set, each
// readable by the user alone.  The descriptor then stands for the folder
// for the rest of the run: every file in it is reached through it, so a
// name swapped in a folder above it later changes nothing.  -1, errno set,
// when there is no such folder.
int OpenPrivateFolder(const Store& s, bool make)
{
    size_t slash = s.mine.rfind('/');
    std::string parent = ResolvedAsFarAsItExists(s.mine.substr(0, slash));
    std::string leaf = s.mine.substr(slash + 1);
    if (parent.empty() || leaf.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::vector<std::string> steps;
    for (size_t at = 1; at < parent.size();) {
        size_t next = parent.find('/', at);
        steps.push_back(parent.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next == std::string::npos ? parent.size() : next + 1;
    }
    steps.push_back(leaf);
    int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; fd >= 0; ++i) {
        struct stat st;
        bool last = i == steps.size();
        if (fstat(fd, &st) != 0 || !(last ? IsPrivate(st) : IsSafeParent(st))) {
            close(fd);
            errno = EACCES;
            return -1;
        }
        if (last)
            return fd;
        bool madeNow = make && mkdirat(fd, steps[i].c_str(), 0700) == 0;
        int made = make && !madeNow && errno != EEXIST ? errno : 0;
        // A new folder reaches the disk with its parent's entry, or the
        // profile saved into it after could be lost with it.
        if (madeNow)
            fsync(fd);
        int next = openat(fd, steps[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = next < 0 && errno == ENOENT && made != 0 ? made : errno;
        // A link in a folder's place is refused as a folder not to be
        // trusted, not as a file in the way.
        if (next < 0 && fstatat(fd, steps[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            error = EACCES;
        close(fd);
        fd = next;
        errno = error;
    }
    return -1;
}

// The private folder's descriptor, opened at the first call that finds it
// (or, with make, makes it); -1 with errno set when it is not to be had.
int PrivateFolder(Store& s, bool make)
{
    if (s.mineFd >= 0)
        return s.mineFd;
    if (s.mine.empty()) {
        errno = ENOENT;
        return -1;
    }
    s.mineFd = OpenPrivateFolder(s, make);
    return s.mineFd;
}

// The name by which the file services reach name in the private folder:
// through the folder's open descriptor, which the system resolves to the
// folder that was checked, whatever its path has come to lead to since.
std::string InPrivateFolder(Store& s, const std::string& name)
{
    return "/proc/self/fd/" + std::to_string(s.mineFd) + "/" + name;
}

bool PrivateFolderIsThere(Store& s)
{
    return PrivateFolder(s, false) >= 0;
}

bool MakePrivateFolder(Store& s)
{
    return PrivateFolder(s, true) >= 0;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Whether name is one of the files named after the program, with one
// extension, that the program keeps beside itself.
bool NamedAfterProgram(const Store& s, const std::string& name)
{
    if (name.size() <= s.stem.size() + 1 || name.compare(0, s.stem.size(), s.stem) != 0)
        return false;
    std::string extension = name.substr(s.stem.size());
    return extension[0] == '.' && extension.find('.', 1) == std::string::npos;
}

// Moves the old copy's file of this name into the private folder; when it
// cannot be moved, returns the old file's path so that it is read where it
// is.  Empty when there is nothing to move.
std::string BringOver(Store& s, const std::string& name)
{
    std::string old = s.oldCopy + "/" + name;
    struct stat st;
    if (s.oldCopy.empty() || !NamedAfterProgram(s, name) || lstat(old.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid())
        return "";
    if (MakePrivateFolder(s) && rename(old.c_str(), InPrivateFolder(s, name).c_str()) == 0) {
        // Both folders reach the disk, the new one first: a power cut then
        // leaves the file in one of them, never in neither.
        FlushFolderOf(InPrivateFolder(s, name));
        FlushFolderOf(old);
        return InPrivateFolder(s, name);
    }
    return old;
}

}  // namespace

bool Place(const std::string& module, Use use, std::string& path)
{
    Store& s = StoreOf(module);
    if (FolderOf(path) != s.folder)
        return true;
    std::string name = NameOf(path);
    if (!s.redirected) {
        // A file that saves sent to the store while this folder refused
        // them (write-protected, mounted read-only) is newer than the one
        // beside the executable: it stays in use where it is.
        if (NamedAfterProgram(s, name) && PrivateFolderIsThere(s) && Exists(InPrivateFolder(s, name))) {
            path = InPrivateFolder(s, name);
            s.kept = true;
        }
        return true;
    }
    if (use == Use::Write) {
        if (!MakePrivateFolder(s))
            return false;
        path = InPrivateFolder(s, name);
        return true;
    }
    // A file in an unsafe private folder is passed over, and the copy
    // beside the executable is read instead.
    if (PrivateFolderIsThere(s) && Exists(InPrivateFolder(s, name))) {
        path = InPrivateFolder(s, name);
        return true;
    }
    std::string moved = BringOver(s, name);
    if (!moved.empty())
        path = moved;
    return true;
}

std::string Shown(const std::string& path)
{
    if (store.mineFd < 0)
        return path;
    std::string prefix = InPrivateFolder(store, "");
    return path.compare(0, prefix.size(), prefix) == 0 ? store.mine + "/" + path.substr(prefix.size()) : path;
}

bool Homeless(const std::string& module)
{
    return StoreOf(module).mine.empty();
}

bool TakeNotice(std::string& folder)
{
    if (!store.kept || store.told)
        return false;
    store.told = true;
    folder = store.mine;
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
    path = InPrivateFolder(s, NameOf(path));
    return true;
}

}  // namespace win16::userstore
