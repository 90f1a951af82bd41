// SPDX-License-Identifier: MIT

// What the shell's tests share: real files in a temporary folder, and a
// program that records how it was started.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "win16/codec.h"
#include "win16/environment_impl.h"
#include "win16/seams_impl.h"
#include "win16/shell.h"

#include "../captured_errors.h"
#include "../processes.h"

namespace shelltest {

namespace fs = std::filesystem;

inline std::string Cp932(const std::string& utf8)
{
    std::string out;
    EXPECT_TRUE(win16::Utf8ToCp932(utf8, out)) << utf8;
    return out;
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Waits, up to ten seconds, for a started program to leave its mark.
inline bool WaitFor(const fs::path& path)
{
    for (int i = 0; i < 1000; ++i) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Waits, up to ten seconds, until a process has ended (or is a zombie).
inline void WaitForEnd(int pid)
{
    fs::path stat = "/proc/" + std::to_string(pid) + "/stat";
    for (int i = 0; i < 1000; ++i) {
        std::vector<std::string> fields = StatFields(ReadFile(stat));
        if (fields.empty() || fields[0] == "Z")
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

inline void WriteExecutable(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Root enters every folder, so a test of a folder that refuses its user is
// run by root again in a process of the user "nobody": this executable with
// that one test.  True when it ran there, its result reported here; false
// when this process is not root and the test goes on itself.
inline bool RanAsAnotherUser()
{
    if (geteuid() != 0)
        return false;
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        ADD_FAILURE() << "there is no user \"nobody\" to run the test as";
        return true;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    uid_t uid = nobody->pw_uid;
    gid_t gid = nobody->pw_gid;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return true;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], 1);
        dup2(output[1], 2);
        if (setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0)
            execl("/proc/self/exe", program_invocation_name, filter.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(output[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            text.append(buffer, (size_t)n);
        else if (errno != EINTR)
            break;
    }
    close(output[0]);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    // Run, not skipped: the one test passed as the other user.
    EXPECT_NE(text.find("[  PASSED  ] 1 test."), std::string::npos) << text;
    EXPECT_EQ(text.find("SKIPPED"), std::string::npos) << text;
    return true;
}

// A temporary folder with a program that records how it was started: its
// arguments, its working directory, its open descriptors and its /proc stat.
// Every run also appends its first argument to a log, so that a test can see
// whether a refused start ran all the same.
class ShellExecuteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "shell-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = fs::canonical(pattern);
        out = root / "out";
        work = root / "作業";
        bin = root / "予定表";  // 表 ends in the byte '\\' in CP932
        fs::create_directories(out);
        fs::create_directories(work);
        fs::create_directories(bin);
        program = bin / "record";
        WriteExecutable(program, "#!/bin/sh\n"
                                 "out='" +
                                     out.string() +
                                     "'\n"
                                     "printf '%s\\n' \"$1\" >> \"$out/runs\"\n"
                                     "echo $# > \"$out/count\"\n"
                                     "printf '%s\\n' \"$@\" > \"$out/args\"\n"
                                     "pwd -P > \"$out/pwd\"\n"
                                     "ls -l /proc/self/fd > \"$out/fds\"\n"
                                     "cat /proc/$$/environ > \"$out/environ\"\n"
                                     "cat /proc/$$/stat > \"$out/stat\"\n"
                                     ": > \"$out/done\"\n");
        win16::seams::SetShellRecording(false);
        win16::seams::SetShellLaunches(true);
    }

    void TearDown() override
    {
        win16::seams::SetShellRecording(false);
        win16::seams::SetShellLaunches(true);
        win16::seams::ShellLog().clear();
        fs::remove_all(root);
    }

    // Starts the recorder and waits until it is done and has ended.
    void Run(const std::string& paramsUtf8, const fs::path& directory)
    {
        for (const char* name : {"count", "args", "pwd", "fds", "environ", "stat", "done"})
            fs::remove(out / name);
        HINSTANCE result = ShellExecute(0, nullptr, Cp932(program.string()).c_str(), Cp932(paramsUtf8).c_str(),
                                        Cp932(directory.string()).c_str(), SW_SHOWNORMAL);
        ASSERT_GT(result, 32);
        ASSERT_TRUE(WaitFor(out / "done")) << "the program did not run";
        std::string stat = ReadFile(out / "stat");
        ASSERT_GT(StatFields(stat).size(), 3u);
        WaitForEnd(std::stoi(stat));
    }

    std::vector<std::string> Arguments()
    {
        std::vector<std::string> args = Lines(ReadFile(out / "args"));
        args.resize(std::stoul(ReadFile(out / "count")));
        return args;
    }

    // A refused start must not have run: once a later start has run to its
    // end, the log holds that run alone.
    void ExpectNothingRan()
    {
        Run("sentinel", work);
        EXPECT_EQ(Lines(ReadFile(out / "runs")), std::vector<std::string>{"sentinel"});
    }

    fs::path root, out, work, bin, program;
};

// The variables of a /proc/<pid>/environ, sorted.
inline std::vector<std::string> Variables(const std::string& environ)
{
    std::vector<std::string> variables;
    size_t begin = 0;
    for (size_t end; (end = environ.find('\0', begin)) != std::string::npos; begin = end + 1)
        variables.push_back(environ.substr(begin, end - begin));
    std::sort(variables.begin(), variables.end());
    return variables;
}

// A variable of the user's environment, as started programs get it, set for
// the scope and put back after.
class UserVariable {
public:
    UserVariable(const std::string& name, const char* value)
        : name_(name)
    {
        had_ = win16::environment::Get(name, saved_);
        win16::environment::Set(name, value);
    }
    ~UserVariable() { win16::environment::Set(name_, had_ ? saved_.c_str() : nullptr); }
    UserVariable(const UserVariable&) = delete;
    UserVariable& operator=(const UserVariable&) = delete;

private:
    std::string name_, saved_;
    bool had_ = false;
};

// What is written to standard error while the object lives, line by line.
class CapturedErrors : public testsupport::CapturedErrors {
public:
    using testsupport::CapturedErrors::CapturedErrors;
    std::vector<std::string> Lines() const { return shelltest::Lines(Text()); }
};

}  // namespace shelltest
