// SPDX-License-Identifier: MIT

// The user's environment, as the scheduler received it, for the programs it
// starts.  The layer sets variables for itself (Qt's among them) that are no
// business of a started program: a Qt program that inherited our scaling
// switch would lose its own high-DPI scaling.  So the environment is taken
// once, before anything of ours runs, and started programs get exactly that.
// Layer-internal.
#pragma once

#include <string>

namespace win16::environment {

// The variables as "NAME=value" strings, NULL-terminated, for execve.  Left
// out are those addressed to the scheduler alone: the desktop's
// startup-notification id and activation token, which a program started
// later must not take for its own.
char* const* Block();

// A variable's value; false when it is not set.
bool Get(const std::string& name, std::string& value);

// For tests: the environment as if the scheduler had been started with this
// variable set (or, with value NULL, without it).
void Set(const std::string& name, const char* value);

}  // namespace win16::environment
