// SPDX-License-Identifier: MIT

// What may stand in the profile file's place besides a file of our own, and
// what a save must not do to it: a file the user may not read, a symbolic
// link that loops, a FIFO, a folder; a symbolic link to the real profile; a
// link planted where the save writes its new file; files that killed saves
// left; and the mode and owner of the file being replaced.  Each is met by
// the saver (a real process, started as another user where it matters).
#include <pwd.h>
#include <grp.h>

#include <algorithm>

#include "child.h"
#include "generation.h"

namespace reliability {
namespace {

const std::string ProfileName = "profile_saver.PFB";

// What a path is, without following it: its kind, mode, owner, and its
// link text or contents.  Two equal snapshots mean nothing touched it.
struct Snapshot {
    bool exists = false;
    mode_t type = 0;
    mode_t mode = 0;
    uid_t user = 0;
    gid_t group = 0;
    std::string link;
    std::vector<unsigned char> bytes;
    bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& s, std::ostream* out)
{
    *out << (s.exists ? "" : "absent ") << std::oct << "type " << s.type << " mode " << s.mode << std::dec << " owner "
         << s.user << ":" << s.group << " link \"" << s.link << "\" " << s.bytes.size() << " bytes";
}

Snapshot Take(const fs::path& path)
{
    Snapshot s;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.type = st.st_mode & S_IFMT;
    s.mode = st.st_mode & 07777;
    s.user = st.st_uid;
    s.group = st.st_gid;
    if (S_ISLNK(st.st_mode)) {
        std::error_code error;
        s.link = fs::read_symlink(path, error).string();
    } else if (S_ISREG(st.st_mode)) {
        s.bytes = FileBytes(path);
    }
    return s;
}

// The names in a folder, sorted; the lock that a profile's instance holds
// beside it is left out, since every run makes it.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (!name.ends_with(".PFB.lock"))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct User {
    uid_t uid = (uid_t)-1;
    gid_t gid = (gid_t)-1;
};

// The unprivileged user the tests borrow; uid -1 when the system has none.
User Nobody()
{
    User user;
    if (const passwd* pw = getpwnam("nobody")) {
        user.uid = pw->pw_uid;
        user.gid = pw->pw_gid;
    }
    return user;
}

class ProfilePlace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base_.Made());
        // Other users must reach the saver and its folder.
        fs::permissions(base_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
        app_ = base_.Path() / "app";
        fs::create_directories(app_);
        fs::permissions(app_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        saver_ = CopyExecutable(PROFILE_SAVER, app_);
        fs::permissions(saver_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        profile_ = app_ / ProfileName;
    }

    // Starts the saver in its script mode, as user when one is given.
    std::unique_ptr<Child> Start(User user = User(), int fileMask = 022)
    {
        Child::Options options = SaverOptions(base_.Path(), true);
        options.fileMask = fileMask;
        fs::path runtime = base_.Path() / "runtime";
        bool other = user.uid != (uid_t)-1;
        EXPECT_EQ(chown(runtime.c_str(), other ? user.uid : geteuid(), other ? user.gid : getegid()), 0);
        if (other) {
            options.user = user.uid;
            options.group = user.gid;
            options.environment.push_back("HOME=" + runtime.string());
        }
        return std::make_unique<Child>(saver_, std::vector<std::string>{"script"}, options);
    }

    // Asks the saver to put title in slot 0 and save; the answer of the save.
    static std::string SaveTitle(Child& saver, const std::string& title)
    {
        saver.Send("title " + title);
        EXPECT_EQ(saver.Line(), "ok");
        saver.Send("save");
        return saver.Line();
    }

    TempFolder base_{"place"};
    fs::path app_, saver_, profile_;
};

// ---- what cannot be read is reported, and the program ends ----

struct Unreadable {
    const char* name;
    std::function<void(const fs::path& profile)> make;
    const char* reason;
    bool asNobody;
};

const Unreadable UnreadableCases[] = {
    {"a file the user may not read",
     [](const fs::path& profile) {
         std::vector<unsigned char> bytes = GenerationFile(3);
         std::ofstream(profile, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
         fs::permissions(profile, fs::perms::owner_read | fs::perms::owner_write);
     },
     "読み込みが許可されていません", true},
    {"a symbolic link that loops",
     [](const fs::path& profile) {
         fs::create_symlink(ProfileName + ".loop", profile);
         fs::create_symlink(ProfileName, profile.string() + ".loop");
     },
     "シンボリックリンクが循環しています", false},
    {"a FIFO", [](const fs::path& profile) { ASSERT_EQ(mkfifo(profile.c_str(), 0600), 0); },
     "通常のファイルではありません", false},
    {"a folder",
     [](const fs::path& profile) {
         fs::create_directory(profile);
         std::ofstream(profile / "keep") << "the user's";
     },
     "同じ名前のフォルダがあります", false},
};

TEST_F(ProfilePlace, UnreadableProfileIsReportedAndNeverSavedOver)
{
    User nobody = Nobody();
    for (const Unreadable& c : UnreadableCases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        for (const std::string& name : Names(app_)) {
            if (name.rfind(ProfileName, 0) == 0)
                fs::remove_all(app_ / name, ignored);
        }
        if (c.asNobody && nobody.uid == (uid_t)-1) {
            ADD_FAILURE() << "this system has no user nobody";
            continue;
        }
        c.make(profile_);
        Snapshot before = Take(profile_);
        std::vector<std::string> namesBefore = Names(app_);
        Snapshot keep = Take(profile_ / "keep");

        std::unique_ptr<Child> saver = Start(c.asNobody ? nobody : User());
        std::string expectedBox = "box 0030 設定ファイル[" + profile_.string() +
                                  "]を読み込めませんでした。\n原因: " + c.reason +
                                  "\n原因を取り除いてから再起動してください。";
        // The box's text spans lines; the saver tells it as it is.
        std::string told = saver->Line(10000);
        for (int i = 0; i < 2 && told.rfind("box ", 0) == 0; ++i) {
            told.push_back('\n');
            told.append(saver->Line());
        }
        EXPECT_EQ(told, expectedBox);
        if (told == "ready") {
            SaveTitle(*saver, "new");  // what the user would do next
        } else {
            saver->Send("ok");
            EXPECT_EQ(saver->Line(), "quit");
        }
        saver.reset();

        EXPECT_EQ(Take(profile_), before);
        EXPECT_EQ(Take(profile_ / "keep"), keep);
        EXPECT_EQ(Names(app_), namesBefore);
    }
}

// ---- a symbolic link as the profile is saved through ----

struct Linked {
    const char* name;
    std::string link;  // the link's text, relative to the saver's folder or absolute
    bool targetExists;
};

TEST_F(ProfilePlace, LinkedProfileIsSavedThroughTheLink)
{
    fs::path data = base_.Path() / "data";
    fs::create_directories(data / "deeper");
    fs::path chainStep = app_ / "step.PFB";
    const Linked cases[] = {
        {"a relative link", "../data/real.PFB", true},
        {"an absolute link", (data / "real.PFB").string(), true},
        {"a link to a link", "step.PFB", true},
        {"a link whose target is not there yet", "../data/deeper/new.PFB", false},
    };
    for (const Linked& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(profile_, ignored);
        fs::remove(chainStep, ignored);
        fs::remove(data / "real.PFB", ignored);
        fs::remove(data / "deeper" / "new.PFB", ignored);
        fs::create_symlink(c.link, profile_);
        fs::create_symlink("../data/real.PFB", chainStep);
        fs::path target = c.link == "step.PFB" ? data / "real.PFB" : fs::weakly_canonical(app_ / c.link);
        if (c.targetExists) {
            std::vector<unsigned char> old = GenerationFile(5);
            std::ofstream(target, std::ios::binary).write((const char*)old.data(), (std::streamsize)old.size());
        }
        std::vector<std::string> appNames = Names(app_), dataNames = Names(target.parent_path());

        std::unique_ptr<Child> saver = Start();
        ASSERT_EQ(saver->Line(), "ready");
        saver->Send("show");
        EXPECT_EQ(saver->Line(), c.targetExists ? "title gen 5 slot 0" : "title ");
        EXPECT_EQ(SaveTitle(*saver, "through"), "done");
        saver.reset();

        EXPECT_EQ(Take(profile_).link, c.link) << "the profile is no longer the link";
        EXPECT_EQ(Slot0Title(FileBytes(target)), "through");
        EXPECT_EQ(Names(app_), appNames) << "a file was left beside the link";
        if (!c.targetExists)
            dataNames.push_back(target.filename().string());
        std::sort(dataNames.begin(), dataNames.end());
        EXPECT_EQ(Names(target.parent_path()), dataNames) << "a file was left beside the target";
    }
}

// The new file is made beside the link's target: where this user may not
// make files, the save fails as any other (and may be retried), though the
// target itself may be written.
TEST_F(ProfilePlace, SaveFailsWhereTheNewFileCannotBeMadeBesideTheTarget)
{
    User nobody = Nobody();
    ASSERT_NE(nobody.uid, (uid_t)-1) << "this system has no user nobody";
    fs::path locked = base_.Path() / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::path target = locked / "real.PFB";
    std::vector<unsigned char> old = GenerationFile(6);
    std::ofstream(target, std::ios::binary).write((const char*)old.data(), (std::streamsize)old.size());
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    fs::create_symlink("../locked/real.PFB", profile_);
    Snapshot before = Take(target);
    std::vector<std::string> appNames = Names(app_), lockedNames = Names(locked);

    std::unique_ptr<Child> saver = Start(nobody);
    ASSERT_EQ(saver->Line(), "ready");
    saver->Send("show");
    EXPECT_EQ(saver->Line(), "title gen 6 slot 0");
    EXPECT_EQ(BoxText(*saver, SaveTitle(*saver, "blocked"), 2),
              "box 0035 設定ファイルがオープン出来ません\n" + profile_.string() +
                  "\n原因: 書き込みが許可されていないか、読み取り専用です");
    saver->Send("cancel");
    EXPECT_EQ(saver->Line(), "done");
    saver.reset();

    EXPECT_EQ(Take(target), before);
    EXPECT_EQ(Names(app_), appNames);
    EXPECT_EQ(Names(locked), lockedNames);
}

// ---- the save writes its new file under a name no one else can foresee ----

TEST_F(ProfilePlace, LinkPlantedAtTheNewFilesNameIsNotFollowed)
{
    fs::path elsewhere = base_.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::path victim = elsewhere / "victim";
    std::ofstream(victim) << "someone else's file";
    fs::path planted = app_ / (ProfileName + ".new");
    fs::create_symlink(victim, planted);
    fs::create_symlink(elsewhere / "absent", app_ / (ProfileName + ".tmp"));
    Snapshot victimBefore = Take(victim), plantedBefore = Take(planted);

    std::unique_ptr<Child> saver = Start();
    ASSERT_EQ(saver->Line(), "ready");
    EXPECT_EQ(SaveTitle(*saver, "mine"), "done");
    saver.reset();

    EXPECT_EQ(Take(victim), victimBefore);
    EXPECT_EQ(Take(planted), plantedBefore);
    EXPECT_EQ(Names(elsewhere), std::vector<std::string>{"victim"});
    Snapshot profile = Take(profile_);
    EXPECT_EQ(profile.type, (mode_t)S_IFREG);
    EXPECT_EQ(Slot0Title(profile.bytes), "mine");
}

// ---- what killed saves left is cleared at start, and nothing else ----

enum class Content { Cut, Other, Empty };  // the start of a whole profile, other bytes, none

struct Leftover {
    std::string name;
    bool link;       // a symbolic link instead of a file
    bool otherUser;  // owned by another user
    Content content;
    bool removed;
};

// A leftover as a killed save leaves it, or a look-alike of the user's.
void MakeLeftover(const fs::path& path, Content content)
{
    std::vector<unsigned char> cut = GenerationFile(9);
    cut.resize(content == Content::Cut ? 6000 : 0);
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)cut.data(), (std::streamsize)cut.size());
    if (content == Content::Other)
        out << "the user's own notes";
}

