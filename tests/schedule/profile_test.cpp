// SPDX-License-Identifier: MIT

// The profile file: its name beside the executable, the round trip of all
// 13,348 bytes, damaged, unreadable and missing files, a file written by
// hand, and saves that fail on the way and are retried or cancelled or whose
// last step cannot be confirmed.
#include <signal.h>
#include <sys/resource.h>

#include <climits>
#include <memory>

#include "schedule_fixture.h"

namespace {

constexpr size_t FileBytes = 13348;

class ProfileTest : public ScheduleTest {
protected:
    // Every slot and every settings byte different from the defaults and
    // from each other, with CP932 titles among them.
    void FillVaried()
    {
        static const char* const titles[] = {"朝会", "表示テスト", "ソフト起動", "a", "予定表"};
        for (int i = 0; i < RegistSlotCount; ++i) {
            RegistEntry& e = table[i];
            memset(&e, 0, sizeof e);
            snprintf(e.title, sizeof e.title, "%s%d", titles[i % 5], i);
            snprintf(e.command, sizeof e.command, "/opt/予定/bin/tool%d", i);
            snprintf(e.params, sizeof e.params, "-n %d \"引数\"", i);
            snprintf(e.workDir, sizeof e.workDir, "/home/利用者/%d", i);
            e.day = (int16_t)(i % 8);
            e.hour = (int16_t)(i % 24);
            e.minute = (int16_t)((i * 7) % 60);
            e.startMinimized = (int16_t)(i & 1);
            e.timeSignal = (int16_t)((i / 2) & 1);
        }
        memset(table[29].title, 'T', TitleWidth - 1);  // the longest title
        unsigned char* settings = (unsigned char*)&ProfileSettings;
        for (size_t i = 0; i < sizeof ProfileSettings; ++i)
            settings[i] = (unsigned char)(i * 3 + 1);
    }

    static std::vector<unsigned char> Bytes(const void* data, size_t size)
    {
        const unsigned char* p = (const unsigned char*)data;
        return std::vector<unsigned char>(p, p + size);
    }

    // Files that a save left beside the profile.
    static std::vector<std::string> Leftovers() { return ReplacementFiles(); }
};

TEST_F(ProfileTest, PathIsTheExecutablesWithExtensionPFB)
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    std::string module(exe);
    std::string folder = module.substr(0, module.rfind('/') + 1);

    std::string path = Native(ProfilePath("PFB"));
    EXPECT_EQ(folder + "test_schedule.PFB", path);
    EXPECT_EQ(folder + "test_schedule.INI", Native(ProfilePath(nullptr)));
}

TEST_F(ProfileTest, SavedFileReloadsUnchanged)
{
    FillVaried();
    std::vector<unsigned char> expected = ExpectedFile();
    RegistEntry savedTable[RegistSlotCount];
    memcpy(savedTable, table, sizeof table);
    SettingsRecord savedSettings = ProfileSettings;

    SaveProfile();
    std::vector<unsigned char> file = ReadBytes(ProfileFile());
    ASSERT_EQ(FileBytes, file.size());
    EXPECT_EQ(0, memcmp("PROFILE\0", file.data(), 8));
    EXPECT_TRUE(file == expected);
    EXPECT_TRUE(Leftovers().empty());

    memset(table, Pattern, sizeof table);
    ProfileSettings = InitialSettings;
    LoadProfile();
    EXPECT_EQ(0, memcmp(savedTable, table, sizeof table));
    EXPECT_EQ(0, memcmp(&savedSettings, &ProfileSettings, sizeof ProfileSettings));
    EXPECT_TRUE(win16test::ModalLog().empty());
    EXPECT_FALSE(TakeQuitRequest());
}

TEST_F(ProfileTest, EmptyTableIsSavedWhole)
{
    memset(table, 0, sizeof table);
    SaveProfile();
    std::vector<unsigned char> file = ReadBytes(ProfileFile());
    ASSERT_EQ(FileBytes, file.size());
    EXPECT_TRUE(file == ExpectedFile());
}

// An existing profile is replaced whole, also by a save of the same size.
TEST_F(ProfileTest, SaveReplacesTheOldFile)
{
    WriteBytes(ProfileFile(), std::vector<unsigned char>(20000, 0x55));
    FillVaried();
    SaveProfile();
    EXPECT_TRUE(ReadBytes(ProfileFile()) == ExpectedFile());
}

