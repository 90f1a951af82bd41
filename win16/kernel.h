// SPDX-License-Identifier: MIT

// Kernel services: files, the module's own name, memory blocks, run-time
// library loading and the string routines of the platform.
#pragma once

#include <cstdarg>

#include "win16/types.h"

// The error codes of file calls, in OFSTRUCT's nErrCode and from
// GetLastError.
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_GEN_FAILURE 31
#define ERROR_FILE_EXISTS 80
#define ERROR_DISK_FULL 112
#define ERROR_ENVVAR_NOT_FOUND 203        // no HOME or XDG_DATA_HOME for the user's own store
#define ERROR_BAD_FILE_TYPE 222           // not a regular file: a FIFO, a device, a socket
#define ERROR_DIRECTORY 267               // a folder where a file was expected
#define ERROR_CANT_RESOLVE_FILENAME 1921  // symbolic links that loop

// Files.  Paths are CP932; they are converted to the file system's UTF-8
// where they meet the operating system.  A path that cannot be converted
// names no file.  Handles are never inherited by started programs.
// OpenFile opens regular files only, and never waits in the open itself.  A
// file it creates is readable and writable by its owner alone.  Files
// beside an executable that the user may not write beside are kept in the
// user's own folder instead (see userstore_impl.h).  With OF_EXIST a name
// without a '/' is a command, looked for where ShellExecute looks for it
// (search_impl.h); info then names the file found.
HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT style);
UINT _lread(HFILE file, void* buffer, UINT bytes);
UINT _lwrite(HFILE file, const void* buffer, UINT bytes);
HFILE _lclose(HFILE file);
// Flushes what was written to the disk itself; 0 on success, HFILE_ERROR when
// the data may not have reached the disk.
HFILE _lcommit(HFILE file);

// Saving a file whole: its new contents go to a replacement file, which then
// takes the file's place in one step.  The file is the one that target
// finally names: a symbolic link is followed, and stays a link to the new
// contents.  CreateReplacementFile makes the replacement, empty, beside that
// file under a name of its own ("<name>.new-" and six letters or digits),
// never through a link, with the mode and, where allowed, the owner of the
// file it is to replace, or readable and writable by its owner alone when
// there is none yet; its CP932 name goes to replacement (size bytes).
// MoveReplacementFile puts it in the file's place; with
// MOVEFILE_WRITE_THROUGH it then flushes the folder.  FALSE means the file
// was left as it was; TRUE that the replacement is in place, and
// GetLastError then says ERROR_WRITE_FAULT when the folder could not be
// flushed (so the rename may not have reached the disk), 0 otherwise.
// RemoveStaleReplacements removes the replacements of target that saves cut
// short left behind, and only what is provably one: a regular file of this
// user under a replacement's name (or, beside a name that is not a link,
// the name "<name>.new" that saves used before), at most fileBytes long and
// beginning with the headBytes of head that every such file begins with.
// It does so only in the process that holds target's rule of one instance
// (a process that took none takes it here, when no other holds it), so a
// later start never takes a running instance's save in progress.
#define MOVEFILE_WRITE_THROUGH 0x00000008
HFILE CreateReplacementFile(LPCSTR target, LPSTR replacement, int size);
BOOL MoveReplacementFile(LPCSTR replacement, LPCSTR target, DWORD flags);
void RemoveStaleReplacements(LPCSTR target, LPCVOID head, UINT headBytes, DWORD fileBytes);
// The error code of the last file call that failed, or 0.
DWORD GetLastError();
// The file that a save of path writes, as the user would look for it: in
// the user's own store where the executable's folder is not the user's,
// and where symbolic links lead; path itself when it has no place.  CP932
// into buffer (size bytes); returns the length, 0 when it does not fit.
int GetPlacedFileName(LPCSTR path, LPSTR buffer, int size);

// The running executable's full path (from the operating system), as CP932.
// Returns its length, or 0 when it does not fit in size bytes or cannot be
// written in CP932; the buffer is then empty.
int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size);

// Memory blocks of the global heap.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);

// Run-time libraries.  LoadLibrary looks in the executable's folder first,
// then in the system's library path; a result of 32 or less is an error code
// (2: not found).
UINT SetErrorMode(UINT mode);
HINSTANCE LoadLibrary(LPCSTR name);
FARPROC GetProcAddress(HINSTANCE library, LPCSTR name);
void FreeLibrary(HINSTANCE library);

// Strings.
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
// Formats like the platform's wsprintf: at most 1024 bytes including the 0.
int wsprintf(LPSTR buffer, LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
int wvsprintf(LPSTR buffer, LPCSTR format, va_list args);
