// The watcher: the path test used before a program is started or accepted.
#pragma once

#include "win16/win16.h"

// 1 when the file named by path exists, else 0.  The path is used as it
// stands: a command that carries arguments after the program's name fails.
BOOL FileExists(LPCSTR path);
