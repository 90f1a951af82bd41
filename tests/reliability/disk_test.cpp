// SPDX-License-Identifier: MIT

// Saves that meet a real obstacle in the file system while the program runs:
// a full disk, a folder made read-only by a mount or by the immutable flag,
// and the program's folder removed under it.  In each the retry/cancel box
// appears, the old file stays as it was, the change lives on in memory after
// Cancel, and the save after the obstacle is gone writes it.
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include "child.h"
#include "generation.h"

namespace reliability {
namespace {

enum class Obstacle { FullDisk, ReadOnlyMount, ImmutableFolder, FolderRemoved };

struct ObstacleCase {
    const char* name;
    Obstacle obstacle;
    std::string reason;  // as the box tells it
};

void PrintTo(const ObstacleCase& c, std::ostream* out)
{
    *out << c.name;
}

// The box of a save that fails: its style and text as the saver tells them.
const std::string SaveFailedBox = "box 0035 設定ファイルがオープン出来ません";

bool SetImmutable(const fs::path& folder, bool on)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

// Whether a new file can be made in folder, as the save's first step does.
bool CanCreateIn(const fs::path& folder)
{
    fs::path probe = folder / "probe";
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

class SaveObstacle : public ::testing::TestWithParam<ObstacleCase> {
protected:
    void TearDown() override
    {
        saver_.reset();
        if (immutable_)
            SetImmutable(folder_, false);
        if (readOnlyMount_)
            umount2(folder_.c_str(), MNT_DETACH);
        if (diskMounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }

    // Makes the folder the saver lives in; "" or the reason it cannot be.
    std::string PrepareFolder()
    {
        folder_ = base_.Path() / "app";
        fs::create_directories(folder_);
        if (GetParam().obstacle != Obstacle::FullDisk)
            return "";
        // A file system of its own, a little larger than the saver, so that
        // it can be filled to the last byte.
        uintmax_t size = fs::file_size(PROFILE_SAVER) + 2 * 1024 * 1024;
        std::string options = "size=" + std::to_string(size);
        if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
            diskMounted_ = true;
            return "";
        }
        // Without the right to mount, a file-size limit on the saver makes
        // its writes fail the way those on a full disk do.
        fileSizeLimit_ = true;
        return "";
    }

    void StartSaver()
    {
        fs::path saver = CopyExecutable(PROFILE_SAVER, folder_);
        profile_ = folder_ / "profile_saver.PFB";
        Child::Options options = SaverOptions(base_.Path(), true);
        // A save that the read-only folder refuses would go to the user's
        // own store; here that store lies under the same mount, so the
        // save has nowhere to go.
        if (GetParam().obstacle == Obstacle::ReadOnlyMount)
            SetVariable(options, "XDG_DATA_HOME", (folder_ / "data").string());
        saver_ = std::make_unique<Child>(saver, std::vector<std::string>{"script"}, options);
        ASSERT_EQ(saver_->Line(), "ready");
    }

    std::string Ask(const std::string& command)
    {
        saver_->Send(command);
        return saver_->Line();
    }

    // Puts the obstacle in the way; "" or the reason it cannot be had here.
    std::string PutObstacle()
    {
        switch (GetParam().obstacle) {
        case Obstacle::FullDisk:
            if (fileSizeLimit_) {
                struct rlimit low = {4096, RLIM_INFINITY};
                if (prlimit(saver_->Pid(), RLIMIT_FSIZE, &low, nullptr) != 0)
                    return "neither a file system of our own nor a file-size limit can be had";
                return "";
            }
            return FillDisk();
        case Obstacle::ReadOnlyMount:
            if (mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return std::string("a bind mount is not permitted here: ") + strerror(errno);
            readOnlyMount_ = true;
            if (mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                return std::string("a bind mount cannot be made read-only here: ") + strerror(errno);
            return CanCreateIn(folder_) ? "the read-only mount does not stop writes" : "";
        case Obstacle::ImmutableFolder:
            if (!SetImmutable(folder_, true))
                return std::string("this file system has no immutable flag: ") + strerror(errno);
            immutable_ = true;
            return CanCreateIn(folder_) ? "the immutable flag does not stop writes" : "";
        case Obstacle::FolderRemoved: fs::remove_all(folder_); return "";
        }
        return "";
    }

    std::string FillDisk()
    {
        fs::path filler = folder_ / "filler";
        int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return std::string("cannot fill the disk: ") + strerror(errno);
        std::vector<char> chunk(64 * 1024, 'f');
        size_t step = chunk.size();
        while (step > 0) {
            if (write(fd, chunk.data(), step) < 0)
                step /= 2;
        }
        close(fd);
        return CanWriteABlock() ? "the disk cannot be filled" : "";
    }

    bool CanWriteABlock()
    {
        fs::path probe = folder_ / "probe";
        int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        char block[4096] = {};
        bool written = write(fd, block, sizeof block) == (ssize_t)sizeof block;
        close(fd);
        unlink(probe.c_str());
        return written;
    }

    void RemoveObstacle()
    {
        switch (GetParam().obstacle) {
        case Obstacle::FullDisk:
            if (fileSizeLimit_) {
                struct rlimit none = {RLIM_INFINITY, RLIM_INFINITY};
                prlimit(saver_->Pid(), RLIMIT_FSIZE, &none, nullptr);
            } else {
                fs::remove(folder_ / "filler");
            }
            break;
        case Obstacle::ReadOnlyMount:
            // The saver runs from the mount, which therefore cannot go;
            // it is made writable again instead.
            mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr);
            break;
        case Obstacle::ImmutableFolder:
            SetImmutable(folder_, false);
            immutable_ = false;
            break;
        case Obstacle::FolderRemoved:
            // The user puts the folder back; the program's own file is gone
            // with it, but a running program does not need it.
            fs::create_directories(folder_);
            break;
        }
    }

    TempFolder base_{"obstacle"};
    fs::path folder_, profile_;
    std::unique_ptr<Child> saver_;
    bool diskMounted_ = false, fileSizeLimit_ = false, readOnlyMount_ = false, immutable_ = false;
};

TEST_P(SaveObstacle, BoxAppearsOldFileStaysAndTheChangeIsSavedLater)
{
    ASSERT_TRUE(base_.Made());
    std::string reason = PrepareFolder();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    ASSERT_EQ(Ask("title 古い予定"), "ok");
    ASSERT_EQ(Ask("save"), "done");
    std::vector<unsigned char> oldFile = FileBytes(profile_);
    ASSERT_EQ(Slot0Title(oldFile), "古い予定");

    reason = PutObstacle();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    bool folderGone = GetParam().obstacle == Obstacle::FolderRemoved;
    ASSERT_EQ(Ask("title 新しい予定"), "ok");

    // The first save fails: the box names the file and why, and the user
    // gives up.
    const std::string box = SaveFailedBox + "\n" + profile_.string() + "\n原因: " + GetParam().reason;
    EXPECT_EQ(BoxText(*saver_, Ask("save"), 2), box);
    if (!folderGone) {
        EXPECT_TRUE(FileBytes(profile_) == oldFile) << "the old file was touched";
    }
    EXPECT_TRUE(PendingFiles(profile_).empty()) << "the failed attempt left its file behind";
    EXPECT_EQ(Ask("cancel"), "done");
    EXPECT_EQ(Ask("show"), "title 新しい予定") << "the change is lost from memory";
    if (!folderGone) {
        EXPECT_TRUE(FileBytes(profile_) == oldFile) << "the old file was touched";
    }

    // The next save fails too; while its box is up the obstacle goes, and
    // Retry writes the change.
    EXPECT_EQ(BoxText(*saver_, Ask("save"), 2), box);
    RemoveObstacle();
    EXPECT_EQ(Ask("retry"), "done");
    EXPECT_EQ(Slot0Title(FileBytes(profile_)), "新しい予定");
    EXPECT_TRUE(PendingFiles(profile_).empty());
    EXPECT_EQ(Ask("load"), "title 新しい予定") << "the saved file does not load back";
    saver_->Send("quit");
    EXPECT_TRUE(ExitedWith(saver_->Wait(), 0));
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, SaveObstacle,
    ::testing::Values(
        ObstacleCase{"FullDisk", Obstacle::FullDisk, "ディスクがいっぱいです"},
        ObstacleCase{"ReadOnlyMount", Obstacle::ReadOnlyMount, "書き込みが許可されていないか、読み取り専用です"},
        ObstacleCase{"ImmutableFolder", Obstacle::ImmutableFolder, "書き込みが許可されていないか、読み取り専用です"},
        ObstacleCase{"FolderRemoved", Obstacle::FolderRemoved, "保存先のフォルダが見つかりません"}),
    [](const ::testing::TestParamInfo<ObstacleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reliability
