// SPDX-License-Identifier: MIT

// The shell: real programs started through ShellExecute, what they get, why
// a start fails, and dropped files.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "win16/codec.h"
#include "win16/seams_impl.h"
#include "win16/kernel.h"
#include "win16/shell.h"
#include "win16/shell_impl.h"
#include "shell_fixture.h"

namespace {

using namespace shelltest;

// Each case is a real start: Run hands the text to ShellExecute, the recorder writes its words one
// per line, and Arguments cuts that list to the recorded count. The cut matters for the cases
// without words: printf called with no arguments still writes one blank line, which the count 0
// removes, while '' counts as one empty word and stays.
TEST_F(ShellExecuteTest, ParametersAreSplitLikeShellWordsWithoutExpansion)
{
    // Files that a glob would match, in the folder the program runs in.
    std::ofstream(work / "a.txt") << "";
    std::ofstream(work / "b.txt") << "";
    struct Case {
        const char* params;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"plain  words\tand\nlines", {"plain", "words", "and", "lines"}},
        {"'single quoted' \"double quoted\" ''", {"single quoted", "double quoted", ""}},
        {"a;b c|d ; touch pwned | cat", {"a;b", "c|d", ";", "touch", "pwned", "|", "cat"}},
        {"$(touch pwned) \"$(touch pwned)\" `touch pwned`",
         {"$(touch", "pwned)", "$(touch pwned)", "`touch", "pwned`"}},
        {"$HOME \"$HOME\" '$HOME' ~", {"$HOME", "$HOME", "$HOME", "~"}},
        {"* *.txt ?.txt [ab].txt", {"*", "*.txt", "?.txt", "[ab].txt"}},
        {"a\\ b \"c\\\"d\" 'e\\f' \\\\ \"\\a\"", {"a b", "c\"d", "e\\f", "\\", "\\a"}},
        {"予定表 \"ソフト 表示\" 'ー表'", {"予定表", "ソフト 表示", "ー表"}},
        {"", {}},
        {"   \t ", {}},
        {"a\\\nb \\\n", {"ab"}},
        {"#note\nafter a#b #note", {"after", "a#b"}},
        // Nothing is refused: a quote left open runs to the end of the text,
        // and a backslash at the end is itself.
        {"x \"abc def", {"x", "abc def"}},
        {"x 'it is \"so", {"x", "it is \"so"}},
        {"\"C:\\dir\\sub dir\\", {"C:\\dir\\sub dir\\"}},
        {"x abc\\", {"x", "abc\\"}},
        {"x \"", {"x", ""}},
        {"'a b'c\"d e", {"a bcd e"}},
    };
    for (const Case& c : cases) {
        // The trace puts the parameter text into any failure message, since the checks below are
        // the same two lines for every case.
        SCOPED_TRACE(c.params);
        Run(c.params, work);
        EXPECT_EQ(Arguments(), c.words);
    }
    // A command that did run would leave its file in the directory of whichever process ran it, so
    // the program's folder, the fixture's root and the test's own current directory are all
    // checked.
    EXPECT_FALSE(fs::exists(work / "pwned"));
    EXPECT_FALSE(fs::exists(root / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST_F(ShellExecuteTest, ProgramRunsDetachedInItsStartDirectory)
{
    // A descriptor that a careless start would hand on to the program, and
    // the same file as our input, which the program must not read from.
    fs::path probe = root / "probe";
    std::ofstream(probe) << "secret";
    // Opened without O_CLOEXEC, so the descriptor would survive an exec unless the start closes it
    // or marks it itself.
    int fd = open(probe.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Descriptor 0 is kept in a duplicate because dup2 replaces it for the whole test process, and
    // later tests need the real input back.
    int savedInput = dup(0);
    dup2(fd, 0);

    Run("x", work);
    // The input is put back before the checks, so that a failing one cannot leave the probe as
    // standard input.
    dup2(savedInput, 0);
    close(savedInput);
    close(fd);

    // The recorder uses pwd -P, which prints the path with symbolic links resolved. The texts can
    // be compared because SetUp made root canonical.
    EXPECT_EQ(ReadFile(out / "pwd"), work.string() + "\n");
    std::string fds = ReadFile(out / "fds");
    EXPECT_EQ(fds.find(probe.string()), std::string::npos) << fds;
    // The listing comes from ls, which inherits its input from the recorder's shell, so entry 0
    // shows what the started program was given as standard input.
    EXPECT_NE(fds.find(" 0 -> /dev/null"), std::string::npos) << fds;
    // The fields count from the process state at index 0, so index 1 is the parent's pid and index
    // 3 the session. Both must differ from ours for the program to be detached.
    std::vector<std::string> stat = StatFields(ReadFile(out / "stat"));
    EXPECT_NE(std::stoi(stat[3]), getsid(0)) << "the program shares the scheduler's session";
    EXPECT_NE(std::stoi(stat[1]), getpid()) << "the program is the scheduler's child";
    EXPECT_EQ(OurZombies(), std::vector<int>{});
}

TEST_F(ShellExecuteTest, RelativePathNamesTheCurrentDirectoryAndNoDirectoryKeepsIt)
{
    // The current directory belongs to the whole process. It is put back after the second start
    // and before the first ASSERT, which could otherwise return with the tests still in bin.
    fs::path saved = fs::current_path();
    fs::current_path(bin);
    // The program runs in work, but "./record" is the one beside us.
    HINSTANCE inWork = ShellExecute(0, "open", "./record", "relative", Cp932(work.string()).c_str(), SW_SHOWNORMAL);
    bool ranInWork = WaitFor(out / "done");
    // Read before the second start, because the recorder overwrites the same file on each run.
    // Removing the "done" mark alone is enough to wait anew: the recorder writes it last, after
    // every other file.
    std::string pwdInWork = ReadFile(out / "pwd");
    fs::remove(out / "done");
    // This start covers three things at once: a verb in capitals, a relative path with a
    // double-byte folder name, and null for both parameters and directory, which has to leave the
    // program in bin.
    HINSTANCE here = ShellExecute(0, "OPEN", Cp932("../予定表/record").c_str(), nullptr, nullptr, SW_SHOWMINIMIZED);
    bool ranHere = WaitFor(out / "done");
    fs::current_path(saved);

    EXPECT_GT(inWork, 32);
    ASSERT_TRUE(ranInWork);
    EXPECT_EQ(pwdInWork, work.string() + "\n");
    EXPECT_GT(here, 32);
    ASSERT_TRUE(ranHere);
    EXPECT_EQ(ReadFile(out / "pwd"), bin.string() + "\n");
    // Null parameters mean no arguments at all, not one empty argument.
    EXPECT_EQ(Arguments(), std::vector<std::string>{});
}

// What the test process was started with is the user's environment: the
// kernel keeps it, whatever the process changed since.  Of it, a started
// program gets everything but what was addressed to the scheduler alone.
std::vector<std::string> UsersEnvironment()
{
    std::vector<std::string> variables = Variables(ReadFile("/proc/self/environ"));
    // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
    // test. A variable that merely mentions one of these names in its value stays.
    std::erase_if(variables, [](const std::string& v) {
        return v.rfind("DESKTOP_STARTUP_ID=", 0) == 0 || v.rfind("XDG_ACTIVATION_TOKEN=", 0) == 0;
    });
    // Variables sorted the list and erase_if keeps the order, so callers can compare it directly
    // with another sorted list.
    return variables;
}

// The layer changes its own environment for Qt (high-DPI scaling off); here
// we change a variable and add one as it might.  None of it reaches a
// started program, which gets the user's environment whole.
class ChangedEnvironment {
public:
    ChangedEnvironment()
    {
        // The value is copied into home_ before setenv, which may invalidate the pointer from
        // getenv. hadHome_ tells an unset HOME from an empty one, so that the destructor can
        // restore either state.
        const char* home = getenv("HOME");
        hadHome_ = home != nullptr;
        home_ = home ? home : "";
        setenv("HOME", "/changed-by-the-layer", 1);
        setenv("DAWNCALL_LAYER_OWN", "1", 1);
    }
    // Undoes both changes when the scope ends, so the tests that follow in this process see the
    // HOME they would have seen without this object.
    ~ChangedEnvironment()
    {
        if (hadHome_)
            setenv("HOME", home_.c_str(), 1);
        else
            unsetenv("HOME");
        unsetenv("DAWNCALL_LAYER_OWN");
    }

private:
    bool hadHome_ = false;
    std::string home_;
};

TEST_F(ShellExecuteTest, StartedProgramGetsTheUsersEnvironmentAndNothingOfOurs)
{
    // Must be constructed before the start and outlive it, or the program would be started from an
    // unchanged environment and the test would prove nothing.
    ChangedEnvironment changed;
    Run("x", work);
    // The recorder copies /proc/$$/environ, the environment its shell was executed with. Variables
    // the shell sets for itself later do not show up there, so an exact comparison is possible.
    std::vector<std::string> got = Variables(ReadFile(out / "environ"));
    EXPECT_EQ(got, UsersEnvironment());
    // The desktop's scale reaches Qt through these; the layer sets none of
    // them for itself, so each is ours exactly when it is the user's.
    std::vector<std::string> users = UsersEnvironment();
    // For each name, being set here must go with the same name and value in the user's list. Unset
    // here gives false on both sides. QT_SCALE_FACTOR=2 in both gives true on both sides, while a
    // value found here alone gives true against false and fails.
    for (const char* name : {"QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"}) {
        const char* value = getenv(name);
        bool usersToo = value && std::find(users.begin(), users.end(), std::string(name) + "=" + value) != users.end();
        EXPECT_EQ(value != nullptr, usersToo) << name;
    }
    for (const char* variable : {"HOME=/changed-by-the-layer", "DAWNCALL_LAYER_OWN=1"})
        EXPECT_EQ(std::find(got.begin(), got.end(), variable), got.end()) << variable;
}

// Each start that fails writes one line to standard error, which the
// desktop keeps in its session log, naming the file and saying why.
TEST_F(ShellExecuteTest, RefusedStartsReturnTheirCodeStartNothingAndSayWhy)
{
    fs::path plainFile = root / "plain.txt";
    std::ofstream(plainFile) << "";
    fs::path noShebang = bin / "noshebang";
    // Its mode lets it be executed, but without a #! line the kernel knows no format for it. A
    // shell would run such a file as a script; here it has to be refused with 11.
    WriteExecutable(noShebang, "echo hello\n");
    fs::path badInterpreter = bin / "badinterp";
    // The script itself exists and is executable. What is missing is the interpreter its first
    // line names, and the reason has to say so rather than blame the script.
    WriteExecutable(badInterpreter, "#!" + (root / "missing-sh").string() + "\n");
    const char* systemPath = getenv("PATH");
    // bin is put at the front of the user's PATH so that the bare name "missing" is looked for in
    // a real list of folders. The object has to live through all the cases; its destructor puts
    // the old value back.
    UserVariable path("PATH", (bin.string() + ":" + (systemPath ? systemPath : "/usr/bin:/bin")).c_str());

    std::string prog = Cp932(program.string());
    std::string dir = Cp932(work.string());
    struct Case {
        const char* what;
        const char* operation;
        std::string file, params, directory;
        HINSTANCE code;
        const char* why;  // a part of the reason given
    };
    // The codes follow the usual ShellExecute values: 2 for no such file, 3 for no such path, 8
    // for too little memory, 11 for a bad format, 31 for no association. Text that is not CP932
    // counts as 2 whichever argument holds it. The 200000-byte word exceeds Linux's limit for a
    // single argument, so that start gets as far as exec before it fails.
    const Case cases[] = {
        {"missing directory", nullptr, prog, "x", Cp932((root / "nowhere").string()), 3, "start directory \"/"},
        {"directory is a file", nullptr, prog, "x", Cp932(plainFile.string()), 3, "does not exist or is no folder"},
        {"missing file", nullptr, Cp932((bin / "missing").string()), "x", dir, 2, "No such file"},
        {"path through a file", nullptr, Cp932((plainFile / "record").string()), "x", dir, 3, "Not a directory"},
        {"name found nowhere", nullptr, "missing", "x", dir, 2, "along PATH"},
        {"empty file", nullptr, "", "x", dir, 2, "no program is named"},
        {"file is no CP932", nullptr, prog + "\xFF", "x", dir, 2, "its name"},
        {"parameters are no CP932", nullptr, prog, "x \x85\x40", dir, 2, "parameters"},
        {"directory is no CP932", nullptr, prog, "x", dir + "\xA0", 2, "start directory"},
        {"unknown verb", "print", prog, "x", dir, 31, "\"print\""},
        {"executable in no known format", nullptr, Cp932(noShebang.string()), "x", dir, 11, "#!"},
        {"missing interpreter", nullptr, Cp932(badInterpreter.string()), "x", dir, 2, "interpreter"},
        // Found only by exec itself, in the process that becomes the program.
        {"a word longer than exec takes", nullptr, prog, std::string(200000, 'a'), dir, 8,
         "it cannot be executed: Argument list too long"},
    };
    fs::path errors = root / "errors";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        {
            // The capture lasts for one call. The lines are copied out before it ends, so what
            // later checks print to standard error does not mix with the message under test.
            CapturedErrors captured(errors);
            EXPECT_EQ(ShellExecute(0, c.operation, c.file.c_str(), c.params.c_str(), c.directory.c_str(),
                                   SW_SHOWNORMAL),
                      c.code);
            lines = captured.Lines();
        }
        // Exactly one line is required, and the ASSERT also protects the lines[0] below from an
        // empty list.
        ASSERT_EQ(lines.size(), 1u);
        // The name goes in as CP932 and is expected back as UTF-8. A name that is not valid CP932
        // is compared in the form Cp932ToUtf8 gives it, and an empty one reads could not start "":
        // .
        std::string start = std::string(program_invocation_short_name) + ": could not start \"" +
                            win16::Cp932ToUtf8(c.file.c_str()) + "\": ";
        EXPECT_EQ(lines[0].substr(0, start.size()), start);
        // The search begins behind the prefix, so words that also occur in the file's name cannot
        // pass for the reason.
        EXPECT_NE(lines[0].find(c.why, start.size()), std::string::npos) << lines[0];
    }
    {
        CapturedErrors captured(errors);
        // A null file is treated like an empty name: code 2 and one line of explanation, with no
        // crash on the null pointers.
        EXPECT_EQ(ShellExecute(0, nullptr, nullptr, nullptr, nullptr, SW_SHOWNORMAL), 2);
        EXPECT_EQ(captured.Lines().size(), 1u);
    }
    {
        CapturedErrors captured(errors);
        // One check covers all the refused starts above: the recorder appends to its log on each
        // run, so a case that did run would stand there before "sentinel". The capture around it
        // shows that a successful start writes nothing to standard error.
        ExpectNothingRan();
        EXPECT_EQ(captured.Lines(), std::vector<std::string>{}) << "a start that worked was reported";
    }
    EXPECT_EQ(OurZombies(), std::vector<int>{});
}

TEST_F(ShellExecuteTest, StartDirectoryThatCannotBeEnteredIsAccessDenied)
{
    // This comes before the folder is locked, because root would get into it regardless. When it
    // returns true the result is already reported, and there is nothing left to do in this
    // process.
    if (RanAsAnotherUser())
        return;
    fs::path locked = root / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::none);
    HINSTANCE result =
        ShellExecute(0, nullptr, Cp932(program.string()).c_str(), "x", Cp932(locked.string()).c_str(), SW_SHOWNORMAL);
    // Opened again before the checks, so that TearDown can list and remove the folder even when a
    // check fails.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(result, 5);
    ExpectNothingRan();
}

// The desktop's opener is found in the user's PATH; a fake one first there
// records what it was given.
class ShellOpenDocumentTest : public ShellExecuteTest {
protected:
    // The base SetUp has to run first, since it creates root and the recorder that everything here
    // is built on. The document is written by a plain stream and gets no execute permission, so
    // ShellExecute has to treat it as a document and not as a program.
    void SetUp() override
    {
        ShellExecuteTest::SetUp();
        const char* path = getenv("PATH");
        savedPath = path ? path : "";
        fakeBin = root / "fakebin";
        fs::create_directories(fakeBin);
        document = root / "メモ.txt";
        std::ofstream(document) << "note";
    }

    fs::path fakeBin, document;
    std::string savedPath;
};

TEST_F(ShellOpenDocumentTest, DocumentIsOpenedWithXdgOpenWithoutParameters)
{
    // copy_file copies the permissions too, so the copy can be executed. The recorder has the path
    // of its output folder written into its text and works from any folder under any name.
    fs::copy_file(program, fakeBin / "xdg-open");
    // The fake folder goes in front and the old PATH stays behind it, because the recorder itself
    // still needs ls and cat from there.
    UserVariable path("PATH", (fakeBin.string() + ":" + savedPath).c_str());

    HINSTANCE result = ShellExecute(0, nullptr, Cp932(document.string()).c_str(), "--not-for-the-opener",
                                    Cp932(work.string()).c_str(), SW_SHOWNORMAL);
    EXPECT_GT(result, 32);
    ASSERT_TRUE(WaitFor(out / "done"));
    // The document's path is the one argument, in UTF-8 although it was passed as CP932. The
    // parameters given with the document do not reach the opener.
    EXPECT_EQ(Arguments(), std::vector<std::string>{document.string()});
    EXPECT_EQ(ReadFile(out / "pwd"), work.string() + "\n");
}

TEST_F(ShellOpenDocumentTest, DocumentWithoutAnOpenerIsNoAssociation)
{
    // PATH is cut down to a folder that is still empty, so even an xdg-open installed on this
    // machine cannot be found.
    UserVariable path("PATH", fakeBin.c_str());
    EXPECT_EQ(ShellExecute(0, nullptr, Cp932(document.string()).c_str(), nullptr, nullptr, SW_SHOWNORMAL), 31);
}

TEST_F(ShellExecuteTest, RecordingKeepsEveryCallAsPassed)
{
    win16::seams::SetShellRecording(true);
    // With launches off a call is recorded and answered with 33, the smallest value that means
    // success, even for the name "missing", which a real start would refuse with 2.
    win16::seams::SetShellLaunches(false);
    std::string prog = Cp932(program.string());
    std::string params = Cp932("首 \"予定表\"");
    std::string dir = Cp932(work.string());
    EXPECT_EQ(ShellExecute(7, nullptr, prog.c_str(), params.c_str(), dir.c_str(), SW_SHOWMINIMIZED), 33);
    EXPECT_EQ(ShellExecute(7, "open", "missing", nullptr, nullptr, SW_SHOWNORMAL), 33);

    // A reference, not a copy: the size checks further down see entries that are added after this
    // line.
    const std::vector<win16test::ShellRequest>& log = win16::seams::ShellLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].owner, 7);
    // A null operation is recorded as an empty string, as are the null parameters and directory of
    // the second call. The other texts are kept as the CP932 bytes that were passed.
    EXPECT_EQ(log[0].operation, "");
    EXPECT_EQ(log[0].file, prog);
    EXPECT_EQ(log[0].params, params);
    EXPECT_EQ(log[0].directory, dir);
    EXPECT_EQ(log[0].showCommand, SW_SHOWMINIMIZED);
    EXPECT_EQ(log[1].operation, "open");
    EXPECT_EQ(log[1].file, "missing");
    EXPECT_EQ(log[1].params, "");
    EXPECT_EQ(log[1].directory, "");

