// SPDX-License-Identifier: MIT

// What ShellExecute's two ways of starting share (launcher_impl.h): the
// refusal with its reason for the session log, and the process that becomes
// the program, which reports through a pipe what it made and where it
// failed.  The program's own start (shell.cpp) and the launcher's
// (launcher.cpp) both use it; neither calls the other for it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "win16/launcher_impl.h"

namespace win16::shell {

// Why the start under way failed, for the line in the session log.
static std::string failure;

HINSTANCE Refuse(HINSTANCE code, const std::string& why)
{
    failure = why;
    return code;
}

const std::string& Failure()
{
    return failure;
}

std::string Absolute(const std::string& path)
{
    if (path[0] == '/')
        return path;
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr)
        return path;
    std::string absolute = std::string(cwd) + "/" + path;
    free(cwd);
    return absolute;
}

static std::string ReportReason(const Report& report)
{
    std::string why = strerror(report.value);
    switch (report.step) {
    case Step::Made: break;
    case Step::Fork: return "no process could be made: " + why;
    case Step::Directory: return "the start directory cannot be entered: " + why;
    case Step::Input: return "/dev/null cannot be opened: " + why;
    case Step::Exec:
        if (report.value == ENOEXEC)
            return "the system cannot execute it (a script must begin with #! and its interpreter)";
        if (report.value == ENOENT)
            return "its interpreter or a library it needs is missing";
        return "it cannot be executed: " + why;
    }
    return why;
}

HINSTANCE FromReport(const Report& report)
{
    failure = ReportReason(report);
    int e = report.value;
    if (e == ENOMEM || e == EAGAIN || e == EMFILE || e == ENFILE || e == E2BIG)
        return kOutOfMemory;
    if (e == EACCES || e == EPERM || e == ETXTBSY)
        return kAccessDenied;
    switch (report.step) {
    case Step::Made:
    case Step::Fork: return kOutOfMemory;
    case Step::Directory: return kPathNotFound;
    case Step::Input: return kAccessDenied;
    case Step::Exec: return e == ENOEXEC ? kBadFormat : kFileNotFound;
    }
    return kFileNotFound;
}

// ---- the start process: after fork, only async-signal-safe calls ----

void Tell(int reportFd, Step step, int value)
{
    Report report = {step, value};
    ssize_t written = write(reportFd, &report, sizeof report);
    (void)written;
}

[[noreturn]] void Fail(int reportFd, Step step)
{
    Tell(reportFd, step, errno);
    _exit(127);
}

// Nothing of ours may stay open in the program: every descriptor above the
// standard three closes on exec (the report pipe already does).
void CloseOnExecAbove2(int fdLimit)
{
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    for (int fd = 3; fd < fdLimit; ++fd)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Ignored signals and the signal mask survive exec; the program gets the
// defaults, as if a login shell had started it.
void ResetSignals(const sigset_t& empty)
{
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            struct sigaction dfl = {};
            dfl.sa_handler = SIG_DFL;
            sigaction(sig, &dfl, nullptr);
        }
    }
    sigprocmask(SIG_SETMASK, &empty, nullptr);
}

// ---- back in the scheduler ----

int DescriptorLimit()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 65536)
        return 65536;
    return (int)limit.rlim_cur;
}

HINSTANCE ReadReports(int fd, win16::startminimized::Started& made)
{
    HINSTANCE result = kStarted;
    Report report;
    for (;;) {
        ssize_t got = read(fd, &report, sizeof report);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != (ssize_t)sizeof report)
            break;
        if (report.step == Step::Made)
            made.processes.push_back(report.value);
        else if (result == kStarted)
            result = FromReport(report);
    }
    close(fd);
    return result;
}

}  // namespace win16::shell
