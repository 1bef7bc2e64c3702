// TRegistry and the hive file behind it, in a private folder per test.
#include "vcl/Registry.h"
#include "tests/support/RegistryExport.h"
#include "tests/support/TestWorld.h"
#include "tests/support/HeldLock.h"
#include "tests/support/Wait.h"
#include "win32/registryfile.h"
#include "win32/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vcl::ERegistryException;
using vcl::TRegistry;
namespace hive = pellumo::win32::registry;
using pellumo::testing::Utf16LeFile;

namespace {

// Most tests use this key. The leading backslash makes OpenKey start at the root instead of below
// whatever key is open; CurrentPath later reports the same path without it.
const char* const kSettingsKey = "\\Software\\Pellumo MultiMedia\\FM Radio";

// Reads the whole file as raw bytes. Binary mode keeps CR LF pairs, byte-order marks and UTF-16
// bytes exactly as stored, so the result can be compared byte for byte with the expected text.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent folders first because several tests remove the whole config folder between
// cases. The temporary stream truncates any old content, writes the bytes unchanged and is closed
// at the end of the statement, so the file is complete before the next line reads it.
void writeText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Returns bare file names, not full paths, sorted so that two listings of the same folder compare
// equal as vectors whatever order the directory yields. A folder that does not exist makes
// directory_iterator throw.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// Each test gets its own temporary folder. The environment points the registry file, HOME and the
// XDG config folder into it, so no test sees the real user's settings or another test's file.
class RegistryTest : public ::testing::Test {
protected:
    // The registry file is named here but not created. Tests rely on it being absent until the
    // first write. Overwriting the variable also undoes tests that point it at another file. HOME
    // and XDG_CONFIG_HOME decide where the shell-folder test finds user-dirs.dirs and what $HOME
    // expands to.
    void SetUp() override {
        FFile = FRoot / "config" / "pellumo" / "registry.reg";
        setenv("PELLUMO_REGISTRY", FFile.c_str(), 1);
        setenv("HOME", (FRoot / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (FRoot / "config").c_str(), 1);
    }
    // Some tests leave the config folder read-only. Giving the owner full rights back lets the
    // temporary folder be removed. The error_code overload keeps a folder that a test already
    // deleted from throwing.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(FFile.parent_path(), fs::perms::owner_all, ignored);
    }

    // FFolder is declared before FRoot on purpose: members are initialised in declaration order,
    // so FRoot reads the path of a folder that already exists.
    pellumo::testing::TempFolder FFolder{"registry"};
    fs::path FRoot = FFolder.Path();
    fs::path FFile;
};

TEST_F(RegistryTest, ValuesOfBothTypesSurviveTheFile) {
    // The strings cover backslashes, quotes next to escaped quotes, line breaks, text that looks
    // like a key line or a value line, empty text, multi-byte UTF-8, the unnamed default value and
    // a name that needs escaping itself.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"AudioPath", "C:\\Recordings\\"},
        {"Quoted", "say \"hi\" \\\" end"},
        {"Lines", "one\ntwo\r\n[HKEY_CURRENT_USER\\Fake]\n\"x\"=\"y\""},
        {"Empty", ""},
        {"Unicode", "Mus\xC3\xAF" "k \xE2\x99\xAA"},
        {"", "the default value"},
        {"name with \"quotes\" and \\", "v"},
    };
    // INT_MIN and -1 check that a signed int survives the trip through an unsigned 32-bit dword
    // and comes back with its sign.
    const std::vector<std::pair<std::string, int>> integers = {
        {"M0", 88000000}, {"M1", 0}, {"M2", -1}, {"M3", INT_MIN}, {"LastChannel", 103300000}};
    {
        // Written through one TRegistry that is destroyed at the closing brace, then read through
        // a second one, so the values must have gone through the shared store rather than one
        // object's state.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        for (const auto& [name, value] : strings) reg.WriteString(name, value);
        for (const auto& [name, value] : integers) reg.WriteInteger(name, value);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    for (const auto& [name, value] : strings) EXPECT_EQ(reg.ReadString(name), value) << name;
    for (const auto& [name, value] : integers) EXPECT_EQ(reg.ReadInteger(name), value) << name;

    const std::string text = readText(FFile);
    // rfind with a start position of 0 only matches at the very start, so this checks that the
    // header is the first line.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\n"), std::string::npos);
    EXPECT_NE(text.find("\"AudioPath\"=\"C:\\\\Recordings\\\\\"\n"), std::string::npos);
    // A dword is written as eight lowercase hex digits, zero padded: 88000000 is 0x53EC600, which
    // is written 053ec600.
    EXPECT_NE(text.find("\"M0\"=dword:053ec600\n"), std::string::npos);
    // -1 is stored as its 32-bit pattern, ffffffff, and the earlier ReadInteger proves it reads
    // back as -1.
    EXPECT_NE(text.find("\"M2\"=dword:ffffffff\n"), std::string::npos);
    // The value with an empty name is written as @ instead of a quoted name.
    EXPECT_NE(text.find("@=\"the default value\"\n"), std::string::npos);
}

TEST_F(RegistryTest, ReadsAnExportWithBomCrLfAndCommentsIgnoringCase) {
    // The file is edited by hand: a UTF-8 byte-order mark, CR LF line ends, a comment line and
    // uppercase hex digits in the dword, all of which must be accepted.
    const std::string original =
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
        "; written by hand\r\n"
        "[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\r\n"
        "\"AudioPath\"=\"D:\\\\Music\\\\\"\r\n"
        "\"M0\"=dword:05F5E100\r\n";
    writeText(FFile, original);
    TRegistry reg;
    // Key path and value names are given in different case from the file, so lookups must fold
    // case.
    ASSERT_TRUE(reg.OpenKey("\\software\\PELLUMO multimedia\\fm radio", false));
    EXPECT_EQ(reg.ReadString("audiopath"), "D:\\Music\\");
    // 05F5E100 in hex is 100000000.
    EXPECT_EQ(reg.ReadInteger("m0"), 100000000);
    EXPECT_TRUE(reg.ValueExists("M0"));
    EXPECT_FALSE(reg.ValueExists("M1"));

    // A write keeps the key's spelling, the other values and the comment as
    // they were, and the file's byte-order mark and line ends.
    reg.WriteInteger("M1", 7);
    // Only one line is appended, with CR LF like the rest, and no second byte-order mark is added.
    // Any rewriting of the existing lines would make this comparison fail.
    EXPECT_EQ(readText(FFile), original + "\"M1\"=dword:00000007\r\n");
}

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

