// SPDX-License-Identifier: MIT

// The single-instance rule with the real program: twenty starts at the same
// moment leave one running and nineteen that ended with 0, and a first
// instance killed outright leaves nothing behind that stops the next start.
// The running instance answers on its socket without ever waiting for a
// peer, a later start does not wait for ever on one that cannot answer,
// links planted at the lock's and the socket's names are not followed, and a
// folder for them that belongs to someone else is not used at all.
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "child.h"

namespace reliability {
namespace {

// How long to wait for what should happen at once, on a busy machine.
constexpr int Patience = 20000;

// One try at a connection to a socket, not waiting when its queue is full;
// -1 with errno set when none was made.
int TryConnect(const fs::path& socketPath)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (socketPath.string().size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    strcpy(address.sun_path, socketPath.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || connect(fd, (sockaddr*)&address, sizeof address) == 0)
        return fd;
    int error = errno;
    close(fd);
    errno = error;
    return -1;
}

// A connection to a socket, tried again while its queue is full for at most
// Patience; -1 when none was made.
int ConnectPeer(const fs::path& socketPath)
{
    long long deadline = NowMs() + Patience;
    for (;;) {
        int fd = TryConnect(socketPath);
        if (fd >= 0 || errno != EAGAIN || NowMs() > deadline)
            return fd;
        usleep(5 * 1000);
    }
}

// What the peer at the other end sends until it closes the connection or
// Patience runs out; closed tells which of the two it was.
std::string ReadUntilClosed(int fd, bool* closed)
{
    std::string text;
    *closed = false;
    long long deadline = NowMs() + Patience;
    for (;;) {
        int left = (int)(deadline - NowMs());
        pollfd p = {fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0)
            return text;
        char chunk[256];
        ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            text.append(chunk, (size_t)n);
            continue;
        }
        if (n == 0 || errno == ECONNRESET) {
            *closed = true;
            return text;
        }
        if (errno != EAGAIN && errno != EINTR)
            return text;
    }
}

// Asks the instance behind the socket to bring its main window forward, as a
// later start does, and returns its answer.
std::string Activate(const fs::path& socketPath)
{
    int fd = ConnectPeer(socketPath);
    if (fd < 0)
        return "(no connection)";
    static const char request[] = "activate DAWNCALL\n";
    send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
    bool closed;
    std::string answer = ReadUntilClosed(fd, &closed);
    close(fd);
    return answer;
}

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

