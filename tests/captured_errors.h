// SPDX-License-Identifier: MIT
// What is written to standard error while the object lives, caught in a
// file, as the desktop's session log would take it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

class CapturedErrors {
public:
    explicit CapturedErrors(const std::filesystem::path& file)
        : file_(file)
    {
        fflush(stderr);
        saved_ = dup(2);
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~CapturedErrors()
    {
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;

    // What has been written so far.
    std::string Text() const
    {
        fflush(stderr);
        std::ifstream in(file_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path file_;
    int saved_ = -1;
};

}  // namespace testsupport