TEST_F(ProfilePlace, LeftoversOfKilledSavesAreRemovedAtStart)
{
    User nobody = Nobody();
    ASSERT_NE(nobody.uid, (uid_t)-1) << "this system has no user nobody";
    const Content cut = Content::Cut;
    const Leftover cases[] = {
        {ProfileName + ".new-a1B2c3", false, false, cut, true},
        {ProfileName + ".new-ZZZZZZ", false, false, cut, true},
        {ProfileName + ".new", false, false, cut, true},  // the name saves used to write to
        {ProfileName + ".new-k4L5m6", false, false, Content::Other, false},
        {ProfileName + ".new-n7P8q9", false, false, Content::Empty, false},
        {ProfileName + ".new-q9w8e7", false, true, cut, false},
        {ProfileName + ".new-zzzzzz", true, false, cut, false},
        {ProfileName + ".new-abc", false, false, cut, false},
        {ProfileName + ".new-abcdefg", false, false, cut, false},
        {ProfileName + ".new-ab.cde", false, false, cut, false},
        {ProfileName + ".newer", false, false, cut, false},
        {"other.PFB.new-a1B2c3", false, false, cut, false},
        {"profile_saver.INI.new-a1B2c3", false, false, cut, false},
    };
    std::vector<unsigned char> profile = GenerationFile(2);
    std::ofstream(profile_, std::ios::binary).write((const char*)profile.data(), (std::streamsize)profile.size());
    for (const Leftover& c : cases) {
        fs::path path = app_ / c.name;
        if (c.link) {
            fs::create_symlink(profile_, path);
            continue;
        }
        MakeLeftover(path, c.content);
        if (c.otherUser) {
            ASSERT_EQ(chown(path.c_str(), nobody.uid, nobody.gid), 0);
        }
    }

    std::unique_ptr<Child> saver = Start();
    ASSERT_EQ(saver->Line(), "ready");
    saver->Send("show");
    EXPECT_EQ(saver->Line(), "title gen 2 slot 0");

    for (const Leftover& c : cases)
        EXPECT_EQ(Exists(app_ / c.name), !c.removed) << c.name;
    EXPECT_EQ(FileBytes(profile_), profile);
}

