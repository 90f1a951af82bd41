// SPDX-License-Identifier: MIT

// The executable's entry: read the few options an X program is expected to
// take, make sure there is a display to open, set up Qt and the layer, find
// out whether another instance runs, and hand over to the program's WinMain.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win16/app_impl.h"
#include "win16/win16.h"

#ifndef DAWNCALL_VERSION
#define DAWNCALL_VERSION "unknown"
#endif

namespace {

const char kUsage[] = "Usage: dawncall [-iconic]\n"
                      "A small scheduler: starts programs and shows a time signal at the times you set.\n"
                      "\n"
                      "  -iconic     start with the window minimized, which starts the watching at once\n"
                      "  --help      show this help and exit\n"
                      "  --version   show the version and exit\n";

enum class Outcome { Run, Exit };

// Reads the options.  The program itself reads no command line; -iconic
// becomes the show command WinMain is given, as a minimized start-up
// shortcut gave it on the original platform.
Outcome ReadOptions(int argc, char** argv, int* showCommand, int* exitCode)
{
    *showCommand = SW_SHOWNORMAL;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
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
            fprintf(stderr, "dawncall: unexpected argument '%s' (dawncall --help lists the options)\n", arg);
        *exitCode = 2;
        return Outcome::Exit;
    }
    return Outcome::Run;
}

// Qt's X platform aborts the process with a core dump when it cannot reach
// the display.  So the display is tried first, with the X library Qt itself
// loads; when that library cannot be found here, Qt is left to find out.
bool DisplayAnswers(const char* name)
{
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (xcb == nullptr)
        return true;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = (Connect)dlsym(xcb, "xcb_connect");
    auto hasError = (HasError)dlsym(xcb, "xcb_connection_has_error");
    auto disconnect = (Disconnect)dlsym(xcb, "xcb_disconnect");
    bool answers = true;
    if (connect && hasError && disconnect) {
        void* connection = connect(name, nullptr);
        answers = hasError(connection) == 0;
        disconnect(connection);
    }
    dlclose(xcb);
    return answers;
}

// Only the X platform needs DISPLAY; another one chosen by QT_QPA_PLATFORM
// (the off-screen one of the tests, Wayland) is Qt's own business.
bool UsesX()
{
    const char* platform = getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0') {
        const char* wayland = getenv("WAYLAND_DISPLAY");
        return wayland == nullptr || *wayland == '\0';
    }
    return strncmp(platform, "xcb", 3) == 0;
}

bool CheckDisplay()
{
    if (!UsesX())
        return true;
    const char* display = getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        fputs("dawncall: no X display to show the window on (DISPLAY is not set)\n", stderr);
        return false;
    }
    if (!DisplayAnswers(display)) {
        fprintf(stderr, "dawncall: cannot open the X display '%s'\n", display);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int showCommand = SW_SHOWNORMAL;
    int exitCode = 0;
    if (ReadOptions(argc, argv, &showCommand, &exitCode) == Outcome::Exit)
        return exitCode;
    if (!CheckDisplay())
        return 1;
    // Qt would take options of its own from the command line; none is left.
    int qtArgc = 1;
    win16::InitApplication(&qtArgc, argv);
    HINSTANCE previous = win16::DetectPreviousInstance();
    char commandLine[] = "";
    return WinMain(win16::kInstance, previous, commandLine, showCommand);
}
