// SPDX-License-Identifier: MIT

// Saving a file whole through a replacement file beside it.  The file that a
// save replaces is the one its name finally leads to through symbolic links,
// so a link stays a link; the replacement is made where no one can have
// prepared its name (O_EXCL and O_NOFOLLOW under a random name), and it
// carries the mode and owner of the file it replaces from its first moment.
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "win16/codec.h"
#include "win16/files_impl.h"
#include "win16/seams_impl.h"
#include "win16/app_impl.h"
#include "win16/kernel.h"
#include "win16/kernel_impl.h"

namespace {

// Whether this process holds the rule of one instance for a file, as the
// rule named itself; none, and no leftover cleared, until it has.
bool (*holdsRule)(const std::string& file) = nullptr;

const char kReplacementInfix[] = ".new-";
const char kOldReplacementSuffix[] = ".new";
constexpr size_t kSuffixLetters = 6;
const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

BOOL Fail(DWORD error)
{
    win16::SetLastFileErrorCode(error);
    return FALSE;
}

HFILE NoFile(DWORD error)
{
    win16::SetLastFileErrorCode(error);
    return HFILE_ERROR;
}

std::string RandomLetters()
{
    unsigned char bytes[kSuffixLetters];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != (ssize_t)sizeof bytes) {
        // Without the system's randomness the name is still unique enough;
        // O_EXCL keeps a name that someone prepared from being used.
        static unsigned counter = 0;
        unsigned seed = (unsigned)time(nullptr) ^ ((unsigned)getpid() << 16) ^ (++counter * 2654435761u);
        for (unsigned char& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = (unsigned char)(seed >> 16);
        }
    }
    std::string letters;
    for (unsigned char b : bytes)
        letters += kLetters[b % (sizeof kLetters - 1)];
    return letters;
}

bool IsReplacementName(const std::string& name, const std::string& base)
{
    if (name == base + kOldReplacementSuffix)
        return true;
    std::string prefix = base + kReplacementInfix;
    if (name.size() != prefix.size() + kSuffixLetters || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return name.find_first_not_of(kLetters, prefix.size()) == std::string::npos;
}

// The new file takes over the old one's mode, and its owner and group as far
// as this user may give them away.
void TakeOverIdentity(int fd, const struct stat& old)
{
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, (uid_t)-1, old.st_gid) != 0) {
        // The new file stays this user's; it is still the user's own data.
    }
    fchmod(fd, old.st_mode & 07777);
}

}  // namespace

namespace win16 {

void AskRuleOfOneInstance(bool (*holds)(const std::string& file))
{
    holdsRule = holds;
}

}  // namespace win16

HFILE CreateReplacementFile(LPCSTR target, LPSTR replacement, int size)
{
    if (size > 0)
        replacement[0] = '\0';
    std::string native, final;
    if (!win16::PlacedFilePath(target, win16::userstore::Use::Write, native))
        return NoFile(win16::userstore::Homeless(win16::ModulePath()) ? ERROR_ENVVAR_NOT_FOUND
                                                                      : win16::FileErrorCode(errno));
    if (!win16::FinalFilePath(native, final))
        return NoFile(win16::FileErrorCode(errno));
    struct stat old;
    bool replacing = lstat(final.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = final + kReplacementInfix + RandomLetters();
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        // A folder that refuses the new file (turned read-only under the
        // running program) sends this save, and later ones, to the user's
        // own store.
        if (fd < 0) {
            int error = errno;
            if (!win16::DivertFilePath(error, final))
                return NoFile(win16::FileErrorCode(error));
            replacing = lstat(final.c_str(), &old) == 0 && S_ISREG(old.st_mode);
            continue;
        }
        std::string cp932;
        DWORD error = 0;
        if (!win16::Utf8ToCp932(name, cp932) || (int)cp932.size() >= size)
            error = ERROR_PATH_NOT_FOUND;
        else if (fd > INT16_MAX)
            error = ERROR_TOO_MANY_OPEN_FILES;
        if (error != 0) {
            close(fd);
            unlink(name.c_str());
            return NoFile(error);
        }
        if (replacing)
            TakeOverIdentity(fd, old);
        else
            fchmod(fd, 0600);  // whatever the umask says
        memcpy(replacement, cp932.c_str(), cp932.size() + 1);
        win16::SetLastFileErrorCode(0);
        return (HFILE)fd;
    }
    return NoFile(ERROR_FILE_EXISTS);
}