// With the profile a link to the user's own file, the files beside that
// file are the user's: only a provable leftover of a save through the link
// goes, and never one of the name that saves of old wrote beside the name.
TEST_F(ProfilePlace, LookAlikesBesideALinkedProfilesTargetSurvive)
{
    fs::path docs = base_.Path() / "docs";
    fs::create_directories(docs);
    fs::path target = docs / "sched.dat";
    std::vector<unsigned char> profile = GenerationFile(3);
    std::ofstream(target, std::ios::binary).write((const char*)profile.data(), (std::streamsize)profile.size());
    fs::create_symlink(target, profile_);
    const Leftover cases[] = {
        {"sched.dat.new", false, false, Content::Other, false},
        {"sched.dat.new-abcdef", false, false, Content::Other, false},
        {"sched.dat.new-ghijkl", false, false, Content::Empty, false},
        {"sched.dat.new", false, false, Content::Cut, false},
        {"sched.dat.new-Ab3dE6", false, false, Content::Cut, true},
    };
    for (const Leftover& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLeftover(docs / c.name, c.content);
        std::unique_ptr<Child> saver = Start();
        ASSERT_EQ(saver->Line(), "ready");
        saver->Send("show");
        EXPECT_EQ(saver->Line(), "title gen 3 slot 0");
        saver.reset();
        EXPECT_EQ(Exists(docs / c.name), !c.removed);
        std::error_code ignored;
        fs::remove(docs / c.name, ignored);
    }
    EXPECT_EQ(FileBytes(target), profile);
}