    // Each case pairs a read that must throw with the exact message the exception must carry.
    struct Case {
        std::function<void()> read;
        std::string message;
    };
    // A missing integer gives "Failed to get data". Reading a dword as text or text as an integer
    // gives "Invalid data type". A missing string does not throw; it reads as empty, as checked
    // above.
    const std::vector<Case> cases = {
        {[&] { reg.ReadInteger("M5"); }, "Failed to get data for 'M5'"},
        {[&] { reg.ReadString("M0"); }, "Invalid data type for 'M0'"},
        {[&] { reg.ReadInteger("AudioPath"); }, "Invalid data type for 'AudioPath'"},
    };
    for (const Case& c : cases) {
        try {
            c.read();
            // Reached only when the read returned normally, which counts as a failure for that
            // case.
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(RegistryTest, OpenKeyCreatesOnlyWhenAsked) {
    TRegistry reg;
    // Without the create flag a missing key is not opened, and the failed open must not create the
    // file.
    EXPECT_FALSE(reg.OpenKey(kSettingsKey, false));
    EXPECT_FALSE(fs::exists(FFile));  // opening writes nothing

    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    // CurrentPath is given without the leading backslash and without the root key name.
    EXPECT_EQ(reg.CurrentPath(), "Software\\Pellumo MultiMedia\\FM Radio");
    // Relative to the open key; a leading "\" starts at the root.
    ASSERT_TRUE(reg.OpenKey("DelFile", true));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Pellumo MultiMedia\\FM Radio\\DelFile");
    EXPECT_TRUE(reg.KeyExists("\\Software\\Pellumo MultiMedia"));
    EXPECT_FALSE(reg.KeyExists("Software"));  // relative: below DelFile
    // After CloseKey, relative paths are taken from the root again, so the full path below works
    // without a leading backslash.
    reg.CloseKey();
    EXPECT_TRUE(reg.KeyExists("Software\\Pellumo MultiMedia\\FM Radio\\DelFile"));
    // Two backslashes in a row make an empty name part, which is refused even with the create
    // flag.
    EXPECT_FALSE(reg.OpenKey("Software\\\\Twice", true));  // an empty name part

    TRegistry other;
    // A second TRegistry sees the key created by the first, without being given the create flag.
    EXPECT_TRUE(other.OpenKey(kSettingsKey, false));
}

TEST_F(RegistryTest, DeleteKeyTakesItsSubkeysAndLeavesTheRest) {
    TRegistry reg;
    // Builds DelFile with a value of its own and a subkey that holds a value, plus a value in the
    // parent, so the delete below has something to remove at two levels and something to leave
    // alone.
    ASSERT_TRUE(reg.OpenKey(std::string(kSettingsKey) + "\\DelFile\\Deeper", true));
    reg.WriteString("x", "y");
    ASSERT_TRUE(reg.OpenKey(std::string(kSettingsKey) + "\\DelFile", false));
    reg.WriteInteger("Total", 1);
    reg.WriteString("1", "a.wav");
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    reg.WriteInteger("M0", 5);

    // The name is relative to the open key and matched without regard to case.
    EXPECT_TRUE(reg.DeleteKey("delfile"));
    EXPECT_FALSE(reg.KeyExists("DelFile"));
    EXPECT_FALSE(reg.KeyExists("DelFile\\Deeper"));
    // Deleting a key that is already gone returns false instead of throwing.
    EXPECT_FALSE(reg.DeleteKey("DelFile"));
    EXPECT_FALSE(reg.OpenKey("DelFile", false));
    // Closing and reopening shows that the parent and its value M0 outlived the delete of the
    // child.
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    EXPECT_EQ(reg.ReadInteger("M0"), 5);

    // A parent that only existed through the deleted key stays.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Only\\Child", true));
    EXPECT_TRUE(reg.DeleteKey("\\Software\\Only\\Child"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Only"));
}

TEST_F(RegistryTest, TwoProcessesWritingKeepEachOthersValues) {
    {
        // The key is created before the fork so both children can open it without the create flag.
        // Exit code 2 means the key was not found.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    }
    constexpr int kValuesEach = 30;
    std::vector<pid_t> children;
    for (const char* prefix : {"A", "B"}) {
        // In the child, _exit skips the destructors and exit handlers copied from the parent,
        // including the test framework's. The exit codes are 0 for success, 1 for an exception and
        // 2 for a missing key.
        const pid_t pid = fork();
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
    // Both children must end normally with code 0 before the file is checked.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    // Every value of both writers must be present. A writer that saved from a stale copy of the
    // file would drop the other writer's values.
    for (const char* prefix : {"A", "B"}) {
        for (int i = 0; i < kValuesEach; ++i) EXPECT_EQ(reg.ReadInteger(prefix + std::to_string(i)), i);
    }
}

TEST_F(RegistryTest, ADamagedFileIsMovedAsideAndReported) {
    const std::string header = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n";
    struct Case {
        std::string content, reason;
    };
    // Each entry holds a file's content and a part of the reason the error message must give,
    // including its line number.
    const std::vector<Case> damaged = {
        {"this is not a registry file\n", "line 1: the first line is not"},
        {header + "\"x\"=\"never closed\n", "line 4: a quoted text is not closed"},
        {header + "\"bin\"=hex:01,0g\n", "line 4: unexpected text after the entry"},
        {header + "\"bin\"=hex:01,\\\n  02,\\\n  zz\n", "line 6: unexpected text after the entry"},
        {header + "\"bin\"=hex:01 \\ 02\n", "line 4: a backslash inside hexadecimal data"},
        {header + "\"t\"=hex(2:00\n", "line 4: \"):\" expected after the value type"},
        {header + "\"q\"=qword:1\n", "line 4: a value of an unknown type"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_ELSEWHERE\\A]\n\"x\"=\"y\"\n", "line 3: a key outside the registry's root keys"},
        {"Windows Registry Editor Version 5.00\n\n\"x\"=\"value before any key\"\n", "line 3: a value stands before the first key"},
        {header + "\"x\"=dword:123456789\n", "line 4: a dword value needs 1 to 8 hexadecimal digits"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A\n\"x\"=\"y\"\n", "line 3: a key line does not end with"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER" + [] {
             // Builds 513 key name parts below the root, one more than the 512 levels named in the
             // expected message.
             std::string deep;
             for (int level = 0; level < 513; ++level) deep += "\\k";
             return deep;
         }() + "]\n",
         "line 3: a key name with an empty part or more than 512 levels"},
        {pellumo::testing::Utf16LeFile("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n") + "x",
         "line 4: the UTF-16 text ends in the middle of a character"},
    };
    for (const auto& [content, reason] : damaged) {
        SCOPED_TRACE(content);
        // The folder is emptied before each case, so exactly one set-aside copy can be found
        // below.
        fs::remove_all(FFile.parent_path());
        writeText(FFile, content);

        // stderr is captured to prove that the damage is reported only through the exception.
        testing::internal::CaptureStderr();
        TRegistry reg;
        std::string message;
        try {
            // A damaged file makes even this read-only open throw ERegistryException. If nothing
            // is thrown, message stays empty and the next two checks fail.
            reg.OpenKey(kSettingsKey, false);
        } catch (const ERegistryException& e) {
            message = e.Message();
        }
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("damaged"), std::string::npos) << message;
        EXPECT_NE(message.find(reason), std::string::npos) << message;
        // Reported once: through the exception, which the program shows.
        EXPECT_EQ(printed, "");

        // The set-aside copy is named after the registry file, followed by ".damaged-" and a
        // suffix. Exactly one such file must exist.
        std::vector<fs::path> aside;
        for (const fs::path& f : filesIn(FFile.parent_path())) {
            if (f.string().rfind("registry.reg.damaged-", 0) == 0) aside.push_back(f);
        }
        ASSERT_EQ(aside.size(), 1u);
        // The copy holds the damaged bytes unchanged, the message names it, and the damaged file
        // is no longer at the registry path.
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

// A file damaged after the program read it (overwritten, or a hand edit
// with a typo appended) is found by the next write, whichever write it is:
// the file is moved aside as a read moves it, the write goes to a new file
// (into the key the program had open), and the move is said once on stderr.
TEST_F(RegistryTest, AWriteThatFindsTheFileDamagedSetsItAsideAndWritesANewFile) {
    // A valid file whose LastChannel reads as 100000000, so a read can be done before the damage
    // and a later value of 95700000 tells old from new.
    const std::string good = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\n"
                             "\"M0\"=dword:05f5e100\n\"LastChannel\"=dword:05f5e100\n";
    struct Damage {
        const char* what;
        std::string bytes, reason;
    };
    const std::vector<Damage> damages = {
        {"overwritten", std::string("\xFF\xFEgarbage\0\1", 11), "line 1: the UTF-16 text ends in the middle of a character"},
        {"a key line with a typo appended", good + "[HKEY_CURRENT_USER\\Software\\broken\n\"x\"=dword:zz\n",
         "line 6: a key line does not end with \"]\""},
    };
    // Each is given the key opened (to read) before the damage.
    struct Write {
        const char* what;
        std::function<void(TRegistry&)> write;
        std::map<std::string, uint32_t> written;  // what the new file holds under the key
    };
    // The first write goes through a fresh TRegistry opened with create and an update. The second
    // uses an update on the key already open, the third uses single writes, and the last is a
    // delete that finds nothing.
    const std::vector<Write> writes = {
        {"the save at exit: the key opened to write, then one update",
         [](TRegistry&) {
             TRegistry save;
             ASSERT_TRUE(save.OpenKey(kSettingsKey, true));
             save.BeginUpdate();
             save.WriteInteger("M0", 95700000);
             save.WriteInteger("LastChannel", 95700000);
             save.EndUpdate();
         },
         {{"m0", 95700000}, {"lastchannel", 95700000}}},
        {"an update into the open key",
         [](TRegistry& reg) {
             reg.BeginUpdate();
             reg.WriteInteger("M0", 95700000);
             reg.WriteInteger("LastChannel", 95700000);
             reg.EndUpdate();
         },
         {{"m0", 95700000}, {"lastchannel", 95700000}}},
        {"single values into the open key",
         [](TRegistry& reg) {
             reg.WriteInteger("LastChannel", 95700000);
             reg.WriteInteger("M1", 1);
         },
         {{"lastchannel", 95700000}, {"m1", 1}}},
        {"a key deleted: nothing to write", [](TRegistry& reg) { EXPECT_FALSE(reg.DeleteKey("DelFile")); }, {}},
    };
    const fs::path folder = FFile.parent_path();
    for (const Damage& damage : damages) {
        // Every damage is tried with every write, so this loop runs eight cases.
        for (const Write& w : writes) {
            SCOPED_TRACE(std::string(damage.what) + ", " + w.what);
            // The good file is read first so the registry holds a parsed copy. The damage is
            // written only after that read, so the write is the first thing to meet it.
            fs::remove_all(folder);
            writeText(FFile, good);
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
            ASSERT_EQ(reg.ReadInteger("LastChannel"), 100000000);
            writeText(FFile, damage.bytes);

            testing::internal::CaptureStderr();
            // The write recovers instead of throwing; the only trace of the damage is the stderr
            // line checked next.
            EXPECT_NO_THROW(w.write(reg));
            const std::string printed = testing::internal::GetCapturedStderr();

            std::vector<fs::path> aside;
            for (const fs::path& f : filesIn(folder)) {
                if (f.string().rfind("registry.reg.damaged-", 0) == 0) aside.push_back(folder / f);
            }
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(readText(aside[0]), damage.bytes);
            // The message must be printed exactly once, naming the file, the reason and where the
            // copy went.
            EXPECT_EQ(printed, "pellumo: The registry file " + FFile.string() + " is damaged (" + damage.reason +
                                   "); it was moved to " + aside[0].string() + " and the settings start afresh.\n");
            if (w.written.empty()) {
                EXPECT_FALSE(fs::exists(FFile));
                continue;
            }
            std::map<std::string, uint32_t> numbers;
            // The new file is parsed on its own, not through TRegistry, so the check sees what was
            // really written.
            const auto contents = hive::Contents(*hive::ParseFile(readText(FFile)));
            // kSettingsKey + 1 skips the leading backslash. at throws if the key is missing, which
            // fails the test.
            for (const auto& [name, value] : contents.at(hive::Folded("HKEY_CURRENT_USER\\" + std::string(kSettingsKey + 1))))
                numbers[name] = value.number;
            // Exact equality also shows that the new file starts afresh. For example, in the
            // single-values case M0 from the good file must not reappear; only lastchannel and m1
            // are allowed.
            EXPECT_EQ(numbers, w.written);
        }
    }
}

TEST_F(RegistryTest, AFailedSaveLeavesTheOldFileWhole) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteString("AudioPath", "C:\\");
        reg.WriteInteger("M0", 88000000);
    }
    // The file's content and the folder listing are kept, to show afterwards that failed saves
    // changed neither.
    const std::string before = readText(FFile);
    const auto filesBefore = filesIn(FFile.parent_path());

    // The file system refuses a file this large (as a full disk would) in a
    // child, so that the limit stays there.
    const pid_t pid = fork();
    if (pid == 0) {
        // Ignoring SIGXFSZ turns a write beyond the limit into a failing call instead of a signal
        // that ends the process.
        signal(SIGXFSZ, SIG_IGN);
        // A limit of 4096 bytes cannot hold a 100000-byte value.
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        TRegistry reg;
        if (!reg.OpenKey(kSettingsKey, false)) _exit(2);
        // Exit code 4 means the oversized write did not throw, and 3 means it threw with the wrong
        // message.
        try {
            reg.WriteString("Big", std::string(100000, 'x'));
            _exit(4);
        } catch (const ERegistryException& e) {
            if (e.Message() != "Failed to set data for 'Big'") _exit(3);
        }
        // Many writes in one: the failure comes when they are written.
        reg.BeginUpdate();
        reg.WriteString("Big", std::string(100000, 'x'));
        reg.WriteString("Bigger", std::string(100000, 'y'));
        try {
            reg.EndUpdate();
        } catch (const ERegistryException& e) {
            // Exit code 5 means a wrong message, and 6 means EndUpdate did not throw.
            _exit(e.Message() == "Failed to set data for 'Bigger'" ? 0 : 5);
        }
        _exit(6);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readText(FFile), before);
    // An identical listing shows that the failed saves left no temporary file behind.
    EXPECT_EQ(filesIn(FFile.parent_path()), filesBefore);  // no temporary left behind

    // Saves refused before a byte is written, by means that bind the
    // superuser too: a folder without write bits (the registry looks at the
    // bits, not only at access()), a folder where the lock file belongs.
    const fs::path folder = FFile.parent_path(), lock = FFile.string() + ".lock";
    const struct {
        const char* what;
        std::function<void()> arrange, undo;
    } refusals[] = {
        {"a read-only folder", [&] { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); },
         [&] { fs::permissions(folder, fs::perms::owner_all); }},
        {"a folder in place of the lock file", [&] { fs::remove(lock); fs::create_directory(lock); },
         [&] { fs::remove(lock); }},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        r.arrange();
        // stderr is captured only to keep the expected error output out of the test log; it is
        // thrown away below.
        testing::internal::CaptureStderr();
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
        EXPECT_THROW(reg.WriteInteger("M1", 1), ERegistryException);
        testing::internal::GetCapturedStderr();
        // Rights are restored before the check, so that the folder and file can be read and the
        // next case starts from a usable state.
        r.undo();
        EXPECT_EQ(readText(FFile), before);
        reg.CloseKey();
    }
    // The lock file is removed from both listings, because the second case deletes it and so it
    // may or may not be present.
    auto after = filesIn(folder);
    std::erase(after, lock.filename());
    auto expected = filesBefore;
    std::erase(expected, lock.filename());
    EXPECT_EQ(after, expected);
}

// The mask keeps the permission bits and the setuid, setgid and sticky bits, and drops the
// file-type bits. stat follows links, so a link gives the mode of its target. A failed stat gives
// 0.
mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A save writes the file a link points to and keeps its mode; a file the
// user may not write (by its mode bits, even for the superuser) is refused
// and stays as it was.
TEST_F(RegistryTest, ASaveWritesTheRealFileInItsModeOrRefusesAReadOnlyOne) {
    // real lies outside the config folder, so a save that replaced the link instead of writing
    // through it would be noticed.
    const fs::path folder = FFile.parent_path(), elsewhere = FRoot / "elsewhere", real = elsewhere / "settings.reg";
    const std::string before = std::string("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER") + kSettingsKey + "]\n\"M0\"=dword:00000005\n";
    // Writes the starting content and then sets the exact mode bits a case needs.
    const auto writeFile = [&](const fs::path& p, int mode) {
        writeText(p, before);
        fs::permissions(p, fs::perms(mode));
    };
    // written is empty when the save must be refused. mode is the mode the file must have
    // afterwards.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        fs::path written;  // the file that must hold the new value, or "" when refused
        mode_t mode;       // its mode afterwards
    };
    // The second case's first link sits in the config folder, config/pellumo under the test root.
    // Going up two levels from there leads to the test root, so elsewhere/settings.reg resolves to
    // real. A link to a file not yet there expects a new file of mode 0600.
    const std::vector<Case> cases = {
        {"a link to a file in another folder", [&] { writeFile(real, 0640); fs::create_symlink(real, FFile); }, real, 0640},
        {"a relative link to a relative link", [&] {
             writeFile(real, 0600);
             fs::create_symlink("../../elsewhere/settings.reg", folder / "second");
             fs::create_symlink("second", FFile);
         }, real, 0600},
        {"a link to no file yet", [&] { fs::create_directories(elsewhere); fs::create_symlink(real, FFile); }, real, 0600},
        {"a file of mode 0644", [&] { writeFile(FFile, 0644); }, FFile, 0644},
        {"a read-only file", [&] { writeFile(FFile, 0444); }, "", 0444},
        {"a file in a read-only folder", [&] { writeFile(FFile, 0644); fs::permissions(folder, fs::perms(0555)); }, "", 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        // The previous case may have left the folder at 0555, which would stop remove_all. The
        // error_code form tolerates a folder that does not exist yet.
        fs::permissions(folder, fs::perms::owner_all, ignored);
        fs::remove_all(folder);
        fs::remove_all(elsewhere);
        fs::create_directories(folder);
        c.arrange();
        // Whether the registry path was a link is noted, so the check below can prove the save
        // left a link a link and a file a file.
        const bool link = fs::is_symlink(FFile);

        testing::internal::CaptureStderr();
        TRegistry reg;
        // Only cases that expect a write open with create. The refused cases already have a file
        // that holds the key.
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, !c.written.empty()));
        bool refused = false;
        try {
            reg.WriteInteger("M1", 1);
        } catch (const ERegistryException& e) {
            refused = true;
            EXPECT_EQ(e.Message(), "Failed to set data for 'M1'");
        }
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fs::is_symlink(FFile), link);
        if (c.written.empty()) {
            EXPECT_TRUE(refused);
            // A refused save names the registry path and the system's reason on stderr, and leaves
            // both the content and the mode as they were.
            EXPECT_NE(printed.find("Cannot write the registry file " + FFile.string() + ": Permission denied"), std::string::npos) << printed;
            EXPECT_EQ(readText(FFile), before);
            EXPECT_EQ(ModeOf(FFile), c.mode);
        } else {
            EXPECT_FALSE(refused) << printed;
            // A separate TRegistry confirms the value. The text check then shows it landed in the
            // file the link points to, and the mode check shows that file's mode was kept.
            TRegistry again;
            ASSERT_TRUE(again.OpenKey(kSettingsKey, false));
            EXPECT_EQ(again.ReadInteger("M1"), 1);
            EXPECT_NE(readText(c.written).find("\"M1\"=dword:00000001\n"), std::string::npos);
            EXPECT_EQ(ModeOf(c.written), c.mode);
        }
        // Neither folder may keep a file whose name contains ".tmp" after the save.
        for (const fs::path& in : {folder, elsewhere}) {
            if (!fs::exists(in)) continue;
            for (const fs::path& f : filesIn(in)) EXPECT_EQ(f.string().find(".tmp"), std::string::npos) << f;  // no temporary left
        }
    }
}

