// SPDX-License-Identifier: MIT

// A program named without a folder: found along the user's PATH, then in
// the program's own folder, alike by the existence test and by the start.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "win16/kernel.h"
#include "shell_fixture.h"

namespace {

using namespace shelltest;

// Checks that OpenFile with OF_EXIST and ShellExecute settle on the same file for a bare program
// name. For each table row the test puts scripts of one shared name into folders known by labels,
// sets PATH and asks both functions from inside the folder "here". A script that runs writes its
// label to the file "who", which tells which candidate was started. The current directory belongs
// to the whole process, so it is put back before the results are checked.
class CommandSearchTest : public ShellExecuteTest {
protected:
    void SetUp() override
    {
        ShellExecuteTest::SetUp();
        saved = fs::current_path();
        // /proc/self/exe links to the running test binary, so this is the folder that the search
        // takes as the program's own.
        module = fs::canonical("/proc/self/exe").parent_path();
        // The process id keeps parallel runs apart, as they may share the binary's folder, and
        // makes a match with an installed program unlikely.
        name = "dawncall-lookup-" + std::to_string(getpid());
    }

    void TearDown() override
    {
        fs::current_path(saved);
        // The binary's folder outlives the test, so a script put there has to be taken out by
        // hand. Removing a file that is not there is no error.
        fs::remove(module / name);
        ShellExecuteTest::TearDown();
    }

    // The folder that a label stands for.
    fs::path Folder(const std::string& label)
    {
        if (label == "module")
            return module;
        if (label == "here")
            return root / "here";
        // Lies below "here", the current directory during the search, so that the plain PATH entry
        // "rel" leads to it.
        if (label == "rel")
            return root / "here" / "rel";
        return root / label;
    }

    // A program of this name in the labelled folder that leaves the label
    // behind when it runs.  The label is written beside and then renamed,
    // so that the test never reads the file between its making and its
    // writing.
    void Candidate(const std::string& label, fs::perms mode)
    {
        fs::create_directories(Folder(label));
        fs::path file = Folder(label) / name;
        std::string who = (out / "who").string();
        // The script runs while PATH is replaced, so mv is named by its full path. The label
        // stands unquoted and must stay a plain word.
        WriteExecutable(file, "#!/bin/sh\nprintf %s " + label + " > '" + who + ".part' && /bin/mv '" + who +
                                  ".part' '" + who + "'\n");
        // Set after the writing, replacing the file's mode, so that a row can take the execute
        // right away again.
        fs::permissions(file, mode);
    }