    // Recording goes on while programs really start.
    win16::seams::SetShellLaunches(true);
    // This serves twice: it shows that the recorded call for the recorder started nothing, and its
    // own start is the third entry of the log.
    ExpectNothingRan();
    EXPECT_EQ(log.size(), 3u);
    // Turning recording off keeps the entries made so far. The next program really runs, yet the
    // log stays at three.
    win16::seams::SetShellRecording(false);
    Run("unrecorded", work);
    EXPECT_EQ(log.size(), 3u);
}

// ---- dropped files ----

class ShellDropTest : public ::testing::Test {
protected:
    // Finishes every drop made through Make, including those a test has finished already. That
    // relies on DragFinish ignoring stale handles, which FinishedAndBadHandlesAreIgnored tests.
    void TearDown() override
    {
        for (HDROP drop : drops)
            DragFinish(drop);
    }

    HDROP Make(const std::vector<std::string>& paths, POINT where = {0, 0})
    {
        HDROP drop = win16::shell::CreateDrop(paths, where);
        drops.push_back(drop);
        return drop;
    }

    std::string Query(HDROP drop, UINT index, UINT size, UINT* copied = nullptr)
    {
        // Eight guard bytes follow the space the call is told about. With size 8 the buffer has 16
        // bytes, and bytes 8 to 15 must still be '#' afterwards.
        std::string buffer(size + 8, '#');
        UINT n = DragQueryFile(drop, index, buffer.data(), size);
        if (copied)
            *copied = n;
        EXPECT_EQ(buffer.substr(size), std::string(8, '#')) << "wrote past the buffer";
        // Going through c_str() ends the text at its terminating zero. Were none written, the '#'
        // filling would show up in the result and fail the caller's comparison.
        return buffer.c_str();
    }

