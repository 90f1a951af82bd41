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
// A launcher (a desktop entry) is started by GIO, which reads its Exec line,
// Terminal and Path keys.  GIO's spawn goes through an intermediate child as
// well, which it reaps before it returns, so that start leaves no zombie
// either and needs no main loop; our setup function, run in the process that
// becomes the program, detaches it the way our own start does.
//
// Every program gets the user's environment as we received it, not ours.  A
// start that fails says why in one line on standard error, which the desktop
// keeps in its session log: the user is told nothing else.
#include "win16/shell.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/resource.h>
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
#include "win16/environment_impl.h"
#include "win16/gio_impl.h"
#include "win16/hooks_impl.h"
#include "win16/search_impl.h"
#include "win16/shellwords_impl.h"
#include "win16/startminimized_impl.h"

extern char** environ;

namespace {

// Results, as the original platform numbers them.
const HINSTANCE started = 33;
const HINSTANCE fileNotFound = 2;
const HINSTANCE pathNotFound = 3;
const HINSTANCE accessDenied = 5;
const HINSTANCE outOfMemory = 8;
const HINSTANCE badFormat = 11;
const HINSTANCE noAssociation = 31;

// What the start process tells us through the pipe: the program's process
// id once it has been made, and when a step fails, that step and its errno.
enum class Step : int { Made = 0, Fork, Directory, Input, Exec };
struct Report {
    Step step;
    int value;  // the process id for Made, else the errno
};

// Why the start under way failed, for the line in the session log.
std::string failure;

HINSTANCE Refuse(HINSTANCE code, const std::string& why)
{
    failure = why;
    return code;
}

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

// The program runs in its start directory, so a relative path must be made
// absolute here, against the current directory it was found in.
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

std::string ReportReason(const Report& report)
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
        return outOfMemory;
    if (e == EACCES || e == EPERM || e == ETXTBSY)
        return accessDenied;
    switch (report.step) {
    case Step::Made:
    case Step::Fork: return outOfMemory;
    case Step::Directory: return pathNotFound;
    case Step::Input: return accessDenied;
    case Step::Exec: return e == ENOEXEC ? badFormat : fileNotFound;
    }
    return fileNotFound;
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

int DescriptorLimit()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 65536)
        return 65536;
    return (int)limit.rlim_cur;
}

// Reads what the start process reports until the pipe closes, which it
// does once the program has been executed or its start has failed.
HINSTANCE ReadReports(int fd, win16::startminimized::Started& made)
{
    HINSTANCE result = started;
    Report report;
    for (;;) {
        ssize_t got = read(fd, &report, sizeof report);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != (ssize_t)sizeof report)
            break;
        if (report.step == Step::Made)
            made.processes.push_back(report.value);
        else if (result == started)
            result = FromReport(report);
    }
    close(fd);
    return result;
}

HINSTANCE Start(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                win16::startminimized::Started& made)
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

// ---- launchers ----

// A desktop entry file: the desktop's program shortcut, whatever its mode.
bool IsLauncher(const std::string& path, const struct stat& st)
{
    static const std::string suffix = ".desktop";
    return S_ISREG(st.st_mode) && path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           path[path.size() - suffix.size() - 1] != '/';
}

// 0 when the file is a desktop entry of an application, else why not.
HINSTANCE CheckLauncher(const std::string& path)
{
    GKeyFile* keys = g_key_file_new();
    GError* error = nullptr;
    HINSTANCE result = 0;
    if (!g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, &error)) {
        result = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_ACCES) ? accessDenied : badFormat;
        failure = std::string("the launcher cannot be read: ") + error->message;
        g_error_free(error);
    } else {
        gchar* group = g_key_file_get_start_group(keys);
        gchar* type = g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr);
        if (group == nullptr || g_strcmp0(group, G_KEY_FILE_DESKTOP_GROUP) != 0 ||
            g_strcmp0(type, G_KEY_FILE_DESKTOP_TYPE_APPLICATION) != 0)
            result = Refuse(badFormat, "the launcher is no desktop entry of an application");
        g_free(group);
        g_free(type);
    }
    g_key_file_free(keys);
    return result;
}

