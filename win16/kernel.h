// Kernel services: files, the module's own name, memory blocks, run-time
// library loading and the string routines of the platform.
#pragma once

#include <cstdarg>

#include "win16/types.h"

// Files.  Paths are CP932; they are converted to the file system's UTF-8
// where they meet the operating system.  A path that cannot be converted
// names no file.  Handles are never inherited by started programs.  Files
// beside an executable that the user may not write beside are kept in the
// user's own folder instead (see userstore.h).
HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT style);
UINT _lread(HFILE file, void* buffer, UINT bytes);
UINT _lwrite(HFILE file, const void* buffer, UINT bytes);
HFILE _lclose(HFILE file);
// Flushes what was written to the disk itself; 0 on success, HFILE_ERROR when
// the data may not have reached the disk.
HFILE _lcommit(HFILE file);

// Renames a file, replacing the target; with MOVEFILE_WRITE_THROUGH it
// returns only when the rename has reached the disk (the folder is flushed).
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_WRITE_THROUGH 0x00000008
BOOL MoveFileEx(LPCSTR existing, LPCSTR replacement, DWORD flags);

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
int lstrlen(LPCSTR s);
int lstrcmp(LPCSTR a, LPCSTR b);
// Formats like the platform's wsprintf: at most 1024 bytes including the 0.
int wsprintf(LPSTR buffer, LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
int wvsprintf(LPSTR buffer, LPCSTR format, va_list args);
