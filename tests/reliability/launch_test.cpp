// SPDX-License-Identifier: MIT

// Programs started by the watch pass, for real: the parameters reach them as
// the words the user wrote, with nothing run by a shell; a start directory
// that does not exist, a program that ends at once and one that crashes do
// not disturb the pass; and after a thousand starts the scheduler keeps no
// zombie and none of its descriptors has leaked into a started program.
#include <sys/socket.h>

#include "../shell/program_fixture.h"
#include "child.h"

namespace {

using namespace reliability;

// 2026-12-16 is a Wednesday.
constexpr int Year = 2026, Month = 12, Wednesday = 16;

void WriteScript(const fs::path& path, const std::string& body)
{
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// The descriptors that a started program found open, from its listing of
// /proc/self/fd by ls: beyond the standard three only ls's own look at that
// folder belongs there.
std::vector<std::string> LeakedDescriptors(const std::string& listing)
{
    std::vector<std::string> leaked;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos)
            continue;
        size_t space = line.rfind(' ', arrow - 1);
        int fd = std::stoi(line.substr(space + 1, arrow - space - 1));
        std::string target = line.substr(arrow + 4);
        bool lsOwn =
            target.rfind("/proc/", 0) == 0 && target.size() > 3 && target.compare(target.size() - 3, 3, "/fd") == 0;
        if (fd > 2 && !lsOwn)
            leaked.push_back(std::to_string(fd) + " -> " + target);
    }
    return leaked;
}

// The words a recorder was started with, which it wrote 0-terminated.
std::vector<std::string> Words(const std::string& recorded)
{
    std::vector<std::string> words;
    size_t begin = 0;
    for (size_t end; (end = recorded.find('\0', begin)) != std::string::npos; begin = end + 1)
        words.push_back(recorded.substr(begin, end - begin));
    return words;
}

// Descriptors of the scheduler's own that a careless start would hand on:
// none of them closes on exec.
class Leaks {
public:
    explicit Leaks(const fs::path& probe)
    {
        std::ofstream(probe) << "secret";
        file_ = open(probe.c_str(), O_RDONLY);
        high_ = dup2(file_, 200);
        if (pipe(pipe_) != 0)
            pipe_[0] = pipe_[1] = -1;
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, socket_) != 0)
            socket_[0] = socket_[1] = -1;
    }
    ~Leaks()
    {
        for (int fd : {file_, high_, pipe_[0], pipe_[1], socket_[0], socket_[1]})
            if (fd >= 0)
                close(fd);
    }
    bool Open() const { return file_ >= 0 && high_ == 200 && pipe_[0] >= 0 && socket_[0] >= 0; }

private:
    int file_ = -1, high_ = -1;
    int pipe_[2] = {-1, -1};
    int socket_[2] = {-1, -1};
};

class Launching : public Program {
protected:
    void SetUp() override
    {
        Program::SetUp();
        ASSERT_TRUE(root_.Made());
        out_ = root_.Path() / "out";
        work_ = root_.Path() / "work";
        bin_ = root_.Path() / "bin";
        for (const fs::path& p : {out_, work_, bin_})
            fs::create_directories(p);
        // Files that a glob would find, in the folder the programs run in.
        std::ofstream(work_ / "a.txt") << "";
        std::ofstream(work_ / "b.txt") << "";
        win16test::SetShellLaunches(true);
    }

    // A recorder: its words, its folder and its descriptors, each in a file
    // named after the script.
    fs::path Recorder(const std::string& name)
    {
        fs::path script = bin_ / name;
        WriteScript(script, "out='" + out_.string() +
                                "'\n"
                                "name=${0##*/}\n"
                                "printf '%s\\0' \"$@\" > \"$out/$name.args\"\n"
                                "pwd -P > \"$out/$name.pwd\"\n"
                                "ls -l /proc/self/fd > \"$out/$name.fds\"\n"
                                ": > \"$out/$name.done\"\n");
        return script;
    }

    TempFolder root_{"launch"};
    fs::path out_, work_, bin_;
};