    // The runtime folder's files of the given extension.
    std::vector<fs::path> FilesEndingIn(const std::string& extension)
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(runtime_))
            if (entry.path().extension() == extension)
                found.push_back(entry.path());
        return found;
    }

    // Starts the first instance and waits for its socket; socketPath stays
    // empty when none comes.
    std::unique_ptr<Child> StartFirst(fs::path* socketPath)
    {
        std::unique_ptr<Child> first = Start();
        long long deadline = NowMs() + Patience;
        while (FilesEndingIn(".socket").empty() && NowMs() < deadline)
            usleep(20 * 1000);
        std::vector<fs::path> sockets = FilesEndingIn(".socket");
        EXPECT_EQ(sockets.size(), 1u) << "the first instance does not listen";
        if (!sockets.empty())
            *socketPath = sockets[0];
        return first;
    }

    // Whether some process holds the program's lock.
    bool LockHeld()
    {
        bool held = false;
        for (const fs::path& lock : FilesEndingIn(".lock")) {
            int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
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
    EXPECT_EQ(FilesEndingIn(".lock").size(), 1u);
    std::unique_ptr<Child> next = Start();
    usleep(1500 * 1000);
    EXPECT_FALSE(next->Ended()) << "the start after a killed instance did not stay";
    EXPECT_TRUE(LockHeld());
    std::unique_ptr<Child> second = Start();
    ASSERT_TRUE(second->EndsWithin(20000)) << "a second instance did not end";
    EXPECT_TRUE(ExitedWith(second->Status(), 0));
    EXPECT_FALSE(next->Ended());
}

TEST_F(SingleInstance, PeersThatSayNothingUsefulAreDroppedWhileOthersAreAnswered)
{
    fs::path socketPath;
    std::unique_ptr<Child> first = StartFirst(&socketPath);
    ASSERT_FALSE(socketPath.empty());

    // Each kind of peer that never completes a request, a few of each.
    const std::vector<std::pair<const char*, std::string>> mute = {
        {"silent", ""},
        {"half a request", "activ"},
        {"a request without its end", "activate DAWNCALL"},
        {"a long line without an end", std::string(4096, 'x')},
    };
    std::vector<std::pair<const char*, int>> peers;
    for (int copy = 0; copy < 3; ++copy) {
        for (const auto& [kind, said] : mute) {
            int fd = ConnectPeer(socketPath);
            ASSERT_GE(fd, 0) << kind;
            if (!said.empty())
                send(fd, said.data(), said.size(), MSG_NOSIGNAL);
            peers.push_back({kind, fd});
        }
    }
    // While they hang on, a proper request is answered.
    EXPECT_EQ(Activate(socketPath), "ok");
    // And each of them is let go, having been told nothing.
    for (const auto& [kind, fd] : peers) {
        bool closed;
        EXPECT_EQ(ReadUntilClosed(fd, &closed), "") << kind;
        EXPECT_TRUE(closed) << kind << ": the instance kept the connection";
        close(fd);
    }
    EXPECT_FALSE(first->Ended());
}

TEST_F(SingleInstance, AFloodOfPeersLeavesTheInstanceAnswering)
{
    fs::path socketPath;
    std::unique_ptr<Child> first = StartFirst(&socketPath);
    ASSERT_FALSE(socketPath.empty());

    std::vector<int> peers;
    for (int i = 0; i < 300; ++i) {
        int fd = ConnectPeer(socketPath);
        ASSERT_GE(fd, 0) << "connection " << i << " was not taken";
        peers.push_back(fd);
    }
    for (int fd : peers) {
        bool closed;
        ReadUntilClosed(fd, &closed);
        EXPECT_TRUE(closed);
        close(fd);
    }
    EXPECT_EQ(Activate(socketPath), "ok");
    EXPECT_FALSE(first->Ended());
}

TEST_F(SingleInstance, ASecondStartEndsWhenTheFirstCannotAnswer)
{
    fs::path socketPath;
    std::unique_ptr<Child> first = StartFirst(&socketPath);
    ASSERT_FALSE(socketPath.empty());

    // The first instance stopped, and its queue of connections full.
    first->Signal(SIGSTOP);
    std::vector<int> queued;
    for (int fd; queued.size() < 1000 && (fd = TryConnect(socketPath)) >= 0;)
        queued.push_back(fd);
    std::unique_ptr<Child> second = Start();
    bool ended = second->EndsWithin(Patience);
    first->Signal(SIGCONT);
    for (int fd : queued)
        close(fd);
    ASSERT_TRUE(ended) << "the second start waits for ever on the first";
    EXPECT_TRUE(ExitedWith(second->Status(), 0));
    EXPECT_FALSE(first->Ended());
}

TEST_F(SingleInstance, LinksPlantedAtTheLockAndTheSocketAreNotFollowed)
{
    // A first run leaves the names behind; killed, it cleans nothing up.
    fs::path socketPath;
    std::unique_ptr<Child> first = StartFirst(&socketPath);
    ASSERT_FALSE(socketPath.empty());
    first->Signal(SIGKILL);
    first->Wait();
    std::vector<fs::path> locks = FilesEndingIn(".lock");
    ASSERT_EQ(locks.size(), 1u);

    // Both names now lead elsewhere.
    fs::path elsewhere = folder_.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    for (const fs::path& name : {locks[0], socketPath}) {
        fs::remove(name);
        fs::create_symlink(elsewhere / name.filename(), name);
    }
    std::unique_ptr<Child> next = Start();
    std::unique_ptr<Child> second;
    // The next start takes the names back as its own and is the one that
    // runs: a second start finds it and ends.
    long long deadline = NowMs() + Patience;
    while (!fs::is_socket(fs::symlink_status(socketPath)) && NowMs() < deadline)
        usleep(20 * 1000);
    EXPECT_TRUE(fs::is_socket(fs::symlink_status(socketPath)));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(locks[0])));
    second = Start();
    ASSERT_TRUE(second->EndsWithin(Patience)) << "a second instance did not end";
    EXPECT_TRUE(ExitedWith(second->Status(), 0));
    EXPECT_FALSE(next->Ended());
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "a link was followed";
}

