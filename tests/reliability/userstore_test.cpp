// SPDX-License-Identifier: MIT

// Where the profile goes when the program's folder is not the user's to
// write: the saver, run from such a folder by an ordinary user, keeps its
// profile in the user's own store ($XDG_DATA_HOME/dawncall, by default
// ~/.local/share/dawncall), reads a default profile beside the executable
// until its first save, never trusts a store that someone else could
// change, and shows the retry/cancel box, losing nothing, where there is no
// store to be had.  From a writable folder everything stays beside the
// executable.
//
// Run by root, the tests start the saver as the user "nobody", for whom a
// folder of root's is read-only; run by anyone else, the folder is made
// read-only with its mode.
#include <pwd.h>
#include <sys/mount.h>

#include "child.h"
#include "generation.h"

namespace reliability {
namespace {

const std::string SaveFailedBox = "box 0035 設定ファイルがオープン出来ません";
const std::string NoRetryBox = "box 0030 設定ファイルがオープン出来ません";
const char NoPlace[] = "保存できる場所がありません(HOME も XDG_DATA_HOME も使えません)";
const char Refused[] = "書き込みが許可されていないか、読み取り専用です";
const std::string DefaultTitle = "既定の予定";
const std::string PlantedTitle = "他人の予定";
const std::string MyTitle = "私の予定";

enum class DataHome { Set, Unset, Relative, AFile };
// What lies where the store would be before the program starts.
enum class Store { Missing, Symlink, OtherOwner, GroupWritable };
enum class Where { Beside, DataHome, HomeShare, Nowhere };

struct StoreCase {
    const char* name;
    bool folderWritable;
    DataHome dataHome;
    bool homeSet;
    bool defaultBeside;  // an administrator's default profile beside the executable
    Store store;
    Where savedTo;
    const char* reason = "";  // that the failed save's box tells
};

void PrintTo(const StoreCase& c, std::ostream* out)
{
    *out << c.name;
}

// Whether a child of this process can take on that user and group.
bool CanBecome(int user, int group)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(setgroups(0, nullptr) == 0 && setgid((gid_t)group) == 0 && setuid((uid_t)user) == 0 ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && ExitedWith(status, 0);
}

mode_t ModeOf(const fs::path& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class UserStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base_.Made());
        fs::permissions(base_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            ASSERT_NE(nobody, nullptr) << "there is no user \"nobody\" to run the saver as";
            user_ = (int)nobody->pw_uid;
            group_ = (int)nobody->pw_gid;
            if (!CanBecome(user_, group_))
                GTEST_SKIP() << "root cannot become \"nobody\" here (a user namespace without it?)";
        }
        app_ = base_.Path() / "app";
        home_ = base_.Path() / "home";
        data_ = base_.Path() / "data";
        fs::create_directories(app_);
        MakeUsersFolder(home_);
        MakeUsersFolder(data_);
        options_ = SaverOptions(base_.Path(), true);
        GiveToUser(base_.Path() / "runtime");
        SetVariable(options_, "HOME", home_.string());
        SetVariable(options_, "XDG_DATA_HOME", data_.string());
        fs::path saver = CopyExecutable(PROFILE_SAVER, app_);
        fs::permissions(saver, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        beside_ = app_ / "profile_saver.PFB";
    }

