// SPDX-License-Identifier: MIT

// ShellExecute: starting a program, or opening a document with the desktop's
// default application, detached from the scheduler.
//
// Everything that can go wrong is tested before a process is made, so that
// most failures cost nothing.  The start itself goes through a process in
// between: it makes a new session, enters the start directory, and starts
// the program with posix_spawn, then ends at once; we reap it straight away,
// and the program, orphaned, is adopted by init (or the session's
// subreaper), which reaps it in turn.  The scheduler therefore keeps no
// zombie and needs no signal handler.  The process in between shares our
// memory and runs while we wait (a clone in the manner of vfork), and
// posix_spawn does the same, so that no step copies the scheduler's pages:
// the start costs the same however large the scheduler has grown.  What it
// did, or which step failed and why, it leaves in our memory.
//
// A launcher (a desktop entry) is started by GIO instead (launcher.cpp).
//
// Every program gets the user's environment as we received it, not ours.  A
// start that fails says why in one line on standard error, which the desktop
// keeps in its session log: the user is told nothing else.
#include "win16/shell.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win16/codec.h"
#include "win16/desktop_impl.h"
#include "win16/environment_impl.h"
#include "win16/seams_impl.h"
#include "win16/launcher_impl.h"
#include "win16/search_impl.h"
#include "win16/shellwords_impl.h"
#include "win16/startminimized_impl.h"

namespace {

using namespace win16::shell;

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

void Record(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand)
{
    win16test::ShellRequest request;
    request.owner = owner;
    request.operation = operation ? operation : "";
    request.file = file ? file : "";
    request.params = parameters ? parameters : "";
    request.directory = directory ? directory : "";
    request.showCommand = showCommand;
    win16::seams::ShellLog().push_back(request);
}

bool IsDefaultVerb(LPCSTR operation)
{
    if (operation == nullptr || *operation == '\0')
        return true;
    const char* open = "open";
    for (; *open != '\0'; ++operation, ++open) {
        char c = *operation;
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c != *open)
            return false;
    }
    return *operation == '\0';
}

bool IsExecutable(const std::string& path, const struct stat& st)
{
    return S_ISREG(st.st_mode) && faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

// xdg-open as the user's search path finds it, so that the start process
// can use execve, which is safe after fork where the path-searching calls
// are not.
bool FindOpener(std::string& out)
{
    std::string dirs;
    if (!win16::environment::Get("PATH", dirs))
        dirs = "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= dirs.size()) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(begin, end - begin);
        begin = end + 1;
        if (dir.empty())
            continue;  // an empty entry would mean the current directory
        std::string candidate = dir + "/xdg-open";
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && IsExecutable(candidate, st)) {
            out = candidate;
            return true;
        }
    }
    return false;
}

// ---- the start process: it shares our memory, so only async-signal-safe calls ----

// Everything the start process needs, made before it runs, and what it
// leaves for us.
struct StartJob {
    const char* program;
    char* const* argv;
    char* const* envp;
    const char* directory;
    int fdLimit;
    sigset_t empty;
    Report report;
};

int Failed(StartJob* job, Step step, int error)
{
    job->report = Report{step, error};
    return 127;
}

// The process in between.  It has its own descriptors, directory, signal
// dispositions and session, and shares our memory while we wait for it to
// end; what it sets up here the program inherits.  posix_spawn returns once
// the program has been executed, or with exec's errno.
int RunStartProcess(void* data)
{
    StartJob* job = static_cast<StartJob*>(data);
    setsid();
    if (job->directory != nullptr && chdir(job->directory) != 0)
        return Failed(job, Step::Directory, errno);
    int input = open("/dev/null", O_RDONLY);
    if (input < 0 || dup2(input, 0) < 0)
        return Failed(job, Step::Input, errno);
    if (input > 2)
        close(input);
    CloseOnExecAbove2(job->fdLimit);
    ResetSignals(job->empty);
    pid_t pid = 0;
    int error = posix_spawn(&pid, job->program, nullptr, nullptr, job->argv, job->envp);
    if (error != 0)
        return Failed(job, Step::Exec, error);
    job->report = Report{Step::Made, pid};
    return 0;
}

// ---- back in the scheduler ----

