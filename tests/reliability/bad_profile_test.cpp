// SPDX-License-Identifier: MIT

// Profile files that this program did not write: every field out of its
// range, flags that are neither 0 nor 1, texts that fill their whole field.
// Each file is loaded by the whole program, which then shows its list,
// watches a whole day minimized, opens the time signals that come due and
// saves; it must do each as it would for a file of its own, show unknown
// days as "??", keep free slots last, cut texts at their fields' widths, and
// write back exactly what it read.
#include <algorithm>

#include "../shell/program_fixture.h"

namespace {

// 2026-12-16 is a Wednesday.
constexpr int Year = 2026, Month = 12, Wednesday = 16;

// A time signal as the watch pass opened it.
struct SignalSeen {
    std::string title;
    int x = 0, y = 0;
    int ticks = 0;        // timer ticks until it closed by itself
    bool stayed = false;  // still open after MaxTicks; the user closed it
    bool operator==(const SignalSeen&) const = default;
};

void PrintTo(const SignalSeen& s, std::ostream* out)
{
    *out << "{\"" << win16test::Utf8(s.title) << "\" at " << s.x << "," << s.y << ", "
         << (s.stayed ? "stayed" : "closed after ") << (s.stayed ? "" : std::to_string(s.ticks) + " ticks") << "}";
}

constexpr int MaxTicks = 12;

struct Expected {
    std::vector<std::string> lines;
    std::vector<std::string> started;  // "params showCommand" of each start, in order
    std::vector<std::string> boxes;    // texts of the message boxes
    std::vector<SignalSeen> signals;
};

struct BadFile {
    const char* name;
    std::function<void(RegistEntry*, SettingsRecord*)> fill;
    Expected expected;
};

// Copies text into a field; a text as long as the field fills it with no 0
// byte, as a foreign file may.
template <size_t Width> void Fill(char (&field)[Width], const char* text)
{
    memcpy(field, text, std::min(strlen(text), Width));
}

RegistEntry& Put(RegistEntry* table, int slot, const char* title, int16_t day, int16_t hour, int16_t minute)
{
    RegistEntry& e = table[slot];
    memset(&e, 0, sizeof e);
    Fill(e.title, title);
    strcpy(e.command, "/bin/true");
    Fill(e.params, title);
    e.day = day;
    e.hour = hour;
    e.minute = minute;
    return e;
}

RegistEntry& PutSignal(RegistEntry* table, int slot, const char* title, int16_t hour, int16_t minute)
{
    RegistEntry& e = Put(table, slot, title, DayEveryDay, hour, minute);
    e.timeSignal = 1;
    return e;
}

std::string Started(const std::string& params, int show = SW_SHOWNORMAL)
{
    return params + " " + std::to_string(show);
}

const std::string Missing(const std::string& command)
{
    return "ファイル " + command + " が存在しません。\n\nパスおよびファイル名を確認してください。";
}

// 24 two-byte characters: 48 bytes, no room for the 0 byte.
const std::string FullTitle = "予定予定予定予定予定予定予定予定予定予定予定予定";
// 47 single bytes and the first byte of a two-byte character.
const std::string CutTitle = std::string(47, 't') + "\x97";
const std::string LongCommand = "/" + std::string(127, 'c');

const BadFile BadFiles[] = {
    {"day codes out of range",
     [](RegistEntry* t, SettingsRecord*) {
         Put(t, 0, "a", -32768, 7, 0);
         Put(t, 1, "b", -1, 7, 0);
         Put(t, 2, "c", 8, 7, 0);
         Put(t, 3, "d", 32767, 7, 0);
         Put(t, 4, "e", DayEveryDay, 7, 0);
     },
     // The day digit of the sort key is the code plus one: "-32767", "0",
     // "9" and "32768" next to every day's "0".
     {{"07:00\t??\ta", "07:00\t??\tb", "07:00\t--\te", "07:00\t??\td", "07:00\t??\tc"}, {Started("e")}, {}, {}}},
    {"hours and minutes out of range",
     [](RegistEntry* t, SettingsRecord*) {
         Put(t, 0, "h-1", DayEveryDay, -1, 30);
         Put(t, 1, "h24", DayEveryDay, 24, 0);
         Put(t, 2, "hbig", DayEveryDay, 32767, 0);
         Put(t, 3, "m-1", DayEveryDay, 7, -1);
         Put(t, 4, "m60", DayEveryDay, 7, 60);
         Put(t, 5, "both", DayEveryDay, -32768, -32768);
         Put(t, 6, "ok", DayEveryDay, 0, 0);
     },
     {{"-1:30\t--\th-1", "-32768:-32768\t--\tboth", "00:00\t--\tok", "07:-1\t--\tm-1", "07:60\t--\tm60",
       "24:00\t--\th24", "32767:00\t--\thbig"},
      {Started("ok")},
      {},
      {}}},
    {"flags other than 0 and 1",
     [](RegistEntry* t, SettingsRecord*) {
         Put(t, 0, "min2", DayEveryDay, 8, 0).startMinimized = 2;
         Put(t, 1, "min-1", DayEveryDay, 8, 0).startMinimized = -1;
         Put(t, 2, "sig2", DayEveryDay, 8, 1).timeSignal = 2;
         Put(t, 3, "sig-big", DayEveryDay, 8, 2).timeSignal = -32768;
     },
     {{"08:00\t--\tmin-1", "08:00\t--\tmin2", "08:01\t--\t*sig2", "08:02\t--\t*sig-big"},
      {Started("min-1", SW_SHOWMINIMIZED), Started("min2", SW_SHOWMINIMIZED)},
      {},
      {{"sig2", 312, 352, 3, false}, {"sig-big", 312, 352, 3, false}}}},
    {"watch interval 0",
     [](RegistEntry* t, SettingsRecord* s) {
         s->watchInterval = 0;
         Put(t, 0, "noon", DayEveryDay, 12, 0);
     },
     {{"12:00\t--\tnoon"}, {Started("noon")}, {}, {}}},
    {"watch interval negative",
     [](RegistEntry* t, SettingsRecord* s) {
         s->watchInterval = -32768;
         Put(t, 0, "noon", DayEveryDay, 12, 0);
     },
     {{"12:00\t--\tnoon"}, {Started("noon")}, {}, {}}},
    {"watch interval huge",
     [](RegistEntry* t, SettingsRecord* s) {
         s->watchInterval = 32767;
         Put(t, 0, "noon", DayEveryDay, 12, 0);
     },
     {{"12:00\t--\tnoon"}, {Started("noon")}, {}, {}}},
    {"erase seconds 0",
     [](RegistEntry* t, SettingsRecord* s) {
         s->autoErase = 1;
         s->eraseSeconds = 0;
         PutSignal(t, 0, "zero", 9, 0);
     },
     {{"09:00\t--\t*zero"}, {}, {}, {{"zero", 312, 352, MaxTicks, true}}}},
    {"erase seconds negative",
     [](RegistEntry* t, SettingsRecord* s) {
         s->autoErase = 1;
         s->eraseSeconds = -3;
         PutSignal(t, 0, "neg", 9, 0);
     },
     {{"09:00\t--\t*neg"}, {}, {}, {{"neg", 312, 352, MaxTicks, true}}}},
    {"erase seconds 1 and an erase flag of 5",
     [](RegistEntry* t, SettingsRecord* s) {
         s->autoErase = 5;
         s->eraseSeconds = 1;
         PutSignal(t, 0, "one", 9, 0);
     },
     {{"09:00\t--\t*one"}, {}, {}, {{"one", 312, 352, 1, false}}}},
    {"signal positions outside 0 to 4",
     [](RegistEntry* t, SettingsRecord* s) {
         s->signalPosition = -32768;
         PutSignal(t, 0, "far", 10, 0);
     },
     {{"10:00\t--\t*far"}, {}, {}, {{"far", 0, 0, 3, false}}}},
    {"signal position 5",
     [](RegistEntry* t, SettingsRecord* s) {
         s->signalPosition = 5;
         PutSignal(t, 0, "five", 10, 0);
     },
     {{"10:00\t--\t*five"}, {}, {}, {{"five", 0, 0, 3, false}}}},
    {"texts that fill their fields",
     [](RegistEntry* t, SettingsRecord*) {
         RegistEntry& full = PutSignal(t, 0, "", 11, 0);
         memcpy(full.title, FullTitle.data(), TitleWidth);
         RegistEntry& cut = Put(t, 1, "", DayEveryDay, 11, 1);
         memcpy(cut.title, CutTitle.data(), TitleWidth);
         memcpy(cut.command, LongCommand.data(), PathWidth);
         RegistEntry& args = Put(t, 2, "args", DayEveryDay, 11, 2);
         memset(args.params, 'p', PathWidth);
         memset(args.workDir, 'w', PathWidth);
     },
     {{"11:00\t--\t*" + FullTitle, "11:01\t--\t" + std::string(47, 't'), "11:02\t--\targs"},
      {Started(std::string(PathWidth, 'p'))},
      {Missing(LongCommand)},
      {{FullTitle, 312, 352, 3, false}}}},
    {"free slots that hold data",
     [](RegistEntry* t, SettingsRecord*) {
         // Free by their first byte: one with a time out of range, one that
         // would be due by everything else.
         RegistEntry& ghost = Put(t, 0, "xghost", DayEveryDay, -5, 0);
         ghost.title[0] = '\0';
         RegistEntry& due = Put(t, 3, "xdue", DayEveryDay, 13, 0);
         due.title[0] = '\0';
         Put(t, 7, "late", DaySaturday, 23, 59);
         Put(t, 12, "real", DayEveryDay, 13, 0);
     },
     {{"13:00\t--\treal", "23:59\t土\tlate"}, {Started("real")}, {}, {}}},
};

class BadProfile : public Program {
protected:
    void WriteFile(const RegistEntry* table, const SettingsRecord& settings)
    {
        std::string bytes("PROFILE\0", 8);
        bytes.append((const char*)table, sizeof(RegistEntry) * RegistSlotCount);
        bytes.append((const char*)&settings, sizeof settings);
        FILE* f = fopen(profile, "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
    }

    static std::string ReadFile(const char* path)
    {
        std::string bytes;
        FILE* f = fopen(path, "rb");
        if (f == nullptr)
            return bytes;
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.append(chunk, n);
        fclose(f);
        return bytes;
    }

    // The time signals' handler: each is looked at, its timer ticked until
    // it closes by itself or MaxTicks have passed, then closed by a click.
    // Message boxes are answered with OK.
    void AnswerEverything()
    {
        win16test::SetModalHandler([this](const win16test::Modal& m) {
            if (m.kind == win16test::ModalKind::MessageBox)
                return IDOK;
            if (m.kind != win16test::ModalKind::DialogBox || m.templateName != "SIGNAL") {
                ADD_FAILURE() << "unexpected dialog " << m.templateName;
                EndDialog(m.hwnd, 0);
                return 0;
            }
            if (m.idleCalls == 0) {
                SignalSeen seen;
                RECT r{};
                GetWindowRect(m.hwnd, &r);
                seen.x = r.left;
                seen.y = r.top;
                seen.title = DueSignalTitle();
                signals.push_back(seen);
            }
            SignalSeen& seen = signals.back();
            if (m.idleCalls < MaxTicks) {
                win16test::FireTimer(m.hwnd, 1);
                seen.ticks = m.idleCalls + 1;
                return 0;
            }
            seen.stayed = true;
            win16test::Click(m.hwnd, 10, 10);
            return 0;
        });
    }

    // The title of the time-signal entry due now (the cases have one a
    // minute at most), as the window shows it: cut at its field's width.
    static std::string DueSignalTitle()
    {
        time_t t = time(nullptr);
        struct tm now = *localtime(&t);
        for (int i = 0; i < RegistSlotCount; ++i) {
            const RegistEntry& e = RegistTable[i];
            if (e.title[0] != '\0' && e.timeSignal != 0 && e.hour == now.tm_hour && e.minute == now.tm_min) {
                char title[TitleWidth + 1];
                CopyField(title, e.title, TitleWidth);
                return title;
            }
        }
        return "<none due>";
    }

    // A whole day of the watch, minute by minute, through the main window's
    // own timer while it is minimized.
    void WatchADay()
    {
        SendMessage(hMainWnd, WM_COMMAND, IDC_WATCH, 0);
        win16test::RunPendingMessages();
        ASSERT_TRUE(IsIconic(hMainWnd));
        win16test::SetLocalNow(Year, Month, Wednesday, 0, 0, 0);
        for (int minute = 0; minute < 24 * 60; ++minute) {
            ASSERT_TRUE(win16test::FireTimer(hMainWnd, WatchTimer)) << "the watch timer stopped at " << minute;
            win16test::RunPendingMessages();
            win16test::AdvanceNow(60);
        }
    }

    std::vector<SignalSeen> signals;
};

TEST_F(BadProfile, ProgramListsWatchesSignalsAndSavesAsForItsOwnFile)
{
    for (const BadFile& c : BadFiles) {
        SCOPED_TRACE(c.name);
        SetUp();
        signals.clear();
        RegistEntry written[RegistSlotCount] = {};
        SettingsRecord settings = Defaults();
        c.fill(written, &settings);
        WriteFile(written, settings);
        AnswerEverything();

        std::vector<std::string> lines;
        std::string count;
        RegistEntry loaded[RegistSlotCount];
        SettingsRecord loadedSettings{};
        std::vector<std::string> titles;
        EXPECT_EQ(Run({[&] {
                           lines = Lines();
                           count = Text(hCountLabel);
                           memcpy(loaded, RegistTable, sizeof loaded);
                           loadedSettings = ProfileSettings;
                       },
                       [&] { WatchADay(); }, [&] { SaveProfile(); }}),
                  0);

        EXPECT_EQ(lines, c.expected.lines);
        char expectedCount[8];
        snprintf(expectedCount, sizeof expectedCount, "%02d/30", (int)c.expected.lines.size());
        EXPECT_EQ(count, expectedCount);

        std::vector<std::string> started;
        for (const win16test::ShellRequest& r : win16test::ShellLog())
            started.push_back(r.params + " " + std::to_string(r.showCommand));
        EXPECT_EQ(started, c.expected.started);
        std::vector<std::string> boxes;
        for (const win16test::Modal& m : win16test::ModalLog()) {
            if (m.kind == win16test::ModalKind::MessageBox)
                boxes.push_back(m.text);
        }
        EXPECT_EQ(boxes, c.expected.boxes);

        EXPECT_EQ(signals, c.expected.signals);

        // Every record read comes back, in time order, with its bytes as
        // they were; free slots stay behind the entries in use.
        EXPECT_EQ(0, memcmp(&loadedSettings, &settings, sizeof settings));
        auto bytesOf = [](const RegistEntry& e) { return std::string((const char*)&e, sizeof e); };
        std::vector<std::string> before, after;
        for (int i = 0; i < RegistSlotCount; ++i) {
            before.push_back(bytesOf(written[i]));
            after.push_back(bytesOf(loaded[i]));
        }
        size_t inUse = c.expected.lines.size();
        for (size_t i = 0; i < (size_t)RegistSlotCount; ++i)
            EXPECT_EQ(loaded[i].title[0] != '\0', i < inUse) << "slot " << i;
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_TRUE(before == after) << "the load or the sort changed a record";
        std::string file = ReadFile(profile);
        std::string expectedFile = std::string("PROFILE\0", 8);
        for (const RegistEntry& e : loaded)
            expectedFile += bytesOf(e);
        expectedFile.append((const char*)&settings, sizeof settings);
        EXPECT_TRUE(file == expectedFile) << "the save did not write back what was read";
        TearDown();
    }
}

}  // namespace
