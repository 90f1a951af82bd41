// SPDX-License-Identifier: MIT

// The executable's entry: read the few options an X program is expected to
// take and the files it is handed, find out whether another instance runs
// (before any display is opened, so that a later start hands over at once),
// make sure there is a display to open, set up Qt and the layer, and hand
// over to the program's WinMain.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win16/app_impl.h"
#include "win16/desktop_impl.h"
#include "win16/displaychoice_impl.h"
#include "win16/instance_impl.h"
#include "win16/shell_impl.h"
#include "win16/win16.h"

#ifndef DAWNCALL_VERSION
#define DAWNCALL_VERSION "unknown"
#endif

namespace {

const char kUsage[] = "Usage: dawncall [-iconic] [FILE...]\n"
                      "A small scheduler: starts programs and shows a time signal at the times you set.\n"
                      "\n"
                      "  -iconic     start with the window minimized, which starts the watching at once\n"
                      "  --help      show this help and exit\n"
                      "  --version   show the version and exit\n"
                      "\n"
                      "A FILE (a program, a script, a launcher) opens the editor for a new entry that\n"
                      "starts it, as a file dropped on the window does; a running instance is handed\n"
                      "it and comes to the front.\n";

// The file each instance owns: the profile beside the executable, which the
// program names with this extension.
const char kProfileExtension[] = "PFB";

enum class Outcome { Run, Exit };

// A file named on the command line as an absolute path: a relative one is
// taken from the folder the program was started in, which a running
// instance it is handed to does not share.  "." and empty steps are dropped;
// ".." stays, since a link before it decides where it leads.
std::string AbsoluteFile(const std::string& name)
{
    std::string path = name;
    if (path[0] != '/') {
        char here[4096];
        path = std::string(getcwd(here, sizeof here) ? here : ".") + "/" + name;
    }
    std::string clean;
    size_t at = 0;
    while (at < path.size()) {
        size_t slash = path.find('/', at);
        std::string step = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (!step.empty() && step != ".")
            clean += "/" + step;
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    return clean.empty() ? "/" : clean;
}

// Reads the options and the files.  The program itself reads no command
// line; -iconic becomes the show command WinMain is given, as a minimized
// start-up shortcut gave it on the original platform, and the files become a
// drop on the program's window (what a file manager's "Open with" means).
Outcome ReadOptions(int argc, char** argv, int* showCommand, std::vector<std::string>* files, int* exitCode)
{
    *showCommand = SW_SHOWNORMAL;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || (arg[0] != '-' && arg[0] != '\0')) {
            if (arg[0] != '\0')
                files->push_back(AbsoluteFile(arg));
            continue;
        }
        if (strcmp(arg, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            fputs(kUsage, stdout);
            *exitCode = 0;
            return Outcome::Exit;
        }
        if (strcmp(arg, "--version") == 0) {
            puts("dawncall " DAWNCALL_VERSION);
            *exitCode = 0;
            return Outcome::Exit;
        }
        if (strcmp(arg, "-iconic") == 0) {
            *showCommand = SW_SHOWMINNOACTIVE;
            continue;
        }
        if (arg[0] == '-')
            fprintf(stderr, "dawncall: unknown option '%s' (dawncall --help lists the options)\n", arg);
        else
            fprintf(stderr, "dawncall: an empty argument names no file (dawncall --help lists the options)\n");
        *exitCode = 2;
        return Outcome::Exit;
    }
    return Outcome::Run;
}

}  // namespace

int main(int argc, char** argv)
{
    int showCommand = SW_SHOWNORMAL;
    int exitCode = 0;
    std::vector<std::string> files;
    if (ReadOptions(argc, argv, &showCommand, &files, &exitCode) == Outcome::Exit)
        return exitCode;
    win16::shell::HandFiles(files);
    char commandLine[] = "";
    // A later start only asks the first instance to come forward: it needs
    // neither Qt nor a display for that, but it finds the first instance's
    // window through the desktop's part of the layer, so that goes in first.
    win16::desktop::Use(win16::desktop::OfTheDesktop());
    HINSTANCE previous = win16::DetectPreviousInstance(kProfileExtension);
    if (previous != 0)
        return WinMain(win16::kInstance, previous, commandLine, showCommand);
    if (!win16::ChooseDisplay())
        return 1;
    // Qt would take options of its own from the command line; none is left.
    int qtArgc = 1;
    win16::InitApplication(&qtArgc, argv);
    win16::ServeLaterStarts();
    return WinMain(win16::kInstance, previous, commandLine, showCommand);
}
