// SPDX-License-Identifier: MIT

// The records' layout in memory (which is also the profile file's), the
// default settings, the day labels, the free-slot search and the reading of
// fixed-width text fields.
#include "schedule_fixture.h"

namespace {

// Where each field of an entry lies and how wide it is, from the file format.
struct FieldPlace {
    const char* name;
    size_t offset;
    size_t width;
    size_t actualOffset;
    size_t actualWidth;
};

#define PLACE(record, field, offset, width)                                                                            \
    FieldPlace                                                                                                         \
    {                                                                                                                  \
#field, offset, width, offsetof(record, field), sizeof(((record*)nullptr)->field)                              \
    }

// Checks each field's place and width, and that they follow one another
// without a gap; returns where the last one ends.
template <size_t N> size_t ExpectFieldsInPlace(const FieldPlace (&places)[N])
{
    size_t end = 0;
    for (const FieldPlace& p : places) {
        EXPECT_EQ(p.offset, p.actualOffset) << p.name;
        EXPECT_EQ(p.width, p.actualWidth) << p.name;
        EXPECT_EQ(end, p.actualOffset) << "gap before " << p.name;
        end = p.actualOffset + p.actualWidth;
    }
    return end;
}

TEST(RecordLayout, EntryFieldsLieWhereTheFileHasThem)
{
    const FieldPlace places[] = {
        PLACE(RegistEntry, title, 0, 48),       PLACE(RegistEntry, command, 48, 128),
        PLACE(RegistEntry, params, 176, 128),   PLACE(RegistEntry, workDir, 304, 128),
        PLACE(RegistEntry, day, 432, 2),        PLACE(RegistEntry, hour, 434, 2),
        PLACE(RegistEntry, minute, 436, 2),     PLACE(RegistEntry, startMinimized, 438, 2),
        PLACE(RegistEntry, timeSignal, 440, 2),
    };
    size_t end = ExpectFieldsInPlace(places);
    EXPECT_EQ(442u, sizeof(RegistEntry));
    EXPECT_EQ(end, sizeof(RegistEntry));
    EXPECT_EQ(13260, RegistTableBytes);
}

TEST(RecordLayout, SettingsFieldsLieWhereTheFileHasThem)
{
    const FieldPlace places[] = {
        PLACE(SettingsRecord, watchInterval, 0, 2),   PLACE(SettingsRecord, signalPosition, 2, 2),
        PLACE(SettingsRecord, autoErase, 4, 2),       PLACE(SettingsRecord, eraseSeconds, 6, 2),
        PLACE(SettingsRecord, signalTextColor, 8, 4), PLACE(SettingsRecord, signalBackColor, 12, 4),
        PLACE(SettingsRecord, customColors, 16, 64),
    };
    size_t end = ExpectFieldsInPlace(places);
    EXPECT_EQ(80u, sizeof(SettingsRecord));
    EXPECT_EQ(end, sizeof(SettingsRecord));
}

// The integers are stored low byte first: what the program writes into a
// field is what another reader of the file finds at that offset.
TEST(RecordLayout, IntegersAreLittleEndianBytes)
{
    RegistEntry entry;
    memset(&entry, 0, sizeof entry);
    entry.day = 0x0102;
    entry.hour = 0x0304;
    entry.minute = 0x0506;
    entry.startMinimized = 0x0708;
    entry.timeSignal = -2;
    const unsigned char expected[] = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07, 0xFE, 0xFF};
    EXPECT_EQ(0, memcmp(expected, (const unsigned char*)&entry + 432, sizeof expected));

    SettingsRecord settings;
    memset(&settings, 0, sizeof settings);
    settings.signalTextColor = RGB(0x11, 0x22, 0x33);
    settings.customColors[15] = 0x00ABCDEF;
    const unsigned char* bytes = (const unsigned char*)&settings;
    const unsigned char color[] = {0x11, 0x22, 0x33, 0x00};
    const unsigned char last[] = {0xEF, 0xCD, 0xAB, 0x00};
    EXPECT_EQ(0, memcmp(color, bytes + 8, 4));
    EXPECT_EQ(0, memcmp(last, bytes + 76, 4));
}

