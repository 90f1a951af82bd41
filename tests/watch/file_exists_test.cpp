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
    struct Case {
        std::string name;  // CP932, relative to the folder
        BOOL expected;
    };
    const Case cases[] = {
        {"/tool", TRUE},
        {"/予定表.txt", TRUE},
        {"/missing", FALSE},
        {"/sub", FALSE},
        {"/tool -x", FALSE},       // arguments after the program's name
        {"/tool/", FALSE},
        {"/予定.txt", FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FileExists((folder + c.name).c_str())) << c.name;
    EXPECT_EQ(FALSE, FileExists(""));
}

}  // namespace
