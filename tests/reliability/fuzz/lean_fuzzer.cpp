// SPDX-License-Identifier: MIT

// The lean fuzz target: the profile's load, the table's sort, the list's text
// and the save, over files kept in memory (memory_files.cpp), with no window
// system and no disk, so that it runs tens of thousands of inputs a second
// and any number of workers side by side.  The whole program's road, with a
// day of watch passes and real files, is profile_fuzzer.cpp.
//
// An input is a profile file as it would lie on disk; three bytes after its
// 13,348 (which the loader ignores) tell what else stands in the way:
//   byte 0: what is in the profile's place (a folder, a FIFO, a file that
//           cannot be opened for one of several reasons, nothing, or the file
//           itself), and whether leftovers of killed saves lie beside it
//   byte 1: the step of the save that fails (none, creating the new file, a
//           write, the flush, the close, the rename, the folder's flush)
//   byte 2: how many attempts fail there, and how often the user retries
// Each step checks what the user would see and what the disk would hold.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "memory_files.h"
#include "schedule/entry.h"
#include "schedule/order.h"
#include "schedule/profile.h"
#include "shell/app.h"

namespace {

constexpr size_t TableBytes = sizeof(RegistEntry) * RegistSlotCount;
constexpr size_t ProfileBytes = 8 + TableBytes + sizeof(SettingsRecord);

RegistEntry table[RegistSlotCount];
SettingsRecord defaults;
std::string profilePath;

[[noreturn]] void Finding(const char* what)
{
    fprintf(stderr, "finding: %s\n", what);
    abort();
}

void Expect(bool holds, const char* what)
{
    if (!holds)
        Finding(what);
}

enum class Place { File, Missing, Folder, Fifo, OpenError };

struct Plan {
    Place place = Place::File;
    UINT openError = 0;
    bool leftovers = false;
    memfs::Faults faults;
};

Plan ReadPlan(const uint8_t* data, size_t size)
{
    Plan plan;
    if (size <= ProfileBytes)
        return plan;
    static const UINT errors[] = {ERROR_ACCESS_DENIED, ERROR_TOO_MANY_OPEN_FILES, ERROR_CANT_RESOLVE_FILENAME,
                                  ERROR_READ_FAULT,    ERROR_PATH_NOT_FOUND,      ERROR_GEN_FAILURE};
    uint8_t place = data[ProfileBytes];
    switch (place & 0x0F) {
    case 0: plan.place = Place::Folder; break;
    case 1: plan.place = Place::Fifo; break;
    case 2: plan.place = Place::Missing; break;
    case 3:
        plan.place = Place::OpenError;
        plan.openError = errors[(place >> 5) % (sizeof errors / sizeof errors[0])];
        break;
    default: break;
    }
    plan.leftovers = (place & 0x10) != 0;
    if (size > ProfileBytes + 1)
        plan.faults.step = (memfs::Step)(data[ProfileBytes + 1] % 7);
    if (size > ProfileBytes + 2) {
        plan.faults.failures = 1 + (data[ProfileBytes + 2] & 3);
        plan.faults.retries = (data[ProfileBytes + 2] >> 2) & 3;
    } else {
        plan.faults.failures = 1;
    }
    return plan;
}

// Whether bytes are the whole profile as it stands in memory.
bool HoldsMemory(const std::string& bytes)
{
    return bytes.size() == ProfileBytes && memcmp(bytes.data(), "PROFILE\0", 8) == 0 &&
           memcmp(bytes.data() + 8, table, TableBytes) == 0 &&
           memcmp(bytes.data() + 8 + TableBytes, &ProfileSettings, sizeof ProfileSettings) == 0;
}

bool SameBytes(const std::string& bytes, const uint8_t* data, size_t size)
{
    return bytes.size() == size && (size == 0 || memcmp(bytes.data(), data, size) == 0);
}

bool TableIsZero()
{
    static const RegistEntry zero[RegistSlotCount] = {};
    return memcmp(table, zero, TableBytes) == 0;
}

bool ReplacementsLeft()
{
    const std::string prefix = profilePath + ".new-";
    auto next = memfs::Files().lower_bound(prefix);
    return next != memfs::Files().end() && next->first.compare(0, prefix.size(), prefix) == 0;
}

bool RecordLess(const RegistEntry& a, const RegistEntry& b)
{
    return memcmp(&a, &b, sizeof a) < 0;
}

// The load: what it shows and what it leaves in memory.  True when the
// program goes on to show its window.
bool CheckLoad(const Plan& plan, const uint8_t* data, size_t size)
{
    LoadProfile();
    bool quit = memfs::TakeQuit();
    const std::vector<memfs::Box>& boxes = memfs::Boxes();
    if (plan.place == Place::Missing) {
        Expect(boxes.empty() && !quit, "a missing profile was reported");
        Expect(TableIsZero(), "a missing profile left entries");
        Expect(memcmp(&ProfileSettings, &defaults, sizeof defaults) == 0, "a missing profile changed the settings");
        return true;
    }
    if (plan.place != Place::File) {
        Expect(boxes.size() == 1 && quit, "an unreadable profile was not reported once, with a quit request");
        Expect(boxes[0].captionGiven && boxes[0].caption == AppTitle && boxes[0].style == MB_ICONEXCLAMATION,
               "the unreadable profile's box has the wrong caption or style");
        Expect(boxes[0].text.find(profilePath) != std::string::npos, "the unreadable profile's box does not name it");
        Expect(TableIsZero(), "an unreadable profile left entries");
        return false;
    }
    bool valid = size >= ProfileBytes && memcmp(data, "PROFILE\0", 8) == 0;
    if (!valid) {
        Expect(boxes.size() == 1 && quit && !boxes[0].captionGiven, "a damaged profile was not reported once");
        Expect(TableIsZero(), "a damaged profile left entries");
        return false;
    }
    Expect(boxes.empty() && !quit, "a valid profile was reported");
    Expect(memcmp(table, data + 8, TableBytes) == 0, "the table is not the file's");
    Expect(memcmp(&ProfileSettings, data + 8 + TableBytes, sizeof ProfileSettings) == 0,
           "the settings are not the file's");
    return true;
}

// The sort keeps every record and puts the ones in use first; the list has a
// line for each of them and the label counts them.
void CheckSortAndList()
{
    static RegistEntry before[RegistSlotCount], after[RegistSlotCount];
    memcpy(before, table, TableBytes);
    SortRegistTable(0);
    memcpy(after, table, TableBytes);
    int inUse = 0;
    bool freeSeen = false;
    for (const RegistEntry& e : table) {
        bool used = e.title[0] != '\0';
        Expect(!(used && freeSeen), "an entry in use follows a free slot");
        freeSeen = freeSeen || !used;
        inUse += used;
    }
    std::sort(before, before + RegistSlotCount, RecordLess);
    std::sort(after, after + RegistSlotCount, RecordLess);
    Expect(memcmp(before, after, TableBytes) == 0, "the sort changed a record");

    FillRegistList();
    Expect((int)memfs::ListLines().size() == inUse, "the list does not have a line per entry");
    char label[8];
    snprintf(label, sizeof label, "%02d/30", inUse);
    Expect(memfs::CountLabel() == label, "the count label is wrong");
}

// The save, over the profile that the input put in place (absent when
// Missing): the boxes, and what the file holds after.
void CheckSave(const Plan& plan, const uint8_t* data, size_t size)
{
    memfs::Boxes().clear();
    bool hadFile = plan.place != Place::Missing;

    SaveProfile();

    const memfs::Faults& f = plan.faults;
    bool failing = f.step != memfs::Step::None && f.step != memfs::Step::Flush;
    size_t retryBoxes = failing ? (size_t)std::min(f.failures, f.retries + 1) : 0;
    bool saved = !failing || f.retries >= f.failures;
    const std::vector<memfs::Box>& boxes = memfs::Boxes();
    size_t expectedBoxes = retryBoxes + (f.step == memfs::Step::Flush ? 1 : 0);
    Expect(boxes.size() == expectedBoxes, "the save showed the wrong number of boxes");
    for (size_t i = 0; i < retryBoxes; ++i)
        Expect(boxes[i].style == (MB_RETRYCANCEL | MB_ICONEXCLAMATION), "a failed save did not offer to retry");
    if (f.step == memfs::Step::Flush)
        Expect(boxes[0].style == (MB_OK | MB_ICONEXCLAMATION), "an unconfirmed save offered to retry");

    auto now = memfs::Files().find(profilePath);
    if (saved) {
        Expect(now != memfs::Files().end() && HoldsMemory(now->second.bytes), "the saved file is not the memory");
    } else if (hadFile) {
        Expect(now != memfs::Files().end() && SameBytes(now->second.bytes, data, size),
               "a failed save touched the old file");
    } else {
        Expect(now == memfs::Files().end(), "a failed save left a profile");
    }
    Expect(!ReplacementsLeft(), "a save left its new file behind");
    Expect(memfs::OpenHandles() == 0, "a save left a file open");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegistTable = table;
    defaults = ProfileSettings;
    char path[ProfilePathSize];
    MakeProfilePath(hInstance, path, "PFB");
    profilePath = path;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Plan plan = ReadPlan(data, size);
    memfs::Reset(plan.faults);
    ProfileSettings = defaults;
    memset(table, 0xCC, sizeof table);  // what the heap block might hold

    auto& files = memfs::Files();
    const std::string stale[] = {profilePath + ".new", profilePath + ".new-ab12CD"};
    const std::string kept = profilePath + ".newer";
    if (plan.leftovers) {
        for (const std::string& name : stale)
            files[name] = memfs::Node{};
        files[kept] = memfs::Node{};
    }
    if (plan.place != Place::Missing) {
        memfs::Node node;
        node.kind = plan.place == Place::Folder ? memfs::Kind::Folder
                    : plan.place == Place::Fifo ? memfs::Kind::Fifo
                                                : memfs::Kind::Regular;
        node.bytes.assign((const char*)data, size);
        node.openError = plan.openError;
        files[profilePath] = std::move(node);
    }

    bool goesOn = CheckLoad(plan, data, size);
    if (plan.leftovers) {
        for (const std::string& name : stale)
            Expect(files.count(name) == 0, "a leftover of a killed save was not removed at start");
        Expect(files.count(kept) == 1, "a file of another name was removed at start");
    }
    if (!goesOn) {
        // The program ends here; the file must be as it was.
        auto profile = files.find(profilePath);
        Expect(profile != files.end() && SameBytes(profile->second.bytes, data, size),
               "a profile that was not used was changed");
        return 0;
    }
    CheckSortAndList();
    CheckSave(plan, data, size);
    return 0;
}