// The entry's parameters as the launcher's files: a word that names an
// existing file, or begins with '/', is a file; else a word with a URI
// scheme ("https:", "mailto:") is a URI as it stands; any other word is the
// name of a file, perhaps one still to be made.  Relative names are taken in
// the folder the program runs in, as the program itself would take them.
// Empty words name nothing and are left out.
bool LauncherUris(const std::vector<std::string>& words, const std::string& runDirectory,
                  std::vector<std::string>& uris)
{
    for (const std::string& word : words) {
        if (word.empty())
            continue;
        gchar* file = g_canonicalize_filename(word.c_str(), runDirectory.c_str());
        struct stat st;
        if (word[0] != '/' && stat(file, &st) != 0 && g_uri_peek_scheme(word.c_str()) != nullptr) {
            g_free(file);
            uris.push_back(word);
            continue;
        }
        gchar* uri = g_filename_to_uri(file, nullptr, nullptr);
        g_free(file);
        if (uri == nullptr)
            return false;
        uris.emplace_back(uri);
        g_free(uri);
    }
    return true;
}

HINSTANCE FromLaunchError(const GError* error)
{
    failure = error->message;
    // Outside the spawn errors GIO fails only for want of a program: no Exec
    // line, or no terminal for a launcher that asks for one.
    if (error->domain != G_SPAWN_ERROR)
        return fileNotFound;
    switch (error->code) {
    case G_SPAWN_ERROR_FORK:
    case G_SPAWN_ERROR_NOMEM:
    case G_SPAWN_ERROR_TOO_BIG:
    case G_SPAWN_ERROR_MFILE:
    case G_SPAWN_ERROR_NFILE: return outOfMemory;
    case G_SPAWN_ERROR_CHDIR: return pathNotFound;
    case G_SPAWN_ERROR_ACCES:
    case G_SPAWN_ERROR_PERM:
    case G_SPAWN_ERROR_TXTBUSY: return accessDenied;
    case G_SPAWN_ERROR_NOEXEC: return badFormat;
    default: return fileNotFound;
    }
}

// What the process that becomes the launcher's program needs; made before
// the fork, read after it.
struct LauncherSetup {
    const char* directory;  // NULL when GIO chooses it (the Path key) or none is given
    int reportFd;
    int fdLimit;
    sigset_t empty;
};

// GIO calls this in that process after its own set-up (Path, standard
// input from /dev/null), just before exec: only async-signal-safe calls.
void SetUpLauncherProcess(gpointer data)
{
    const LauncherSetup* setup = static_cast<const LauncherSetup*>(data);
    setsid();
    if (setup->directory != nullptr && chdir(setup->directory) != 0)
        Fail(setup->reportFd, Step::Directory);
    CloseOnExecAbove2(setup->fdLimit);
    ResetSignals(setup->empty);
}

// The context GIO starts the program in: the user's environment instead of
// ours, and the startup-notification id by which its window is known.
GAppLaunchContext* LaunchContext(const win16::gio::Calls* gio, const std::string& startupId)
{
    GAppLaunchContext* context = gio->launchContextNew();
    for (char** v = environ; *v != nullptr; ++v) {
        std::string name(*v, strcspn(*v, "="));
        gio->launchContextUnsetenv(context, name.c_str());
    }
    for (char* const* v = win16::environment::Block(); *v != nullptr; ++v) {
        std::string variable = *v;
        size_t equals = variable.find('=');
        gio->launchContextSetenv(context, variable.substr(0, equals).c_str(), variable.c_str() + equals + 1);
    }
    if (!startupId.empty())
        gio->launchContextSetenv(context, "DESKTOP_STARTUP_ID", startupId.c_str());
    return context;
}

void KeepProcess(GDesktopAppInfo*, GPid pid, gpointer data)
{
    static_cast<win16::startminimized::Started*>(data)->processes.push_back(pid);
}

