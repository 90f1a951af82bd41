// SPDX-License-Identifier: MIT
// The notice of missed entries as a desktop receives it.  The watch runs on
// the layer's clocks, as the clock tests run it, so that the machine can
// sleep across due minutes; its notices go to a notification service of the
// test's own on a session bus of its own, which records every Notify call.
// A sleep over three entries brings one notice naming them in time order,
// with the markup characters of a title escaped for a service that reads
// markup; a second gap while it is open replaces it and names all four;
// once the user has closed it, the next gap's notice stands alone; and when
// the bus has gone, the lines go to standard error and the watch goes on.
#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "../captured_errors.h"
#include "../watch/watch_fixture.h"
#include "child.h"
#include "support/loop.h"

namespace {

using namespace reliability;

RegistEntry table[RegistSlotCount];

// One Notify call as the service recorded it.
struct Recorded {
    std::string id, replacesId, summary, body;
};

// A string or number field of one line of the record: enough JSON for what
// the service writes, whose texts escape only quotes, backslashes and
// line ends.
std::string Field(const std::string& line, const std::string& name)
{
    std::string key = "\"" + name + "\": ";
    size_t at = line.find(key);
    if (at == std::string::npos)
        return "";
    at += key.size();
    if (line[at] != '"')
        return line.substr(at, line.find_first_of(",}", at) - at);
    std::string value;
    for (size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            value += line[i] == 'n' ? '\n' : line[i];
        } else {
            value += line[i];
        }
    }
    return value;
}

bool Runs(const std::string& command)
{
    Child check("/bin/sh", {"-c", command + " >/dev/null 2>&1"}, Child::WithoutInput());
    int status = check.Wait();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class NoticeOnTheBus : public WatchFixture {
protected:
    NoticeOnTheBus()
        : WatchFixture(table)
    {
    }

    void TearDown() override
    {
        // Ended as a person ends it, so that it takes its bus down with it.
        if (service && !service->Ended()) {
            service->Signal(SIGTERM);
            service->Wait();
        }
        win16test::SetNoticesShown(false);
        if (hadAddress)
            setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        WatchFixture::TearDown();
    }

    // Points the program at the test's own bus; the one it had comes back
    // at the end.
    void UseBus(const std::string& bus)
    {
        const char* had = getenv("DBUS_SESSION_BUS_ADDRESS");
        hadAddress = had != nullptr;
        address = had ? had : "";
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
        win16test::SetNoticesShown(true);
    }

    void Put(int slot, const char* title, int16_t hour, int16_t minute, int16_t timeSignal = 0,
             const char* command = "/bin/true")
    {
        RegistEntry& e = table[slot];
        strcpy(e.title, title);
        strcpy(e.command, command);
        e.day = DayEveryDay;
        e.hour = hour;
        e.minute = minute;
        e.timeSignal = timeSignal;
    }

    // Watches one more tick, then sleeps so long and wakes to a tick.
    void SleepAndWake(long seconds)
    {
        win16test::AdvanceNow(5);
        WatchTick(hwnd);
        win16test::SleepFor(seconds);
        WatchTick(hwnd);
    }

    std::vector<Recorded> Notices(const fs::path& record)
    {
        std::vector<Recorded> notices;
        std::string text = FileText(record);
        std::istringstream lines(text.substr(0, text.rfind('\n') + 1));
        for (std::string line; std::getline(lines, line);)
            notices.push_back(
                {Field(line, "id"), Field(line, "replaces_id"), Field(line, "summary"), Field(line, "body")});
        return notices;
    }

    std::vector<Recorded> WaitForNotices(const fs::path& record, size_t count)
    {
        EXPECT_TRUE(LetTheLoopRunUntil([&] { return Notices(record).size() >= count; }))
            << "the notification service has not been sent notice " << count;
        return Notices(record);
    }

    std::unique_ptr<Child> service;  // the notification service with its bus

private:
    bool hadAddress = false;
    std::string address;
};

TEST_F(NoticeOnTheBus, ASleepOverDueEntriesIsToldOnceAndTheNextGapReplacesTheOpenNotice)
{
    if (!Runs("command -v dbus-daemon && command -v dbus-send") ||
        !Runs(std::string(SYSTEM_PYTHON3) + " -c 'import gi'"))
        GTEST_SKIP() << "not installed: dbus-daemon, dbus-bin, python3-gi";
    TempFolder folder("notice");
    fs::path record = folder.Path() / "notices.jsonl";
    auto service =
        std::make_unique<Child>(SYSTEM_PYTHON3,
                                std::vector<std::string>{NOTIFICATION_SERVICE, "--own-bus", folder.Path(), record},
                                Child::WithoutInput());
    std::string bus = service->Line();
    ASSERT_EQ(bus.rfind("unix:", 0), 0u) << "the bus's address: " << bus;
    UseBus(bus);

    Put(0, "会議の時間", 7, 40, 1);
    Put(1, "R&D <定例>", 7, 42);
    Put(2, "バックアップ", 7, 45, 0, "/usr/local/bin/backup.sh");
    Put(3, "午後", 8, 10);
    Put(4, "夕方", 8, 40);
    Put(5, "夜", 9, 0);
    Put(6, "夜食", 9, 10);
    win16test::SetLocalNow(2026, 12, 16, 7, 29, 55);
    WatchTick(hwnd);

    // Asleep from 07:30 to 07:46: nothing runs late, one notice names all.
    SleepAndWake(17 * 60);
    std::vector<Recorded> notices = WaitForNotices(record, 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].summary, win16test::Utf8("実行されなかった予定"));
    const std::string first =
        "07:40 会議の時間 (時報)\n07:42 R&amp;D &lt;定例&gt; (true)\n07:45 バックアップ (backup.sh)";
    EXPECT_EQ(notices[0].body, win16test::Utf8(first));
    EXPECT_EQ(notices[0].replacesId, "0");
    EXPECT_TRUE(win16test::ShellLog().empty());
    EXPECT_TRUE(win16test::ModalLog().empty());

    // Asleep over 08:10 while the notice is open: it is replaced by one
    // that names the earlier entries too.
    SleepAndWake(30 * 60);
    notices = WaitForNotices(record, 2);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].replacesId, notices[0].id);
    EXPECT_EQ(notices[1].body, win16test::Utf8(first + "\n08:10 午後 (true)"));

    // The user closes it: the next gap's notice is a new one, of its own.
    ASSERT_TRUE(Runs("dbus-send --session --print-reply --dest=org.freedesktop.Notifications "
                     "/org/freedesktop/Notifications org.freedesktop.Notifications.CloseNotification uint32:" +
                     notices[1].id));
    EXPECT_TRUE(LetTheLoopRunUntil([] { return !NoticeOpen(); })) << "the program did not hear that it closed";
    SleepAndWake(30 * 60);
    notices = WaitForNotices(record, 3);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[2].replacesId, "0");
    EXPECT_EQ(notices[2].body, win16test::Utf8("08:40 夕方 (true)"));

    // The bus goes away with the service, and its notice with it: the next
    // gap's lines go to standard error, alone.
    service->Signal(SIGTERM);
    service->Wait();
    EXPECT_TRUE(LetTheLoopRunUntil([] { return !NoticeOpen(); })) << "the program did not hear that the bus went";
    std::string logged;
    {
        testsupport::CapturedErrors errors(folder.Path() / "stderr");
        SleepAndWake(20 * 60);
        LetTheLoopRunUntil([&] { return errors.Text().find("09:00") != std::string::npos; });
        logged = errors.Text();
    }

    std::string me = program_invocation_short_name;
    EXPECT_EQ(logged, win16test::Utf8(me + ": 実行されなかった予定\n" + me + ": 09:00 夜 (true)\n"));
    EXPECT_FALSE(NoticeOpen());
    EXPECT_EQ(Notices(record).size(), 3u);
    // And the watch goes on: the next entry runs in its minute.
    while (win16test::ShellLog().empty() && time(nullptr) % 86400 < 9 * 3600 + 11 * 60) {
        win16test::AdvanceNow(5);
        WatchTick(hwnd);
    }
    ASSERT_EQ(win16test::ShellLog().size(), 1u);
    EXPECT_EQ(win16test::ShellLog()[0].file, "/bin/true");
    EXPECT_EQ(time(nullptr) / 60 % 1440, 9 * 60 + 10);
}

