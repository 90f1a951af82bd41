// SPDX-License-Identifier: MIT

#include "win16/kernel.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win16/app_impl.h"
#include "win16/codec.h"
#include "win16/dialog.h"
#include "win16/flush_impl.h"
#include "win16/files_impl.h"
#include "win16/handles_impl.h"
#include "win16/seams_impl.h"
#include "win16/userstore_impl.h"
#include "win16/kernel_impl.h"
#include "win16/search_impl.h"

namespace {

// A CP932 path as the operating system wants it; false when it cannot be.
bool SystemPath(LPCSTR path, std::string& out)
{
    return path != nullptr && *path != '\0' && win16::Cp932ToSystem(path, out);
}

// Files saved to the user's own store while the executable's folder
// refused them stay there; the user is told so once, at the first read.
const char kKeptInStoreFormat[] = "プログラムのフォルダに書き込めなかった間に保存したファイルは\n%s\nにあります。"
                                  "これからもこのフォルダのファイルを使います。";

void TellWhereFilesAreKept()
{
    std::string folder, folderCp932, format;
    if (!win16::userstore::TakeNotice(folder) || !win16::Utf8ToCp932(folder, folderCp932) ||
        !win16::Utf8ToCp932(kKeptInStoreFormat, format))
        return;
    char text[1024];
    snprintf(text, sizeof text, format.c_str(), folderCp932.c_str());
    MessageBox(0, text, nullptr, MB_OK | MB_ICONINFORMATION);
}

// The file that a CP932 path names for this user: in the user's own store
// when it lies beside an executable the user may not write beside.
bool FilePath(LPCSTR path, win16::userstore::Use use, std::string& out)
{
    bool placed = SystemPath(path, out) && win16::userstore::Place(win16::ModulePath(), use, out);
    if (placed && use == win16::userstore::Use::Read)
        TellWhereFilesAreKept();
    return placed;
}

void FillInfo(OFSTRUCT* info, LPCSTR path, UINT error)
{
    if (info == nullptr)
        return;
    memset(info, 0, sizeof *info);
    info->cBytes = (BYTE)sizeof *info;
    info->nErrCode = error;
    Cp932CopyCut(info->szPathName, path ? path : "", OFS_MAXPATHNAME - 1);
}

// A descriptor that OpenFile may hand to the program: a regular file that
// blocks on reads and writes as files do, whose number fits the platform's
// 16-bit file handle.  0 or the error code of why not.
UINT CheckOpenedFile(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return win16::FileErrorCode(errno);
    if (S_ISDIR(st.st_mode))
        return ERROR_DIRECTORY;
    if (!S_ISREG(st.st_mode))
        return ERROR_BAD_FILE_TYPE;
    if (fd > INT16_MAX)
        return ERROR_TOO_MANY_OPEN_FILES;
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return win16::FileErrorCode(errno);
    return 0;
}

}  // namespace

namespace win16 {

bool NativeFilePath(LPCSTR path, std::string& out)
{
    return SystemPath(path, out);
}

bool PlacedFilePath(LPCSTR path, userstore::Use use, std::string& out)
{
    return FilePath(path, use, out);
}

bool DivertFilePath(int error, std::string& native)
{
    return userstore::Divert(ModulePath(), error, native);
}

}  // namespace win16

HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT style)
{
    std::string native;
    bool changes = style & (OF_CREATE | OF_DELETE);
    if (!FilePath(path, changes ? win16::userstore::Use::Write : win16::userstore::Use::Read, native)) {
        FillInfo(info, path, 2);
        return HFILE_ERROR;
    }
    if (style & OF_DELETE) {
        int r = unlink(native.c_str());
        FillInfo(info, path, r == 0 ? 0 : win16::FileErrorCode(errno));
        return r == 0 ? (HFILE)1 : HFILE_ERROR;
    }
    if (style & OF_EXIST) {
        // A name without a folder is a command, found where the shell's
        // start will find it; the user's own store holds no programs.
        std::string name;
        SystemPath(path, name);
        std::string found = name.find('/') == std::string::npos ? win16::FindCommand(name) : native;
        struct stat st;
        bool exists = !found.empty() && stat(found.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
        std::string foundCp932;
        bool named = exists && win16::Utf8ToCp932(found, foundCp932);
        FillInfo(info, named ? foundCp932.c_str() : path, exists ? 0 : 2);
        return exists ? (HFILE)1 : HFILE_ERROR;
    }
    // Not blocking in the open itself: a FIFO in the file's place would
    // otherwise hold the program there until someone writes to it.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (style & 3) {
    case OF_WRITE: flags |= O_WRONLY; break;
    case OF_READWRITE: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    if (style & OF_CREATE)
        flags |= O_CREAT | O_TRUNC;
    // A new file is private to its user: what the program writes may be
    // the commands it runs.
    int fd = open(native.c_str(), flags, 0600);
    if (fd < 0 && (style & OF_CREATE) && win16::userstore::Divert(win16::ModulePath(), errno, native))
        fd = open(native.c_str(), flags, 0600);
    UINT error = fd < 0 ? win16::FileErrorCode(errno) : CheckOpenedFile(fd);
    if (fd >= 0 && error != 0) {
        close(fd);
        fd = -1;
    }
    FillInfo(info, path, error);
    return fd < 0 ? HFILE_ERROR : (HFILE)fd;
}

UINT _lread(HFILE file, void* buffer, UINT bytes)
{
    size_t done = 0;
    while (done < bytes) {
        ssize_t r = read(file, (char*)buffer + done, bytes - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return (UINT)HFILE_ERROR;
        if (r == 0)
            break;
        done += (size_t)r;
    }
    return (UINT)done;
}

UINT _lwrite(HFILE file, const void* buffer, UINT bytes)
{
    size_t done = 0;
    while (done < bytes) {
        ssize_t r = write(file, (const char*)buffer + done, bytes - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            win16::SetLastFileError(errno);
            return (UINT)HFILE_ERROR;
        }
        done += (size_t)r;
    }
    return (UINT)done;
}

HFILE _lclose(HFILE file)
{
    if (close(file) == 0)
        return 0;
    win16::SetLastFileError(errno);
    return HFILE_ERROR;
}

HFILE _lcommit(HFILE file)
{
    if (win16::FlushToDisk(file) == 0)
        return 0;
    win16::SetLastFileError(errno);
    return HFILE_ERROR;
}

int GetModuleFileName(HINSTANCE, LPSTR buffer, int size)
{
    if (size <= 0)
        return 0;
    buffer[0] = '\0';
    if (win16::ModulePath().empty())
        return 0;
    std::string cp932;
    if (!win16::Utf8ToCp932(win16::ModulePath(), cp932) || (int)cp932.size() >= size)
        return 0;
    memcpy(buffer, cp932.c_str(), cp932.size() + 1);
    return (int)cp932.size();
}

// ---- memory ----

namespace {
struct Block {
    void* memory;
};
win16::HandleTable<Block>& Blocks()
{
    static win16::HandleTable<Block> table;
    return table;
}
}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes)
{
    if (win16::seams::FailAllocation())
        return 0;
    void* memory = (flags & GMEM_ZEROINIT) ? calloc(1, bytes ? bytes : 1) : malloc(bytes ? bytes : 1);
    if (memory == nullptr)
        return 0;
    HGLOBAL h = Blocks().Add(Block{memory});
    if (h == 0)
        free(memory);
    return h;
}

void* GlobalLock(HGLOBAL block)
{
    Block* b = Blocks().Find(block);
    return b ? b->memory : nullptr;
}

BOOL GlobalUnlock(HGLOBAL block)
{
    (void)block;
    return FALSE;  // fixed blocks never move, so there is no lock count to keep
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    Block* b = Blocks().Find(block);
    if (b == nullptr)
        return block;
    free(b->memory);
    Blocks().Remove(block);
    return 0;
}

// ---- run-time libraries ----

namespace {
UINT errorMode = 0;

struct Library {
    void* module;
};
win16::HandleTable<Library>& Libraries()
{
    static win16::HandleTable<Library> table(33);  // handles of 32 or less are error codes
    return table;
}
}  // namespace

UINT SetErrorMode(UINT mode)
{
    UINT previous = errorMode;
    errorMode = mode;
    return previous;
}

HINSTANCE LoadLibrary(LPCSTR name)
{
    std::string native;
    if (!SystemPath(name, native))
        return 2;
    void* module = nullptr;
    if (native.find('/') == std::string::npos && !win16::ModulePath().empty()) {
        std::string besideExe = win16::FolderOfPath(win16::ModulePath()) + "/" + native;
        if (access(besideExe.c_str(), F_OK) == 0)
            module = dlopen(besideExe.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (module == nullptr)
        module = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return 2;
    HINSTANCE h = Libraries().Add(Library{module});
    if (h == 0) {
        dlclose(module);
        return 8;  // out of memory
    }
    return h;
}

FARPROC GetProcAddress(HINSTANCE library, LPCSTR name)
{
    Library* lib = Libraries().Find(library);
    if (lib == nullptr || name == nullptr || IS_INTRESOURCE(name))
        return nullptr;
    return (FARPROC)dlsym(lib->module, name);
}

void FreeLibrary(HINSTANCE library)
{
    Library* lib = Libraries().Find(library);
    if (lib == nullptr)
        return;
    dlclose(lib->module);
    Libraries().Remove(library);
}

// ---- strings ----

LPSTR lstrcpy(LPSTR dst, LPCSTR src)
{
    return strcpy(dst, src);
}

int wvsprintf(LPSTR buffer, LPCSTR format, va_list args)
{
    int n = vsnprintf(buffer, 1024, format, args);
    return n < 0 ? 0 : (n > 1023 ? 1023 : n);
}

int wsprintf(LPSTR buffer, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = wvsprintf(buffer, format, args);
    va_end(args);
    return n;
}