TEST_F(RegistryTest, ShellFoldersComeFromTheXdgUserFolders) {
    // user-dirs.dirs is read from XDG_CONFIG_HOME, and $HOME in it is replaced by the HOME set in
    // SetUp.
    writeText(FRoot / "config" / "user-dirs.dirs",
              "# user dirs\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/My Tunes\"\n");
    const std::string home = (FRoot / "home").string();
    // A backslash is put in front so the key is opened from the root, whatever key is open.
    const std::string key = std::string("\\") + pellumo::win32::registry::kShellFoldersKey;

    TRegistry reg;
    // The shell-folder key and its parents exist before any file has been written.
    EXPECT_TRUE(reg.KeyExists("\\Software\\Microsoft\\Windows"));
    ASSERT_TRUE(reg.OpenKey(key, false));
    EXPECT_EQ(reg.ReadString("My Music"), home + "/My Tunes");
    // Personal is not listed in user-dirs.dirs, so it falls back to the Documents folder under
    // HOME.
    EXPECT_EQ(reg.ReadString("Personal"), home + "/Documents");
    // Reading shell folders never creates the registry file.
    EXPECT_FALSE(fs::exists(FFile));

    // What the file holds comes first.
    reg.WriteString("Personal", "/srv/papers");
    TRegistry again;
    ASSERT_TRUE(again.OpenKey(key, false));
    EXPECT_EQ(again.ReadString("Personal"), "/srv/papers");
    EXPECT_EQ(again.ReadString("My Music"), home + "/My Tunes");
}