BOOL MoveReplacementFile(LPCSTR replacement, LPCSTR target, DWORD flags)
{
    std::string from, to, final;
    if (!win16::NativeFilePath(replacement, from) || !win16::PlacedFilePath(target, win16::userstore::Use::Write, to))
        return Fail(ERROR_PATH_NOT_FOUND);
    if (!win16::FinalFilePath(to, final))
        return Fail(win16::FileErrorCode(errno));
    if (rename(from.c_str(), final.c_str()) != 0)
        return Fail(win16::FileErrorCode(errno));
    win16::SetLastFileErrorCode(0);
    if ((flags & MOVEFILE_WRITE_THROUGH) && (win16::seams::FailFolderFlush() || !win16::FlushFolderOf(final)))
        win16::SetLastFileErrorCode(ERROR_WRITE_FAULT);
    return TRUE;
}

// Whether the file name in dir is a leftover of a save: a regular file of
// this user's, no longer than a whole file, that begins as the file does.
static bool HoldsSavedBytes(int dir, const std::string& name, const unsigned char* head, UINT headBytes,
                            DWORD fileBytes)
{
    int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    std::string first(headBytes, '\0');
    bool ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                st.st_size >= (off_t)headBytes && st.st_size <= (off_t)fileBytes &&
                pread(fd, first.data(), headBytes, 0) == (ssize_t)headBytes &&
                memcmp(first.data(), head, headBytes) == 0;
    close(fd);
    return ours;
}

// Removes the leftovers of target's saves from the folder that holds file.
// oldName also clears the name that saves used before.
static void RemoveLeftoversBeside(const std::string& file, bool oldName, const unsigned char* head, UINT headBytes,
                                  DWORD fileBytes)
{
    std::string folder = win16::FolderOfPath(file);
    size_t slash = file.rfind('/');
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    int dirFd = dirfd(dir);
    std::vector<std::string> leftovers;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        bool named = IsReplacementName(name, base) && (oldName || name != base + kOldReplacementSuffix);
        if (named && HoldsSavedBytes(dirFd, name, head, headBytes, fileBytes))
            leftovers.push_back(name);
    }
    for (const std::string& name : leftovers)
        unlinkat(dirFd, name.c_str(), 0);
    closedir(dir);
}

void RemoveStaleReplacements(LPCSTR target, LPCVOID head, UINT headBytes, DWORD fileBytes)
{
    std::string native, final;
    if (headBytes == 0 || !win16::PlacedFilePath(target, win16::userstore::Use::Write, native) ||
        !win16::FinalFilePath(native, final))
        return;
    // Another instance's save in progress is not a leftover: only the
    // instance that holds the file's rule clears them, once it holds it.
    if (holdsRule == nullptr || !holdsRule(final))
        return;
    // Saves make their replacements beside the file that the name leads to;
    // saves of old wrote "<name>.new" beside the name itself, and never
    // beside a link's target.
    struct stat st;
    bool linked = lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    RemoveLeftoversBeside(final, !linked, (const unsigned char*)head, headBytes, fileBytes);
}

int GetPlacedFileName(LPCSTR path, LPSTR buffer, int size)
{
    std::string native, final, cp932;
    if (size <= 0)
        return 0;
    buffer[0] = '\0';
    if (win16::PlacedFilePath(path, win16::userstore::Use::Write, native) && win16::FinalFilePath(native, final)) {
        if (!win16::Utf8ToCp932(win16::userstore::Shown(final), cp932))
            return 0;
    } else if (path != nullptr) {
        cp932 = path;
    }
    if ((int)cp932.size() >= size)
        return 0;
    memcpy(buffer, cp932.c_str(), cp932.size() + 1);
    return (int)cp932.size();
}
