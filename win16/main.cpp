// The executable's entry: read the few options an X program is expected to
// take, make sure there is a display to open, set up Qt and the layer, find
// out whether another instance runs, and hand over to the program's WinMain.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win16/app_impl.h"
#include "win16/displaychoice_impl.h"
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

}  // namespace

int main(int argc, char** argv)
{
    int showCommand = SW_SHOWNORMAL;
    int exitCode = 0;
    if (ReadOptions(argc, argv, &showCommand, &exitCode) == Outcome::Exit)
        return exitCode;
    if (!win16::ChooseDisplay())
        return 1;
    // Qt would take options of its own from the command line; none is left.
    int qtArgc = 1;
    win16::InitApplication(&qtArgc, argv);
    HINSTANCE previous = win16::DetectPreviousInstance();
    char commandLine[] = "";
    return WinMain(win16::kInstance, previous, commandLine, showCommand);
}