// With no runtime folder named, the lock and the socket go to a folder of the
// user's own in /tmp.  A folder of that name that is not the user's own and
// private is not used: the program runs without the rule and says why.
struct ForeignFolder {
    const char* what;  // of another user's: open to all, readable by all, a link
    fs::perms mode;    // of the folder, or of the link's target
    bool link;         // the name is a link to a private folder of the user's
};

void PrintTo(const ForeignFolder& c, std::ostream* out)
{
    *out << c.what;
}

class FallbackFolder : public ::testing::TestWithParam<ForeignFolder> {
protected:
    void SetUp() override
    {
        if (getuid() != 0)
            GTEST_SKIP() << "only root can make a folder that belongs to another user";
        ASSERT_TRUE(folder_.Made());
        // What the program sees as /tmp, with the program in it.
        tmp_ = folder_.Path() / "tmp";
        fs::create_directories(tmp_ / "app");
        fs::permissions(tmp_, fs::perms::all | fs::perms::sticky_bit);
        CopyExecutable(DAWNCALL_EXECUTABLE, tmp_ / "app");
        pid_t probe = fork();
        if (probe == 0)
            _exit(Child::StandInForTmp(tmp_.c_str()) ? 0 : 1);
        int status = 0;
        waitpid(probe, &status, 0);
        if (!ExitedWith(status, 0))
            GTEST_SKIP() << "no mount namespace can be had here";
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        other_ = nobody->pw_uid;
        errors_ = folder_.Path() / "errors";
    }

    std::unique_ptr<Child> Start()
    {
        Child::Options options;
        options.input = false;
        options.environment = {"QT_QPA_PLATFORM=offscreen"};
        options.unset = {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY"};
        options.errorFile = errors_.string();
        options.tmpStandIn = tmp_.string();
        return std::make_unique<Child>("/tmp/app/" + fs::path(DAWNCALL_EXECUTABLE).filename().string(),
                                       std::vector<std::string>{}, options);
    }

    // How many lines of the instances' standard error mention text, once
    // there are at least count of them or Patience has run out.
    int Mentions(const std::string& text, int count)
    {
        long long deadline = NowMs() + Patience;
        for (;;) {
            int found = 0;
            std::istringstream lines(FileText(errors_));
            for (std::string line; std::getline(lines, line);)
                found += line.find(text) != std::string::npos ? 1 : 0;
            if (found >= count || NowMs() > deadline)
                return found;
            usleep(20 * 1000);
        }
    }

    TempFolder folder_{"instance"};
    fs::path tmp_, errors_;
    uid_t other_ = 0;
};

TEST_P(FallbackFolder, IsNotUsedAndTheProgramSaysWhy)
{
    const ForeignFolder& c = GetParam();
    std::string name = "dawncall-" + std::to_string(getuid());
    fs::path folder = tmp_ / name;
    if (c.link) {
        fs::path ours = tmp_ / "ours";
        fs::create_directory(ours);
        fs::permissions(ours, c.mode);
        fs::create_directory_symlink("/tmp/ours", folder);
        ASSERT_EQ(lchown(folder.c_str(), other_, other_), 0);
        folder = ours;
    } else {
        fs::create_directory(folder);
        ASSERT_EQ(chown(folder.c_str(), other_, other_), 0);
        fs::permissions(folder, c.mode);
    }

    // Two starts with one profile: without the rule both run.
    std::unique_ptr<Child> first = Start();
    std::unique_ptr<Child> second = Start();
    EXPECT_EQ(Mentions("/tmp/" + name, 2), 2) << "the program did not say why:\n" << FileText(errors_);
    usleep(1000 * 1000);
    EXPECT_FALSE(first->Ended());
    EXPECT_FALSE(second->Ended()) << "the rule was kept with a folder that is not the user's";
    EXPECT_TRUE(fs::is_empty(folder)) << "the program put something in that folder";
}

INSTANTIATE_TEST_SUITE_P(Foreign, FallbackFolder,
                         ::testing::Values(ForeignFolder{"OpenToAll", fs::perms::all, false},
                                           ForeignFolder{"ReadableByAll",
                                                         fs::perms::owner_all | fs::perms::group_read |
                                                             fs::perms::group_exec | fs::perms::others_read |
                                                             fs::perms::others_exec,
                                                         false},
                                           ForeignFolder{"LinkToAPrivateFolder", fs::perms::owner_all, true}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace reliability