    fs::path saved, module;
    std::string name;
};

TEST_F(CommandSearchTest, ExistenceTestAndStartFindTheSameFile)
{
    const fs::perms executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    // Readable and writable but without any execute bit, so only a check for the right to execute
    // can rule the file out.
    const fs::perms readable = fs::perms::owner_read | fs::perms::owner_write;
    struct Case {
        const char* what;
        std::map<std::string, fs::perms> programs;  // label -> mode
        std::vector<std::string> directories;       // labels of folders of the program's name
        std::string path;                           // PATH, labels in braces
        bool slash;                                 // named as "./name"
        std::string found;                          // the label of the one started, or "" for none
    };
    // Rows with two programs hold a decoy. In "{p1}::{p2}" p1 has no program, the empty middle
    // entry leads to "here", and the copy in p2 would win if empty entries were skipped.
    const Case cases[] = {
        {"first folder of PATH", {{"p1", executable}, {"p2", executable}}, {}, "{p1}:{p2}", false, "p1"},
        {"PATH in its order", {{"p1", executable}, {"p2", executable}}, {}, "{p2}:{p1}", false, "p2"},
        {"an empty entry is the current directory",
         {{"here", executable}, {"p2", executable}},
         {},
         "{p1}::{p2}",
         false,
         "here"},
        {"a trailing empty entry", {{"here", executable}}, {}, "{p1}:", false, "here"},
        {"a relative entry is taken in the current directory",
         {{"rel", executable}, {"p2", executable}},
         {},
         "rel:{p2}",
         false,
         "rel"},
        {"a file we may not execute is passed over",
         {{"p1", readable}, {"p2", executable}},
         {},
         "{p1}:{p2}",
         false,
         "p2"},
        {"a folder of the name is passed over", {{"p2", executable}}, {"p1"}, "{p1}:{p2}", false, "p2"},
        {"nothing to execute", {{"p1", readable}}, {}, "{p1}", false, ""},
        {"the current directory only by an entry", {{"here", executable}}, {}, "{p1}", false, ""},
        {"the program's folder after PATH", {{"module", executable}}, {}, "{p1}", false, "module"},
        {"PATH before the program's folder", {{"module", executable}, {"p1", executable}}, {}, "{p1}", false, "p1"},
        {"found nowhere", {}, {}, "{p1}:{p2}", false, ""},
        {"a name with a slash is a path", {{"here", executable}, {"p1", executable}}, {}, "{p1}", true, "here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "p1");
        fs::remove_all(root / "p2");
        fs::remove_all(root / "here");
        fs::remove(module / name);
        // An answer left by the row before would end the wait at once and be taken for this row's.
        fs::remove(out / "who");
        // Made even for rows that put no program there, since it becomes the current directory
        // below.
        fs::create_directories(root / "here");
        for (const auto& [label, mode] : c.programs)
            Candidate(label, mode);
        for (const std::string& label : c.directories)
            fs::create_directories(Folder(label) / name);
        std::string path = c.path;
        for (const std::string label : {"p1", "p2"}) {
            std::string braced = "{" + label + "}";
            // Replaces every occurrence of the label; the loop ends because the folder's name does
            // not contain the braced label itself.
            for (size_t at; (at = path.find(braced)) != std::string::npos;)
                path.replace(at, braced.size(), Folder(label).string());
        }
        UserVariable userPath("PATH", path.c_str());
        fs::current_path(root / "here");

        std::string command = Cp932((c.slash ? "./" : "") + name);
        OFSTRUCT info;
        bool exists = OpenFile(command.c_str(), &info, OF_EXIST) != HFILE_ERROR;
        HINSTANCE started = ShellExecute(0, nullptr, command.c_str(), "", Cp932(work.string()).c_str(), SW_SHOWNORMAL);
        // Put back before the checks, because a failed ASSERT leaves the function at once and
        // would keep the process in the test's folder.
        fs::current_path(saved);

        EXPECT_EQ(exists, !c.found.empty());
        // ShellExecute reports success with a value above 32; anything up to 32 is an error code.
        EXPECT_EQ(started > 32, !c.found.empty()) << started;
        if (!c.found.empty()) {
            // The existence test names the file found, as the entry found it.
            std::string named = c.found == "here"  ? "./" + name
                                : c.found == "rel" ? "rel/" + name
                                                   : (Folder(c.found) / name).string();
            EXPECT_EQ(win16::Cp932ToUtf8(info.szPathName), named);
            // The started script runs on its own, so its answer may come after ShellExecute has
            // returned.
            ASSERT_TRUE(WaitFor(out / "who"));
            EXPECT_EQ(ReadFile(out / "who"), c.found);
        }
    }
}

TEST_F(CommandSearchTest, WithoutPathTheSystemsDefaultPathIsSearched)
{
    UserVariable userPath("PATH", nullptr);
    OFSTRUCT info;
    EXPECT_NE(OpenFile("sh", &info, OF_EXIST), HFILE_ERROR);
    // The single quotes keep the script one argument and the double quotes hold its path together.
    // The colon is built into the shell, so making the file needs no further program from PATH.
    std::string params = "-c ': > \"" + (out / "done").string() + "\"'";
    EXPECT_GT(ShellExecute(0, nullptr, "sh", Cp932(params).c_str(), nullptr, SW_SHOWNORMAL), 32);
    EXPECT_TRUE(WaitFor(out / "done"));
    // No script of this name was made here, so the default path must also be able to answer that
    // nothing was found.
    EXPECT_EQ(OpenFile(name.c_str(), &info, OF_EXIST), HFILE_ERROR);
}

}  // namespace