TEST_F(ProfileTest, MissingFileGivesEmptyTableAndDefaults)
{
    LoadProfile();
    EXPECT_TRUE(TableIsZero());
    EXPECT_EQ(0, memcmp(&InitialSettings, &ProfileSettings, sizeof ProfileSettings));
    EXPECT_TRUE(win16test::ModalLog().empty());
    EXPECT_FALSE(TakeQuitRequest());
    EXPECT_FALSE(PathExists(ProfileFile())) << "loading writes nothing";
}

TEST_F(ProfileTest, DamagedFileIsReportedAndLeftAlone)
{
    std::vector<unsigned char> valid = Bytes("PROFILE", 8);
    valid.resize(FileBytes, 0x41);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> wrongMagic = valid, noZero = valid;
    wrongMagic[0] = 'p';
    noZero[7] = '1';
    const Case cases[] = {
        {"wrong magic", wrongMagic},
        {"PROFILE and a byte other than 0", noZero},
        {"empty file", {}},
        {"magic cut short", Bytes("PROFILE", 7)},
        {"magic only", Bytes("PROFILE", 8)},
        {"table cut short", std::vector<unsigned char>(valid.begin(), valid.begin() + 8 + 5000)},
        {"one byte short", std::vector<unsigned char>(valid.begin(), valid.end() - 1)},
    };
    const std::string expectedText =
        "初期化ファイル[DAWNCALL.PFB]は存在しますが、\n異常を発見しました。削除して再起動してください。";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(ProfileFile(), c.bytes);
        memset(table, Pattern, sizeof table);
        ProfileSettings = InitialSettings;
        win16test::ClearModalLog();
        AnswerMessageBoxes(IDOK);

        LoadProfile();

        const auto& log = win16test::ModalLog();
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(win16test::ModalKind::MessageBox, log[0].kind);
        EXPECT_EQ(expectedText, log[0].text);
        EXPECT_FALSE(log[0].captionGiven);
        EXPECT_EQ(MB_ICONEXCLAMATION, log[0].style);
        EXPECT_EQ(hMainWnd, log[0].owner);
        EXPECT_TRUE(TakeQuitRequest());
        EXPECT_TRUE(TableIsZero());
        EXPECT_EQ(0, memcmp(&InitialSettings, &ProfileSettings, sizeof ProfileSettings));
        EXPECT_TRUE(ReadBytes(ProfileFile()) == c.bytes);
    }
}

static void Put16(std::vector<unsigned char>& file, size_t offset, int value)
{
    file[offset] = (unsigned char)(value & 0xFF);
    file[offset + 1] = (unsigned char)((value >> 8) & 0xFF);
}

static void Put32(std::vector<unsigned char>& file, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[offset + i] = (unsigned char)(value >> (8 * i));
}

static void PutText(std::vector<unsigned char>& file, size_t offset, const std::string& text)
{
    std::copy(text.begin(), text.end(), file.begin() + (long)offset);
}

