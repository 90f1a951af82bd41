// SPDX-License-Identifier: MIT

#include "win16/environment_impl.h"

#include <vector>

// The environment is copied once into a static snapshot; lookups, edits and the block for execve
// work on that copy, so a later setenv does not show in them.
extern char** environ;

namespace win16::environment {

namespace {

struct Snapshot {
    std::vector<std::string> variables;
    std::vector<char*> block;

    // The block points into the strings' own buffers, so it must be rebuilt after every change to
    // variables, which may move them.
    void Rebuild()
    {
        block.clear();
        for (std::string& variable : variables)
            block.push_back(variable.data());
        block.push_back(nullptr);
    }
};

// For "PATH", "PATH=/bin" matches but "PATHS=x" does not; the size check keeps the index of '=' in
// range.
bool IsNamed(const std::string& variable, const std::string& name)
{
    return variable.size() > name.size() && variable.compare(0, name.size(), name) == 0 && variable[name.size()] == '=';
}

bool ForUsAlone(const std::string& variable)
{
    return IsNamed(variable, "DESKTOP_STARTUP_ID") || IsNamed(variable, "XDG_ACTIVATION_TOKEN");
}

Snapshot& Taken()
{
    static Snapshot snapshot = [] {
        Snapshot s;
        for (char** v = environ; v != nullptr && *v != nullptr; ++v)
            if (!ForUsAlone(*v))
                s.variables.emplace_back(*v);
        s.Rebuild();
        // Moved or built in place, the vector keeps its elements where they are, so block stays
        // valid; a copy's would not.
        return s;
    }();
    return snapshot;
}

// Taken before main(), so that neither our start-up nor Qt's has changed
// anything yet.
__attribute__((constructor)) void TakeAtLoad()
{
    Taken();
}

}  // namespace

// The pointer holds only until the next Set, which rebuilds the block.
char* const* Block()
{
    return Taken().block.data();
}

bool Get(const std::string& name, std::string& value)
{
    for (const std::string& variable : Taken().variables) {
        if (IsNamed(variable, name)) {
            value = variable.substr(name.size() + 1);
            return true;
        }
    }
    return false;
}

void Set(const std::string& name, const char* value)
{
    Snapshot& s = Taken();
    // Removes every entry of that name, duplicates included.
    std::erase_if(s.variables, [&](const std::string& variable) { return IsNamed(variable, name); });
    if (value != nullptr)
        s.variables.push_back(name + "=" + value);
    s.Rebuild();
}

}  // namespace win16::environment