// The start directory is the launcher's Path key when it has one, else the
// entry's directory, else ours.  GIO enters Path itself; the entry's
// directory is entered by our setup function, so that the scheduler's own
// current directory never changes.  Each program that GIO starts leads a
// session of its own (our setup function makes it).
HINSTANCE StartLauncher(const std::string& launcher, const std::string& params, const std::string& directory,
                        win16::startminimized::Started& made)
{
    if (HINSTANCE refused = CheckLauncher(launcher))
        return refused;
    std::vector<std::string> words;
    win16::SplitShellWords(params, words);
    const win16::gio::Calls* gio = win16::gio::Load();
    if (gio == nullptr)
        return Refuse(noAssociation, "the GIO library, which starts launchers, cannot be loaded");
    GDesktopAppInfo* info = gio->newFromFilename(launcher.c_str());
    if (info == nullptr)
        return Refuse(fileNotFound, "the launcher's program (its Exec or TryExec) is not there");

    gchar* pathKey = gio->getString(info, G_KEY_FILE_DESKTOP_KEY_PATH);
    bool gioEnters = pathKey != nullptr && *pathKey != '\0';
    std::string runDirectory = gioEnters ? Absolute(pathKey) : directory.empty() ? Absolute(".") : directory;
    g_free(pathKey);

    std::vector<std::string> uris;
    if (!LauncherUris(words, runDirectory, uris)) {
        gio->objectUnref(info);
        return Refuse(fileNotFound, "a parameter names no file that can be handed over");
    }
    GList* list = nullptr;
    for (const std::string& uri : uris)
        list = g_list_append(list, const_cast<char*>(uri.c_str()));

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        g_list_free(list);
        gio->objectUnref(info);
        return Refuse(outOfMemory, std::string("no pipe could be made: ") + strerror(errno));
    }
    LauncherSetup setup = {gioEnters || directory.empty() ? nullptr : directory.c_str(),
                           pipeFds[1],
                           DescriptorLimit(),
                           {}};
    sigemptyset(&setup.empty);
    GAppLaunchContext* context = LaunchContext(gio, made.startupId);
    // Descriptors are left to our setup function, which marks all of ours
    // close-on-exec, so that the report pipe is still open while it runs.
    GError* error = nullptr;
    gboolean launched = gio->launchUrisAsManager(info, list, context,
                                                 (GSpawnFlags)(G_SPAWN_SEARCH_PATH | G_SPAWN_LEAVE_DESCRIPTORS_OPEN),
                                                 SetUpLauncherProcess, &setup, KeepProcess, &made, &error);
    g_list_free(list);
    gio->objectUnref(context);
    gio->objectUnref(info);
    close(pipeFds[1]);
    made.sessions = made.processes;

    // GIO returns once the program has been executed or its process has
    // ended; only a failure of our setup function comes through the pipe.
    HINSTANCE reported = ReadReports(pipeFds[0], made);
    if (!launched) {
        HINSTANCE code = FromLaunchError(error);
        g_error_free(error);
        return code;
    }
    return reported;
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
        failure = strerror(error);
        if (error == EACCES)
            return accessDenied;
        return error == ENOTDIR ? pathNotFound : fileNotFound;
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
            return Refuse(noAssociation, "it is no program, and there is no xdg-open to open it with");
        result = Start(opener, {"xdg-open", absolute}, dir, made);
    }
    if (result > 32 && IsMinimized(showCommand))
        win16::startminimized::IconifyFirstWindow(made);
    return result;
}

}  // namespace

HINSTANCE ShellExecute(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand)
{
    if (win16::hooks::ShellRecording())
        Record(owner, operation, file, parameters, directory, showCommand);
    if (!win16::hooks::ShellLaunches())
        return started;
    failure.clear();
    HINSTANCE result = Execute(operation, file, parameters, directory, showCommand);
    if (result <= 32)
        fprintf(stderr, "%s: could not start %s: %s\n", program_invocation_short_name,
                Quoted(win16::Cp932ToUtf8(file ? file : "")).c_str(), failure.c_str());
    return result;
}
