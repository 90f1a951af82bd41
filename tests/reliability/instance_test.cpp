// SPDX-License-Identifier: MIT

// The single-instance rule with the real program: twenty starts at the same
// moment leave one running and nineteen that ended with 0, and a first
// instance killed outright leaves nothing behind that stops the next start.
// The rule is one instance per profile file, whatever the environment of a
// start: with a runtime folder or without one, a relative one, a folder in
// /tmp that someone else made first, the runtime folder cleaned under the
// running instance, and two installed copies of the program that keep the
// user's one profile.  The running instance answers without ever waiting
// for a peer, a later start does not wait for ever on one that cannot
// answer, and a link planted at the lock's name is not followed.
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "child.h"

namespace reliability {
namespace {

// How long to wait for what should happen at once, on a busy machine.
constexpr int Patience = 20000;

const char LockName[] = "dawncall.PFB.lock";

// The name the running instance listens under, as it wrote it into its lock
// file; empty when it has not.
std::string ListenName(const fs::path& lock)
{
    std::string text = FileText(lock);
    return text.size() == 33 && text.back() == '\n' ? text.substr(0, 32) : "";
}

// One try at a connection to the instance whose lock file is lock, not
// waiting when its queue is full; -1 with errno set when none was made.
int TryConnect(const fs::path& lock)
{
    std::string name = "dawncall-" + ListenName(lock);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path + 1, name.data(), name.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || connect(fd, (sockaddr*)&address, (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0)
        return fd;
    int error = errno;
    close(fd);
    errno = error;
    return -1;
}

// A connection to the instance, tried again while its queue is full for at
// most Patience; -1 when none was made.
int ConnectPeer(const fs::path& lock)
{
    long long deadline = NowMs() + Patience;
    for (;;) {
        int fd = TryConnect(lock);
        if (fd >= 0 || errno != EAGAIN || NowMs() > deadline)
            return fd;
        usleep(5 * 1000);
    }
}

// Whether some process holds the lock.
bool LockHeld(const fs::path& lock)
{
    int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

// Waits until an instance holds the lock and listens; false after Patience.
bool ListensWithin(const fs::path& lock)
{
    long long deadline = NowMs() + Patience;
    while (!(LockHeld(lock) && !ListenName(lock).empty())) {
        if (NowMs() > deadline)
            return false;
        usleep(10 * 1000);
    }
    return true;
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
std::string Activate(const fs::path& lock)
{
    int fd = ConnectPeer(lock);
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
        lock_ = folder_.Path() / LockName;
        runtime_ = folder_.Path() / "runtime";
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        // One display for all of them, and a runtime folder of the test's own.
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

    // Starts the first instance and waits until it listens.
    std::unique_ptr<Child> StartFirst()
    {
        std::unique_ptr<Child> first = Start();
        EXPECT_TRUE(ListensWithin(lock_)) << "the first instance does not listen";
        return first;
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
    fs::path program_, lock_, runtime_, errors_;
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
    EXPECT_TRUE(LockHeld(lock_));
    ASSERT_NE(first, nullptr);

    // Killed outright, the first leaves its lock file behind; it does not
    // stop the next start, which runs and is the first in turn.
    first->Signal(SIGKILL);
    first->Wait();
    EXPECT_FALSE(LockHeld(lock_));
    EXPECT_TRUE(Exists(lock_));
    std::unique_ptr<Child> next = StartFirst();
    EXPECT_FALSE(next->Ended()) << "the start after a killed instance did not stay";
    std::unique_ptr<Child> second = Start();
    ASSERT_TRUE(second->EndsWithin(20000)) << "a second instance did not end";
    EXPECT_TRUE(ExitedWith(second->Status(), 0));
    EXPECT_FALSE(next->Ended());
}

TEST_F(SingleInstance, PeersThatSayNothingUsefulAreDroppedWhileOthersAreAnswered)
{
    std::unique_ptr<Child> first = StartFirst();

    // Each kind of peer that never completes a request, a few of each.
    const std::vector<std::pair<const char*, std::string>> mute = {
        {"silent", ""},
        {"half a request", "activ"},
        {"a request without its end", "activate DAWNCALL"},
        {"a long line without an end", std::string(100000, 'x')},
    };
    std::vector<std::pair<const char*, int>> peers;
    for (int copy = 0; copy < 3; ++copy) {
        for (const auto& [kind, said] : mute) {
            int fd = ConnectPeer(lock_);
            ASSERT_GE(fd, 0) << kind;
            if (!said.empty())
                send(fd, said.data(), said.size(), MSG_NOSIGNAL);
            peers.push_back({kind, fd});
        }
    }
    // While they hang on, a proper request is answered.
    EXPECT_EQ(Activate(lock_), "ok");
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
    std::unique_ptr<Child> first = StartFirst();

    std::vector<int> peers;
    for (int i = 0; i < 300; ++i) {
        int fd = ConnectPeer(lock_);
        ASSERT_GE(fd, 0) << "connection " << i << " was not taken";
        peers.push_back(fd);
    }
    for (int fd : peers) {
        bool closed;
        ReadUntilClosed(fd, &closed);
        EXPECT_TRUE(closed);
        close(fd);
    }
    EXPECT_EQ(Activate(lock_), "ok");
    EXPECT_FALSE(first->Ended());
}

TEST_F(SingleInstance, ASecondStartEndsWhenTheFirstCannotAnswer)
{
    std::unique_ptr<Child> first = StartFirst();

    // The first instance stopped, and its queue of connections full.
    first->Signal(SIGSTOP);
    std::vector<int> queued;
    for (int fd; queued.size() < 1000 && (fd = TryConnect(lock_)) >= 0;)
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

TEST_F(SingleInstance, ALinkPlantedAtTheLocksNameIsNotFollowed)
{
    fs::path elsewhere = folder_.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_symlink(elsewhere / LockName, lock_);
    // The start takes the name back as its own and is the one that runs: a
    // second start finds it and ends.
    std::unique_ptr<Child> first = StartFirst();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock_)));
    std::unique_ptr<Child> second = Start();
    ASSERT_TRUE(second->EndsWithin(Patience)) << "a second instance did not end";
    EXPECT_TRUE(ExitedWith(second->Status(), 0));
    EXPECT_FALSE(first->Ended());
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "a link was followed";
}

// ---- one instance per profile, whatever the environment of a start ----

enum class Runtime { Set, Unset, Relative };

struct Environments {
    const char* what;
    Runtime first, second;
    bool cleaned;     // the runtime folder emptied while the first runs
    bool foreignTmp;  // /tmp/dawncall-<uid> made first by another user
};

void PrintTo(const Environments& c, std::ostream* out)
{
    *out << c.what;
}

// Each case runs in a view of the file system of its own in which a folder
// of the test's stands at /tmp (so /tmp/dawncall-<uid> is the test's), with
// the program and the runtime folder in it.
class StartEnvironments : public ::testing::TestWithParam<Environments> {
protected:
    void SetUp() override
    {
        if (getuid() != 0)
            GTEST_SKIP() << "only root can give a process a /tmp of its own";
        ASSERT_TRUE(folder_.Made());
        tmp_ = folder_.Path() / "tmp";
        fs::create_directories(tmp_ / "app");
        fs::create_directories(tmp_ / "runtime");
        fs::permissions(tmp_ / "runtime", fs::perms::owner_all);
        fs::permissions(tmp_, fs::perms::all | fs::perms::sticky_bit);
        CopyExecutable(DAWNCALL_EXECUTABLE, tmp_ / "app");
        pid_t probe = fork();
        if (probe == 0)
            _exit(Child::StandInForTmp(tmp_.c_str()) ? 0 : 1);
        int status = 0;
        waitpid(probe, &status, 0);
        if (!ExitedWith(status, 0))
            GTEST_SKIP() << "no mount namespace can be had here";
    }

    void TearDown() override
    {
        if (HasFailure())
            printf("The first said:\n%s\nThe second said:\n%s", FileText(folder_.Path() / "first").c_str(),
                   FileText(folder_.Path() / "second").c_str());
    }

    std::unique_ptr<Child> Start(Runtime runtime, const char* log)
    {
        Child::Options options;
        options.input = false;
        options.environment = {"QT_QPA_PLATFORM=offscreen", "DISPLAY=:reliability"};
        options.unset = {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY"};
        if (runtime == Runtime::Set)
            SetVariable(options, "XDG_RUNTIME_DIR", "/tmp/runtime");
        else if (runtime == Runtime::Relative)
            SetVariable(options, "XDG_RUNTIME_DIR", "rt");
        options.errorFile = (folder_.Path() / log).string();
        options.tmpStandIn = tmp_.string();
        return std::make_unique<Child>("/tmp/app/" + fs::path(DAWNCALL_EXECUTABLE).filename().string(),
                                       std::vector<std::string>{}, options);
    }

    TempFolder folder_{"instance"};
    fs::path tmp_;
};

TEST_P(StartEnvironments, OneInstanceRunsAndTheLaterStartBringsItForward)
{
    const Environments& c = GetParam();
    fs::path foreign = tmp_ / ("dawncall-" + std::to_string(getuid()));
    if (c.foreignTmp) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        fs::create_directory(foreign);
        fs::permissions(foreign, fs::perms::all);
        ASSERT_EQ(chown(foreign.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    fs::path lock = tmp_ / "app" / LockName;
    std::unique_ptr<Child> first = Start(c.first, "first");
    ASSERT_TRUE(ListensWithin(lock)) << "the first instance does not hold the rule";
    if (c.cleaned) {
        for (const auto& entry : fs::directory_iterator(tmp_ / "runtime"))
            fs::remove_all(entry.path());
    }

    std::unique_ptr<Child> second = Start(c.second, "second");
    ASSERT_TRUE(second->EndsWithin(Patience)) << "two instances run on one profile";
    EXPECT_TRUE(ExitedWith(second->Status(), 0));
    EXPECT_EQ(FileText(folder_.Path() / "second").find("does not answer"), std::string::npos)
        << "the later start did not bring the first forward";
    EXPECT_FALSE(first->Ended());
    if (c.foreignTmp) {
        EXPECT_TRUE(fs::is_empty(foreign)) << "the program put something in another user's folder";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rule, StartEnvironments,
    ::testing::Values(Environments{"BothWithARuntimeFolder", Runtime::Set, Runtime::Set, false, false},
                      Environments{"TheSecondWithout", Runtime::Set, Runtime::Unset, false, false},
                      Environments{"TheFirstWithout", Runtime::Unset, Runtime::Set, false, false},
                      Environments{"TheSecondWithARelativeOne", Runtime::Set, Runtime::Relative, false, false},
                      Environments{"TheRuntimeFolderCleaned", Runtime::Set, Runtime::Set, true, false},
                      Environments{"AnotherUsersFolderInTmp", Runtime::Unset, Runtime::Unset, false, true}),
    [](const auto& info) { return std::string(info.param.what); });

// The package's copy in /usr/bin and one installed by hand in /usr/local/bin
// keep one profile for the user, in the user's own store: they are one
// instance.  Run as the user "nobody", for whom root's folders are read-only.
TEST(InstalledCopies, TwoCopiesOfTheProgramRunAsOneInstance)
{
    if (getuid() != 0)
        GTEST_SKIP() << "only root can start the program as another user";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempFolder folder("instance");
    ASSERT_TRUE(folder.Made());
    fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    fs::path home = folder.Path() / "home";
    fs::create_directories(home);
    fs::permissions(home, fs::perms::owner_all);
    ASSERT_EQ(chown(home.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    std::vector<fs::path> copies;
    for (const char* bin : {"usr/bin", "usr/local/bin"}) {
        fs::create_directories(folder.Path() / bin);
        copies.push_back(CopyExecutable(DAWNCALL_EXECUTABLE, folder.Path() / bin));
        fs::permissions(copies.back(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    for (fs::path p = folder.Path() / "usr/local/bin"; p != folder.Path(); p = p.parent_path())
        fs::permissions(p,
                        fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read | fs::perms::group_exec,
                        fs::perm_options::add);
    fs::path errors = folder.Path() / "errors";
    Child::Options options;
    options.input = false;
    options.environment = {"QT_QPA_PLATFORM=offscreen", "DISPLAY=:reliability", "HOME=" + home.string()};
    options.unset = {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "WAYLAND_DISPLAY"};
    options.user = nobody->pw_uid;
    options.group = nobody->pw_gid;
    options.errorFile = errors.string();

    fs::path lock = home / ".local/share/dawncall" / LockName;
    Child first(copies[0], {}, options);
    ASSERT_TRUE(ListensWithin(lock)) << "the first copy does not hold the rule:\n" << FileText(errors);
    Child second(copies[1], {}, options);
    ASSERT_TRUE(second.EndsWithin(Patience)) << "both copies run on one profile:\n" << FileText(errors);
    EXPECT_TRUE(ExitedWith(second.Status(), 0));
    EXPECT_FALSE(first.Ended());
    EXPECT_EQ(FileText(errors).find("does not answer"), std::string::npos) << FileText(errors);
}

}  // namespace
}  // namespace reliability