    std::vector<HDROP> drops;
};

TEST_F(ShellDropTest, CountLengthsAndPathsAsCp932)
{
    HDROP drop = Make({"/docs/a.txt", "/docs/予定表.txt"}, {12, 34});
    ASSERT_NE(drop, 0);
    std::string second = Cp932("/docs/予定表.txt");

    // Index 0xFFFF asks for the number of files instead of a path.
    EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 2);
    // With a null buffer the call returns the length without the terminating zero: "/docs/" is 6
    // bytes and "a.txt" 5, together 11.
    EXPECT_EQ(DragQueryFile(drop, 0, nullptr, 0), 11);
    // The length counts CP932 bytes: 6 for "/docs/", 2 for each of the three characters and 4 for
    // ".txt", so 16, where UTF-8 would need 19.
    EXPECT_EQ(DragQueryFile(drop, 1, nullptr, 0), second.size());
    UINT copied = 0;
    EXPECT_EQ(Query(drop, 1, 128, &copied), second);
    EXPECT_EQ(copied, second.size());
    EXPECT_EQ(Query(drop, 0, 128), "/docs/a.txt");
    // The drop holds indexes 0 and 1. The first index past the end gives 0, with a buffer or
    // without one.
    EXPECT_EQ(DragQueryFile(drop, 2, nullptr, 0), 0);
    char buffer[8] = "x";
    EXPECT_EQ(DragQueryFile(drop, 2, buffer, sizeof buffer), 0);

    POINT where = {};
    EXPECT_TRUE(DragQueryPoint(drop, &where));
    EXPECT_EQ(where.x, 12);
    EXPECT_EQ(where.y, 34);
}