// Every read through TRegistry and the class library's error for a type it
// does not read.
void ExpectInvalidType(TRegistry& reg, const std::string& name) {
    // Both reads must throw, each with the class library's message for a type it cannot read.
    for (const auto& read : std::vector<std::function<void()>>{[&] { reg.ReadString(name); }, [&] { reg.ReadInteger(name); }}) {
        try {
            read();
            ADD_FAILURE() << "no exception for " << name;
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), "Invalid data type for '" + name + "'");
        }
    }
}

// The inode tells a file changed in place apart from one replaced by a rename. st is zeroed, so a
// failed stat gives 0.
ino_t InodeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
}

TEST_F(RegistryTest, ARegistryEditorExportIsReadWithEveryTypeAndKeptByteForByte) {
    const std::string fmSection =
        "[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\r\n"
        "\"AudioPath\"=\"C:\\\\M\xC3\xBCsik\\\\\"\r\n"
        "\"LastChannel\"=dword:05f5e100\r\n"
        "\r\n";
    // The whole export is UTF-16LE: the shared header, this program's key with a non-ASCII path,
    // and another program's section.
    const std::string file = Utf16LeFile(std::string(pellumo::testing::RegistryExportHeader) + fmSection + pellumo::testing::OtherProgramSection);
    writeText(FFile, file);

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    EXPECT_EQ(reg.ReadString("AudioPath"), "C:\\M\xC3\xBCsik\\");
    EXPECT_EQ(reg.ReadInteger("LastChannel"), 100000000);

    ASSERT_TRUE(reg.OpenKey("\\Software\\Other Program", false));
    EXPECT_EQ(reg.ReadString(""), "default \xE2\x99\xAA");
    // An expandable string is returned as stored, with %USER% not expanded.
    EXPECT_EQ(reg.ReadString("Expand"), "%USER%\\x");  // expandable text reads as text
    // A text written as hex and a dword written as hex both read as their ordinary types.
    EXPECT_EQ(reg.ReadString("HexText"), "AB");
    EXPECT_EQ(reg.ReadInteger("HexDword"), 5);
    EXPECT_EQ(reg.ReadInteger("dword"), 42);
    // The binary values exist, but neither text nor integer reads accept them.
    for (const char* name : pellumo::testing::OtherProgramBinaryValues) {
        EXPECT_TRUE(reg.ValueExists(name)) << name;
        ExpectInvalidType(reg, name);
    }
    EXPECT_TRUE(reg.KeyExists("Empty"));
    // REG_QWORD, which TRegistry does not read, is checked through the hive functions: its eight
    // raw bytes are kept.
    const auto qword = hive::QueryValue("Software\\Other Program", "qword");
    ASSERT_TRUE(qword);
    EXPECT_EQ(qword->kind, hive::REG_QWORD);
    EXPECT_EQ(qword->data, std::string("\x00\xe1\xf5\x05\x00\x00\x00\x00", 8));
    std::string counting;
    // The Long value must hold the 50 bytes 0 to 49 in order, spread over continued hex lines.
    for (char c = 0; c < 50; ++c) counting += c;
    EXPECT_EQ(hive::QueryValue("Software\\Other Program", "Long")->data, counting);

    // Setting what is stored writes nothing; a change writes only itself.
    const ino_t inode = InodeOf(FFile);
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    reg.WriteInteger("LastChannel", 100000000);
    EXPECT_EQ(readText(FFile), file);
    EXPECT_EQ(InodeOf(FFile), inode);
    // A real change rewrites only the LastChannel line, as 103300000, which is 06283ba0 in hex. It
    // appends Note after the key's last value and before the blank line that ends the section, and
    // keeps the file UTF-16LE.
    reg.WriteInteger("LastChannel", 103300000);
    reg.WriteString("Note", "\xC3\x9F");
    EXPECT_EQ(readText(FFile), Utf16LeFile(std::string(pellumo::testing::RegistryExportHeader) +
                                           "[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\r\n"
                                           "\"AudioPath\"=\"C:\\\\M\xC3\xBCsik\\\\\"\r\n"
                                           "\"LastChannel\"=dword:06283ba0\r\n"
                                           "\"Note\"=\"\xC3\x9F\"\r\n"
                                           "\r\n" +
                                           pellumo::testing::OtherProgramSection));
}

