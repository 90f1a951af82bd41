// SPDX-License-Identifier: MIT

// What the kernel's file services share inside the layer.
#pragma once

#include <string>

#include "win16/types.h"
#include "win16/userstore_impl.h"

namespace win16 {

// A CP932 path as the operating system wants it; false when it cannot be.
bool NativeFilePath(LPCSTR path, std::string& out);
// The same, pointed at the file this user's file services use for it (see
// userstore_impl.h); and, after creating that file failed with error, at the
// user's own store when the executable's folder refused the new file.
bool PlacedFilePath(LPCSTR path, userstore::Use use, std::string& out);
bool DivertFilePath(int error, std::string& native);
// The file a native path finally names through its symbolic links, which
// need not exist yet; false (errno set) when the links cannot be followed.
bool FinalFilePath(const std::string& path, std::string& final);
// The folder a native path lies in, and flushing it to the disk.
std::string FolderOfPath(const std::string& path);
bool FlushFolderOf(const std::string& path);
// The error code (ERROR_...) for an errno value, and keeping it as the one
// GetLastError tells.
UINT FileErrorCode(int error);
void SetLastFileError(int error);

}  // namespace win16