    void TearDown() override
    {
        saver_.reset();
        if (readOnlyMount_)
            umount2(app_.c_str(), MNT_DETACH);
        // A folder made read-only by its mode is made removable again.
        std::error_code ignored;
        fs::permissions(app_, fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    bool AsAnotherUser() const { return user_ >= 0; }

    void GiveToUser(const fs::path& path)
    {
        if (AsAnotherUser()) {
            ASSERT_EQ(lchown(path.c_str(), (uid_t)user_, (gid_t)group_), 0) << path;
        }
    }

    void MakeUsersFolder(const fs::path& path, mode_t mode = 0700)
    {
        fs::create_directories(path);
        chmod(path.c_str(), mode);
        GiveToUser(path);
    }

    void WriteFile(const fs::path& path, const std::vector<unsigned char>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }

    // After the files are in place: the executable's folder as the case
    // wants it for the user who runs the saver.
    void SetFolderWritable(bool writable)
    {
        if (AsAnotherUser()) {
            if (writable)
                GiveToUser(app_);
        } else if (!writable) {
            chmod(app_.c_str(), 0555);
        }
    }

    void Start()
    {
        options_.user = user_;
        options_.group = group_;
        saver_ = std::make_unique<Child>(app_ / "profile_saver", std::vector<std::string>{"script"}, options_);
        ASSERT_EQ(saver_->Line(), "ready");
    }

    std::string Ask(const std::string& command)
    {
        saver_->Send(command);
        return saver_->Line();
    }

    void Quit()
    {
        saver_->Send("quit");
        EXPECT_TRUE(ExitedWith(saver_->Wait(), 0));
    }

    TempFolder base_{"userstore"};
    fs::path app_, home_, data_, beside_;
    int user_ = -1, group_ = -1;
    Child::Options options_;
    std::unique_ptr<Child> saver_;
    bool readOnlyMount_ = false;
};

class UserStoreCases : public UserStoreTest, public ::testing::WithParamInterface<StoreCase> {
protected:
    // Puts what the case names in place; "" or why it cannot be had here.
    std::string Prepare()
    {
        const StoreCase& c = GetParam();
        if (c.defaultBeside)
            WriteFile(beside_, ProfileWithTitle(DefaultTitle));
        switch (c.dataHome) {
        case DataHome::Set: break;
        case DataHome::Unset: UnsetVariable(options_, "XDG_DATA_HOME"); break;
        case DataHome::Relative: SetVariable(options_, "XDG_DATA_HOME", "relative-data-home"); break;
        case DataHome::AFile:
            WriteFile(base_.Path() / "a-file", {1});
            SetVariable(options_, "XDG_DATA_HOME", (base_.Path() / "a-file").string());
            break;
        }
        if (!c.homeSet)
            UnsetVariable(options_, "HOME");
        fs::path store = data_ / "dawncall";
        switch (c.store) {
        case Store::Missing: break;
        case Store::Symlink:
            MakeUsersFolder(data_ / "elsewhere");
            WriteFile(data_ / "elsewhere" / "profile_saver.PFB", ProfileWithTitle(PlantedTitle));
            GiveToUser(data_ / "elsewhere" / "profile_saver.PFB");
            fs::create_directory_symlink("elsewhere", store);
            GiveToUser(store);
            break;
        case Store::OtherOwner:
            if (!AsAnotherUser())
                return "only root can make a folder of another user's";
            fs::create_directories(store);
            chmod(store.c_str(), 0755);
            WriteFile(store / "profile_saver.PFB", ProfileWithTitle(PlantedTitle));
            break;
        case Store::GroupWritable:
            MakeUsersFolder(store, 0770);
            WriteFile(store / "profile_saver.PFB", ProfileWithTitle(PlantedTitle));
            GiveToUser(store / "profile_saver.PFB");
            break;
        }
        SetFolderWritable(c.folderWritable);
        return "";
    }

    fs::path SavedFile() const
    {
        switch (GetParam().savedTo) {
        case Where::Beside: return beside_;
        case Where::DataHome: return data_ / "dawncall" / "profile_saver.PFB";
        case Where::HomeShare: return home_ / ".local/share/dawncall/profile_saver.PFB";
        case Where::Nowhere: break;
        }
        return {};
    }
};

TEST_P(UserStoreCases, TheProfileIsReadAndSavedWhereTheUserMayKeepIt)
{
    const StoreCase& c = GetParam();
    std::string reason = Prepare();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    std::vector<unsigned char> besideBefore = FileBytes(beside_);
    ASSERT_NO_FATAL_FAILURE(Start());

    // A planted profile is never read; the default beside is, until a save.
    EXPECT_EQ(Ask("show"), "title " + (c.defaultBeside ? DefaultTitle : ""));
    // Programs beside the executable are found there, whatever the store.
    EXPECT_EQ(Ask("exists " + (app_ / "profile_saver").string()), "yes");
    EXPECT_EQ(Ask("exists " + (app_ / "no_such_program").string()), "no");
    ASSERT_EQ(Ask("title " + MyTitle), "ok");
    if (c.savedTo == Where::Nowhere) {
        // The box names the file and why; with no place at all to keep it,
        // it offers no retry that could never help.
        std::string box = BoxText(*saver_, Ask("save"), 2);
        bool homeless = std::string(c.reason) == NoPlace;
        EXPECT_EQ(box, (homeless ? NoRetryBox : SaveFailedBox) + "\n" + beside_.string() + "\n原因: " + c.reason);
        EXPECT_EQ(Ask("cancel"), "done");
        EXPECT_EQ(Ask("show"), "title " + MyTitle) << "the change is lost from memory";
    } else {
        ASSERT_EQ(Ask("save"), "done");
        EXPECT_EQ(Slot0Title(FileBytes(SavedFile())), MyTitle) << SavedFile();
        EXPECT_EQ(Ask("load"), "title " + MyTitle) << "the saved profile does not load back";
    }
    Quit();

    if (c.savedTo != Where::Beside) {
        EXPECT_TRUE(FileBytes(beside_) == besideBefore) << "the file beside the executable was touched";
    }
    for (fs::path store : {data_ / "dawncall", home_ / ".local/share/dawncall"}) {
        bool made = SavedFile().parent_path() == store;
        if (made) {
            EXPECT_EQ(ModeOf(store), 0700u) << store;
            EXPECT_EQ(ModeOf(SavedFile()), 0600u) << "a new profile in the store is the user's alone";
            EXPECT_EQ(ModeOf(home_ / ".local"), c.savedTo == Where::HomeShare ? 0700u : 0u);
        } else if (c.store == Store::Missing) {
            EXPECT_FALSE(Exists(store)) << "a store was made that is not used: " << store;
        }
    }
    if (c.store == Store::Symlink) {
        EXPECT_EQ(Slot0Title(FileBytes(data_ / "elsewhere" / "profile_saver.PFB")), PlantedTitle);
        EXPECT_EQ(std::distance(fs::directory_iterator(data_ / "elsewhere"), fs::directory_iterator()), 1)
            << "a file was written through the link";
    } else if (c.store != Store::Missing) {
        EXPECT_EQ(Slot0Title(FileBytes(data_ / "dawncall" / "profile_saver.PFB")), PlantedTitle);
    }
    if (c.dataHome == DataHome::Relative) {
        EXPECT_FALSE(Exists("relative-data-home")) << "a relative XDG_DATA_HOME was used";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UserStoreCases,
    ::testing::Values(
        StoreCase{"WritableFolderKeepsItBeside", true, DataHome::Set, true, false, Store::Missing, Where::Beside},
        StoreCase{"ReadOnlyFolderUsesDataHome", false, DataHome::Set, true, false, Store::Missing, Where::DataHome},
        StoreCase{"DataHomeUnsetUsesLocalShare", false, DataHome::Unset, true, false, Store::Missing, Where::HomeShare},
        StoreCase{"RelativeDataHomeIsIgnored", false, DataHome::Relative, true, false, Store::Missing,
                  Where::HomeShare},
        StoreCase{"DefaultBesideReadUntilTheFirstSave", false, DataHome::Set, true, true, Store::Missing,
                  Where::DataHome},
        StoreCase{"HomeUnsetDataHomeSet", false, DataHome::Set, false, false, Store::Missing, Where::DataHome},
        StoreCase{"NeitherHomeNorDataHome", false, DataHome::Unset, false, true, Store::Missing, Where::Nowhere,
                  NoPlace},
        StoreCase{"StoreCannotBeMade", false, DataHome::AFile, true, true, Store::Missing, Where::Nowhere,
                  "途中のフォルダが見つかりません"},
        StoreCase{"StoreIsALink", false, DataHome::Set, true, true, Store::Symlink, Where::Nowhere, Refused},
        StoreCase{"StoreOfAnotherUser", false, DataHome::Set, true, true, Store::OtherOwner, Where::Nowhere, Refused},
        StoreCase{"StoreWritableByTheGroup", false, DataHome::Set, true, false, Store::GroupWritable, Where::Nowhere,
                  Refused}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// The package used to run a copy of the program of each user's own from
// ~/.local/lib/dawncall, with the profile beside it: the first start of
// the installed program moves that profile into the store and leaves the
// old copy of the program where it is.
TEST_F(UserStoreTest, TheOldPerUserCopysProfileMovesIntoTheStore)
{
    fs::path old = home_ / ".local/lib/dawncall";
    for (const fs::path& folder : {home_ / ".local", home_ / ".local/lib", old})
        MakeUsersFolder(folder, 0755);
    std::vector<unsigned char> oldProfile = ProfileWithTitle("古い予定");
    WriteFile(old / "profile_saver.PFB", oldProfile);
    WriteFile(old / "profile_saver", {0x7F, 'E', 'L', 'F'});
    GiveToUser(old / "profile_saver.PFB");
    GiveToUser(old / "profile_saver");
    UnsetVariable(options_, "XDG_DATA_HOME");
    SetFolderWritable(false);
    ASSERT_NO_FATAL_FAILURE(Start());

    EXPECT_EQ(Ask("show"), "title 古い予定");
    fs::path moved = home_ / ".local/share/dawncall/profile_saver.PFB";
    EXPECT_TRUE(FileBytes(moved) == oldProfile) << "the old profile is not in the store";
    EXPECT_FALSE(Exists(old / "profile_saver.PFB")) << "the old profile was not moved";
    EXPECT_TRUE(Exists(old / "profile_saver")) << "the old copy of the program was removed";
    ASSERT_EQ(Ask("title " + MyTitle), "ok");
    ASSERT_EQ(Ask("save"), "done");
    EXPECT_EQ(Slot0Title(FileBytes(moved)), MyTitle);
    Quit();
}

// A folder that was writable at the start and refuses the save later (a
// file system remounted read-only) sends that save and the later ones to
// the store; the file beside the executable stays as it was.
TEST_F(UserStoreTest, AFolderTurnedReadOnlySendsTheSavesToTheStore)
{
    SetFolderWritable(true);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(Ask("title 初めの予定"), "ok");
    ASSERT_EQ(Ask("save"), "done");
    std::vector<unsigned char> besideBefore = FileBytes(beside_);
    ASSERT_EQ(Slot0Title(besideBefore), "初めの予定");

    if (mount(app_.c_str(), app_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "a bind mount is not permitted here: " << strerror(errno);
    }
    readOnlyMount_ = true;
    if (mount(nullptr, app_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        GTEST_SKIP() << "a bind mount cannot be made read-only here: " << strerror(errno);
    }

    fs::path stored = data_ / "dawncall" / "profile_saver.PFB";
    for (const std::string title : {"二番目の予定", "三番目の予定"}) {
        ASSERT_EQ(Ask("title " + title), "ok");
        EXPECT_EQ(Ask("save"), "done") << "the save did not go to the store";
        EXPECT_EQ(Slot0Title(FileBytes(stored)), title);
    }
    EXPECT_EQ(Ask("load"), "title 三番目の予定");
    EXPECT_TRUE(FileBytes(beside_) == besideBefore);
    EXPECT_EQ(ModeOf(data_ / "dawncall"), 0700u);
    EXPECT_EQ(ModeOf(stored), 0600u);
    Quit();

    // Writable again: the next start reads what was saved meanwhile, tells
    // the user where it is, and goes on saving there.
    ASSERT_EQ(umount2(app_.c_str(), MNT_DETACH), 0);
    readOnlyMount_ = false;
    options_.user = user_;
    options_.group = group_;
    saver_ = std::make_unique<Child>(app_ / "profile_saver", std::vector<std::string>{"script"}, options_);
    std::string told = saver_->Line();
    EXPECT_EQ(told.find("box 0040 "), 0u) << told;
    told += "\n" + saver_->Line();  // the folder, on a line of its own
    told += "\n" + saver_->Line();
    EXPECT_NE(told.find((data_ / "dawncall").string()), std::string::npos) << told;
    saver_->Send("ok");
    ASSERT_EQ(saver_->Line(), "ready");
    EXPECT_EQ(Ask("show"), "title 三番目の予定") << "the schedule saved while read-only is ignored";
    ASSERT_EQ(Ask("title 四番目の予定"), "ok");
    ASSERT_EQ(Ask("save"), "done");
    EXPECT_EQ(Slot0Title(FileBytes(stored)), "四番目の予定");
    EXPECT_TRUE(FileBytes(beside_) == besideBefore);
    Quit();
}

// The store under a folder that another user may write (no sticky bit):
// that user swaps a folder of their own, holding their profile, with the
// user's data folder, again and again, while the user starts the program.
// The program must never load their profile: it refuses such a parent.
TEST_F(UserStoreTest, AFolderAboveTheStoreThatOthersMayWriteIsRefused)
{
    if (!AsAnotherUser())
        GTEST_SKIP() << "two users are needed: run as root";
    const uid_t attacker = 4242;  // a user of no account, not the one who runs the saver
    fs::path shared = base_.Path() / "shared";
    fs::create_directories(shared);
    chmod(shared.c_str(), 0777);
    fs::path data = shared / "data", fake = shared / "fake";
    MakeUsersFolder(data);
    MakeUsersFolder(data / "dawncall");
    WriteFile(data / "dawncall" / "profile_saver.PFB", ProfileWithTitle(MyTitle));
    GiveToUser(data / "dawncall" / "profile_saver.PFB");
    fs::create_directories(fake / "dawncall");
    WriteFile(fake / "dawncall" / "profile_saver.PFB", ProfileWithTitle(PlantedTitle));
    for (const fs::path& p : {fake, fake / "dawncall", fake / "dawncall" / "profile_saver.PFB"}) {
        ASSERT_EQ(lchown(p.c_str(), attacker, attacker), 0);
        chmod(p.c_str(), fs::is_directory(p) ? 0755 : 0644);
    }
    SetVariable(options_, "XDG_DATA_HOME", data.string());
    SetFolderWritable(false);

    pid_t swapper = fork();
    if (swapper == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(attacker) != 0 || setuid(attacker) != 0)
            _exit(126);
        for (;;)
            renameat2(AT_FDCWD, data.c_str(), AT_FDCWD, fake.c_str(), RENAME_EXCHANGE);
    }
    ASSERT_GT(swapper, 0);
    int planted = 0;
    for (int start = 0; start < 40; ++start) {
        ASSERT_NO_FATAL_FAILURE(Start());
        std::string shown = Ask("show");
        planted += shown == "title " + PlantedTitle ? 1 : 0;
        Quit();
    }
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    EXPECT_EQ(planted, 0) << "the other user's profile was loaded in " << planted << " of 40 starts";

    // Nor is anything saved there: the save says it has no place.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(Ask("title " + MyTitle), "ok");
    EXPECT_EQ(Ask("save").rfind(SaveFailedBox, 0), 0u);
}

}  // namespace
}  // namespace reliability
