// SPDX-License-Identifier: MIT

// The lean fuzz target's stand-in for the layer: files in memory, a list box
// that keeps its lines, message boxes answered by a plan, and a fault plan
// that makes one step of the file service fail the way a disk would.  Only
// the calls that the profile, the sort and the list text make are here; no
// window system and no disk are touched.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "win16/win16.h"

namespace memfs {

// A name in the profile's place and what it is.
enum class Kind { Regular, Folder, Fifo };
struct Node {
    Kind kind = Kind::Regular;
    std::string bytes;
    UINT openError = 0;  // an error that opening it gives, 0 for none
};

// The step of a save that fails, and for how many attempts.
enum class Step { None, Create, Write, Commit, Close, Move, Flush };
struct Faults {
    Step step = Step::None;
    int failures = 0;  // attempts that fail at step; each failure after the first is answered Retry
    int retries = 0;   // how many Retry answers the user gives before Cancel
};

struct Box {
    std::string text;
    std::string caption;
    bool captionGiven = false;
    UINT style = 0;
};

std::map<std::string, Node>& Files();
std::vector<std::string>& ListLines();
std::string& CountLabel();
std::vector<Box>& Boxes();
bool TakeQuit();
int OpenHandles();
void Reset(const Faults& faults);

// The profile's path as the program builds it.
extern const char ModulePath[];

}  // namespace memfs
