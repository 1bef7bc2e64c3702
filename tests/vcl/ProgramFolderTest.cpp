// The program's directory is the folder of the running executable, with its
// trailing delimiter, wherever the program was started from.
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

TEST(ProgramFolder, IsTheFolderOfTheExecutable) {
    const std::string exe = vcl::Application->ExeName();
    EXPECT_TRUE(std::filesystem::equivalent(exe, "/proc/self/exe"));
    const std::string folder = vcl::ExtractFilePath(exe);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::equivalent(folder + std::filesystem::path(exe).filename().string(), exe));

    // Started from elsewhere, it stays the same.
    const auto here = std::filesystem::current_path();
    ASSERT_EQ(::chdir("/"), 0);
    EXPECT_EQ(vcl::Application->ExeName(), exe);
    std::filesystem::current_path(here);
}

TEST(ProgramFolder, ExtractFilePathKeepsTheTrailingDelimiter) {
    const struct {
        const char *path, *folder;
    } cases[] = {{"/opt/pellumo/keymentor", "/opt/pellumo/"}, {"/keymentor", "/"}, {"keymentor", ""},
                 {"tutorial/Cardulo/17.htm", "tutorial/Cardulo/"}, {"/opt/pellumo/", "/opt/pellumo/"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(vcl::ExtractFilePath(c.path), c.folder) << c.path;
}

// A folder is not a file: a caller that takes either asks for both.
TEST(ProgramFolder, FileExistsNamesFilesAndDirectoryExistsFolders) {
    const std::string exe = vcl::Application->ExeName();
    const std::string folder = vcl::ExtractFilePath(exe);
    const struct {
        std::string path;
        bool file, directory;
    } cases[] = {{exe, true, false}, {folder, false, true}, {folder.substr(0, folder.size() - 1), false, true},
                 {folder + "no such file", false, false}, {"", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(vcl::FileExists(c.path), c.file) << c.path;
        EXPECT_EQ(vcl::DirectoryExists(c.path), c.directory) << c.path;
    }
}