TEST_F(RegistryTest, AFileIsWrittenBackInItsEncodingAndLineEnds) {
    const std::string utf16Body = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"t\"=\"M\xC3\xBCsik\"\r\n";
    struct Case {
        const char* what;
        std::string original, read, written, appended;
    };
    // Each case gives the file, the value read from it as UTF-8, the value written, and the exact
    // bytes the write must append, in the file's own encoding and line ends.
    const std::vector<Case> cases = {
        {"UTF-8, LF", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"t\"=\"M\xC3\xBCsik\"\n", "M\xC3\xBCsik",
         "\xE2\x99\xAA", "\"New\"=\"\xE2\x99\xAA\"\n"},
        {"UTF-8 without a final line end", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"t\"=\"x\"", "x", "y",
         "\n\"New\"=\"y\""},
        {"UTF-8 with a byte-order mark, CR LF", "\xEF\xBB\xBF" + utf16Body, "M\xC3\xBCsik", "y", "\"New\"=\"y\"\r\n"},
        {"UTF-16LE, CR LF", Utf16LeFile(utf16Body), "M\xC3\xBCsik", "\xE2\x99\xAA", Utf16LeFile("\"New\"=\"\xE2\x99\xAA\"\r\n").substr(2)},
        {"REGEDIT4 in Windows-1252", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"t\"=\"M\xFCsik \x80\"\r\n", "M\xC3\xBCsik \xE2\x82\xAC",
         "\xC3\xA9", "\"New\"=\"\xE9\"\r\n"},
        {"REGEDIT4 in UTF-8", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"t\"=\"M\xC3\xBCsik\"\n", "M\xC3\xBCsik", "\xC3\xA9",
         "\"New\"=\"\xC3\xA9\"\n"},
    };
    // Each case overwrites the same file with a different content; the next read must notice that
    // and parse it again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(FFile, c.original);
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\A", false));
        EXPECT_EQ(reg.ReadString("t"), c.read);
        reg.WriteString("New", c.written);
        EXPECT_EQ(readText(FFile), c.original + c.appended);
    }

    // Text Windows-1252 cannot hold turns the file into UTF-8 with a
    // byte-order mark rather than losing it; every value stays readable.
    writeText(FFile, cases[4].original);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\A", false));
    reg.WriteString("Note", "\xE2\x99\xAA");
    const std::string text = readText(FFile);
    EXPECT_EQ(text.rfind("\xEF\xBB\xBFREGEDIT4\r\n", 0), 0u) << text;
    // A copy, pointed to by the environment, is read by a new TRegistry, so the values come from
    // parsing the bytes on disk and not from anything this process read before.
    const fs::path copy = FRoot / "copy.reg";
    fs::copy_file(FFile, copy);
    setenv("PELLUMO_REGISTRY", copy.c_str(), 1);
    TRegistry again;
    ASSERT_TRUE(again.OpenKey("\\A", false));
    EXPECT_EQ(again.ReadString("t"), "M\xC3\xBCsik \xE2\x82\xAC");
    EXPECT_EQ(again.ReadString("Note"), "\xE2\x99\xAA");
}