// The start process's own stack: it runs beside our stack, in our memory.
constexpr size_t kStartStackBytes = 256 * 1024;

HINSTANCE Start(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                win16::startminimized::Started& made)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    StartJob job =
        {program.c_str(),   argv.data(), win16::environment::Block(), directory.empty() ? nullptr : directory.c_str(),
         DescriptorLimit(), {},          Report{Step::Fork, EAGAIN}};
    sigemptyset(&job.empty);

    void* stack =
        mmap(nullptr, kStartStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return Refuse(kOutOfMemory, std::string("no process could be made: ") + strerror(errno));
    // We go on once the start process has ended: CLONE_VFORK.
    pid_t child =
        clone(RunStartProcess, static_cast<char*>(stack) + kStartStackBytes, CLONE_VM | CLONE_VFORK | SIGCHLD, &job);
    int error = errno;
    munmap(stack, kStartStackBytes);
    if (child < 0)
        return Refuse(kOutOfMemory, std::string("no process could be made: ") + strerror(error));
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The start process led the session that the program and what it
    // starts belong to.
    made.sessions.push_back(child);
    if (job.report.step != Step::Made)
        return FromReport(job.report);
    made.processes.push_back(job.report.value);
    return kStarted;
}

bool IsMinimized(int showCommand)
{
    return showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINNOACTIVE;
}

std::string NewStartupId()
{
    static unsigned count = 0;
    return std::string(program_invocation_short_name) + "-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

HINSTANCE Execute(LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand)
{
    if (!IsDefaultVerb(operation))
        return Refuse(kNoAssociation, Quoted(win16::Cp932ToUtf8(operation)) + " is no verb known here");
    std::string path, params, dir;
    if (file == nullptr || *file == '\0')
        return Refuse(kFileNotFound, "no program is named");
    if (!win16::Cp932ToSystem(file, path))
        return Refuse(kFileNotFound, "its name holds bytes that are no Japanese (CP932) text");
    if (!win16::Cp932ToSystem(parameters, params))
        return Refuse(kFileNotFound, "the parameters hold bytes that are no Japanese (CP932) text");
    if (!win16::Cp932ToSystem(directory, dir))
        return Refuse(kFileNotFound, "the start directory holds bytes that are no Japanese (CP932) text");

    struct stat st;
    if (!dir.empty() && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        return Refuse(kPathNotFound, "the start directory " + Quoted(dir) + " does not exist or is no folder");
    std::string found = win16::FindCommand(path);
    if (found.empty())
        return Refuse(kFileNotFound, "no program of that name along PATH, nor beside the scheduler");
    std::string absolute = Absolute(found);
    if (stat(absolute.c_str(), &st) != 0) {
        int error = errno;
        return Refuse(error == EACCES    ? kAccessDenied
                      : error == ENOTDIR ? kPathNotFound
                                         : kFileNotFound,
                      strerror(error));
    }

    win16::startminimized::Started made;
    if (IsMinimized(showCommand))
        made.startupId = NewStartupId();
    HINSTANCE result;
    if (IsLauncher(absolute, st)) {
        result = StartLauncher(absolute, params, dir.empty() ? dir : Absolute(dir), made);
    } else if (IsExecutable(absolute, st)) {
        std::vector<std::string> args = {path};
        win16::SplitShellWords(params, args);
        result = Start(absolute, args, dir, made);
    } else {
        std::string opener;
        if (!FindOpener(opener))
            return Refuse(kNoAssociation, "it is no program, and there is no xdg-open to open it with");
        result = Start(opener, {"xdg-open", absolute}, dir, made);
    }
    if (result > 32 && IsMinimized(showCommand))
        win16::desktop::Current().startedMinimized(made);
    return result;
}

}  // namespace

HINSTANCE ShellExecute(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand)
{
    if (win16::seams::ShellRecording())
        Record(owner, operation, file, parameters, directory, showCommand);
    if (!win16::seams::ShellLaunches())
        return kStarted;
    Refuse(0, "");
    HINSTANCE result = Execute(operation, file, parameters, directory, showCommand);
    if (result <= 32)
        fprintf(stderr, "%s: could not start %s: %s\n", program_invocation_short_name,
                Quoted(win16::Cp932ToUtf8(file ? file : "")).c_str(), Failure().c_str());
    return result;
}
