// SPDX-License-Identifier: MIT

// What every schedule test starts from: a table of its own filled with a
// pattern (so that "cleared" and "unchanged" can be told apart), the default
// settings, no message box expected, no quit request waiting and no profile
// file of this executable on disk, before and after each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "schedule/entry.h"
#include "schedule/profile.h"
#include "shell/app.h"
#include "win16/testing/win16test.h"
#include "win16/win16.h"

// The settings as the program starts with them, taken before any test runs.
inline const SettingsRecord InitialSettings = ProfileSettings;

// The operating system's name of a CP932 path of the program.
inline std::string Native(const std::string& cp932)
{
    return win16::Cp932ToUtf8(cp932);
}

inline std::string ProfilePath(LPCSTR extension = "PFB")
{
    char path[ProfilePathSize];
    MakeProfilePath(hInstance, path, extension);
    return path;
}

// Removes a file, or a directory with the files in it.
inline void RemovePath(const std::string& nativePath)
{
    std::error_code ignored;
    std::filesystem::remove_all(nativePath, ignored);
}

inline bool PathExists(const std::string& nativePath)
{
    struct stat st;
    return lstat(nativePath.c_str(), &st) == 0;
}

inline std::vector<unsigned char> ReadBytes(const std::string& nativePath)
{
    std::vector<unsigned char> bytes;
    FILE* f = fopen(nativePath.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back((unsigned char)c);
    fclose(f);
    return bytes;
}

inline void WriteBytes(const std::string& nativePath, const std::vector<unsigned char>& bytes)
{
    FILE* f = fopen(nativePath.c_str(), "wb");
    ASSERT_NE(nullptr, f) << nativePath;
    if (!bytes.empty()) {
        ASSERT_EQ(bytes.size(), fwrite(bytes.data(), 1, bytes.size(), f));
    }
    ASSERT_EQ(0, fclose(f));
}

// Takes every quit request that is waiting; true when there was one with
// exit code 0.
inline bool TakeQuitRequest()
{
    MSG msg;
    bool found = false;
    while (PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE))
        found = found || (msg.message == WM_QUIT && msg.wParam == 0);
    return found;
}

inline void FillTitle(RegistEntry& entry, const char* title)
{
    memset(entry.title, 0, sizeof entry.title);
    memcpy(entry.title, title, strnlen(title, sizeof entry.title));
}

// The files beside the profile whose names begin with the profile's and
// ".new": the new files of saves.
inline std::vector<std::string> ReplacementFiles()
{
    std::filesystem::path profile = Native(ProfilePath("PFB"));
    std::string prefix = profile.filename().string() + ".new";
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(profile.parent_path(), error)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path().string());
    }
    return found;
}

class ScheduleTest : public ::testing::Test {
protected:
    static constexpr unsigned char Pattern = 0xCC;

    void SetUp() override
    {
        RegistTable = table;
        memset(table, Pattern, sizeof table);
        ProfileSettings = InitialSettings;
        win16test::ResetModalHandler();
        win16test::ClearModalLog();
        TakeQuitRequest();
        RemoveProfileFiles();
    }

    void TearDown() override
    {
        RemoveProfileFiles();
        win16test::ResetModalHandler();
        TakeQuitRequest();
        ProfileSettings = InitialSettings;
        RegistTable = nullptr;
    }

    static void RemoveProfileFiles()
    {
        RemovePath(Native(ProfilePath("PFB")));
        for (const std::string& file : ReplacementFiles())
            RemovePath(file);
    }

    static std::string ProfileFile() { return Native(ProfilePath("PFB")); }

    // A profile file's bytes for the memory as it stands: the magic, the
    // table, then the settings.
    std::vector<unsigned char> ExpectedFile() const
    {
        std::vector<unsigned char> file(8 + sizeof table + sizeof ProfileSettings);
        memcpy(file.data(), "PROFILE", 8);
        memcpy(file.data() + 8, table, sizeof table);
        memcpy(file.data() + 8 + sizeof table, &ProfileSettings, sizeof ProfileSettings);
        return file;
    }

    // Bytes that no save writes: a file holding them shows whether a save
    // rewrote it.
    static std::vector<unsigned char> Stale() { return {'s', 't', 'a', 'l', 'e'}; }

    // Answers every message box with answer and keeps nothing else.
    static void AnswerMessageBoxes(int answer)
    {
        win16test::SetModalHandler([answer](const win16test::Modal&) { return answer; });
    }

    bool TableIsZero() const
    {
        const unsigned char* bytes = (const unsigned char*)table;
        for (size_t i = 0; i < sizeof table; ++i) {
            if (bytes[i] != 0)
                return false;
        }
        return true;
    }

    RegistEntry table[RegistSlotCount];
};