// Comments after the last value of a key belong to it, whether a blank line
// comes first or not; those right above a key line lead that key. A key a
// program adds goes after the comments of the key before it (the blank
// lines that end the file stay last), and read again, they stay with their
// key: deleting the added key gives back the file as it was.
TEST_F(RegistryTest, CommentsAfterAKeysValuesStayWithItWhenAKeyIsAdded) {
    // One key with one value, so the cases differ only in what follows that last value.
    const std::string head = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n";
    const std::string b = "[HKEY_CURRENT_USER\\B]\n\"y\"=\"2\"\n";
    // An added key starts with a blank line that separates it from what comes before.
    const std::string added = "\n[HKEY_CURRENT_USER\\Added]\n\"z\"=\"3\"\n";
    // Turns every LF into CR LF, to build the CR LF case from the same text.
    const auto crlf = [](const std::string& lf) {
        std::string out;
        for (const char c : lf) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    struct Case {
        const char* what;
        std::string original, written;
    };
    // Trailing blank lines stay at the end of the file, after the added key. A comment without a
    // line end gets one, and the added block then loses its own final line end.
    const std::vector<Case> cases = {
        {"a comment right after the last value", head + "; about x\n", head + "; about x\n" + added},
        {"comments with blank lines between", head + "; one\n\n; two\n", head + "; one\n\n; two\n" + added},
        {"a comment after a blank line", head + "\n; about x\n", head + "\n; about x\n" + added},
        {"blank lines after the comment", head + "; about x\n\n\n", head + "; about x\n" + added + "\n\n"},
        {"blank lines only", head + "\n", head + added + "\n"},
        {"nothing after the last value", head, head + added},
        {"a comment without a final line end", head + "; about x", head + "; about x\n" + added.substr(0, added.size() - 1)},
        {"CR LF", crlf(head + "; about x\n\n"), crlf(head + "; about x\n" + added + "\n")},
        {"a comment of the key before the last",
         head + "; about x\n\n; leads B\n" + b + "; about y\n",
         head + "; about x\n\n; leads B\n" + b + "; about y\n" + added},
    };
    // Each case uses a file of its own, so what an earlier case read cannot be taken for the new
    // file.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = FRoot / ("comments" + std::to_string(++round) + ".reg");
        writeText(file, c.original);
        setenv("PELLUMO_REGISTRY", file.c_str(), 1);
        {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey("\\Added", true));
            reg.WriteString("z", "3");
        }
        EXPECT_EQ(readText(file), c.written);

        // Read afresh (as another program reads it) and the added key
        // deleted: the file is the original again.
        const fs::path again = FRoot / ("again" + std::to_string(round) + ".reg");
        fs::copy_file(file, again);
        setenv("PELLUMO_REGISTRY", again.c_str(), 1);
        TRegistry other;
        // A new TRegistry on a fresh copy has no key open; the absolute path deletes the added
        // key, and the file must return to its exact original bytes.
        ASSERT_TRUE(other.DeleteKey("\\Added"));
        EXPECT_EQ(readText(again), c.original);
    }
}

// Deletion lines are applied as an import applies them, on every read: they
// and what they delete stay in the file, and what a program sets later comes
// after them, so that the next read gives what the program set.
TEST_F(RegistryTest, DeletionLinesAndKeysOfOtherRootsAreReadAsAnImportReadsThemAndKept) {
    // The file holds a key of another root, a key with a child, a line that deletes that key
    // followed by a value under it, and a key whose value a is deleted by "a"=- and whose value b
    // is set twice.
    const std::string original =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Pellumo]\n\"Machine\"=\"kept\"\n\n"
        "[HKEY_CURRENT_USER\\Gone\\Child]\n\"x\"=\"1\"\n\n"
        "[-HKEY_CURRENT_USER\\Gone]\n\"ignored\"=\"under a deletion\"\n\n"
        "[HKEY_CURRENT_USER\\Kept]\n\"a\"=\"1\"\n\"b\"=\"2\"\n\"a\"=-\n\"b\"=\"3\"\n";
    // textOf fills the shared Value with a text and returns a copy, so each SetValue call gets its
    // own value.
    hive::Value text;
    const auto textOf = [&](const char* t) {
        text.text = t;
        return text;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string appended;
        const char *key, *name, *value;  // what is read afterwards
    };
    // Setting b to the 3 it already holds writes nothing. Setting a appends a line after "a"=-, so
    // it wins on the next read. Creating Gone\Child again appends a new section after the deletion
    // line.
    const std::vector<Case> cases = {
        {"nothing set", [] {}, "", "Kept", "b", "3"},
        {"the value the file holds", [&] { hive::SetValue("Kept", "b", textOf("3")); }, "", "Kept", "b", "3"},
        {"a new value", [&] { hive::SetValue("Kept", "c", textOf("4")); }, "\"c\"=\"4\"\n", "Kept", "c", "4"},
        {"a value a line deletes", [&] { hive::SetValue("Kept", "a", textOf("5")); }, "\"a\"=\"5\"\n", "Kept", "a", "5"},
        {"a value in a key a line deletes", [&] {
             hive::CreateKey("Gone\\Child");
             hive::SetValue("Gone\\Child", "x", textOf("6"));
         }, "\n[HKEY_CURRENT_USER\\Gone\\Child]\n\"x\"=\"6\"\n", "Gone\\Child", "x", "6"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = FRoot / ("deletions" + std::to_string(++round) + ".reg");
        writeText(file, original);
        setenv("PELLUMO_REGISTRY", file.c_str(), 1);
        TRegistry reg;
        // An import reads the file in order: the deletion line removes Gone and its child, and the
        // key under HKEY_LOCAL_MACHINE is not seen from HKEY_CURRENT_USER.
        EXPECT_FALSE(reg.KeyExists("\\Gone"));
        EXPECT_FALSE(reg.KeyExists("\\Gone\\Child"));
        EXPECT_FALSE(reg.KeyExists("\\Software\\Pellumo"));  // only in HKEY_LOCAL_MACHINE
        ASSERT_TRUE(reg.OpenKey("\\Kept", false));
        // "a" is deleted by the "a"=- line, and b has its later value 3.
        EXPECT_FALSE(reg.ValueExists("a"));
        EXPECT_EQ(reg.ReadString("b"), "3");

        c.change();
        const std::string written = readText(file);
        // The file keeps every line it had, deletions included; only the change is appended.
        EXPECT_EQ(written, original + c.appended);
        // Read afresh, the file gives what the program saw.
        const auto contents = hive::Contents(*hive::ParseFile(written));
        const auto key = contents.find(hive::Folded(std::string("hkey_current_user\\") + c.key));
        ASSERT_NE(key, contents.end());
        EXPECT_EQ(key->second.at(c.name).text, c.value);
        EXPECT_EQ(contents.count("hkey_current_user\\gone"), 0u);
        EXPECT_EQ(contents.at("hkey_current_user\\kept").count("a"), c.name == std::string("a") ? 1u : 0u);
    }
}

