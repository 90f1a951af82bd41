// SPDX-License-Identifier: MIT

// What the file services (kernel.cpp, replace.cpp, userstore.cpp) and the
// rule of one instance (instance.cpp) share: where a path lies and where its
// links lead, flushing a folder, the error codes of the system's errors and
// the last one that GetLastError tells.  It calls none of them, so each of
// them may call it.
#include "win16/files_impl.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "win16/flush_impl.h"
#include "win16/kernel.h"

namespace {

DWORD lastError = 0;

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool FlushFolder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = win16::FlushToDisk(fd) == 0 || errno == EINVAL;
    close(fd);
    return ok;
}

// The file that path finally names: path itself, or where its chain of
// symbolic links ends, which need not exist yet.  Links are followed as the
// system follows them, up to its own limit of 40.
bool FinalFile(const std::string& path, std::string& final)
{
    std::string current = path;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            final = current;
            return true;
        }
        char text[PATH_MAX];
        ssize_t n = readlink(current.c_str(), text, sizeof text - 1);
        if (n <= 0)
            return false;
        std::string next(text, (size_t)n);
        current = next[0] == '/' ? next : FolderOf(current) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

}  // namespace

namespace win16 {

bool FinalFilePath(const std::string& path, std::string& final)
{
    return FinalFile(path, final);
}

bool FlushFolderOf(const std::string& path)
{
    return FlushFolder(FolderOf(path));
}

std::string FolderOfPath(const std::string& path)
{
    return FolderOf(path);
}

UINT FileErrorCode(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EIO: return ERROR_READ_FAULT;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EISDIR: return ERROR_DIRECTORY;
    case ENXIO:
    case ENODEV: return ERROR_BAD_FILE_TYPE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    default: return ERROR_GEN_FAILURE;
    }
}

void SetLastFileError(int error)
{
    lastError = FileErrorCode(error);
}

void SetLastFileErrorCode(DWORD code)
{
    lastError = code;
}

}  // namespace win16

DWORD GetLastError()
{
    return lastError;
}
