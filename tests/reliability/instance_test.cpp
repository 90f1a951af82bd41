// The single-instance rule with the real program: twenty starts at the same
// moment leave one running and nineteen that ended with 0, and a first
// instance killed outright leaves nothing behind that stops the next start.
#include <sys/file.h>

#include "child.h"

namespace reliability {
namespace {

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Made());
        program_ = CopyExecutable(DAWNCALL_EXECUTABLE, folder_.Path());
        runtime_ = folder_.Path() / "runtime";
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        // One display for all of them, and a runtime folder of the test's own
        // for the lock and the socket.
        options_.input = false;
        options_.environment = {"XDG_RUNTIME_DIR=" + runtime_.string(), "QT_QPA_PLATFORM=offscreen",
                                "DISPLAY=:reliability"};
        options_.unset = {"WAYLAND_DISPLAY"};
        // What the instances say about the desktop goes to a file, shown
        // when the test fails.
        errors_ = folder_.Path() / "errors";
        options_.errorFile = errors_.string();
    }

    void TearDown() override
    {
        if (HasFailure())
            printf("The instances said:\n%s", FileText(errors_).c_str());
    }

    std::unique_ptr<Child> Start(int startFd = -1, int startWriteFd = -1)
    {
        Child::Options options = options_;
        options.startFd = startFd;
        options.startWriteFd = startWriteFd;
        return std::make_unique<Child>(program_, std::vector<std::string>{}, options);
    }

    // Whether some process holds the program's lock.
    bool LockHeld()
    {
        bool held = false;
        for (const auto& entry : fs::directory_iterator(runtime_)) {
            if (entry.path().extension() != ".lock")
                continue;
            int fd = open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0)
                continue;
            if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
                held = true;
            close(fd);
        }
        return held;
    }

    // Waits until at most `running` of the children still run, up to timeoutMs.
    static int StillRunning(std::vector<std::unique_ptr<Child>>& children, int running, int timeoutMs)
    {
        long long deadline = NowMs() + timeoutMs;
        for (;;) {
            int count = 0;
            for (auto& c : children)
                count += c->Ended() ? 0 : 1;
            if (count <= running || NowMs() > deadline)
                return count;
            usleep(20 * 1000);
        }
    }

    TempFolder folder_{"instance"};
    fs::path program_, runtime_, errors_;
    Child::Options options_;
};

TEST_F(SingleInstance, TwentyStartsAtOnceLeaveOneRunning)
{
    // All twenty wait on one pipe and start when it closes.
    int start[2];
    ASSERT_EQ(pipe2(start, O_CLOEXEC), 0);
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < 20; ++i)
        children.push_back(Start(start[0], start[1]));
    close(start[1]);
    close(start[0]);

    EXPECT_EQ(StillRunning(children, 1, 30000), 1);
    // A little later the one left is still there and holds the lock.
    usleep(1000 * 1000);
    int running = 0, endedWithZero = 0;
    Child* first = nullptr;
    for (auto& c : children) {
        if (!c->Ended()) {
            ++running;
            first = c.get();
        } else if (ExitedWith(c->Status(), 0)) {
            ++endedWithZero;
        }
    }
    EXPECT_EQ(running, 1);
    EXPECT_EQ(endedWithZero, 19);
    EXPECT_TRUE(LockHeld());
    ASSERT_NE(first, nullptr);

    // Killed outright, the first leaves its lock file and socket behind;
    // neither stops the next start, which runs and is the first in turn.
    first->Signal(SIGKILL);
    first->Wait();
    EXPECT_FALSE(LockHeld());
    EXPECT_TRUE(Exists(runtime_ / "dawncall-_reliability.lock"));
    std::unique_ptr<Child> next = Start();
    usleep(1500 * 1000);
    EXPECT_FALSE(next->Ended()) << "the start after a killed instance did not stay";
    EXPECT_TRUE(LockHeld());
    std::unique_ptr<Child> second = Start();
    ASSERT_TRUE(second->EndsWithin(20000)) << "a second instance did not end";
    EXPECT_TRUE(ExitedWith(second->Status(), 0));
    EXPECT_FALSE(next->Ended());
}

}  // namespace
}  // namespace reliability
