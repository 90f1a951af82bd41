// SPDX-License-Identifier: MIT

// The existence test that comes before every program start: real files,
// folders and names in a temporary folder of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "watch/watch.h"
#include "win16/environment_impl.h"
#include "win16/win16.h"

namespace {

class FileExistsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dawncall-exists-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        folder = pattern;
        Touch(folder + "/tool");
        Touch(folder + "/" + win16::Cp932ToUtf8("予定表.txt"));
        ASSERT_EQ(0, mkdir((folder + "/sub").c_str(), 0755));
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static void Touch(const std::string& nativePath)
    {
        FILE* f = fopen(nativePath.c_str(), "w");
        ASSERT_NE(nullptr, f) << nativePath;
        fclose(f);
    }

    std::string folder;  // taken to be ASCII, so that it reads the same in CP932
};

TEST_F(FileExistsTest, OnlyAnExistingFileAsNamed)
{
    // What a byte that is no character would turn into, were it let through.
    Touch(folder + "/odd\xEF\xBF\xBD");
    struct Case {
        std::string name;  // CP932, relative to the folder
        BOOL expected;
    };
    const Case cases[] = {
        {"/tool", TRUE},   {"/予定表.txt", TRUE}, {"/missing", FALSE},
        {"/sub", FALSE},   {"/tool -x", FALSE},  // arguments after the program's name
        {"/tool/", FALSE}, {"/予定.txt", FALSE},  {"/odd\xFF", FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FileExists((folder + c.name).c_str())) << c.name;
    EXPECT_EQ(FALSE, FileExists(""));
}

// A command without a folder is looked for as the shell's start looks for
// it: along the user's PATH, which holds the test's folder here, and only
// for a file we may execute.
TEST_F(FileExistsTest, BareNameIsACommandAlongThePath)
{
    Touch(folder + "/run");
    ASSERT_EQ(0, chmod((folder + "/run").c_str(), 0755));
    std::string path;
    bool hadPath = win16::environment::Get("PATH", path);
    win16::environment::Set("PATH", (folder + ":/usr/bin:/bin").c_str());
    struct Case {
        const char* name;
        BOOL expected;
    };
    const Case cases[] = {
        {"run", TRUE},      {"sh", TRUE},       // a later folder of PATH
        {"tool", FALSE},                        // there, but not executable
        {"sub", FALSE},                         // a folder
        {"missing", FALSE}, {"run -x", FALSE},  // arguments after the program's name
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FileExists(c.name)) << c.name;
    win16::environment::Set("PATH", hadPath ? path.c_str() : nullptr);
}

}  // namespace