// A file put together byte by byte from the format, as another copy of the
// program would have written it; trailing bytes after the settings do not
// matter.
TEST_F(ProfileTest, HandWrittenFileLoadsIntoTheFields)
{
    std::vector<unsigned char> file(FileBytes, 0);
    PutText(file, 0, std::string("PROFILE\0", 8));
    // Slot 0: 朝礼 (CP932 92 A9 97 E7), weekdays Monday 08:30, minimized.
    const size_t slot0 = 8;
    PutText(file, slot0, "\x92\xA9\x97\xE7");
    PutText(file, slot0 + 48, "/usr/bin/xclock");
    PutText(file, slot0 + 176, "-digital -update 1");
    PutText(file, slot0 + 304, "/tmp");
    Put16(file, slot0 + 432, 1);
    Put16(file, slot0 + 434, 8);
    Put16(file, slot0 + 436, 30);
    Put16(file, slot0 + 438, 1);
    Put16(file, slot0 + 440, 0);
    // Slot 2: 表示 (CP932 95 5C 8E A6, whose second byte is a backslash),
    // every day 23:59, a time signal.
    const size_t slot2 = 8 + 2 * 442;
    PutText(file, slot2, "\x95\x5C\x8E\xA6");
    Put16(file, slot2 + 432, 7);
    Put16(file, slot2 + 434, 23);
    Put16(file, slot2 + 436, 59);
    Put16(file, slot2 + 440, 1);
    // The settings.
    const size_t settings = 8 + 13260;
    Put16(file, settings + 0, 12);
    Put16(file, settings + 2, 4);
    Put16(file, settings + 4, 0);
    Put16(file, settings + 6, 10);
    Put32(file, settings + 8, 0x00123456);
    Put32(file, settings + 12, 0x00ABCDEF);
    for (int i = 0; i < 16; ++i)
        Put32(file, settings + 16 + 4 * i, 0x00010203u * (uint32_t)i);

    for (size_t extra : {0, 100}) {
        SCOPED_TRACE(extra);
        std::vector<unsigned char> bytes = file;
        bytes.insert(bytes.end(), extra, 0xEE);
        WriteBytes(ProfileFile(), bytes);
        memset(table, Pattern, sizeof table);
        ProfileSettings = InitialSettings;

        LoadProfile();

        const RegistEntry& a = table[0];
        EXPECT_STREQ("朝礼", a.title);
        EXPECT_STREQ("/usr/bin/xclock", a.command);
        EXPECT_STREQ("-digital -update 1", a.params);
        EXPECT_STREQ("/tmp", a.workDir);
        EXPECT_EQ(1, a.day);
        EXPECT_EQ(8, a.hour);
        EXPECT_EQ(30, a.minute);
        EXPECT_EQ(1, a.startMinimized);
        EXPECT_EQ(0, a.timeSignal);
        EXPECT_EQ('\0', table[1].title[0]);
        const RegistEntry& b = table[2];
        EXPECT_STREQ("表示", b.title);
        EXPECT_EQ(DayEveryDay, b.day);
        EXPECT_EQ(23, b.hour);
        EXPECT_EQ(59, b.minute);
        EXPECT_EQ(1, b.timeSignal);
        EXPECT_EQ(12, ProfileSettings.watchInterval);
        EXPECT_EQ(4, ProfileSettings.signalPosition);
        EXPECT_EQ(0, ProfileSettings.autoErase);
        EXPECT_EQ(10, ProfileSettings.eraseSeconds);
        EXPECT_EQ(0x00123456u, ProfileSettings.signalTextColor);
        EXPECT_EQ(0x00ABCDEFu, ProfileSettings.signalBackColor);
        EXPECT_EQ(0x00000000u, ProfileSettings.customColors[0]);
        EXPECT_EQ(0x000F1E2Du, ProfileSettings.customColors[15]);
        EXPECT_TRUE(win16test::ModalLog().empty());
        EXPECT_FALSE(TakeQuitRequest());
    }
}

// Keeps the file-size limit low (writes beyond it fail with EFBIG instead of
// killing the process) until Lift() or the end of the scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = signal(SIGXFSZ, SIG_IGN);
        struct rlimit low = saved_;
        low.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &low) == 0;
    }
    ~FileSizeLimit() { Lift(); }
    bool Active() const { return active_; }
    void Lift()
    {
        if (!active_)
            return;
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previousHandler_);
        active_ = false;
    }

private:
    struct rlimit saved_;
    void (*previousHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

// No descriptor can be had until Lift() or the end of the scope: every open
// fails with "too many open files".
class NoMoreFiles {
public:
    NoMoreFiles()
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        struct rlimit none = saved_;
        none.rlim_cur = 0;
        active_ = setrlimit(RLIMIT_NOFILE, &none) == 0;
    }
    ~NoMoreFiles() { Lift(); }
    bool Active() const { return active_; }
    void Lift()
    {
        if (active_)
            setrlimit(RLIMIT_NOFILE, &saved_);
        active_ = false;
    }

private:
    struct rlimit saved_;
    bool active_ = false;
};

