// SPDX-License-Identifier: MIT

// Whole generations of the table and the settings: every slot and every
// settings field carries the generation's number, so that a profile file can
// be told to hold exactly one save, and which, or a mix of two.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "schedule/entry.h"

namespace reliability {

constexpr size_t ProfileFileBytes = 8 + sizeof(RegistEntry) * RegistSlotCount + sizeof(SettingsRecord);
static_assert(ProfileFileBytes == 13348);

inline void FillGeneration(RegistEntry* table, SettingsRecord* settings, int generation)
{
    for (int i = 0; i < RegistSlotCount; ++i) {
        RegistEntry& e = table[i];
        memset(&e, 0, sizeof e);
        snprintf(e.title, sizeof e.title, "gen %d slot %d", generation, i);
        snprintf(e.command, sizeof e.command, "/opt/gen%d/tool%d", generation, i);
        snprintf(e.params, sizeof e.params, "-g %d -s %d", generation, i);
        snprintf(e.workDir, sizeof e.workDir, "/var/gen%d", generation);
        e.day = (int16_t)((generation + i) % 8);
        e.hour = (int16_t)((generation + i) % 24);
        e.minute = (int16_t)((generation * 7 + i) % 60);
        e.startMinimized = (int16_t)((generation + i) & 1);
        e.timeSignal = (int16_t)((generation / 2 + i) & 1);
    }
    settings->watchInterval = (int16_t)(1 + generation % 30);
    settings->signalPosition = (int16_t)(generation % 5);
    settings->autoErase = (int16_t)(generation & 1);
    settings->eraseSeconds = (int16_t)(2 + generation % 9);
    settings->signalTextColor = (COLORREF)generation;
    settings->signalBackColor = (COLORREF)(generation * 3);
    for (int k = 0; k < 16; ++k)
        settings->customColors[k] = (COLORREF)(generation * 16 + k);
}

// The generation that the table and the settings hold as a whole: 0 for an
// empty table (no save yet), -1 when they are anything but one generation.
inline int GenerationOf(const RegistEntry* table, const SettingsRecord& settings)
{
    if (table[0].title[0] == '\0') {
        const unsigned char* bytes = (const unsigned char*)table;
        for (size_t i = 0; i < sizeof(RegistEntry) * RegistSlotCount; ++i) {
            if (bytes[i] != 0)
                return -1;
        }
        return 0;
    }
    int generation = 0;
    char rest = 0;
    if (sscanf(table[0].title, "gen %d slot 0%c", &generation, &rest) != 1 || generation <= 0)
        return -1;
    std::vector<RegistEntry> expected(RegistSlotCount);
    SettingsRecord expectedSettings;
    FillGeneration(expected.data(), &expectedSettings, generation);
    if (memcmp(expected.data(), table, sizeof(RegistEntry) * RegistSlotCount) != 0 ||
        memcmp(&expectedSettings, &settings, sizeof settings) != 0)
        return -1;
    return generation;
}

// The generation in a profile file's bytes, or -1 with the reason when the
// file is not one complete save.
inline int GenerationOfFile(const std::vector<unsigned char>& file, std::string* reason)
{
    if (file.size() != ProfileFileBytes) {
        *reason = "size " + std::to_string(file.size());
        return -1;
    }
    if (memcmp(file.data(), "PROFILE\0", 8) != 0) {
        *reason = "magic";
        return -1;
    }
    std::vector<RegistEntry> table(RegistSlotCount);
    SettingsRecord settings;
    memcpy(table.data(), file.data() + 8, sizeof(RegistEntry) * RegistSlotCount);
    memcpy(&settings, file.data() + 8 + sizeof(RegistEntry) * RegistSlotCount, sizeof settings);
    int generation = GenerationOf(table.data(), settings);
    if (generation <= 0)
        *reason = "not one whole generation";
    return generation <= 0 ? -1 : generation;
}

// The bytes of a profile file that holds one whole generation.
inline std::vector<unsigned char> GenerationFile(int generation)
{
    std::vector<RegistEntry> table(RegistSlotCount);
    SettingsRecord settings;
    FillGeneration(table.data(), &settings, generation);
    std::vector<unsigned char> file(ProfileFileBytes);
    memcpy(file.data(), "PROFILE", 8);
    memcpy(file.data() + 8, table.data(), sizeof(RegistEntry) * RegistSlotCount);
    memcpy(file.data() + 8 + sizeof(RegistEntry) * RegistSlotCount, &settings, sizeof settings);
    return file;
}

// The new files of saves beside a profile: the names in its folder that begin
// with the profile's name and ".new".
inline std::vector<std::string> PendingFiles(const std::filesystem::path& profile)
{
    std::vector<std::string> found;
    std::string prefix = profile.filename().string() + ".new";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(profile.parent_path(), error)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path().filename().string());
    }
    return found;
}

// The title of slot 0 in a profile file's bytes.
inline std::string Slot0Title(const std::vector<unsigned char>& file)
{
    if (file.size() != ProfileFileBytes)
        return "<file of " + std::to_string(file.size()) + " bytes>";
    const char* title = (const char*)file.data() + 8;
    return std::string(title, strnlen(title, TitleWidth));
}

// The bytes of a profile file whose only entry, in slot 0, has this title.
inline std::vector<unsigned char> ProfileWithTitle(const std::string& title)
{
    std::vector<unsigned char> file(ProfileFileBytes, 0);
    memcpy(file.data(), "PROFILE", 8);
    memcpy(file.data() + 8, title.data(), std::min(title.size(), (size_t)TitleWidth - 1));
    return file;
}

}  // namespace reliability