// A bus that lets the program connect and then never answers, like a bus
// daemon that hangs: the notice goes to standard error once the program has
// waited long enough, and so does the next one, instead of waiting for ever;
// and a control character of a title reaches the log as no command to the
// terminal that shows it.
TEST_F(NoticeOnTheBus, ABusThatNeverAnswersHasTheLinesWrittenToStandardError)
{
    TempFolder folder("notice");
    fs::path socketPath = folder.Path() / "silent";
    int silent = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0) << strerror(errno);
    struct sockaddr_un where = {};
    where.sun_family = AF_UNIX;
    strcpy(where.sun_path, socketPath.c_str());
    // It listens, so connecting succeeds, and never accepts or answers.
    ASSERT_EQ(bind(silent, (struct sockaddr*)&where, sizeof where), 0) << strerror(errno);
    ASSERT_EQ(listen(silent, 4), 0) << strerror(errno);
    UseBus("unix:path=" + socketPath.string());

    Put(0, "会議の時間", 7, 40, 1);
    Put(1, "夕方\x1b[2J", 8, 40);  // a title that a damaged profile could hold
    win16test::SetLocalNow(2026, 12, 16, 7, 29, 55);
    WatchTick(hwnd);
    std::string me = program_invocation_short_name;
    for (const char* line : {"07:40 会議の時間 (時報)", "08:40 夕方?[2J (true)"}) {
        testsupport::CapturedErrors errors(folder.Path() / "stderr");
        SleepAndWake(3600);
        std::string expected = win16test::Utf8(me + ": 実行されなかった予定\n" + me + ": " + line + "\n");
        EXPECT_TRUE(LetTheLoopRunUntil([&] { return errors.Text() == expected; })) << errors.Text();
    }
    close(silent);
}

}  // namespace