// A profile that is there but cannot be read is named with the reason, the
// program is asked to end, and the file stays as it was.
TEST_F(ProfileTest, UnreadableFileIsReportedAndLeftAlone)
{
    struct Case {
        const char* name;
        bool folder;  // a folder in the profile's place, else a valid file while no file can be opened
        const char* reason;
    };
    const Case cases[] = {
        {"a folder", true, "同じ名前のフォルダがあります"},
        {"too many open files", false, "開いているファイルが多すぎます"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveProfileFiles();
        FillVaried();
        std::vector<unsigned char> file = ExpectedFile();
        if (c.folder) {
            ASSERT_EQ(0, mkdir(ProfileFile().c_str(), 0755));
            WriteBytes(ProfileFile() + "/keep", {1, 2, 3});
        } else {
            WriteBytes(ProfileFile(), file);
        }
        memset(table, Pattern, sizeof table);
        ProfileSettings = InitialSettings;
        win16test::ClearModalLog();
        AnswerMessageBoxes(IDOK);

        {
            std::unique_ptr<NoMoreFiles> limit;
            if (!c.folder) {
                limit = std::make_unique<NoMoreFiles>();
                ASSERT_TRUE(limit->Active());
            }
            LoadProfile();
        }

        const auto& log = win16test::ModalLog();
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(win16test::ModalKind::MessageBox, log[0].kind);
        EXPECT_EQ("設定ファイル[" + ProfilePath() + "]を読み込めませんでした。\n原因: " + c.reason +
                      "\n原因を取り除いてから再起動してください。",
                  log[0].text);
        EXPECT_TRUE(log[0].captionGiven);
        EXPECT_EQ("ドーンコール", log[0].caption);
        EXPECT_EQ(MB_ICONEXCLAMATION, log[0].style);
        EXPECT_EQ(hMainWnd, log[0].owner);
        EXPECT_TRUE(TakeQuitRequest());
        EXPECT_TRUE(TableIsZero());
        EXPECT_EQ(0, memcmp(&InitialSettings, &ProfileSettings, sizeof ProfileSettings));
        if (c.folder) {
            EXPECT_TRUE(ReadBytes(ProfileFile() + "/keep") == std::vector<unsigned char>({1, 2, 3}));
        } else {
            EXPECT_TRUE(ReadBytes(ProfileFile()) == file);
        }
    }
}

// When the new file is in place but the folder's flush fails, the save is
// not offered again: the user is told that it could not be confirmed.
TEST_F(ProfileTest, FolderFlushFailureAfterTheRenameIsNotAFailedSave)
{
    memset(table, 0, sizeof table);
    FillTitle(table[0], "古い予定");
    SaveProfile();
    FillVaried();
    std::vector<unsigned char> expected = ExpectedFile();
    win16test::ClearModalLog();
    AnswerMessageBoxes(IDOK);
    win16test::FailNextFolderFlushes(1);

    SaveProfile();

    const auto& log = win16test::ModalLog();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("設定ファイルを保存しましたが、ディスクへの書き込みを確認できませんでした。", log[0].text);
    EXPECT_EQ("ドーンコール", log[0].caption);
    EXPECT_EQ(MB_OK | MB_ICONEXCLAMATION, log[0].style);
    EXPECT_EQ(hMainWnd, log[0].owner);
    EXPECT_TRUE(ReadBytes(ProfileFile()) == expected);
    EXPECT_TRUE(Leftovers().empty());

    // The next save, whose flush succeeds, says nothing.
    win16test::ClearModalLog();
    SaveProfile();
    EXPECT_TRUE(win16test::ModalLog().empty());
}

// A save that fails on the way, by a real obstacle in the file system.
enum class Obstacle {
    NoMoreFiles,      // the new file cannot be created
    DiskFull,         // the writes stop short
    ProfileIsFolder,  // the new file cannot take the profile's place
};

struct FailedSave {
    const char* name;
    Obstacle obstacle;
};

void PrintTo(const FailedSave& save, std::ostream* out)
{
    *out << save.name;
}

class SaveFailureTest : public ProfileTest, public ::testing::WithParamInterface<FailedSave> {
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        // An old profile of other contents that a failed save must keep.
        memset(table, 0, sizeof table);
        FillTitle(table[0], "古い予定");
        if (GetParam().obstacle != Obstacle::ProfileIsFolder) {
            SaveProfile();
            oldFile = ReadBytes(ProfileFile());
            ASSERT_EQ(FileBytes, oldFile.size());
        }
        FillVaried();
    }

    void PutObstacle()
    {
        switch (GetParam().obstacle) {
        case Obstacle::NoMoreFiles:
            noMoreFiles = std::make_unique<NoMoreFiles>();
            ASSERT_TRUE(noMoreFiles->Active());
            break;
        case Obstacle::DiskFull:
            limit = std::make_unique<FileSizeLimit>(4096);
            ASSERT_TRUE(limit->Active());
            break;
        case Obstacle::ProfileIsFolder:
            ASSERT_EQ(0, mkdir(ProfileFile().c_str(), 0755));
            WriteBytes(ProfileFile() + "/keep", {1, 2, 3});
            break;
        }
    }

    void RemoveObstacle()
    {
        LiftLimits();
        if (GetParam().obstacle == Obstacle::ProfileIsFolder)
            RemovePath(ProfileFile());
    }

    // The old profile as it was before the save began.
    void ExpectOldProfileKept()
    {
        if (GetParam().obstacle == Obstacle::ProfileIsFolder) {
            EXPECT_TRUE(ReadBytes(ProfileFile() + "/keep") == std::vector<unsigned char>({1, 2, 3}));
        } else {
            EXPECT_TRUE(ReadBytes(ProfileFile()) == oldFile);
        }
    }

    static void ExpectSaveFailedBox(const win16test::Modal& m)
    {
        EXPECT_EQ(win16test::ModalKind::MessageBox, m.kind);
        // The first line as it always was; the file and the reason beneath.
        EXPECT_EQ(m.text.rfind("設定ファイルがオープン出来ません\n" + ProfileFile() + "\n原因: ", 0), 0u) << m.text;
        EXPECT_FALSE(m.captionGiven);
        EXPECT_EQ(MB_RETRYCANCEL | MB_ICONEXCLAMATION, m.style);
        EXPECT_EQ(hMainWnd, m.owner);
    }

    void LiftLimits()
    {
        if (limit)
            limit->Lift();
        if (noMoreFiles)
            noMoreFiles->Lift();
    }

    std::vector<unsigned char> oldFile;
    std::unique_ptr<FileSizeLimit> limit;
    std::unique_ptr<NoMoreFiles> noMoreFiles;
};

