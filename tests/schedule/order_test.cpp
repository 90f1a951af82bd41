// SPDX-License-Identifier: MIT

// The table's sort: time order, every day before the weekdays, titles by
// their bytes, free slots last, the new place of a given slot, and the
// failure to get memory for sorting.
#include "schedule/order.h"

#include "schedule_fixture.h"

namespace {

class SortTest : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        memset(table, 0, sizeof table);
    }

    // An entry with every field filled, so that a sort that moved only part
    // of an entry shows.
    RegistEntry& Put(int slot, int16_t hour, int16_t minute, int16_t day, const char* title)
    {
        RegistEntry& e = table[slot];
        memset(&e, 0, sizeof e);
        FillTitle(e, title);
        snprintf(e.command, sizeof e.command, "/usr/bin/prog%d", slot);
        snprintf(e.params, sizeof e.params, "--slot=%d", slot);
        snprintf(e.workDir, sizeof e.workDir, "/home/user/%d", slot);
        e.day = day;
        e.hour = hour;
        e.minute = minute;
        e.startMinimized = (int16_t)(slot & 1);
        e.timeSignal = (int16_t)((slot >> 1) & 1);
        return e;
    }

    // The slots in use must be exactly 0 to expected.size() - 1, holding
    // the expected entries whole, and every other slot free.
    void ExpectTable(const std::vector<RegistEntry>& expected)
    {
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(0, memcmp(&expected[i], &table[i], sizeof(RegistEntry)))
                << "slot " << i << " holds " << std::string(table[i].title, FieldLength(table[i].title, TitleWidth));
        for (int i = (int)expected.size(); i < RegistSlotCount; ++i)
            EXPECT_EQ('\0', table[i].title[0]) << "slot " << i << " should be free";
    }
};

TEST_F(SortTest, TimeThenEveryDayThenWeekdaysSundayFirst)
{
    RegistEntry saturdayLate = Put(3, 23, 59, DaySaturday, "夜");
    RegistEntry sunday = Put(7, 0, 0, DaySunday, "日曜");
    RegistEntry everyDay = Put(12, 0, 0, DayEveryDay, "毎日");
    RegistEntry monday = Put(20, 0, 0, 1, "月曜");
    RegistEntry earlyMinute = Put(29, 0, 1, DayEveryDay, "一分");
    RegistEntry noon = Put(0, 12, 0, 3, "昼");

    SortRegistTable(0);
    ExpectTable({everyDay, sunday, monday, earlyMinute, noon, saturdayLate});
}

// Titles compare as unsigned bytes: the lead byte of a double-byte
// character sorts after every ASCII letter, and a prefix before the longer
// title.
TEST_F(SortTest, EqualTimeAndDaySortByTitleBytes)
{
    RegistEntry kanji = Put(1, 7, 30, 2, "日報");
    RegistEntry b = Put(4, 7, 30, 2, "b");
    RegistEntry ab = Put(9, 7, 30, 2, "ab");
    RegistEntry a = Put(15, 7, 30, 2, "a");
    RegistEntry nichi = Put(16, 7, 30, 2, "日");

    SortRegistTable(0);
    ExpectTable({a, ab, b, nichi, kanji});
}

TEST_F(SortTest, FreeSlotsBetweenUsedOnesGoBehind)
{
    std::vector<RegistEntry> expected;
    // Used entries in every third slot, latest first, as after deletes.
    for (int slot = 0, n = 0; slot < RegistSlotCount; slot += 3, ++n)
        Put(slot, (int16_t)(20 - n), 15, DayEveryDay, "x");
    for (int slot = 27; slot >= 0; slot -= 3)
        expected.push_back(table[slot]);
    // A deleted entry is all zeros; leave one with stale fields too.
    table[1].hour = 1;
    table[1].command[0] = 'c';
    RegistEntry stale = table[1];

    SortRegistTable(0);
    ExpectTable(expected);
    bool staleKept = false;
    for (int i = (int)expected.size(); i < RegistSlotCount; ++i)
        staleKept = staleKept || memcmp(&table[i], &stale, sizeof stale) == 0;
    EXPECT_TRUE(staleKept) << "free slots are moved, not rebuilt";
}

TEST_F(SortTest, ReturnsTheNewPlaceOfTheKeySlot)
{
    struct Case {
        int16_t keySlot;
        int16_t expected;
    };
    // Filled below as: slot 3 -> 23:59 Sat, 7 -> 00:00 Sun, 12 -> 00:00 every day,
    // 20 -> 08:00 Mon.
    const Case cases[] = {{12, 0}, {7, 1}, {20, 2}, {3, 3}};
    for (const Case& c : cases) {
        memset(table, 0, sizeof table);
        Put(3, 23, 59, DaySaturday, "夜");
        Put(7, 0, 0, DaySunday, "日曜");
        Put(12, 0, 0, DayEveryDay, "毎日");
        Put(20, 8, 0, 1, "月曜");
        char title[TitleWidth];
        memcpy(title, table[c.keySlot].title, sizeof title);

        int16_t position = SortRegistTable(c.keySlot);
        EXPECT_EQ(c.expected, position) << "key slot " << c.keySlot;
        EXPECT_EQ(0, memcmp(title, table[position].title, sizeof title)) << "key slot " << c.keySlot;
    }
}

// Fields out of range come only from a foreign file.  Such entries must not
// overrun the key or read past the title, and must still sort before every
// free slot although their keys compare above the free slots' "99999".
TEST_F(SortTest, ForeignFieldsStaySafeAndBeforeFreeSlots)
{
    RegistEntry& beyond = Put(2, 99, 99, 8, "");
    memset(beyond.title, 'Z', sizeof beyond.title);  // no 0 byte in the title
    RegistEntry high = beyond;
    // In the last slot, an unbounded key would run past the end of the keys.
    RegistEntry& negative = Put(29, -32768, 32767, -1, "");
    memset(negative.title, 'A', sizeof negative.title);
    RegistEntry low = negative;
    RegistEntry ordinary = Put(25, 8, 30, 1, "朝");

    int16_t position = SortRegistTable(2);
    ExpectTable({low, ordinary, high});
    EXPECT_EQ(2, position);
}

TEST_F(SortTest, NoMemoryLeavesTheTableAsItWas)
{
    Put(5, 23, 0, 1, "遅い");
    Put(9, 1, 0, 1, "早い");
    RegistEntry before[RegistSlotCount];
    memcpy(before, table, sizeof table);
    AnswerMessageBoxes(IDOK);

    win16test::FailNextAllocations(1);
    EXPECT_EQ(0, SortRegistTable(9));

    EXPECT_EQ(0, memcmp(before, table, sizeof table));
    const auto& log = win16test::ModalLog();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(win16test::ModalKind::MessageBox, log[0].kind);
    EXPECT_EQ("ソートに必要なメモリが確保できません\nただちに終了してください", log[0].text);
    EXPECT_TRUE(log[0].captionGiven);
    EXPECT_EQ("ドーンコール", log[0].caption);
    EXPECT_EQ(MB_ICONEXCLAMATION | MB_OK, log[0].style);
    EXPECT_EQ(0, log[0].owner);

    // The failure was for one allocation only: the next sort works.
    EXPECT_EQ(0, SortRegistTable(9));
    EXPECT_EQ(0, memcmp(before[9].title, table[0].title, TitleWidth));
}

}  // namespace
