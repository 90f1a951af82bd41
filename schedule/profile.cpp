#include "schedule/profile.h"

#include <cstring>

#include "schedule/entry.h"
#include "shell/app.h"

// The file starts with these eight bytes: "PROFILE" and its 0 byte.
static const char Magic[8] = "PROFILE";

// The extension of the profile file, and of the file that a save is written
// to before it takes the profile file's place.
static const char ProfileExtension[] = "PFB";
static const char PendingExtension[] = "PFB.new";

// The damaged-file message names the file as the program calls itself, not
// by the module's actual name.
static const char DamagedFormat[] =
    "初期化ファイル[%s.%s]は存在しますが、\n異常を発見しました。削除して再起動してください。";
static const char ShortName[] = "DAWNCALL";
static const char SaveFailedText[] = "設定ファイルがオープン出来ません";

void MakeProfilePath(HINSTANCE instance, LPSTR buffer, LPCSTR extension)
{
    char module[ProfilePathSize];
    buffer[0] = '\0';
    if (GetModuleFileName(instance, module, sizeof module) <= 0)
        return;
    if (extension == nullptr)
        extension = "INI";

    // Neither '/' nor '.' can be the second byte of a double-byte character,
    // so a plain byte scan finds them correctly in a CP932 name.
    const char* name = strrchr(module, '/');
    name = name ? name + 1 : module;
    const char* dot = strrchr(name, '.');
    size_t stem = dot ? (size_t)(dot - module) : strlen(module);

    // A cut path would name some other file, so a result that does not fit
    // gives no path at all.
    size_t extLength = strlen(extension);
    if (stem + 1 + extLength + 1 > (size_t)ProfilePathSize)
        return;
    memcpy(buffer, module, stem);
    buffer[stem] = '.';
    memcpy(buffer + stem + 1, extension, extLength + 1);
}

static void ClearTable()
{
    memset(RegistTable, 0, RegistTableBytes);
}

static void ReportDamagedFile()
{
    char text[256];
    wsprintf(text, DamagedFormat, ShortName, ProfileExtension);
    MessageBox(hMainWnd, text, NULL, MB_ICONEXCLAMATION);
    PostQuitMessage(0);
}

// Reads the rest of the file after its magic; false when the file ends
// early.  The settings change only when the whole file was there.
static bool ReadContents(HFILE file)
{
    SettingsRecord settings;
    if (_lread(file, RegistTable, RegistTableBytes) != (UINT)RegistTableBytes)
        return false;
    if (_lread(file, &settings, sizeof settings) != (UINT)sizeof settings)
        return false;
    ProfileSettings = settings;
    return true;
}

void LoadProfile()
{
    char path[ProfilePathSize];
    MakeProfilePath(hInstance, path, ProfileExtension);

    OFSTRUCT info;
    HFILE file = OpenFile(path, &info, OF_READ);
    if (file == HFILE_ERROR) {
        ClearTable();
        return;
    }

    // A file shorter than the whole profile is damaged like one with a
    // wrong magic; bytes after the settings are ignored.
    char magic[sizeof Magic];
    bool valid = _lread(file, magic, sizeof magic) == (UINT)sizeof magic
        && memcmp(magic, Magic, sizeof Magic) == 0
        && ReadContents(file);
    _lclose(file);
    if (!valid) {
        ClearTable();
        ReportDamagedFile();
    }
}

static bool WriteAll(HFILE file, const void* data, UINT bytes)
{
    return _lwrite(file, data, bytes) == bytes;
}

// Writes the whole profile to path and makes sure it reached the disk.
static bool WriteProfileFile(LPCSTR path)
{
    OFSTRUCT info;
    HFILE file = OpenFile(path, &info, OF_CREATE | OF_WRITE);
    if (file == HFILE_ERROR)
        return false;
    bool written = WriteAll(file, Magic, sizeof Magic)
        && WriteAll(file, RegistTable, RegistTableBytes)
        && WriteAll(file, &ProfileSettings, sizeof ProfileSettings)
        && _lcommit(file) == 0;
    bool closed = _lclose(file) == 0;
    return written && closed;
}

// One attempt: the new contents go to a file of their own beside the
// profile, which replaces the profile only once it is complete, so a failure
// at any point leaves the old profile as it was.
static bool TrySave()
{
    char path[ProfilePathSize];
    char pending[ProfilePathSize];
    MakeProfilePath(hInstance, path, ProfileExtension);
    MakeProfilePath(hInstance, pending, PendingExtension);

    if (WriteProfileFile(pending)
        && MoveFileEx(pending, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    OFSTRUCT info;
    OpenFile(pending, &info, OF_DELETE);
    return false;
}

void SaveProfile()
{
    // After Cancel the change lives on in memory until the next save.
    while (!TrySave()) {
        if (MessageBox(hMainWnd, SaveFailedText, NULL, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY)
            return;
    }
}
