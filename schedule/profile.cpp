// SPDX-License-Identifier: MIT

#include "schedule/profile.h"

#include <cstring>

#include "schedule/entry.h"
#include "shell/app.h"

// The file starts with these eight bytes: "PROFILE" and its 0 byte.
static const char Magic[8] = "PROFILE";

// The whole file: the magic, the table and the settings.
static const DWORD ProfileFileBytes = sizeof Magic + RegistTableBytes + sizeof(SettingsRecord);

// The extension of the profile file.
static const char ProfileExtension[] = "PFB";

// The damaged-file message names the file as the program calls itself, not
// by the module's actual name.
static const char DamagedFormat[] =
    "初期化ファイル[%s.%s]は存在しますが、\n異常を発見しました。削除して再起動してください。";
static const char ShortName[] = "DAWNCALL";
static const char SaveFailedText[] = "設定ファイルがオープン出来ません";

// Why a file could not be read or written, for an error code of the file
// services.
struct FileErrorReason {
    UINT error;
    const char* reason;
};

// Beneath that line the box names the file and why.  Where there is no
// place at all to keep the file, retrying cannot help: the box only tells.
static const char SaveFailedFormat[] = "%s\n%s\n原因: %s";
static const FileErrorReason SaveReasons[] = {
    {ERROR_DISK_FULL, "ディスクがいっぱいです"},
    {ERROR_ACCESS_DENIED, "書き込みが許可されていないか、読み取り専用です"},
    {ERROR_PATH_NOT_FOUND, "途中のフォルダが見つかりません"},
    {ERROR_FILE_NOT_FOUND, "保存先のフォルダが見つかりません"},
    {ERROR_ENVVAR_NOT_FOUND, "保存できる場所がありません(HOME も XDG_DATA_HOME も使えません)"},
    {ERROR_TOO_MANY_OPEN_FILES, "開いているファイルが多すぎます"},
    {ERROR_DIRECTORY, "同じ名前のフォルダがあります"},
    {ERROR_CANT_RESOLVE_FILENAME, "シンボリックリンクが循環しています"},
    {ERROR_WRITE_FAULT, "ディスクへの書き込みに失敗しました"},
    {ERROR_READ_FAULT, "ディスクへの書き込みに失敗しました"},
};

// A profile that is there but cannot be read is not the user's to lose: the
// program names it and why, and ends without ever saving over it.
static const char UnreadableFormat[] =
    "設定ファイル[%s]を読み込めませんでした。\n原因: %s\n原因を取り除いてから再起動してください。";
static const FileErrorReason UnreadableReasons[] = {
    {ERROR_ACCESS_DENIED, "読み込みが許可されていません"},
    {ERROR_TOO_MANY_OPEN_FILES, "開いているファイルが多すぎます"},
    {ERROR_DIRECTORY, "同じ名前のフォルダがあります"},
    {ERROR_BAD_FILE_TYPE, "通常のファイルではありません"},
    {ERROR_CANT_RESOLVE_FILENAME, "シンボリックリンクが循環しています"},
    {ERROR_PATH_NOT_FOUND, "途中のフォルダが見つかりません"},
    {ERROR_READ_FAULT, "ディスクの読み込みに失敗しました"},
};
static const char UnknownReasonFormat[] = "エラー番号 %u";

// The new file is in place, but the disk did not confirm the rename: a
// retry would write the same again, so the user is only told.
static const char NotConfirmedText[] = "設定ファイルを保存しましたが、ディスクへの書き込みを確認できませんでした。";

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

// The reason of a table for error, or its number.
template <typename Table> static void ReasonText(const Table& table, UINT error, LPSTR reason)
{
    wsprintf(reason, UnknownReasonFormat, error);
    for (const auto& known : table) {
        if (known.error == error)
            lstrcpy(reason, known.reason);
    }
}

static void ReportUnreadableFile(LPCSTR path, UINT error)
{
    char reason[128];
    ReasonText(UnreadableReasons, error, reason);
    char text[512];
    wsprintf(text, UnreadableFormat, path, reason);
    MessageBox(hMainWnd, text, AppTitle, MB_ICONEXCLAMATION);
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
    RemoveStaleReplacements(path, Magic, sizeof Magic, ProfileFileBytes);

    // Only a file that is not there means that there is no profile yet.
    OFSTRUCT info;
    HFILE file = OpenFile(path, &info, OF_READ);
    if (file == HFILE_ERROR) {
        ClearTable();
        if (info.nErrCode != ERROR_FILE_NOT_FOUND)
            ReportUnreadableFile(path, info.nErrCode);
        return;
    }

    // A file shorter than the whole profile is damaged like one with a
    // wrong magic; bytes after the settings are ignored.
    char magic[sizeof Magic];
    bool valid = _lread(file, magic, sizeof magic) == (UINT)sizeof magic && memcmp(magic, Magic, sizeof Magic) == 0 &&
                 ReadContents(file);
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

// Writes the whole profile into file and makes sure it reached the disk;
// the file is closed either way.
static bool WriteProfileFile(HFILE file)
{
    bool written = WriteAll(file, Magic, sizeof Magic) && WriteAll(file, RegistTable, RegistTableBytes) &&
                   WriteAll(file, &ProfileSettings, sizeof ProfileSettings) && _lcommit(file) == 0;
    bool closed = _lclose(file) == 0;
    return written && closed;
}

enum SaveResult { SaveFailed, Saved, SavedUnconfirmed };

// One attempt: the new contents go to a file of their own beside the
// profile, which replaces the profile only once it is complete, so a failure
// at any point leaves the old profile as it was.
static SaveResult TrySave()
{
    char path[ProfilePathSize];
    char pending[ProfilePathSize];
    MakeProfilePath(hInstance, path, ProfileExtension);

    HFILE file = CreateReplacementFile(path, pending, sizeof pending);
    if (file == HFILE_ERROR)
        return SaveFailed;
    if (WriteProfileFile(file) && MoveReplacementFile(pending, path, MOVEFILE_WRITE_THROUGH))
        return GetLastError() == ERROR_WRITE_FAULT ? SavedUnconfirmed : Saved;
    // Removing the new file leaves GetLastError telling why the save failed.
    OFSTRUCT info;
    OpenFile(pending, &info, OF_DELETE);
    return SaveFailed;
}

// Tells the user that the save failed, naming the file and why; true when
// the user asks to try again.
static bool AskToRetry(DWORD error)
{
    char path[ProfilePathSize], file[ProfilePathSize], reason[128];
    MakeProfilePath(hInstance, path, ProfileExtension);
    if (GetPlacedFileName(path, file, sizeof file) <= 0)
        lstrcpy(file, path);
    ReasonText(SaveReasons, (UINT)error, reason);
    char text[768];
    wsprintf(text, SaveFailedFormat, SaveFailedText, file, reason);
    if (error == ERROR_ENVVAR_NOT_FOUND) {
        MessageBox(hMainWnd, text, NULL, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return MessageBox(hMainWnd, text, NULL, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
}

void SaveProfile()
{
    // After Cancel the change lives on in memory until the next save.
    SaveResult result;
    while ((result = TrySave()) == SaveFailed) {
        if (!AskToRetry(GetLastError()))
            return;
    }
    if (result == SavedUnconfirmed)
        MessageBox(hMainWnd, NotConfirmedText, AppTitle, MB_OK | MB_ICONEXCLAMATION);
}
