// SPDX-License-Identifier: MIT

// The path and error helpers that the file services share (files.cpp).
// Layer-internal.
#pragma once

#include <string>

#include "win16/types.h"

namespace win16 {

// The file a native path finally names through its symbolic links, which
// need not exist yet; false (errno set) when the links cannot be followed.
bool FinalFilePath(const std::string& path, std::string& final);
// The folder a native path lies in, and flushing it to the disk.
std::string FolderOfPath(const std::string& path);
bool FlushFolderOf(const std::string& path);
// The error code (ERROR_...) for an errno value, and keeping it, or a code
// itself (0 for success), as the one GetLastError tells.
UINT FileErrorCode(int error);
void SetLastFileError(int error);
void SetLastFileErrorCode(DWORD code);

}  // namespace win16
