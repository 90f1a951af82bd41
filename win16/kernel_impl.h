// What the kernel's file services share inside the layer.
#pragma once

#include <string>

#include "win16/types.h"

namespace win16 {

// A CP932 path as the operating system wants it; false when it cannot be.
bool NativeFilePath(LPCSTR path, std::string& out);
// The folder a native path lies in, and flushing it to the disk.
std::string FolderOfPath(const std::string& path);
bool FlushFolderOf(const std::string& path);
// The error code (ERROR_...) for an errno value.
UINT FileErrorCode(int error);

}  // namespace win16
