// TRegistry and the hive file behind it, in a private folder per test.
#include "vcl/Registry.h"
#include "win32/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vcl::ERegistryException;
using vcl::TRegistry;

namespace {

const char* const kSettingsKey = "\\Software\\Pellumo MultiMedia\\FM Radio";

// Reads the whole file in binary mode, so the CR/LF and escape bytes are compared exactly as they
// were written.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent folders first, because a fresh test root has no config folder yet; binary
// mode keeps "\r\n" in the text unchanged on disk.
void writeText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Returns only the file names, sorted, so two listings of the same folder compare equal whatever
// order the directory yields them in.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// Each test gets its own mkdtemp folder, and HOME, XDG_CONFIG_HOME and PELLUMO_REGISTRY point into
// it, so the hive file and the user folders a test sees are all private to that test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/pellumo-registry-XXXXXX";
        FRoot = mkdtemp(pattern);
        FFile = FRoot / "config" / "pellumo" / "registry.reg";
        // Only the path is set; the file is not created, so every test starts with no hive on
        // disk.
        setenv("PELLUMO_REGISTRY", FFile.c_str(), 1);
        setenv("HOME", (FRoot / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (FRoot / "config").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        // Owner permissions are restored first because one test makes the hive's folder read-only,
        // and remove_all could not delete the entries of such a folder; errors are ignored so
        // cleanup never fails a test.
        fs::permissions(FFile.parent_path(), fs::perms::owner_all, ignored);
        fs::remove_all(FRoot, ignored);
    }

    fs::path FRoot, FFile;
};

// Covers text with backslashes, quotes, line breaks, a line that looks like a key header, an empty
// string, UTF-8, an empty name and a name with quotes, plus integers at the edges: 0, -1 and
// INT_MIN.
TEST_F(RegistryTest, ValuesOfBothTypesSurviveTheFile) {
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"AudioPath", "C:\\Recordings\\"},
        {"Quoted", "say \"hi\" \\\" end"},
        {"Lines", "one\ntwo\r\n[HKEY_CURRENT_USER\\Fake]\n\"x\"=\"y\""},
        {"Empty", ""},
        {"Unicode", "Mus\xC3\xAF" "k \xE2\x99\xAA"},
        {"", "the default value"},
        {"name with \"quotes\" and \\", "v"},
    };
    const std::vector<std::pair<std::string, int>> integers = {
        {"M0", 88000000}, {"M1", 0}, {"M2", -1}, {"M3", INT_MIN}, {"LastChannel", 103300000}};
    {
        // This object is destroyed at the end of the block, before the second one is made, so the
        // reads below must come back through the file.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        for (const auto& [name, value] : strings) reg.WriteString(name, value);
        for (const auto& [name, value] : integers) reg.WriteInteger(name, value);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    for (const auto& [name, value] : strings) EXPECT_EQ(reg.ReadString(name), value) << name;
    for (const auto& [name, value] : integers) EXPECT_EQ(reg.ReadInteger(name), value) << name;

    // Checks the export format: 88000000 is 0x053EC600 and is written as eight lowercase hex
    // digits, -1 is written as its 32-bit pattern ffffffff, backslashes are doubled, and the empty
    // name is written as @.
    const std::string text = readText(FFile);
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\n"), std::string::npos);
    EXPECT_NE(text.find("\"AudioPath\"=\"C:\\\\Recordings\\\\\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"M0\"=dword:053ec600\n"), std::string::npos);
    EXPECT_NE(text.find("\"M2\"=dword:ffffffff\n"), std::string::npos);
    EXPECT_NE(text.find("@=\"the default value\"\n"), std::string::npos);
}

// The file is written by hand with a UTF-8 BOM, CRLF line ends, a comment line and uppercase hex
// (0x05F5E100 = 100000000); the key and the values are then looked up in a different case.
TEST_F(RegistryTest, ReadsAnExportWithBomCrLfAndCommentsIgnoringCase) {
    writeText(FFile,
              "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
              "; written by hand\r\n"
              "[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\r\n"
              "\"AudioPath\"=\"D:\\\\Music\\\\\"\r\n"
              "\"M0\"=dword:05F5E100\r\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\software\\PELLUMO multimedia\\fm radio", false));
    EXPECT_EQ(reg.ReadString("audiopath"), "D:\\Music\\");
    EXPECT_EQ(reg.ReadInteger("m0"), 100000000);
    EXPECT_TRUE(reg.ValueExists("M0"));
    EXPECT_FALSE(reg.ValueExists("M1"));

    // A write keeps the key's spelling and the other values.
    reg.WriteInteger("M1", 7);
    // After the write, the key header keeps the file's own spelling and not the lowercase one used
    // to open it, the hex is lowercased, the lines end in LF alone, and M1 follows the existing
    // values.
    const std::string text = readText(FFile);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\n\"AudioPath\"=\"D:\\\\Music\\\\\"\n\"M0\"=dword:05f5e100\n\"M1\"=dword:00000007\n"),
              std::string::npos)
        << text;
}