TEST_F(ShellDropTest, CopyIsCutAtWholeCharacters)
{
    // "/x/予定": three single bytes and two double-byte characters, 7 bytes.
    HDROP drop = Make({"/x/予定"});
    struct Case {
        UINT size;
        std::string text;
    };
    // The size includes the terminating zero. Size 8 just holds the 7 bytes. Size 7 leaves room
    // for 6, but the sixth would be the first half of 定, so the copy stops after 5. Size 5 leaves
    // room for 4 and stops after "/x/" for the same reason. Size 1 holds the zero alone.
    const Case cases[] = {
        {8, Cp932("/x/予定")}, {7, Cp932("/x/予")}, {6, Cp932("/x/予")}, {5, "/x/"}, {2, "/"}, {1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        UINT copied = 99;
        EXPECT_EQ(Query(drop, 0, c.size, &copied), c.text);
        // The returned count is what was copied, not the full length of the path: for size 7 it is
        // 5.
        EXPECT_EQ(copied, c.text.size());
    }
}

// The first file is the drop's; a further one that CP932 cannot write is
// left out, the others keep their order.
TEST_F(ShellDropTest, FurtherFilesThatCannotBeWrittenAreLeftOut)
{
    HDROP drop = Make({"/docs/a.txt", "/docs/caf\xC3\xA9.txt", "/docs/b.txt"});
    EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 2);
    EXPECT_EQ(Query(drop, 0, 64), "/docs/a.txt");
    // The remaining files close up, so b.txt has index 1 and the count above is 2. A caller
    // looping from 0 to the count meets no gap.
    EXPECT_EQ(Query(drop, 1, 64), "/docs/b.txt");
}

