// SPDX-License-Identifier: MIT

// What the tests read of processes from /proc: a process's state and
// parent, and the zombies a test has left behind after starting programs.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The fields of a /proc/<pid>/stat text after the command's name: state,
// parent, group, session, ...; empty when the process is gone (no text).
inline std::vector<std::string> StatFields(const std::string& stat)
{
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream in(stat.substr(close + 1));
    std::vector<std::string> fields;
    for (std::string field; in >> field;)
        fields.push_back(field);
    return fields;
}

// The text of /proc/<pid>/stat, empty when the process is gone.
inline std::string StatText(const std::filesystem::path& stat)
{
    std::ifstream in(stat);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The zombies whose parent is this process.
inline std::vector<int> OurZombies()
{
    std::vector<int> zombies;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::vector<std::string> fields = StatFields(StatText(entry.path() / "stat"));
        if (fields.size() > 1 && fields[0] == "Z" && std::stoi(fields[1]) == getpid())
            zombies.push_back(std::stoi(name));
    }
    return zombies;
}
