// SPDX-License-Identifier: MIT

// Launchers: a desktop entry that ShellExecute is asked to start is started
// by GIO, which reads its Exec line, Terminal and Path keys.  GIO's spawn
// goes through an intermediate child, which it reaps before it returns, so
// that the start leaves no zombie and needs no main loop; our setup
// function, run in the process that becomes the program, detaches it the
// way shell.cpp's own start does.
#include "win16/launcher_impl.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "win16/environment_impl.h"
#include "win16/gio_impl.h"
#include "win16/shellwords_impl.h"

extern char** environ;

namespace win16::shell {
namespace {

// 0 when the file is a desktop entry of an application, else why not.
HINSTANCE CheckLauncher(const std::string& path)
{
    GKeyFile* keys = g_key_file_new();
    GError* error = nullptr;
    HINSTANCE result = 0;
    if (!g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, &error)) {
        result = Refuse(g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_ACCES) ? kAccessDenied : kBadFormat,
                        std::string("the launcher cannot be read: ") + error->message);
        g_error_free(error);
    } else {
        gchar* group = g_key_file_get_start_group(keys);
        gchar* type = g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr);
        if (group == nullptr || g_strcmp0(group, G_KEY_FILE_DESKTOP_GROUP) != 0 ||
            g_strcmp0(type, G_KEY_FILE_DESKTOP_TYPE_APPLICATION) != 0)
            result = Refuse(kBadFormat, "the launcher is no desktop entry of an application");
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

HINSTANCE CodeOfLaunchError(const GError* error)
{
    // Outside the spawn errors GIO fails only for want of a program: no Exec
    // line, or no terminal for a launcher that asks for one.
    if (error->domain != G_SPAWN_ERROR)
        return kFileNotFound;
    switch (error->code) {
    case G_SPAWN_ERROR_FORK:
    case G_SPAWN_ERROR_NOMEM:
    case G_SPAWN_ERROR_TOO_BIG:
    case G_SPAWN_ERROR_MFILE:
    case G_SPAWN_ERROR_NFILE: return kOutOfMemory;
    case G_SPAWN_ERROR_CHDIR: return kPathNotFound;
    case G_SPAWN_ERROR_ACCES:
    case G_SPAWN_ERROR_PERM:
    case G_SPAWN_ERROR_TXTBUSY: return kAccessDenied;
    case G_SPAWN_ERROR_NOEXEC: return kBadFormat;
    default: return kFileNotFound;
    }
}

HINSTANCE FromLaunchError(const GError* error)
{
    return Refuse(CodeOfLaunchError(error), error->message);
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

}  // namespace

bool IsLauncher(const std::string& path, const struct stat& st)
{
    static const std::string kDesktopSuffix = ".desktop";
    return S_ISREG(st.st_mode) && path.size() > kDesktopSuffix.size() &&
           path.compare(path.size() - kDesktopSuffix.size(), kDesktopSuffix.size(), kDesktopSuffix) == 0 &&
           path[path.size() - kDesktopSuffix.size() - 1] != '/';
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
        return Refuse(kNoAssociation, "the GIO library, which starts launchers, cannot be loaded");
    GDesktopAppInfo* info = gio->newFromFilename(launcher.c_str());
    if (info == nullptr)
        return Refuse(kFileNotFound, "the launcher's program (its Exec or TryExec) is not there");

    gchar* pathKey = gio->getString(info, G_KEY_FILE_DESKTOP_KEY_PATH);
    bool gioEnters = pathKey != nullptr && *pathKey != '\0';
    std::string runDirectory = gioEnters ? Absolute(pathKey) : directory.empty() ? Absolute(".") : directory;
    g_free(pathKey);

    std::vector<std::string> uris;
    if (!LauncherUris(words, runDirectory, uris)) {
        gio->objectUnref(info);
        return Refuse(kFileNotFound, "a parameter names no file that can be handed over");
    }
    GList* list = nullptr;
    for (const std::string& uri : uris)
        list = g_list_append(list, const_cast<char*>(uri.c_str()));

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        g_list_free(list);
        gio->objectUnref(info);
        return Refuse(kOutOfMemory, std::string("no pipe could be made: ") + strerror(errno));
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

}  // namespace win16::shell