TEST_F(Launching, WatchPassStartsProgramsWithTheWordsAsWrittenAndNoShell)
{
    Leaks leaks(root_.Path() / "probe");
    ASSERT_TRUE(leaks.Open());
    WriteScript(bin_ / "quick", ": > '" + (out_ / "quick.done").string() + "'\nexit 0\n");
    WriteScript(bin_ / "crash", ": > '" + (out_ / "crash.done").string() + "'\nkill -SEGV $$\n");

    struct Case {
        const char* title;  // also the order of the entries: all are due at once
        std::string program;
        std::string params;
        bool inWork;  // else a start directory that does not exist
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"01", "quotes", "\"two words\" 'single quoted' \"\" end", true, {"two words", "single quoted", "", "end"}},
        {"02",
         "backslashes",
         "C:\\\\dir\\\\file a\\ b \"c\\\"d\" 'e\\f'",
         true,
         {"C:\\dir\\file", "a b", "c\"d", "e\\f"}},
        {"03", "operators", "a;b ; c|d | e && f > made", true, {"a;b", ";", "c|d", "|", "e", "&&", "f", ">", "made"}},
        {"04",
         "substitutions",
         "$(touch pwned) `touch pwned` \"$(touch pwned)\" $HOME ~",
         true,
         {"$(touch", "pwned)", "`touch", "pwned`", "$(touch pwned)", "$HOME", "~"}},
        {"05", "globs", "* *.txt ?.txt [ab].txt", true, {"*", "*.txt", "?.txt", "[ab].txt"}},
        // 表 ends in the byte '\\' in the program's code page.
        {"06",
         "japanese",
         "予定表 \"ソフト 表示\" ー表",
         true,
         {win16test::Utf8("予定表"), win16test::Utf8("ソフト 表示"), win16test::Utf8("ー表")}},
        {"07", "nowhere", "x", false, {}},
        {"08", "quick", "", true, {}},
        {"09", "crash", "", true, {}},
        {"10", "after", "still here", true, {"still", "here"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        fs::path program = bin_ / c.program;
        if (!Exists(program))
            Recorder(c.program);
        RegistEntry& e = stored[i];
        memset(&e, 0, sizeof e);
        strcpy(e.title, c.title);
        strcpy(e.command, program.c_str());
        strcpy(e.params, c.params.c_str());
        strcpy(e.workDir, c.inWork ? work_.c_str() : (root_.Path() / "no such folder").c_str());
        e.day = DayEveryDay;
        e.hour = 7;
        e.minute = 30;
    }
    WriteProfile();

    Run({[&] {
        SendMessage(hMainWnd, WM_COMMAND, IDC_WATCH, 0);
        win16test::SetLocalNow(Year, Month, Wednesday, 7, 30, 12);
        win16test::FireTimer(hMainWnd, WatchTimer);
    }});

    EXPECT_TRUE(win16test::ModalLog().empty()) << "a start that fails is not reported";
    ASSERT_EQ(win16test::ShellLog().size(), std::size(cases)) << "the pass went on after every start";
    std::vector<fs::path> marks;
    for (const Case& c : cases) {
        if (c.inWork)
            marks.push_back(out_ / (c.program + ".done"));
    }
    ASSERT_TRUE(AllExistWithin(marks, 20000)) << "a program did not run";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        if (!c.inWork) {
            EXPECT_FALSE(Exists(out_ / (c.program + ".done"))) << "it ran without its start directory";
            continue;
        }
        if (c.program == "quick" || c.program == "crash")
            continue;  // they record nothing but that they ran
        EXPECT_EQ(Words(FileText(out_ / (c.program + ".args"))), c.words);
        EXPECT_EQ(FileText(out_ / (c.program + ".pwd")), work_.string() + "\n");
        EXPECT_EQ(LeakedDescriptors(FileText(out_ / (c.program + ".fds"))), std::vector<std::string>{});
    }
    for (const fs::path& folder : {work_, root_.Path(), fs::current_path()}) {
        EXPECT_FALSE(Exists(folder / "pwned")) << folder;
        EXPECT_FALSE(Exists(folder / "made")) << folder;
    }
    EXPECT_EQ(OurZombies(), std::vector<int>{});
}

TEST_F(Launching, AThousandStartsLeaveNoZombieAndLeakNoDescriptor)
{
    Leaks leaks(root_.Path() / "probe");
    ASSERT_TRUE(leaks.Open());
    fs::path script = bin_ / "count";
    // Each run lists its descriptors into a file of its own, which appears
    // whole under its final name.
    WriteScript(script, "out='" + out_.string() +
                            "'\n"
                            "ls -l /proc/self/fd > \"$out/.fds.$1\"\n"
                            "mv \"$out/.fds.$1\" \"$out/fds.$1\"\n");
    win16test::SetShellLaunches(true);
    int descriptorsBefore = OpenDescriptors();
    const int starts = 1000;
    std::vector<fs::path> listings;
    int failed = 0;
    for (int i = 0; i < starts; ++i) {
        std::string n = std::to_string(i);
        if (ShellExecute(0, nullptr, script.c_str(), n.c_str(), work_.c_str(), SW_SHOWMINIMIZED) <= 32)
            ++failed;
        listings.push_back(out_ / ("fds." + n));
    }
    EXPECT_EQ(failed, 0);
    ASSERT_TRUE(AllExistWithin(listings, 60000)) << "not every program ran";

    int leaking = 0;
    std::vector<std::string> example;
    for (const fs::path& listing : listings) {
        std::vector<std::string> leaked = LeakedDescriptors(FileText(listing));
        if (!leaked.empty()) {
            ++leaking;
            example = leaked;
        }
    }
    printf("[ starts ] %d programs started, %d saw a descriptor of the scheduler, %zu zombies, "
           "descriptors %d before and %d after\n",
           starts, leaking, OurZombies().size(), descriptorsBefore, OpenDescriptors());
    EXPECT_EQ(leaking, 0) << "for example " << (example.empty() ? "" : example[0]);
    EXPECT_EQ(OurZombies(), std::vector<int>{});
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
}

}  // namespace
