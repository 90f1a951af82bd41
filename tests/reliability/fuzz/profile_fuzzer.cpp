// SPDX-License-Identifier: MIT

// Fuzz target for the profile loader and everything that reads what it
// loaded.  Each input is written as the profile file beside the fuzzer and
// goes the road a file of the user's goes: LoadProfile, SortRegistTable,
// FillRegistList into the main window's list, a whole day of watch passes
// (the shell starts nothing, every message box and time signal is answered),
// and SaveProfile.  The saved file must then hold exactly what is in memory.
//
// The program's sources are compiled for this target without the flag that
// turns their literals into CP932 (clang has none), so the program's texts
// are UTF-8 bytes here.  That changes only what its message boxes would say,
// which nothing here reads; the bytes of the profile file are the input's.
//
// The profile file's name comes from the executable's, so only one fuzzing
// process may run in one folder at a time: run.sh gives each worker a copy of
// the target in a folder of its own.  The lean target (lean_fuzzer.cpp) goes
// the same road without windows, watch passes or disk, many times faster.
#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "schedule/entry.h"
#include "schedule/order.h"
#include "schedule/profile.h"
#include "shell/app.h"
#include "shell/mainwnd.h"
#include "watch/watch.h"
#include "win16/app_impl.h"
#include "win16/seams_impl.h"
#include "win16/message_impl.h"
#include "win16/testing/win16test.h"

namespace {

constexpr size_t ProfileBytes = 8 + sizeof(RegistEntry) * RegistSlotCount + sizeof(SettingsRecord);

RegistEntry table[RegistSlotCount];  // the program's table for every input
SettingsRecord defaults;             // the settings as the program starts with them
char profilePath[ProfilePathSize];   // the profile file beside the fuzzer

// Message boxes get OK, or Cancel when they offer to retry a save; a time
// signal gets a few ticks of its timer (so that it may close by itself) and
// is then closed.
int Answer(const win16test::Modal& modal)
{
    switch (modal.kind) {
    case win16test::ModalKind::MessageBox: return (modal.style & 0x0F) == MB_RETRYCANCEL ? IDCANCEL : IDOK;
    case win16test::ModalKind::DialogBox:
        if (modal.idleCalls < 4)
            win16::FireTimerNow(modal.hwnd, 1);
        else
            EndDialog(modal.hwnd, 0);
        return 0;
    default: return IDCANCEL;
    }
}

// The offscreen platform says what it cannot do each time a window is raised
// or activated; every other message of Qt's is passed on.
void QuietHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("does not support")))
        return;
    fprintf(stderr, "%s\n", qPrintable(message));
}

void CreateMainWindow()
{
    WNDCLASS wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = GetStockObject(LTGRAY_BRUSH);
    wc.lpszMenuName = "DAWNCALL";
    wc.lpszClassName = "DAWNCALL";
    RegisterClass(&wc);
    DWORD units = GetDialogBaseUnits();
    baseUnitX = LOWORD(units);
    baseUnitY = HIWORD(units);
    clientWidth = (int16_t)((196 * baseUnitX) / 4);
    clientHeight = (int16_t)((104 * baseUnitY) / 8);
    hMainWnd = CreateWindow("DAWNCALL", AppTitle, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0,
                            clientWidth + 2, clientHeight + 41, 0, 0, hInstance, nullptr);
}

bool WriteInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen(profilePath, "wb");
    if (f == nullptr)
        return false;
    bool ok = size == 0 || fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

// The saved file must be the whole profile as it stands in memory.
void CheckSavedFile()
{
    std::vector<unsigned char> file(ProfileBytes + 1);
    FILE* f = fopen(profilePath, "rb");
    if (f == nullptr) {
        fprintf(stderr, "the save left no profile file\n");
        abort();
    }
    size_t got = fread(file.data(), 1, file.size(), f);
    fclose(f);
    if (got != ProfileBytes || memcmp(file.data(), "PROFILE", 8) != 0 ||
        memcmp(file.data() + 8, table, sizeof table) != 0 ||
        memcmp(file.data() + 8 + sizeof table, &ProfileSettings, sizeof ProfileSettings) != 0) {
        fprintf(stderr, "the saved file (%zu bytes) is not what the program holds\n", got);
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    (void)argc;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "UTC", 1);
    // Qt takes the options it knows out of its arguments; the fuzzer's own
    // stay out of its reach.
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    qInstallMessageHandler(QuietHandler);
    win16::InitApplication(&qtArgc, qtArgv);
    win16::seams::SetRealTimers(false);
    win16::seams::SetShellRecording(false);
    win16::seams::SetShellLaunches(false);
    win16::seams::SetModalHandler(Answer);
    win16::seams::SetScreenSize(1024, 768);
    hInstance = win16::kInstance;
    RegistTable = table;
    defaults = ProfileSettings;
    CreateMainWindow();
    MakeProfilePath(hInstance, profilePath, "PFB");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteInput(data, size))
        return 0;
    ProfileSettings = defaults;
    memset(table, 0xCC, sizeof table);  // what the heap block might hold
    LoadProfile();
    MSG quit;
    while (PeekMessage(&quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }

    SortRegistTable(0);
    FillRegistList();

    // A day of passes, on the weekday that a byte after the profile names
    // (the loader ignores such bytes), else a Wednesday.
    int weekday = size > ProfileBytes ? data[ProfileBytes] % 7 : 3;
    lastWatchMinute = -1;
    win16test::SetLocalNow(2026, 12, 13 + weekday, 0, 0, 0);
    for (int minute = 0; minute < 24 * 60; ++minute) {
        WatchTick(hMainWnd);
        win16test::AdvanceNow(60);
    }

    SaveProfile();
    CheckSavedFile();
    // What the program's loop does when it waits: the closed windows' widgets
    // go.  The record of the modal loops answered is the fuzzer's own and
    // would grow without end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    win16::seams::ModalLog().clear();
    return 0;
}