TEST_F(RegistryTest, RandomHivesComeBackAsTheyWereWritten) {
    // The fixed seed makes every run pick the same names, values and deletions, so a failure can
    // be repeated.
    std::mt19937 random(20261214);
    const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    // The names are chosen to hit quoting, escaping and characters that mean something in the file
    // format.
    const std::vector<std::string> keyNames = {"Key", "with \"quotes\"", "M\xC3\xBCsik \xE2\x99\xAA", "[bracket]", " spaced ", "semi;colon", "=", "@", "-dash"};
    const std::vector<std::string> valueNames = {"", "plain", "with \"quotes\"", "back\\slash", "tail\\", "\\", "M\xC3\xBCsik \xE2\x99\xAA",
                                                 "\xF0\x9F\x8E\xB5 clef", "@", "=", "[x]", "semi;colon", " spaced ", "line\nbreak", "\xC3\xA9t\xC3\xA9"};
    const std::vector<std::string> texts = {"", "C:\\Recordings\\", "say \"hi\" \\\" end\\", "one\ntwo\r\nthree", "[HKEY_CURRENT_USER\\Fake]",
                                            "\xE2\x82\xAC \xC3\xA9 \xE2\x99\xAA \xF0\x9F\x8E\xB5", "=dword:1", "; not a comment"};
    const auto randomValue = [&] {
        hive::Value v;
        switch (random() % 4) {
        case 0: v.text = pick(texts) + pick(texts); break;
        case 1:
            v.type = hive::ValueType::ExpandString;
            v.text = "%HOME%" + pick(texts);
            break;
        case 2:
            v.type = hive::ValueType::DWord;
            v.number = static_cast<uint32_t>(random());
            break;
        default:
            v.type = hive::ValueType::Other;
            // The kinds include types 0, 3 to 11 and one far outside that range, all stored as raw
            // bytes.
            v.kind = std::vector<uint32_t>{0, 3, 3, 5, 6, 7, 8, 9, 10, 11, 4, 0x12345}[random() % 12];
            for (size_t n = random() % 120; n > 0; --n) v.data += static_cast<char>(random());
            if (v.kind == 4 && v.data.size() == 4) v.data += 'x';  // four bytes of type 4 are a dword
        }
        return v;
    };
    const std::vector<std::pair<const char*, std::string>> starts = {
        {"a new file", ""},
        {"a UTF-16LE export", Utf16LeFile("Windows Registry Editor Version 5.00\r\n\r\n")},
        {"a REGEDIT4 file in Windows-1252", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Old]\r\n\"x\"=\"\xE9\"\r\n"},
    };
    int round = 0;
    for (const auto& [what, start] : starts) {
        SCOPED_TRACE(what);
        fs::remove_all(FFile.parent_path());
        setenv("PELLUMO_REGISTRY", FFile.c_str(), 1);
        if (!start.empty()) writeText(FFile, start);
        // expected is keyed by folded names, so a later write to a name differing only in case
        // replaces the earlier one, as the registry does.
        std::map<std::string, std::map<std::string, hive::Value>> expected;  // folded names
        // The 150 rounds are saved together when EndBatch is called, instead of once for each
        // change.
        hive::BeginBatch();
        for (int k = 0; k < 150; ++k) {
            const std::string key = "Software\\" + pick(keyNames) + "\\" + std::to_string(random() % 40);
            // About one round in ten deletes a key instead. Every key has exactly three parts, so
            // no key is below another, and erasing the one entry matches what DeleteKey removes.
            if (random() % 10 == 0) {
                hive::DeleteKey(key);
                expected.erase(hive::Folded(key));
                continue;
            }
            ASSERT_TRUE(hive::CreateKey(key));
            // The entry is created even when no value is set, so keys without values are checked
            // too.
            auto& values = expected[hive::Folded(key)];
            for (int v = random() % 5; v > 0; --v) {
                const std::string name = pick(valueNames);
                const hive::Value value = randomValue();
                ASSERT_TRUE(hive::SetValue(key, name, value));
                values[hive::Folded(name)] = value;
            }
        }
        hive::EndBatch();

        // Read back from a copy, which this process has never read.
        const fs::path copy = FRoot / ("copy" + std::to_string(++round) + ".reg");
        fs::copy_file(FFile, copy);
        setenv("PELLUMO_REGISTRY", copy.c_str(), 1);
        const auto contents = hive::Contents(*hive::ParseFile(readText(copy)));
        // Every expected key must exist through the hive functions and appear exactly once in the
        // parsed file.
        for (const auto& [key, values] : expected) {
            EXPECT_TRUE(hive::KeyExists(key)) << key;
            EXPECT_EQ(contents.count("hkey_current_user\\" + key), 1u) << key;
        }
        size_t count = 0;
        // Only keys under Software are compared, which skips keys the starting files bring, such
        // as Old. Each must be expected, hold exactly the expected values, and be returned the
        // same by QueryValue.
        for (const auto& [key, values] : contents) {
            if (key.rfind("hkey_current_user\\software\\", 0) != 0) continue;
            const std::string path = key.substr(std::string("hkey_current_user\\").size());
            ASSERT_EQ(expected.count(path), 1u) << path;
            EXPECT_EQ(values, expected[path]) << path;
            for (const auto& [name, value] : values) EXPECT_EQ(hive::QueryValue(path, name), value) << path << " " << name;
            ++count;
        }
        // Equal counts show that no expected key is missing from the file.
        EXPECT_EQ(count, expected.size());
    }
}

TEST_F(RegistryTest, AReadParsesTheFileAgainOnlyWhenItChanged) {
    const std::string header = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n";
    writeText(FFile, header + "\"x\"=dword:1\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\A", false));
    EXPECT_EQ(reg.ReadInteger("x"), 1);
    struct stat st {};
    ASSERT_EQ(::stat(FFile.c_str(), &st), 0);
    // Sets both the access and modification times to t, so each version controls the time the
    // registry sees.
    const auto setTime = [&](const fs::path& p, timespec t) {
        const timespec times[2] = {t, t};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    };
    // One second later than the first write, so a change in time alone can be seen.
    const timespec later{st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec};

    // The first version looks like the file already read (the cached one
    // answers); each later one differs from the one before in one of time,
    // inode and size.
    struct Version {
        const char* what;
        std::string value;
        bool replace;
        timespec time;
        int expected;
    };
    // The first version changes only the content, so the cached value 1 is returned instead of 9.
    // Each later version changes the time, the inode or the size and must be read again. "14" is
    // hex, so it reads as 20.
    const std::vector<Version> versions = {
        {"rewritten in place, same size and time", "9", false, st.st_mtim, 1},
        {"rewritten in place, same size, later", "2", false, later, 2},
        {"a new file of the same size and time", "3", true, later, 3},
        {"rewritten in place, same time, longer", "14", false, later, 0x14},
    };
    for (const Version& v : versions) {
        SCOPED_TRACE(v.what);
        if (v.replace) {
            const fs::path next = FRoot / "next.reg";
            writeText(next, header + "\"x\"=dword:" + v.value + "\n");
            setTime(next, v.time);
            // The new file is renamed over the old one, so its inode differs while its size and
            // time match the previous version's.
            fs::rename(next, FFile);
        } else {
            // Opening with in and out does not truncate, so the inode stays. "14" is one digit
            // longer, so the file grows by one byte.
            std::ofstream(FFile, std::ios::binary | std::ios::in | std::ios::out) << header + "\"x\"=dword:" + v.value + "\n";
            setTime(FFile, v.time);
        }
        EXPECT_EQ(reg.ReadInteger("x"), v.expected);
    }
}

