// SPDX-License-Identifier: MIT

// ShellExecute: starting a program, or opening a document with the desktop's
// default application, detached from the scheduler.
//
// Everything that can go wrong is tested before a process is made, so that
// most failures cost nothing.  The start itself is a double fork: the child
// makes a new session and forks the process that becomes the program, then
// ends at once; we reap the child straight away, and the program, orphaned,
// is adopted by init (or the session's subreaper), which reaps it in turn.
// The scheduler therefore keeps no zombie and needs no signal handler.  A
// pipe that closes on exec tells us whether the program was executed, and if
// not, why.
//
// A launcher (a desktop entry) is started by GIO instead (launcher.cpp).
//
// Every program gets the user's environment as we received it, not ours.  A
// start that fails says why in one line on standard error, which the desktop
// keeps in its session log: the user is told nothing else.
#include "win16/shell.h"

#include <fcntl.h>
#include <signal.h>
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
#include "win16/hooks_impl.h"
#include "win16/launcher_impl.h"
#include "win16/search_impl.h"
#include "win16/shellwords_impl.h"
#include "win16/showstate_impl.h"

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
    win16::hooks::ShellLog().push_back(request);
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

// ---- the start process: after fork, only async-signal-safe calls ----

[[noreturn]] void RunStartProcess(const char* program, char* const argv[], char* const envp[], const char* directory,
                                  int reportFd, int fdLimit, const sigset_t& empty)
{
    setsid();
    pid_t pid = _Fork();
    if (pid < 0)
        Fail(reportFd, Step::Fork);
    if (pid > 0) {
        Tell(reportFd, Step::Made, pid);
        _exit(0);
    }
    if (directory != nullptr && chdir(directory) != 0)
        Fail(reportFd, Step::Directory);
    int input = open("/dev/null", O_RDONLY);
    if (input < 0 || dup2(input, 0) < 0)
        Fail(reportFd, Step::Input);
    if (input > 2)
        close(input);
    CloseOnExecAbove2(fdLimit);
    ResetSignals(empty);
    execve(program, argv, envp);
    Fail(reportFd, Step::Exec);
}

// ---- back in the scheduler ----

HINSTANCE Start(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                win16::showstate::Started& made)
{
    // Everything the start process needs is made before the fork.
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const char* dir = directory.empty() ? nullptr : directory.c_str();
    int fdLimit = DescriptorLimit();
    sigset_t empty;
    sigemptyset(&empty);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return Refuse(outOfMemory, std::string("no pipe could be made: ") + strerror(errno));
    pid_t child = fork();
    if (child < 0) {
        int error = errno;
        close(pipeFds[0]);
        close(pipeFds[1]);
        return Refuse(outOfMemory, std::string("no process could be made: ") + strerror(error));
    }
    if (child == 0)
        RunStartProcess(program.c_str(), argv.data(), win16::environment::Block(), dir, pipeFds[1], fdLimit, empty);
    close(pipeFds[1]);

    // The child ends as soon as it has forked; it leads the session that the
    // program and what it starts belong to.
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    made.sessions.push_back(child);
    return ReadReports(pipeFds[0], made);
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
        return Refuse(noAssociation, Quoted(win16::Cp932ToUtf8(operation)) + " is no verb known here");
    std::string path, params, dir;
    if (file == nullptr || *file == '\0')
        return Refuse(fileNotFound, "no program is named");
    if (!win16::Cp932ToSystem(file, path))
        return Refuse(fileNotFound, "its name holds bytes that are no Japanese (CP932) text");
    if (!win16::Cp932ToSystem(parameters, params))
        return Refuse(fileNotFound, "the parameters hold bytes that are no Japanese (CP932) text");
    if (!win16::Cp932ToSystem(directory, dir))
        return Refuse(fileNotFound, "the start directory holds bytes that are no Japanese (CP932) text");

    struct stat st;
    if (!dir.empty() && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        return Refuse(pathNotFound, "the start directory " + Quoted(dir) + " does not exist or is no folder");
    std::string found = win16::FindCommand(path);
    if (found.empty())
        return Refuse(fileNotFound, "no program of that name along PATH, nor beside the scheduler");
    std::string absolute = Absolute(found);
    if (stat(absolute.c_str(), &st) != 0) {
        int error = errno;
        return Refuse(error == EACCES ? accessDenied : error == ENOTDIR ? pathNotFound : fileNotFound, strerror(error));
    }

    win16::showstate::Started made;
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
            return Refuse(noAssociation, "it is no program, and there is no xdg-open to open it with");
        result = Start(opener, {"xdg-open", absolute}, dir, made);
    }
    if (result > 32 && IsMinimized(showCommand))
        win16::desktop::Current().startedMinimized(made);
    return result;
}

}  // namespace

HINSTANCE ShellExecute(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand)
{
    if (win16::hooks::ShellRecording())
        Record(owner, operation, file, parameters, directory, showCommand);
    if (!win16::hooks::ShellLaunches())
        return started;
    Refuse(0, "");
    HINSTANCE result = Execute(operation, file, parameters, directory, showCommand);
    if (result <= 32)
        fprintf(stderr, "%s: could not start %s: %s\n", program_invocation_short_name,
                Quoted(win16::Cp932ToUtf8(file ? file : "")).c_str(), Failure().c_str());
    return result;
}