// A later start, while the running one saves on a slow disk (its flush
// held), must leave that save's new file alone: it is no leftover.
TEST_F(ProfilePlace, ALaterStartLeavesASaveInProgressWhole)
{
    fs::path gate = base_.Path() / "gate";
    Child::Options slow = SaverOptions(base_.Path(), true);
    slow.environment.push_back("LD_PRELOAD=" + std::string(SLOW_FLUSH));
    // Under AddressSanitizer the preloaded library comes before its
    // runtime, which it refuses unless told that this is meant.
    const char* asan = getenv("ASAN_OPTIONS");
    SetVariable(slow, "ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
    slow.environment.push_back("SLOW_FLUSH_GATE=" + gate.string());
    Child first(saver_, {"script"}, slow);
    ASSERT_EQ(first.Line(), "ready");
    first.Send("title first");
    ASSERT_EQ(first.Line(), "ok");
    first.Send("save");
    // The save has written its new file whole and waits for the disk.
    fs::path pending;
    long long deadline = NowMs() + 20000;
    while (pending.empty() && NowMs() < deadline) {
        for (const std::string& name : Names(app_))
            if (name.starts_with(ProfileName + ".new-") && fs::file_size(app_ / name) == 13348)
                pending = app_ / name;
        if (pending.empty())
            usleep(5 * 1000);
    }
    ASSERT_FALSE(pending.empty()) << "the save never wrote its new file";

    std::unique_ptr<Child> later = Start();
    ASSERT_EQ(later->Line(), "ready");
    later->Send("quit");
    ASSERT_TRUE(later->EndsWithin(20000));
    EXPECT_TRUE(Exists(pending)) << "the later start took the running save's file";

    std::ofstream(gate) << "go";
    EXPECT_EQ(first.Line(), "done");
    EXPECT_EQ(Slot0Title(FileBytes(profile_)), "first");
    EXPECT_EQ(Names(app_), (std::vector<std::string>{"profile_saver", ProfileName}));
}

// ---- the replaced file keeps its mode and owner; a new one is private ----

struct Kept {
    const char* name;
    int mode;  // of the file there before, -1 for none
    bool otherOwner;
    int expectedMode;
};

TEST_F(ProfilePlace, SaveKeepsTheModeAndOwnerOfTheFileItReplaces)
{
    User nobody = Nobody();
    ASSERT_NE(nobody.uid, (uid_t)-1) << "this system has no user nobody";
    const Kept cases[] = {
        {"0600 stays 0600", 0600, false, 0600},
        {"0640 stays 0640", 0640, false, 0640},
        {"0664 stays 0664", 0664, false, 0664},
        {"0400 stays 0400", 0400, false, 0400},
        {"the owner and group are kept", 0640, true, 0640},
        {"a new file is 0600", -1, false, 0600},
    };
    for (const Kept& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(profile_, ignored);
        if (c.mode >= 0) {
            std::vector<unsigned char> old = GenerationFile(4);
            std::ofstream(profile_, std::ios::binary).write((const char*)old.data(), (std::streamsize)old.size());
            ASSERT_EQ(chmod(profile_.c_str(), (mode_t)c.mode), 0);
            if (c.otherOwner) {
                ASSERT_EQ(chown(profile_.c_str(), nobody.uid, nobody.gid), 0);
            }
        }
        Snapshot before = Take(profile_);

        std::unique_ptr<Child> saver = Start(User(), 022);
        ASSERT_EQ(saver->Line(), "ready");
        EXPECT_EQ(SaveTitle(*saver, "kept"), "done");
        saver.reset();

        Snapshot after = Take(profile_);
        EXPECT_EQ(Slot0Title(after.bytes), "kept");
        EXPECT_EQ(after.mode, (mode_t)c.expectedMode) << std::oct << after.mode;
        if (c.mode >= 0) {
            EXPECT_EQ(after.user, before.user);
            EXPECT_EQ(after.group, before.group);
        } else {
            EXPECT_EQ(after.user, geteuid());
        }
    }
}

}  // namespace
}  // namespace reliability
