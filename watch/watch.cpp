// The watch pass.  Only the minute of the hour is compared with the last
// pass, so a pass runs once in each minute the window watches; the time read
// at the start holds for the whole pass, even when a time signal or a message
// keeps it waiting past that minute.
#include "watch/watch.h"

#include <cstdio>
#include <ctime>

#include "schedule/entry.h"
#include "shell/app.h"
#include "signal/signal.h"

int16_t lastWatchMinute = -1;

BOOL FileExists(LPCSTR path)
{
    OFSTRUCT info;
    return OpenFile(path, &info, OF_EXIST) != HFILE_ERROR ? TRUE : FALSE;
}

static BOOL IsDue(const RegistEntry* entry, const struct tm* now)
{
    return entry->title[0] != '\0' && (entry->day == DayEveryDay || entry->day == now->tm_wday) &&
           entry->hour == now->tm_hour && entry->minute == now->tm_min;
}

static void ReportMissingProgram(HWND hwnd, LPCSTR command)
{
    char text[512];
    snprintf(text, sizeof text, "ファイル %s が存在しません。\n\nパスおよびファイル名を確認してください。", command);
    MessageBox(hwnd, text, AppTitle, MB_OK | MB_ICONEXCLAMATION);
}

static void StartProgram(HWND hwnd, const RegistEntry* entry)
{
    // The fields are copied so that a field without its 0 byte ends at its width.
    char command[PathWidth + 1], params[PathWidth + 1], workDir[PathWidth + 1];
    CopyField(command, entry->command, PathWidth);
    CopyField(params, entry->params, PathWidth);
    CopyField(workDir, entry->workDir, PathWidth);
    if (!FileExists(command)) {
        ReportMissingProgram(hwnd, command);
        return;
    }
    ShellExecute(hwnd, NULL, command, params, workDir, entry->startMinimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
}

void WatchTick(HWND hwnd)
{
    time_t t = time(NULL);
    struct tm now = *localtime(&t);
    if (now.tm_min == lastWatchMinute)
        return;
    KillTimer(hwnd, WatchTimer);
    for (int16_t slot = 0; slot < RegistSlotCount; ++slot) {
        const RegistEntry* entry = &RegistTable[slot];
        if (!IsDue(entry, &now))
            continue;
        if (entry->timeSignal != 0)
            RunSignalWindow(hInstance, hwnd, slot);
        else
            StartProgram(hwnd, entry);
    }
    SetTimer(hwnd, WatchTimer, (UINT)(ProfileSettings.watchInterval * 1000), NULL);
    lastWatchMinute = (int16_t)now.tm_min;
}