// The settings block as the program starts, byte by byte.
TEST(RecordLayout, DefaultSettings)
{
    struct Default {
        const char* name;
        size_t offset;
        std::vector<unsigned char> bytes;
    };
    const Default defaults[] = {
        {"watchInterval 5", 0, {0x05, 0x00}},
        {"signalPosition centre", 2, {0x02, 0x00}},
        {"autoErase on", 4, {0x01, 0x00}},
        {"eraseSeconds 3", 6, {0x03, 0x00}},
        {"signalTextColor 0x00FF8080", 8, {0x80, 0x80, 0xFF, 0x00}},
        {"signalBackColor 0x00800000", 12, {0x00, 0x00, 0x80, 0x00}},
    };
    const unsigned char* bytes = (const unsigned char*)&InitialSettings;
    for (const Default& d : defaults)
        EXPECT_EQ(0, memcmp(d.bytes.data(), bytes + d.offset, d.bytes.size())) << d.name;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0x00FFFFFFu, InitialSettings.customColors[i]) << "custom colour " << i;
}

TEST(DayLabels, EveryCodeHasItsLabel)
{
    const char* const expected[8] = {"日", "月", "火", "水", "木", "金", "土", "--"};
    for (int day = 0; day < 8; ++day) {
        EXPECT_STREQ(expected[day], DayNames[day]) << day;
        EXPECT_STREQ(expected[day], DayName(day)) << day;
    }
}

TEST(DayLabels, CodesFromForeignFilesShowAsUnknown)
{
    for (int day : {-32768, -1, 8, 9, 32767})
        EXPECT_STREQ("??", DayName(day)) << day;
}

class FreeSlotTest : public ScheduleTest { };

TEST_F(FreeSlotTest, LowestSlotWithEmptyTitle)
{
    struct Case {
        const char* name;
        std::vector<int> used;  // slots given a title; all others are emptied
        bool othersHoldData;    // free slots keep the pattern in all but the title
        int16_t expected;
    };
    std::vector<int> all, allButLast, allButFirst;
    for (int i = 0; i < RegistSlotCount; ++i) {
        all.push_back(i);
        if (i != RegistSlotCount - 1)
            allButLast.push_back(i);
        if (i != 0)
            allButFirst.push_back(i);
    }
    const Case cases[] = {
        {"empty table", {}, false, 0},
        {"full table", all, false, -1},
        {"first five used", {0, 1, 2, 3, 4}, false, 5},
        {"a gap after a delete", {0, 1, 3}, false, 2},
        {"only the last free", allButLast, false, 29},
        {"title empty, other fields set", allButFirst, true, 0},
    };
    for (const Case& c : cases) {
        for (int slot = 0; slot < RegistSlotCount; ++slot) {
            if (c.othersHoldData)
                memset(&table[slot], Pattern, sizeof table[slot]);
            else
                memset(&table[slot], 0, sizeof table[slot]);
            table[slot].title[0] = '\0';
        }
        for (int slot : c.used)
            FillTitle(table[slot], "予定");
        EXPECT_EQ(c.expected, FindFreeSlot()) << c.name;
    }
}

// A text field read from a foreign file need not end inside its width; its
// text is then taken as cut at the width and nothing beyond it is read.
TEST(TextFields, FieldIsNeverReadBeyondItsWidth)
{
    RegistEntry entry;
    memset(&entry, 'B', sizeof entry);
    struct Case {
        const char* name;
        std::string title;  // the title field's bytes (the rest stays 'B')
        std::string expected;
    };
    const std::string fullWidth(48, 'A');
    const Case cases[] = {
        {"ordinary text", std::string("朝会", 4) + '\0', "朝会"},
        {"47 bytes and its 0", std::string(47, 'x') + '\0', std::string(47, 'x')},
        {"48 bytes without a 0", fullWidth, fullWidth},
        // A lead byte in the last place would pair with the next field's
        // first byte; the cut drops it instead.
        {"ends in a lead byte", std::string(47, 'y') + "\x93", std::string(47, 'y')},
        {"empty", std::string(1, '\0'), ""},
    };
    for (const Case& c : cases) {
        memset(entry.title, 'B', sizeof entry.title);
        memcpy(entry.title, c.title.data(), c.title.size());
        char copy[TitleWidth + 1];
        memset(copy, 'Z', sizeof copy);
        int length = CopyField(copy, entry.title, TitleWidth);
        EXPECT_EQ(c.expected, std::string(copy)) << c.name;
        EXPECT_EQ((int)c.expected.size(), length) << c.name;
        EXPECT_EQ((int)c.expected.size(), FieldLength(entry.title, TitleWidth)) << c.name;
    }
}

}  // namespace
