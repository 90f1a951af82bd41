// SPDX-License-Identifier: MIT

// What the reliability tests need to run real processes: a temporary folder
// of their own, a copy of an executable in it, and a child process with a
// pipe to its input and one from its output, read line by line with a limit
// on the wait so that a hung child fails the test instead of the suite.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../processes.h"

extern char** environ;

namespace reliability {

namespace fs = std::filesystem;

// Milliseconds of the monotonic clock, for the limits on waiting.  (The
// standard clocks' header cannot be used here: these tests are compiled for
// the program's code page, which lacks a character that header prints.)
inline long long NowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// A fresh folder under the system's temporary folder, removed with all it
// holds at the end of the scope.
class TempFolder {
public:
    explicit TempFolder(const std::string& stem = "reliability")
    {
        std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = fs::canonical(pattern);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const { return path_; }
    bool Made() const { return !path_.empty(); }

private:
    fs::path path_;
};

inline std::vector<unsigned char> FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool Exists(const fs::path& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Copies an executable into folder under the same name and returns the copy.
inline fs::path CopyExecutable(const fs::path& executable, const fs::path& folder)
{
    fs::path copy = folder / executable.filename();
    fs::copy_file(executable, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return copy;
}

// A running child process.  Its standard output comes back through a pipe;
// its input is a pipe too, or /dev/null.
class Child {
public:
    struct Options {
        std::vector<std::string> environment;  // NAME=value, added to ours
        std::vector<std::string> unset;        // names taken out of ours
        bool input = true;                     // a pipe to its input
        int startFd = -1;                      // read to its end before the child executes
        int startWriteFd = -1;                 // the other end of startFd, closed in the child
        std::string errorFile;                 // where its standard error goes; ours when empty
        std::string tmpStandIn;                // a folder the child sees as /tmp (needs root)
        uid_t user = (uid_t)-1;                // the user it runs as; ours when -1
        gid_t group = (gid_t)-1;
        int fileMask = -1;  // its umask; ours when -1
    };
    static Options WithoutInput()
    {
        Options options;
        options.input = false;
        return options;
    }

    Child(const fs::path& program, const std::vector<std::string>& args)
        : Child(program, args, Options())
    {
    }

    Child(const fs::path& program, const std::vector<std::string>& args, const Options& options)
    {
        std::vector<std::string> argvText = {program.string()};
        argvText.insert(argvText.end(), args.begin(), args.end());
        std::vector<std::string> envText = Environment(options);
        std::vector<char*> argv, envp;
        for (std::string& a : argvText)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        int out[2] = {-1, -1}, in[2] = {-1, -1};
        if (pipe2(out, O_CLOEXEC) != 0 || (options.input && pipe2(in, O_CLOEXEC) != 0)) {
            ADD_FAILURE() << "pipe: " << strerror(errno);
            return;
        }
        int error = -1;
        if (!options.errorFile.empty())
            error = open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        pid_ = fork();
        if (pid_ == 0) {
            // Only calls that are safe after fork from here on.
            int input = options.input ? in[0] : open("/dev/null", O_RDONLY);
            dup2(input, 0);
            dup2(out[1], 1);
            if (error >= 0)
                dup2(error, 2);
            if (!options.tmpStandIn.empty() && !StandInForTmp(options.tmpStandIn.c_str()))
                _exit(126);
            if (options.startFd >= 0) {
                if (options.startWriteFd >= 0)
                    close(options.startWriteFd);
                char c;
                while (read(options.startFd, &c, 1) > 0) {
                }
            }
            if (options.fileMask >= 0)
                umask((mode_t)options.fileMask);
            if (options.group != (gid_t)-1 && (setgroups(0, nullptr) != 0 || setgid(options.group) != 0))
                _exit(126);
            if (options.user != (uid_t)-1 && setuid(options.user) != 0)
                _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        if (error >= 0)
            close(error);
        output_ = out[0];
        if (options.input) {
            close(in[0]);
            input_ = in[1];
        }
        if (pid_ < 0)
            ADD_FAILURE() << "fork: " << strerror(errno);
    }

    ~Child()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (output_ >= 0)
            close(output_);
        if (input_ >= 0)
            close(input_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }

    // The next line of the child's output, waiting at most timeoutMs; false
    // when the output ended or the time ran out.
    bool ReadLine(std::string& line, int timeoutMs = 20000)
    {
        long long deadline = NowMs() + timeoutMs;
        for (;;) {
            size_t newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return true;
            }
            int left = (int)(deadline - NowMs());
            if (left <= 0 || output_ < 0)
                return false;
            pollfd p = {output_, POLLIN, 0};
            int ready = poll(&p, 1, left);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            char chunk[4096];
            ssize_t n = read(output_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            buffer_.append(chunk, (size_t)n);
        }
    }

    // The next line, failing the test when none comes.
    std::string Line(int timeoutMs = 20000)
    {
        std::string line;
        if (!ReadLine(line, timeoutMs))
            ADD_FAILURE() << "no answer from the child";
        return line;
    }

    // Every line the child still writes until its output ends.
    std::vector<std::string> RestOfOutput()
    {
        std::vector<std::string> lines;
        std::string line;
        while (ReadLine(line, 10000))
            lines.push_back(line);
        return lines;
    }

    void Send(const std::string& line)
    {
        std::string text = line + "\n";
        if (input_ < 0 || write(input_, text.data(), text.size()) != (ssize_t)text.size())
            ADD_FAILURE() << "cannot write to the child";
    }

    void Signal(int sig) { kill(pid_, sig); }

    // Waits for the child's end and returns its wait status.
    int Wait()
    {
        if (reaped_)
            return status_;
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return status_;
    }

    // True once the child has ended; its status is then kept.
    bool Ended()
    {
        if (reaped_)
            return true;
        pid_t r = waitpid(pid_, &status_, WNOHANG);
        if (r == pid_)
            reaped_ = true;
        return reaped_;
    }

    // Waits up to timeoutMs for the child's end.
    bool EndsWithin(int timeoutMs)
    {
        long long deadline = NowMs() + timeoutMs;
        while (!Ended()) {
            if (NowMs() > deadline)
                return false;
            usleep(10 * 1000);
        }
        return true;
    }

    int Status() const { return status_; }

    // Gives the calling process a view of the file system of its own in
    // which folder stands at /tmp; so a test can try what the program does
    // with a folder of a fixed name there without touching the machine's.
    static bool StandInForTmp(const char* folder)
    {
        return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount(folder, "/tmp", nullptr, MS_BIND, nullptr) == 0;
    }

private:
    static std::vector<std::string> Environment(const Options& options)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry = *e;
            std::string name = entry.substr(0, entry.find('='));
            bool drop = false;
            for (const std::string& u : options.unset)
                drop = drop || u == name;
            for (const std::string& o : options.environment)
                drop = drop || o.substr(0, o.find('=')) == name;
            if (!drop)
                env.push_back(entry);
        }
        env.insert(env.end(), options.environment.begin(), options.environment.end());
        return env;
    }

    pid_t pid_ = -1;
    int output_ = -1;
    int input_ = -1;
    int status_ = 0;
    bool reaped_ = false;
    std::string buffer_;
};

// The descriptors this process has open.
inline int OpenDescriptors()
{
    int count = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator("/proc/self/fd", error); it != fs::directory_iterator(); ++it)
        ++count;
    return count - 1;  // the iterator's own
}

// Waits up to timeoutMs until every one of paths exists.
inline bool AllExistWithin(const std::vector<fs::path>& paths, int timeoutMs)
{
    long long deadline = NowMs() + timeoutMs;
    for (const fs::path& path : paths) {
        while (!Exists(path)) {
            if (NowMs() > deadline)
                return false;
            usleep(5 * 1000);
        }
    }
    return true;
}

// How the tests start the saver: without input, with a runtime folder of
// its own beside it (Qt wants one).
inline Child::Options SaverOptions(const fs::path& folder, bool input = false)
{
    fs::path runtime = folder / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    Child::Options options;
    options.input = input;
    // A save that goes to the user's own store stays in the test's folder.
    options.environment = {"XDG_RUNTIME_DIR=" + runtime.string(), "QT_QPA_PLATFORM=offscreen",
                           "XDG_DATA_HOME=" + (folder / "data").string()};
    return options;
}

// Takes a variable out of the child's environment, ours and options' alike.
inline void UnsetVariable(Child::Options& options, const std::string& name)
{
    auto& env = options.environment;
    env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; }),
              env.end());
    options.unset.push_back(name);
}

// Sets a variable of the child's environment in place of what it had.
inline void SetVariable(Child::Options& options, const std::string& name, const std::string& value)
{
    UnsetVariable(options, name);
    options.environment.push_back(name + "=" + value);
}

// A message box's text as the saver tells it, over several lines: the line
// that told it (its first) and the next more lines.
inline std::string BoxText(Child& child, const std::string& first, int more)
{
    std::string text = first;
    for (int i = 0; i < more; ++i) {
        text += '\n';
        text += child.Line();
    }
    return text;
}

inline bool ExitedWith(int status, int code)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}  // namespace reliability
