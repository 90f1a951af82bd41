// SPDX-License-Identifier: MIT

// A small program of the reliability tests that stands in for the scheduler
// where the test needs a process of its own: one that can be killed in the
// middle of a save, or whose folder can be filled, locked or removed under
// it.  It links the program's own code and saves through SaveProfile, so its
// profile file lies beside wherever the test has put the executable.
//
//   profile_saver churn    loads the profile, says "ready", then saves the
//                          table again and again, each time as one whole
//                          generation, and says "saved N" after each save
//   profile_saver serve    starts a churn in a process of its own (a fork:
//                          no program is loaded again) for each "churn" on
//                          its input, which says "pid N" first; "reap"
//                          waits for the churn's end and says "ended"
//   profile_saver script   reads commands from its input, one a line:
//                          "title T" puts T in slot 0, "save" saves (a
//                          message box is told as "box STYLE TEXT" and
//                          answered by the next input line, "retry" or
//                          "cancel"), "show" tells slot 0's title, "load"
//                          reloads, "exists PATH" tells "yes" or "no" as
//                          the entry editor's check of a program would,
//                          "quit" ends; a load that asks the program to
//                          quit (a profile it must not use) is told as
//                          "quit" and ends the saver, as it ends the
//                          program's loop
//
// Every answer is one line on the standard output, written at once.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "schedule/entry.h"
#include "schedule/profile.h"
#include "watch/watch.h"
#include "tests/reliability/generation.h"
#include "win16/testing/win16test.h"

namespace {

RegistEntry table[RegistSlotCount];

void Say(const std::string& line)
{
    std::string out = line + "\n";
    const char* p = out.data();
    size_t left = out.size();
    while (left > 0) {
        ssize_t n = write(1, p, left);
        if (n <= 0)
            _exit(4);
        p += n;
        left -= (size_t)n;
    }
}

bool ReadLine(std::string& line)
{
    line.clear();
    char c;
    for (;;) {
        ssize_t n = read(0, &c, 1);
        if (n <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line += c;
    }
}

void TellBox(const win16test::Modal& m)
{
    char style[16];
    snprintf(style, sizeof style, "%04X", m.style);
    Say("box " + std::string(style) + " " + m.text);
}

std::string Slot0Title()
{
    char title[TitleWidth + 1];
    CopyField(title, table[0].title, TitleWidth);
    return title;
}

bool QuitRequested()
{
    MSG msg;
    return PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

// Saves whole generations until killed.  A box here means a save failed,
// which the test counts as a fault.
int Churn()
{
    win16test::SetModalHandler([](const win16test::Modal& m) {
        TellBox(m);
        _exit(3);
        return IDCANCEL;
    });
    LoadProfile();
    int generation = reliability::GenerationOf(table, ProfileSettings);
    Say("loaded " + std::to_string(generation));
    Say("ready");
    for (;;) {
        ++generation;
        reliability::FillGeneration(table, &ProfileSettings, generation);
        SaveProfile();
        Say("saved " + std::to_string(generation));
    }
}

// Each churn is a process of its own that the test kills; forking it from
// here costs a fraction of starting the executable anew.
int Serve()
{
    std::string line;
    while (ReadLine(line)) {
        if (line == "churn") {
            pid_t pid = fork();
            if (pid == 0) {
                Say("pid " + std::to_string(getpid()));
                _exit(Churn());
            }
            if (pid < 0)
                Say("fork failed");
        } else if (line == "reap") {
            int status = 0;
            while (wait(&status) < 0 && errno == EINTR) {
            }
            Say("ended");
        }
    }
    return 0;
}

int Script()
{
    win16test::SetModalHandler([](const win16test::Modal& m) {
        TellBox(m);
        std::string answer;
        if (!ReadLine(answer))
            _exit(5);
        return answer == "retry" ? IDRETRY : IDCANCEL;
    });
    LoadProfile();
    if (QuitRequested()) {
        Say("quit");
        return 0;
    }
    Say("ready");
    std::string line;
    while (ReadLine(line)) {
        if (line.rfind("title ", 0) == 0) {
            memset(&table[0], 0, sizeof table[0]);
            strncpy(table[0].title, line.c_str() + 6, TitleWidth - 1);
            strcpy(table[0].command, "/bin/true");
            table[0].day = DayEveryDay;
            Say("ok");
        } else if (line == "save") {
            SaveProfile();
            Say("done");
        } else if (line == "show") {
            Say("title " + Slot0Title());
        } else if (line == "load") {
            LoadProfile();
            Say("title " + Slot0Title());
        } else if (line.rfind("exists ", 0) == 0) {
            Say(FileExists(line.c_str() + 7) ? "yes" : "no");
        } else if (line == "quit") {
            return 0;
        } else {
            Say("unknown " + line);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A test may hold the file size down with a resource limit; a write
    // beyond it should fail as a full disk does, not end the process.
    signal(SIGXFSZ, SIG_IGN);
    RegistTable = table;
    std::string mode = argc > 1 ? argv[1] : "";
    // Saving touches files only, and its one box is answered here, so the
    // churn that is started a thousand times does without the windowing
    // system.
    if (mode == "churn")
        return Churn();
    if (mode == "serve")
        return Serve();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    win16test::InitForTests(&argc, argv);
    if (mode == "script")
        return Script();
    fprintf(stderr, "usage: profile_saver churn|script\n");
    return 2;
}