TEST_F(ShellDropTest, FinishedAndBadHandlesAreIgnored)
{
    // A drop without files is not created, and the result is the null handle 0.
    EXPECT_EQ(win16::shell::CreateDrop({}, {0, 0}), 0);
    HDROP first = Make({"/a"});
    DragFinish(first);
    HDROP second = Make({"/b"});
    // The first handle is finished again after a second drop exists. If its value had been given
    // to the new drop, this would destroy the wrong one; the last check shows "/b" is still there.
    DragFinish(first);
    DragFinish(0);
    DragFinish(0xFEED);

    POINT where = {5, 5};
    EXPECT_EQ(DragQueryFile(first, 0xFFFF, nullptr, 0), 0);
    EXPECT_FALSE(DragQueryPoint(first, &where));
    // A failed query leaves the caller's point as it was.
    EXPECT_EQ(where.x, 5);
    EXPECT_EQ(Query(second, 0, 16), "/b");
}

TEST_F(ShellDropTest, UnwritableCharacterNeverNamesAnotherFile)
{
    std::string pattern = (fs::temp_directory_path() / "drop-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fs::path dir = fs::canonical(pattern);
    // Files that a '?' in place of the character would find.
    std::ofstream(dir / "a?b") << "";
    // The emoji takes two UTF-16 units, so a conversion that replaces unit by unit would produce
    // two question marks. This file would catch that case.
    std::ofstream(dir / "a??b") << "";

    // The unwritable path comes first on purpose, since a later one would be left out of the drop.
    // The second path really contains a question mark, which must come through unchanged.
    HDROP drop = Make({(dir / "a😀b").string(), (dir / "a?b").string()});
    std::string unwritable = Query(drop, 0, 260);
    std::string question = Query(drop, 1, 260);
    OFSTRUCT info;
    bool unwritableFound = OpenFile(unwritable.c_str(), &info, OF_EXIST) != HFILE_ERROR;
    bool questionFound = OpenFile(question.c_str(), &info, OF_EXIST) != HFILE_ERROR;
    HINSTANCE started = ShellExecute(0, nullptr, unwritable.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // All results are held in variables by now, so the folder can go before the checks and is
    // removed even when one of them fails.
    fs::remove_all(dir);

    // The byte 0xFF stands in the place of the character. The literal is split in two because b is
    // a hexadecimal digit and would otherwise be read as part of the \xFF escape.
    EXPECT_EQ(unwritable, Cp932(dir.string()) + "/a\xFF"
                                                "b");
    // Converted back, the byte becomes the replacement character, so the name still shows that
    // something could not be written.
    EXPECT_EQ(win16::Cp932ToUtf8(unwritable), dir.string() + "/a\uFFFDb");
    EXPECT_FALSE(unwritableFound);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(question, Cp932(dir.string()) + "/a?b");
    // The counterpart to the failed lookup: a file in the same folder is found by the same call,
    // so the miss above is due to the name.
    EXPECT_TRUE(questionFound);
}

// ---- launchers ----

// Percent-encodes a file path the way a file URI spells it: letters, digits,
// "-._~" and '/' stay, every other byte becomes %XX.
std::string FileUri(const fs::path& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // The bytes are taken as unsigned char because isalnum needs a non-negative value and the
    // shift below must give an index from 0 to 15. A space, 0x20, becomes %20, and 予, the bytes E4
    // BA 88, becomes %E4%BA%88.
    for (unsigned char c : path.string()) {
        if (isalnum(c) || strchr("-._~/", c) != nullptr) {
            uri += (char)c;
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// Desktop entries of the test's own whose Exec line runs the recorder.
class ShellLauncherTest : public ShellExecuteTest {
protected:
    void SetUp() override
    {
        ShellExecuteTest::SetUp();
        apps = root / "アプリ";
        fs::create_directories(apps);
    }

    // Opening the stream truncates an existing file, so a test can write the same name again in
    // each round of a loop.
    fs::path WriteLauncher(const std::string& name, const std::string& text)
    {
        fs::path path = apps / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // An application entry with the given keys after its type and name.
    fs::path Launcher(const std::string& name, const std::string& keys)
    {
        // The keys land in the [Desktop Entry] group, whose header is the first line. Each key has
        // to bring its own newline, as Exec's result does, or the next one would run into its
        // value.
        return WriteLauncher(name, "[Desktop Entry]\nType=Application\nName=記録\n" + keys);
    }

    std::string Exec(const std::string& fieldCodes) const
    {
        return "Exec=\"" + program.string() + "\" " + fieldCodes + "\n";
    }

    // Clears the last run's files, then returns the code at once, so refusals can be tested
    // without waiting. The "runs" log is left alone because ExpectNothingRan needs the whole
    // history.
    HINSTANCE Launch(const fs::path& launcher, const std::string& paramsUtf8, const std::string& directoryUtf8)
    {
        for (const char* name : {"count", "args", "pwd", "fds", "environ", "stat", "done"})
            fs::remove(out / name);
        return ShellExecute(0, nullptr, Cp932(launcher.string()).c_str(), Cp932(paramsUtf8).c_str(),
                            Cp932(directoryUtf8).c_str(), SW_SHOWNORMAL);
    }

    // Starts the launcher and waits until its program is done and has ended.
    void LaunchAndWait(const fs::path& launcher, const std::string& paramsUtf8, const std::string& directoryUtf8)
    {
        // gtest's ASSERT macros return from the function they stand in, which is why this helper
        // returns void and leaves the code itself to Launch.
        ASSERT_GT(Launch(launcher, paramsUtf8, directoryUtf8), 32);
        ASSERT_TRUE(WaitFor(out / "done")) << "the launcher's program did not run";
        std::string stat = ReadFile(out / "stat");
        ASSERT_GT(StatFields(stat).size(), 3u);
        // The stat text begins with the pid, and stoi stops at the blank after it. Waiting for
        // that process to end keeps one run from overlapping the next.
        WaitForEnd(std::stoi(stat));
    }

    fs::path apps;
};

// Where the system's GIO library lives, as the dynamic loader finds it; ""
// when it cannot be told.
std::string GioLibraryFile()
{
    FILE* cache = popen("/sbin/ldconfig -p 2>/dev/null", "r");
    if (cache == nullptr)
        return "";
    std::string found;
    char line[1024];
    while (found.empty() && fgets(line, sizeof line, cache) != nullptr) {
        std::string text = line;
        size_t arrow = text.find(" => ");
        // A line has the form "name (kind) => path". The blank after the name keeps longer names
        // that begin alike from matching. The path starts 4 past the arrow and ends before the
        // newline: with the arrow at 10 and the last character at 20, it is 20 - 10 - 3 = 7
        // characters from position 14.
        if (text.find("libgio-2.0.so.0 ") != std::string::npos && arrow != std::string::npos)
            found = text.substr(arrow + 4, text.find_last_not_of("\n") - arrow - 3);
    }
    pclose(cache);
    std::error_code error;
    // Follows the links to the real file. With the error_code form an empty or dead path sets
    // error instead of throwing, and the result becomes "".
    fs::path real = fs::canonical(found, error);
    return error ? "" : real.string();
}

bool Mapped(const std::string& name)
{
    return ReadFile("/proc/self/maps").find(name) != std::string::npos;
}

// Hides a file from this thread, which alone is given a mount namespace of
// its own, by mounting an empty file over it.
class HiddenFile {
public:
    explicit HiddenFile(const std::string& path)
        : path_(path)
    {
        // The order matters: once the thread has its own namespace, everything in it is made
        // private, so that the bind mount that follows does not spread to the rest of the system.
        // errno is read straight after the call that failed.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            reason_ = std::string("no mount namespace of our own here: ") + strerror(errno);
        else if (mount("/dev/null", path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            reason_ = std::string("a bind mount is not permitted here: ") + strerror(errno);
        else
            hidden_ = true;
    }
    // Unmounts only what was mounted. The detaching form works even if the file is still in use,
    // and afterwards this thread sees the library again.
    ~HiddenFile()
    {
        if (hidden_)
            umount2(path_.c_str(), MNT_DETACH);
    }

    // Empty when the file is hidden, otherwise why it could not be. The test skips itself with
    // this text where mounting is not permitted.
    const std::string& Reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
    bool hidden_ = false;
};

// GIO is loaded when the first launcher starts, not with the layer.  This
// test comes first among the launcher tests, so that no launcher has been
// started in this process before it.
TEST_F(ShellLauncherTest, WithoutGioALauncherStartsNothingUntilGioCanBeLoaded)
{
    // If GIO were already mapped, hiding its file would change nothing, so the test stops here
    // instead of passing for the wrong reason.
    ASSERT_FALSE(Mapped("libgio-2.0")) << "GIO is loaded before any launcher was started";
    std::string library = GioLibraryFile();
    if (library.empty())
        GTEST_SKIP() << "the dynamic loader's cache names no GIO library";
    fs::path launcher = Launcher("gio.desktop", Exec(""));
    {
        HiddenFile hidden(library);
        if (!hidden.Reason().empty())
            GTEST_SKIP() << hidden.Reason();
        EXPECT_EQ(Launch(launcher, "", ""), 31);
        // The second attempt shows that the refusal repeats. Together with the start after this
        // scope it shows that a failed load is tried again and not remembered as final.
        EXPECT_EQ(Launch(launcher, "", ""), 31);
        EXPECT_FALSE(Mapped("libgio-2.0"));
    }
    // Nothing was started meanwhile, and the next start finds GIO.
    EXPECT_FALSE(fs::exists(out / "count"));
    LaunchAndWait(launcher, "", "");
    EXPECT_TRUE(Mapped("libgio-2.0"));
}

TEST_F(ShellLauncherTest, ParametersBecomeTheLaunchersFiles)
{
    std::ofstream(work / "予定 表.txt") << "";
    fs::path absolute = root / "絶対 パス";
    // An existing file, a file still to be made, a relative name to clean up,
    // an absolute path, and for the URI field codes a web address.
    std::string files = "\"予定 表.txt\" メモ ./sub/../note '" + absolute.string() + "'";
    std::string withUrl = files + " https://example.org/a%20b";
    // Relative names are completed with the entry's directory. "./sub/../note" becomes work/note
    // although no folder "sub" exists, and メモ is accepted although there is no such file yet.
    std::vector<std::string> paths = {(work / "予定 表.txt").string(), (work / "メモ").string(),
                                      (work / "note").string(), absolute.string()};
    std::vector<std::string> pathsAndUrl = paths;
    pathsAndUrl.push_back("https://example.org/a%20b");
    // The paths become percent-encoded file URIs, while the web address stays as written: its %20
    // is neither decoded nor encoded again to %2520.
    std::vector<std::string> uris = {FileUri(work / "予定 表.txt"), FileUri(work / "メモ"), FileUri(work / "note"),
                                     FileUri(absolute), "https://example.org/a%20b"};
    struct Case {
        const char* what;
        std::string keys, params;
        bool executable;
        std::vector<std::string> args;
    };
    // %F stands for as many separate arguments as there are files, so the first case expects six:
    // "--first", the four paths and "--last". With no parameters the field code vanishes and
    // leaves no empty argument.
    const Case cases[] = {
        {"paths for %F, the launcher marked executable", Exec("--first %F --last"), files, true,
         [&] {
             std::vector<std::string> a = {"--first"};
             a.insert(a.end(), paths.begin(), paths.end());
             a.push_back("--last");
             return a;
         }()},
        // GIO hands a program that takes URIs the local path of a file URI.
        {"local paths and the URI for %U", Exec("%U"), withUrl, false, pathsAndUrl},
        {"file URIs for %U without that help", Exec("%U") + "X-GIO-NoFuse=true\n", withUrl, false, uris},
        {"no parameters", Exec("%U"), "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path launcher = Launcher("記録.desktop", c.keys);
        if (c.executable)
            fs::permissions(launcher, fs::perms::owner_all);
        LaunchAndWait(launcher, c.params, work.string());
        EXPECT_EQ(Arguments(), c.args);
    }
}

TEST_F(ShellLauncherTest, StartDirectoryIsThePathKeyElseTheEntrysElseOurs)
{
    fs::path other = root / "別の 場所";
    fs::create_directories(other);
    // The folder's name contains a blank and is written without quotes, because the value of a key
    // runs to the end of its line.
    fs::path withPath = Launcher("path.desktop", Exec("%F") + "Path=" + other.string() + "\n");
    fs::path withoutPath = Launcher("nopath.desktop", Exec("%F"));
    struct Case {
        const char* what;
        fs::path launcher;
        std::string directory;
        fs::path runsIn;
    };
    const Case cases[] = {
        {"Path key over the entry's directory", withPath, work.string(), other},
        {"Path key with no entry directory", withPath, "", other},
        {"the entry's directory", withoutPath, work.string(), work},
        {"our current directory", withoutPath, "", bin},
    };
    fs::path saved = fs::current_path();
    // bin differs from both work and other, so each case can tell which rule chose the directory.
    fs::current_path(bin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchAndWait(c.launcher, "note", c.directory);
        EXPECT_EQ(ReadFile(out / "pwd"), c.runsIn.string() + "\n");
        // A relative name is a file in the folder the program runs in.
        EXPECT_EQ(Arguments(), std::vector<std::string>{(c.runsIn / "note").string()});
    }
    fs::current_path(saved);
    EXPECT_EQ(fs::current_path(), saved);
}

TEST_F(ShellLauncherTest, ProgramRunsDetachedAndLeavesNoZombie)
{
    fs::path probe = root / "probe";
    std::ofstream(probe) << "secret";
    int fd = open(probe.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int savedInput = dup(0);
    // The probe is now open twice, as fd and as standard input. Neither may reach the program, so
    // its path must not appear in the listing at all.
    dup2(fd, 0);

    LaunchAndWait(Launcher("記録.desktop", Exec("%F")), "x", work.string());
    dup2(savedInput, 0);
    close(savedInput);
    close(fd);

    std::string fds = ReadFile(out / "fds");
    EXPECT_EQ(fds.find(probe.string()), std::string::npos) << fds;
    EXPECT_NE(fds.find(" 0 -> /dev/null"), std::string::npos) << fds;
    std::vector<std::string> stat = StatFields(ReadFile(out / "stat"));
    EXPECT_NE(std::stoi(stat[3]), getsid(0)) << "the program shares the scheduler's session";
    EXPECT_NE(std::stoi(stat[1]), getpid()) << "the program is the scheduler's child";
    EXPECT_EQ(OurZombies(), std::vector<int>{});
}

// GIO adds what it tells every program it starts from a launcher; the rest
// is the user's environment, and a program started minimized also gets the
// startup-notification id by which its window is known.
TEST_F(ShellLauncherTest, ProgramGetsTheUsersEnvironmentAndNothingOfOurs)
{
    // Launchers are started by way of GIO and not like a plain program, so the changed environment
    // is tried again here.
    ChangedEnvironment changed;
    fs::path launcher = Launcher("記録.desktop", Exec("%F"));
    for (int show : {SW_SHOWNORMAL, SW_SHOWMINIMIZED}) {
        SCOPED_TRACE(show);
        fs::remove(out / "done");
        ASSERT_GT(ShellExecute(0, nullptr, Cp932(launcher.string()).c_str(), "", Cp932(work.string()).c_str(), show),
                  32);
        ASSERT_TRUE(WaitFor(out / "done"));
        std::vector<std::string> got = Variables(ReadFile(out / "environ"));
        std::string startupId;
        // Takes out what a launcher start adds, and remembers the startup id on the way. The GIO
        // prefix also covers longer names such as the one ending in _PID. UsersEnvironment leaves
        // out any inherited startup id, so both lists are comparable.
        std::erase_if(got, [&](const std::string& v) {
            if (v.rfind("DESKTOP_STARTUP_ID=", 0) == 0)
                startupId = v;
            return v.rfind("GIO_LAUNCHED_DESKTOP_FILE", 0) == 0 || (!startupId.empty() && v == startupId);
        });
        EXPECT_EQ(got, UsersEnvironment());
        // Both sides must agree: a normal start has no id, true and true, and a minimized one has
        // an id, false and false.
        EXPECT_EQ(startupId.empty(), show == SW_SHOWNORMAL) << startupId;
    }
}

TEST_F(ShellLauncherTest, BrokenLaunchersReturnTheirCodeAndStartNothing)
{
    // This local text hides the fixture's path of the same name, which is why the first case
    // writes this->program.
    std::string program = Exec("%F");
    struct Case {
        const char* what;
        std::string text, params, directory;
        HINSTANCE code;
    };
    // The codes sort the faults: 11 when the text is no application entry, 2 when there is no
    // program to run, 3 when a folder is missing. Several cases name the working recorder, so
    // starting it in spite of the fault would show in the log.
    const Case cases[] = {
        {"not a key file", "Exec=" + this->program.string() + "\n[[[\n", "", work.string(), 11},
        {"another group first", "[Desktop Action x]\n" + program, "", work.string(), 11},
        {"a link, not an application", "[Desktop Entry]\nType=Link\nName=x\nURL=https://example.org\n", "",
         work.string(), 11},
        {"its program is missing",
         "[Desktop Entry]\nType=Application\nName=x\nExec=" + (bin / "missing").string() + " %F\n", "", work.string(),
         2},
        {"its TryExec is missing",
         "[Desktop Entry]\nType=Application\nName=x\nTryExec=" + (bin / "missing").string() + "\n" + program, "",
         work.string(), 2},
        {"no Exec line", "[Desktop Entry]\nType=Application\nName=x\n", "", work.string(), 2},
        {"its Path is missing",
         "[Desktop Entry]\nType=Application\nName=x\nPath=" + (root / "nowhere").string() + "\n" + program, "",
         work.string(), 3},
        {"the entry's directory is missing", "[Desktop Entry]\nType=Application\nName=x\n" + program, "",
         (root / "nowhere").string(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path launcher = WriteLauncher("壊れた.desktop", c.text);
        CapturedErrors captured(root / "errors");
        EXPECT_EQ(Launch(launcher, c.params, c.directory), c.code);
        std::vector<std::string> lines = captured.Lines();
        ASSERT_EQ(lines.size(), 1u);
        // The message has to name the launcher the user chose, in UTF-8, even when the missing
        // thing is a program or folder named inside it.
        EXPECT_NE(lines[0].find("could not start \"" + launcher.string() + "\": "), std::string::npos) << lines[0];
    }
    // Checks all the cases together, after the last capture has ended.
    ExpectNothingRan();
    EXPECT_EQ(OurZombies(), std::vector<int>{});
}

TEST_F(ShellLauncherTest, EntryDirectoryThatCannotBeEnteredIsAccessDenied)
{
    if (RanAsAnotherUser())
        return;
    fs::path locked = root / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::none);
    HINSTANCE result = Launch(Launcher("記録.desktop", Exec("%F")), "x", locked.string());
    // Access is given back before the checks, for the cleanup's sake and because ExpectNothingRan
    // may return early on a failure of its own.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(result, 5);
    ExpectNothingRan();
}

TEST_F(ShellLauncherTest, TerminalLauncherRunsItsCommandInATerminal)
{
    // Terminals of the test's own under the names GIO looks for, first in
    // PATH; each is the recorder, which keeps what the terminal was told.
    fs::path terminals = root / "terminals";
    fs::create_directories(terminals);
    for (const char* name :
         {"x-terminal-emulator", "xdg-terminal-exec", "gnome-terminal", "mate-terminal", "xfce4-terminal", "tilix",
          "konsole", "kgx", "ptyxis", "nxterm", "color-xterm", "rxvt", "dtterm", "xterm"})
        fs::copy_file(program, terminals / name);
    const char* path = getenv("PATH");
    std::string savedPath = path ? path : "/usr/bin:/bin";
    std::string withTerminals = terminals.string() + ":" + savedPath;
    // Both the process's own PATH and the user's are changed, so the fake terminals come first
    // whichever of the two a lookup goes by. savedPath is a copy, since setenv may invalidate what
    // getenv returned.
    setenv("PATH", withTerminals.c_str(), 1);
    UserVariable userPath("PATH", withTerminals.c_str());

    HINSTANCE result = Launch(Launcher("端末.desktop", Exec("%F") + "Terminal=true\n"), "note", work.string());
    bool ran = WaitFor(out / "done");
    // Put back before the ASSERT below, which could return early; userPath restores the user's
    // value by itself.
    setenv("PATH", savedPath.c_str(), 1);

    EXPECT_GT(result, 32);
    ASSERT_TRUE(ran);
    // The terminal's own option (if any) comes first, then the command.
    std::vector<std::string> args = Arguments();
    std::vector<std::string> command = {program.string(), (work / "note").string()};
    // Protects the step two back from the end in the next check, which would leave the list if it
    // held fewer than two arguments.
    ASSERT_GE(args.size(), command.size());
    // Just the last two are compared because the option in front depends on which terminal was
    // picked. Given "-e", the program and the note, the program and the note are what counts.
    EXPECT_EQ(std::vector<std::string>(args.end() - 2, args.end()), command);
    EXPECT_EQ(ReadFile(out / "pwd"), work.string() + "\n");
}

}  // namespace
