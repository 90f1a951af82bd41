// SPDX-License-Identifier: MIT

// Setting up the layer for a run: Qt's application object, the system font,
// and the instance handles.
#pragma once

#include <string>

#include "win16/types.h"

namespace win16 {

// Creates Qt's application object once; later calls do nothing.
void InitApplication(int* argc, char** argv);

// The handle of this instance of the program.
constexpr HINSTANCE kInstance = 0x0100;

// Not 0 when another instance of the program runs with the same profile
// file, the one beside the executable with the given extension as the
// user's store places it; the first instance keeps a lock for as long as it
// runs.  Called before Qt starts; ServeLaterStarts, once it runs, lets the
// first instance answer later starts.
HINSTANCE DetectPreviousInstance(const char* extension);
void ServeLaterStarts();

// The executable's path in the file system's own bytes, as it was when the
// program started; empty when the system does not tell.
const std::string& ModulePath();

}  // namespace win16
