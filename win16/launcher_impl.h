// SPDX-License-Identifier: MIT

// What ShellExecute's two ways of starting share: a program started by its
// own process (shell.cpp) and a launcher, a desktop entry, started by GIO
// (launcher.cpp), with what they share in spawn.cpp.  Both refuse with the
// platform's result codes, say why in the session log, and hear from the
// process that becomes the program through a pipe.  Layer-internal.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "win16/startminimized_impl.h"
#include "win16/types.h"

namespace win16::shell {

// Results, as the original platform numbers them.
const HINSTANCE kStarted = 33;
const HINSTANCE kFileNotFound = 2;
const HINSTANCE kPathNotFound = 3;
const HINSTANCE kAccessDenied = 5;
const HINSTANCE kOutOfMemory = 8;
const HINSTANCE kBadFormat = 11;
const HINSTANCE kNoAssociation = 31;

// What the start process tells us through the pipe: the program's process
// id once it has been made, and when a step fails, that step and its errno.
enum class Step : int { Made = 0, Fork, Directory, Input, Exec };
struct Report {
    Step step;
    int value;  // the process id for Made, else the errno
};

// Returns code, and keeps why for the line that ShellExecute writes, which
// Failure gives back.
HINSTANCE Refuse(HINSTANCE code, const std::string& why);
const std::string& Failure();
// The program runs in its start directory, so a relative path must be made
// absolute here, against the current directory it was found in.
std::string Absolute(const std::string& path);
// The highest descriptor number to look at when closing ours.
int DescriptorLimit();
// The platform's result for a step that failed, its reason kept for the
// session log as Refuse keeps it.
HINSTANCE FromReport(const Report& report);
// Reads what the start process reports until the pipe closes, which it
// does once the program has been executed or its start has failed.
HINSTANCE ReadReports(int fd, win16::startminimized::Started& made);

// In the process that becomes the program, after fork: only
// async-signal-safe calls.  Tell reports a step and its value; Fail reports
// the step with errno and ends the process; CloseOnExecAbove2 marks every
// descriptor above the standard three close-on-exec; ResetSignals gives
// the program the default signal dispositions and an empty mask.
void Tell(int reportFd, Step step, int value);
[[noreturn]] void Fail(int reportFd, Step step);
void CloseOnExecAbove2(int fdLimit);
void ResetSignals(const sigset_t& empty);

// A desktop entry file: the desktop's program shortcut, whatever its mode.
bool IsLauncher(const std::string& path, const struct stat& st);
// Starts the launcher's application with the entry's parameters as its
// files, in directory unless the launcher names its own (its Path key).
HINSTANCE StartLauncher(const std::string& launcher, const std::string& params, const std::string& directory,
                        win16::startminimized::Started& made);

}  // namespace win16::shell