TEST_P(SaveFailureTest, RetryAfterTheObstacleIsGoneSaves)
{
    PutObstacle();
    std::vector<unsigned char> expected = ExpectedFile();
    int boxes = 0;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        ++boxes;
        ExpectSaveFailedBox(m);
        // While the box is up the old profile is still there and nothing
        // of the failed attempt is left.
        LiftLimits();
        ExpectOldProfileKept();
        EXPECT_TRUE(Leftovers().empty());
        RemoveObstacle();
        return IDRETRY;
    });

    SaveProfile();

    EXPECT_EQ(1, boxes);
    EXPECT_TRUE(ReadBytes(ProfileFile()) == expected);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_P(SaveFailureTest, CancelKeepsTheOldFileAndTheChangeInMemory)
{
    PutObstacle();
    RegistEntry changed[RegistSlotCount];
    memcpy(changed, table, sizeof table);
    int boxes = 0;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        ++boxes;
        ExpectSaveFailedBox(m);
        return IDCANCEL;
    });

    SaveProfile();
    LiftLimits();

    EXPECT_EQ(1, boxes);
    ExpectOldProfileKept();
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(0, memcmp(changed, table, sizeof table));
}

// Retry while the obstacle stays asks again; each failed attempt cleans up.
TEST_P(SaveFailureTest, RetryWhileItStillFailsAsksAgain)
{
    PutObstacle();
    int boxes = 0;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        ExpectSaveFailedBox(m);
        return ++boxes < 3 ? IDRETRY : IDCANCEL;
    });

    SaveProfile();
    LiftLimits();

    EXPECT_EQ(3, boxes);
    ExpectOldProfileKept();
}

INSTANTIATE_TEST_SUITE_P(Obstacles, SaveFailureTest,
                         ::testing::Values(FailedSave{"NoMoreFiles", Obstacle::NoMoreFiles},
                                           FailedSave{"DiskFull", Obstacle::DiskFull},
                                           FailedSave{"ProfileIsFolder", Obstacle::ProfileIsFolder}),
                         [](const ::testing::TestParamInfo<FailedSave>& info) { return std::string(info.param.name); });

}  // namespace