TEST_F(RegistryTest, AWriteRemovesTheTemporariesOfKilledWritersAndNothingElse) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    const fs::path folder = FFile.parent_path();
    // A regular file named like a temporary, the registry file's name followed by six letters and
    // digits and ".tmp"; the next write must remove it.
    writeText(folder / "registry.reg.a1B2c3.tmp", "left by a writer killed before its rename");
    // Names close to that pattern but not matching it: a different suffix, a dash among the six
    // characters, another file's prefix. They must all survive.
    for (const char* kept : {"registry.reg.backup", "registry.reg.a1B2c3.tmp.keep", "registry.reg.a1-2c3.tmp", "other.reg.a1B2c3.tmp", "target"})
        writeText(folder / kept, "the user's");
    // A directory and a link carrying the temporary pattern are kept too, and the link's target is
    // left unchanged.
    fs::create_directory(folder / "registry.reg.D1r2c3.tmp");
    fs::create_symlink(folder / "target", folder / "registry.reg.L1n2k3.tmp");

    reg.WriteInteger("M0", 1);
    // Afterwards the folder holds every file kept plus the registry file and its lock; only the
    // killed writer's temporary is gone.
    EXPECT_EQ(filesIn(folder), (std::vector<fs::path>{"other.reg.a1B2c3.tmp", "registry.reg", "registry.reg.D1r2c3.tmp", "registry.reg.L1n2k3.tmp",
                                                      "registry.reg.a1-2c3.tmp", "registry.reg.a1B2c3.tmp.keep", "registry.reg.backup",
                                                      "registry.reg.lock", "target"}));
    EXPECT_EQ(readText(folder / "target"), "the user's");
}

// True once another process waits for the flock of `pid` (as /proc/locks shows).
bool WaitsForALock(pid_t pid) {
    // In /proc/locks a line with "->" is a lock request that is waiting. The pid is matched with
    // spaces around it, so it cannot match inside a longer number.
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        if (line.find("->") != std::string::npos && line.find(" " + std::to_string(pid) + " ") != std::string::npos) return true;
    }
    return false;
}

TEST_F(RegistryTest, AnUpdateIsOneWriteThatOtherProgramsSeeAtItsEnd) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteInteger("Before", 1);
    const std::string before = readText(FFile);

    reg.BeginUpdate();
    // A thousand values go into the one update, none of them saved until EndUpdate.
    for (int i = 1; i <= 1000; ++i) reg.WriteString(std::to_string(i), "file" + std::to_string(i) + ".wav");
    // This program reads what it wrote; the file does not hold it yet.
    TRegistry other;
    ASSERT_TRUE(other.OpenKey(kSettingsKey, false));
    // Another TRegistry in the same process already sees the pending values, while the file still
    // holds only what it had before the update.
    EXPECT_EQ(other.ReadString("1000"), "file1000.wav");
    EXPECT_EQ(readText(FFile), before);

    // Another program writing meanwhile waits for the update and keeps its value.
    const pid_t child = fork();
    if (child == 0) {
        try {
            TRegistry r;
            // The comma operator makes the write count as true, so the child exits 0 only if the
            // key opened and the write returned.
            _exit(r.OpenKey(kSettingsKey, false) && (r.WriteInteger("Child", 2), true) ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    bool waiting = false;
    // EndUpdate is called only after the child is seen waiting; otherwise the test could pass
    // without the child ever meeting the lock.
    waiting = pellumo::testing::WaitUntil([&] { return WaitsForALock(child); });
    EXPECT_TRUE(waiting);
    reg.EndUpdate();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    TRegistry after;
    ASSERT_TRUE(after.OpenKey(kSettingsKey, false));
    // The earlier value, the child's value written after the update, and all thousand update
    // values are all present.
    EXPECT_EQ(after.ReadInteger("Before"), 1);
    EXPECT_EQ(after.ReadInteger("Child"), 2);
    for (int i = 1; i <= 1000; ++i) EXPECT_EQ(after.ReadString(std::to_string(i)), "file" + std::to_string(i) + ".wav");
}

// A program stopped in the middle of its save holds the lock: a write waits
// for it a few seconds, then fails naming the lock, and the file keeps what
// it had; once the lock is let go, writes go on.
TEST_F(RegistryTest, ALockHeldByAStoppedProgramFailsTheWriteAfterABoundedWait) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteInteger("Before", 1);
    const std::string before = readText(FFile);
    // The lock is a separate file next to the registry file, with ".lock" added to its name.
    const std::string lockPath = FFile.string() + ".lock";
    testing::internal::CaptureStderr();
    // The lambda returns true only if the key opens and the write returns; a registry exception
    // counts as false.
    const auto seen = pellumo::testing::CallWhileLockHeld(lockPath, [] {
        TRegistry r;
        try {
            return r.OpenKey(kSettingsKey, false) && (r.WriteInteger("During", 2), true);
        } catch (const ERegistryException&) {
            return false;
        }
    });
    const std::string said = testing::internal::GetCapturedStderr();
    // The write must end while the lock is still held, after waiting at least the expected time,
    // fail, and name the lock on stderr.
    ASSERT_TRUE(seen.Opened);
    ASSERT_TRUE(seen.Ended) << "the write still waited for the lock";
    EXPECT_GE(seen.Waited, pellumo::testing::kWaitedForTheLock)
        << "the write failed after " << seen.Waited.count() << " ms, without waiting for the lock";
    EXPECT_FALSE(seen.Result);
    EXPECT_NE(said.find("Cannot lock " + lockPath + ": another program has held it"), std::string::npos) << said;
    // The failed write left the file exactly as it was.
    EXPECT_EQ(readText(FFile), before);

    // Once the lock is released, the first TRegistry writes again, and the value from the failed
    // write was never stored.
    reg.WriteInteger("After", 3);
    TRegistry after;
    ASSERT_TRUE(after.OpenKey(kSettingsKey, false));
    EXPECT_EQ(after.ReadInteger("After"), 3);
    EXPECT_FALSE(after.ValueExists("During"));
}

TEST_F(RegistryTest, WhatIsNoRegularFileIsRefusedAtOnce) {
    const fs::path fifo = FRoot / "fifo", folder = FRoot / "folder";
    // A named pipe, a device and a folder are each given as the registry path.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    for (const fs::path& path : {fs::path("/dev/zero"), fifo, folder}) {
        SCOPED_TRACE(path);
        setenv("PELLUMO_REGISTRY", path.c_str(), 1);
        testing::internal::CaptureStderr();
        TRegistry reg;
        EXPECT_FALSE(reg.OpenKey(kSettingsKey, true));  // as a key Windows cannot open
        // Opened again, as a program does at start and at exit: named once.
        TRegistry again;
        EXPECT_FALSE(again.OpenKey(kSettingsKey, false));
        // The whole of stderr must be this single line, naming the path and why it was refused.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "pellumo: Cannot read the registry file " + path.string() + ": it is not a regular file\n");
    }
}

}  // namespace