// A missing text value reads as empty, but a missing integer and any type mismatch throw
// ERegistryException, and each message quotes the value's name.
TEST_F(RegistryTest, MissingOrMistypedValuesRaiseNamingTheValue) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteString("AudioPath", "C:\\");
        reg.WriteInteger("M0", 1);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    EXPECT_EQ(reg.ReadString("Missing"), "");  // a missing text reads as empty

    // Each read is wrapped in a lambda that captures reg by reference, so one loop can run every
    // read inside the same try block.
    struct Case {
        std::function<void()> read;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { reg.ReadInteger("M5"); }, "Failed to get data for 'M5'"},
        {[&] { reg.ReadString("M0"); }, "Invalid data type for 'M0'"},
        {[&] { reg.ReadInteger("AudioPath"); }, "Invalid data type for 'AudioPath'"},
    };
    for (const Case& c : cases) {
        try {
            c.read();
            // Reached only when the read returns normally; the loop then goes on to the next case.
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(RegistryTest, OpenKeyCreatesOnlyWhenAsked) {
    TRegistry reg;
    // Without create, a missing key is reported as false, and nothing is created on disk.
    EXPECT_FALSE(reg.OpenKey(kSettingsKey, false));
    EXPECT_FALSE(fs::exists(FFile));  // opening writes nothing

    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    // CurrentPath carries no leading backslash, even though the key was opened with one.
    EXPECT_EQ(reg.CurrentPath(), "Software\\Pellumo MultiMedia\\FM Radio");
    // Relative to the open key; a leading "\" starts at the root.
    ASSERT_TRUE(reg.OpenKey("DelFile", true));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Pellumo MultiMedia\\FM Radio\\DelFile");
    EXPECT_TRUE(reg.KeyExists("\\Software\\Pellumo MultiMedia"));
    EXPECT_FALSE(reg.KeyExists("Software"));  // relative: below DelFile
    reg.CloseKey();
    // After CloseKey, a path without a leading backslash resolves from the root.
    EXPECT_TRUE(reg.KeyExists("Software\\Pellumo MultiMedia\\FM Radio\\DelFile"));
    EXPECT_FALSE(reg.OpenKey("Software\\\\Twice", true));  // an empty name part

    // A second object, made while reg is still alive, already finds the key that reg created.
    TRegistry other;
    EXPECT_TRUE(other.OpenKey(kSettingsKey, false));
}

// Builds FM Radio with M0, DelFile with two values, and DelFile\Deeper with one; the key is then
// deleted through a lowercase name relative to the open key.
TEST_F(RegistryTest, DeleteKeyTakesItsSubkeysAndLeavesTheRest) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(std::string(kSettingsKey) + "\\DelFile\\Deeper", true));
    reg.WriteString("x", "y");
    ASSERT_TRUE(reg.OpenKey(std::string(kSettingsKey) + "\\DelFile", false));
    reg.WriteInteger("Total", 1);
    reg.WriteString("1", "a.wav");
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    reg.WriteInteger("M0", 5);

    EXPECT_TRUE(reg.DeleteKey("delfile"));
    EXPECT_FALSE(reg.KeyExists("DelFile"));
    EXPECT_FALSE(reg.KeyExists("DelFile\\Deeper"));
    // A second delete of the same key returns false instead of throwing.
    EXPECT_FALSE(reg.DeleteKey("DelFile"));
    EXPECT_FALSE(reg.OpenKey("DelFile", false));
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    // The open key's own value is not touched by the deletion of its subkey.
    EXPECT_EQ(reg.ReadInteger("M0"), 5);

    // A parent that only existed through the deleted key stays.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Only\\Child", true));
    EXPECT_TRUE(reg.DeleteKey("\\Software\\Only\\Child"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Only"));
}

// Two forked children write 30 values each to the same key at the same time; the final read needs
// all 60, so a save that kept only one process's own copy of the key would lose the other child's
// values.
TEST_F(RegistryTest, TwoProcessesWritingKeepEachOthersValues) {
    {
        // The key is created in the parent, so the children can open it without creating it; exit
        // code 2 marks a missing key.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    }
    constexpr int kValuesEach = 30;
    std::vector<pid_t> children;
    for (const char* prefix : {"A", "B"}) {
        const pid_t pid = fork();
        // The child leaves through _exit with 0, 1 for an exception or 2 for a missing key, so it
        // never returns into the test framework's own code.
        if (pid == 0) {
            try {
                TRegistry reg;
                if (!reg.OpenKey(kSettingsKey, false)) _exit(2);
                for (int i = 0; i < kValuesEach; ++i) reg.WriteInteger(prefix + std::to_string(i), i);
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Both children must have ended normally with exit code 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    for (const char* prefix : {"A", "B"}) {
        for (int i = 0; i < kValuesEach; ++i) EXPECT_EQ(reg.ReadInteger(prefix + std::to_string(i)), i);
    }
}

TEST_F(RegistryTest, ADamagedFileIsMovedAsideAndReported) {
    // Each text is damaged differently: no header, an unclosed string, a hex value type, another
    // hive, a value before any key, a dword longer than eight hex digits, and an unclosed key
    // bracket.
    const std::vector<std::string> damaged = {
        "this is not a registry file\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"never closed\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"bin\"=hex:01,02\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"y\"\n",
        "Windows Registry Editor Version 5.00\n\n\"x\"=\"value before any key\"\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:123456789\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A\n\"x\"=\"y\"\n",
    };
    for (const std::string& content : damaged) {
        SCOPED_TRACE(content);
        // The folder is emptied, so copies moved aside in the earlier rounds are not counted.
        fs::remove_all(FFile.parent_path());
        writeText(FFile, content);

        // Stderr is captured, because the damage must be printed as well as thrown.
        testing::internal::CaptureStderr();
        TRegistry reg;
        std::string message;
        try {
            // If nothing is thrown, message stays empty and the check below fails.
            reg.OpenKey(kSettingsKey, true);
        } catch (const ERegistryException& e) {
            message = e.Message();
        }
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("damaged"), std::string::npos) << message;
        EXPECT_NE(printed.find("damaged"), std::string::npos);

        // Exactly one file whose name starts with registry.reg.damaged- must hold the original
        // bytes and be named in the message, and registry.reg itself must be gone.
        std::vector<fs::path> aside;
        for (const fs::path& f : filesIn(FFile.parent_path())) {
            if (f.string().rfind("registry.reg.damaged-", 0) == 0) aside.push_back(f);
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readText(FFile.parent_path() / aside[0]), content);
        EXPECT_NE(message.find(aside[0].string()), std::string::npos);
        EXPECT_FALSE(fs::exists(FFile));

        // The settings start afresh; the damaged copy stays untouched.
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteInteger("M0", 1);
        EXPECT_EQ(reg.ReadInteger("M0"), 1);
        EXPECT_EQ(readText(FFile.parent_path() / aside[0]), content);
    }
}

TEST_F(RegistryTest, AFailedSaveLeavesTheOldFileWhole) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteString("AudioPath", "C:\\");
        reg.WriteInteger("M0", 88000000);
    }
    const std::string before = readText(FFile);
    const auto filesBefore = filesIn(FFile.parent_path());

    // The file system refuses a file this large (as a full disk would) in a
    // child, so that the limit stays there.
    const pid_t pid = fork();
    // SIGXFSZ is ignored, so a write beyond the 4096-byte RLIMIT_FSIZE fails with an error instead
    // of killing the child; the 100000-byte value cannot fit under that limit.
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        TRegistry reg;
        if (!reg.OpenKey(kSettingsKey, false)) _exit(2);
        try {
            reg.WriteString("Big", std::string(100000, 'x'));
        } catch (const ERegistryException& e) {
            // Exit codes: 0 for the expected message, 3 for any other message, 4 if nothing was
            // thrown, and 2 if the key was missing.
            _exit(e.Message() == "Failed to set data for 'Big'" ? 0 : 3);
        }
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The old file must be unchanged byte for byte, and the folder must hold the same files as
    // before.
    EXPECT_EQ(readText(FFile), before);
    EXPECT_EQ(filesIn(FFile.parent_path()), filesBefore);  // no temporary left behind

    if (geteuid() != 0) {  // the superuser writes into read-only folders
        // Read and execute only: the folder can still be listed, but no file can be created in it,
        // so the save must throw and the old file must stay as it was.
        fs::permissions(FFile.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
        EXPECT_THROW(reg.WriteInteger("M1", 1), ERegistryException);
        EXPECT_EQ(readText(FFile), before);
    }
}

// user-dirs.dirs in XDG_CONFIG_HOME gives "My Music" with $HOME expanded; "Personal" is not listed
// there and falls back to HOME/Documents; none of these reads creates the hive file.
TEST_F(RegistryTest, ShellFoldersComeFromTheXdgUserFolders) {
    writeText(FRoot / "config" / "user-dirs.dirs",
              "# user dirs\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/My Tunes\"\n");
    const std::string home = (FRoot / "home").string();
    // The leading backslash is added so that OpenKey resolves the shell-folders key from the root.
    const std::string key = std::string("\\") + pellumo::win32::registry::kShellFoldersKey;

    TRegistry reg;
    // The parent keys of the shell folders exist even though no hive file exists yet.
    EXPECT_TRUE(reg.KeyExists("\\Software\\Microsoft\\Windows"));
    ASSERT_TRUE(reg.OpenKey(key, false));
    EXPECT_EQ(reg.ReadString("My Music"), home + "/My Tunes");
    EXPECT_EQ(reg.ReadString("Personal"), home + "/Documents");
    EXPECT_FALSE(fs::exists(FFile));

    // What the file holds comes first.
    reg.WriteString("Personal", "/srv/papers");
    // A new object reads the value from the file in place of the derived one, while "My Music" is
    // still derived from the XDG folders.
    TRegistry again;
    ASSERT_TRUE(again.OpenKey(key, false));
    EXPECT_EQ(again.ReadString("Personal"), "/srv/papers");
    EXPECT_EQ(again.ReadString("My Music"), home + "/My Tunes");
}

}  // namespace
