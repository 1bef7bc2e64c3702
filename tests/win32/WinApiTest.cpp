// GetVersionExA, WinExec and MessageBoxA as the programs see them.
#include "win32/Windows.h"
#include "tests/support/Processes.h"
#include "tests/support/TestWorld.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// fs::permissions replaces the mode by default, so plain ends up readable and writable by its
// owner but not executable.
void writeFile(const fs::path& p, const std::string& text, fs::perms perms) {
    std::ofstream(p, std::ios::binary) << text;
    fs::permissions(p, perms);
}

// FRoot is initialised from FFolder, which works because FFolder is declared first and so is built
// first.
class TempFolder : public ::testing::Test {
protected:
    pellumo::testing::TempFolder FFolder{"winapi"};
    fs::path FRoot = FFolder.Path();
};

// ---- GetVersionExA ----------------------------------------------------------------

TEST(GetVersionExA, ReportsTheVersionTheEnvironmentNames) {
    struct Case {
        const char* setting;  // nullptr: unset
        DWORD platform, major, minor;
    };
    // An unset variable reports NT 5.1, the same as nt:5.1; 9x switches the platform id to
    // VER_PLATFORM_WIN32_WINDOWS with version 4.10.
    const Case cases[] = {
        {nullptr, VER_PLATFORM_WIN32_NT, 5, 1},
        {"nt:5.1", VER_PLATFORM_WIN32_NT, 5, 1},
        {"nt:5.0", VER_PLATFORM_WIN32_NT, 5, 0},
        {"nt:6.0", VER_PLATFORM_WIN32_NT, 6, 0},
        {"nt:4.0", VER_PLATFORM_WIN32_NT, 4, 0},
        {"9x", VER_PLATFORM_WIN32_WINDOWS, 4, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        if (c.setting) {
            setenv("PELLUMO_WINVER", c.setting, 1);
        } else {
            unsetenv("PELLUMO_WINVER");
        }
        // 148 and 156 are the sizes of OSVERSIONINFOA and OSVERSIONINFOEXA, and both are accepted;
        // the 156-byte record gives the longer size room to be filled.
        for (DWORD size : {148u, 156u}) {
            unsigned char record[156] = {};
            auto* info = reinterpret_cast<OSVERSIONINFOA*>(record);
            info->dwOSVersionInfoSize = size;
            ASSERT_TRUE(GetVersionExA(info));
            EXPECT_EQ(info->dwPlatformId, c.platform);
            EXPECT_EQ(info->dwMajorVersion, c.major);
            EXPECT_EQ(info->dwMinorVersion, c.minor);
        }
    }
    // Unset so later tests see the default version.
    unsetenv("PELLUMO_WINVER");
}

TEST(GetVersionExA, FailsForAWrongRecordSizeOrWhenAskedTo) {
    unsetenv("PELLUMO_WINVER");
    // Sizes next to 148 and larger ones are all refused with ERROR_INSUFFICIENT_BUFFER, and the
    // record keeps the 77 put in it, so nothing is written on failure.
    for (DWORD size : {0u, 100u, 147u, 149u, 284u}) {
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = size;
        info.dwMajorVersion = 77;
        // Cleared first so the check sees the error this call sets.
        SetLastError(0);
        EXPECT_FALSE(GetVersionExA(&info)) << size;
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(info.dwMajorVersion, 77u);  // untouched
    }
    // The value fail makes the call fail even with a correct size.
    setenv("PELLUMO_WINVER", "fail", 1);
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    EXPECT_FALSE(GetVersionExA(&info));
    unsetenv("PELLUMO_WINVER");
}

// ---- WinExec --------------------------------------------------------------------

class WinExecTest : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        // Three programs go in bin: record is an executable script, plain a script without execute
        // permission, and garbage is executable but not a program. PATH puts bin first, then
        // /usr/bin:/bin for true, and TearDown restores the old PATH.
        FBin = FRoot / "bin";
        fs::create_directories(FBin);
        FMarker = FRoot / "args";
        // Writes its arguments one per line, then renames, so the file appears whole.
        writeFile(FBin / "record",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + FMarker.string() + ".tmp'\nmv '" + FMarker.string() + ".tmp' '" + FMarker.string() + "'\n",
                  fs::perms::owner_all);
        writeFile(FBin / "plain", "#!/bin/sh\nexit 0\n", fs::perms::owner_read | fs::perms::owner_write);
        writeFile(FBin / "garbage", "\x01\x02 not a program\n", fs::perms::owner_all);
        FOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (FBin.string() + ":/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", FOldPath.c_str(), 1);
        TempFolder::TearDown();
    }

    // The recorded arguments, once the started program has written them.
    std::string recordedArguments() {
        // The script renames its finished temporary file, so once the marker exists its content is
        // complete.
        pellumo::testing::WaitUntil([&] { return fs::exists(FMarker); });
        return readText(FMarker);
    }

    fs::path FBin, FMarker;
    std::string FOldPath;
};

TEST_F(WinExecTest, ResultsAreThoseOfWindows) {
    struct Case {
        std::string command;
        UINT result;  // 33 stands for "started" (above 31)
    };
    // A bare name not found on PATH, or a full path in an existing folder, gives
    // ERROR_FILE_NOT_FOUND, as does an empty or blank command. A missing folder gives
    // ERROR_PATH_NOT_FOUND, and a file that cannot run gives ERROR_BAD_FORMAT.
    const std::vector<Case> cases = {
        {"missing /s orbisk.dll", ERROR_FILE_NOT_FOUND},
        {(FBin / "missing").string(), ERROR_FILE_NOT_FOUND},
        {(FRoot / "no-such-folder" / "prog").string() + " x", ERROR_PATH_NOT_FOUND},
        {"plain", ERROR_BAD_FORMAT},
        {"garbage /s", ERROR_BAD_FORMAT},
        {"", ERROR_FILE_NOT_FOUND},
        {"   ", ERROR_FILE_NOT_FOUND},
        {"true", 33},
    };
    for (const Case& c : cases) {
        const UINT result = WinExec(c.command.c_str(), SW_HIDE);
        // Any result above 31 means started, so its exact value is not compared.
        if (c.result > 31) {
            EXPECT_GT(result, 31u) << c.command;
        } else {
            EXPECT_EQ(result, c.result) << c.command;
        }
    }
}

TEST_F(WinExecTest, WordsAreSplitWithoutAShell) {
    const fs::path trap = FRoot / "trap";
    // Traced: the double space yields no empty word, and the quoted pair becomes one argument
    // without its quotes. The $IFS word and `id` pass literally, and the final pair of quotes is
    // one empty argument, the last empty line of the expectation.
    const std::string command = "record  /s \"two words\" ;touch$IFS" + trap.string() + " `id` \"\"";
    ASSERT_GT(WinExec(command.c_str(), SW_HIDE), 31u);
    EXPECT_EQ(recordedArguments(), "/s\ntwo words\n;touch$IFS" + trap.string() + "\n`id`\n\n");
    // The missing trap file shows that no shell expanded $IFS or ran touch.
    EXPECT_FALSE(fs::exists(trap));
}

// Children of this process that have ended but were not reaped.
int zombieChildren() {
    int count = 0;
    // The comparison is a bool, adding 1 for each zombie child of this process.
    for (const auto& process : pellumo::testing::Processes())
        count += process.Parent == getpid() && process.State == 'Z';
    return count;
}

TEST_F(WinExecTest, StartedProgramsAreNotLeftAsZombies) {
    for (int i = 0; i < 5; ++i) ASSERT_GT(WinExec("true", SW_HIDE), 31u);
    // Reaping may happen after WinExec returns, so the count is polled until it reaches zero; on
    // failure the remaining count is printed.
    EXPECT_TRUE(pellumo::testing::WaitUntil([] { return zombieChildren() == 0; })) << zombieChildren();
}

// ---- MessageBoxA -----------------------------------------------------------------

class MessageBoxTest : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        FLog = FRoot / "boxes.log";
        // Set per test to a file in the test's own folder, and unset in TearDown so other tests
        // see no log.
        setenv("PELLUMO_MESSAGEBOX_LOG", FLog.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PELLUMO_MESSAGEBOX_LOG");
        TempFolder::TearDown();
    }
    fs::path FLog;
};

TEST_F(MessageBoxTest, TheLogGetsOneLinePerBoxAndTheDefaultAnswer) {
    struct Case {
        const char* caption;
        const char* text;
        UINT type;
        int answer;
        std::string line;
    };
    const Case cases[] = {
        {"Norvik Malvora Register Tool", "Can't find Orbisk.dll file.\n\nPlease check.", MB_OK, IDOK,
         "Norvik Malvora Register Tool\tCan't find Orbisk.dll file.\\n\\nPlease check.\n"},
        {"Tabs\there", "C:\\Music\\\r\n\tend", MB_OKCANCEL | MB_ICONWARNING, IDOK, "Tabs\\there\tC:\\\\Music\\\\\\r\\n\\tend\n"},
        {"Ask", "Sure?", MB_YESNO | MB_ICONQUESTION, IDYES, "Ask\tSure?\n"},
        {nullptr, nullptr, MB_OK | MB_ICONERROR, IDOK, "Error\t\n"},
    };
    std::string expected;
    for (const Case& c : cases) {
        EXPECT_EQ(MessageBoxA(nullptr, c.text, c.caption, c.type), c.answer);
        expected += c.line;
    }
    EXPECT_EQ(readText(FLog), expected);
}

TEST_F(MessageBoxTest, WithoutDisplayOrLogTheTextGoesToStderr) {
    // With no log variable, no display variable and the offscreen Qt platform, each box prints
    // "caption: text" on stderr, returns its default answer and creates no log file.
    unsetenv("PELLUMO_MESSAGEBOX_LOG");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Sure?", "Ask", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "Gone.", "Note", MB_OK), IDOK);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Ask: Sure?"), std::string::npos);
    EXPECT_NE(printed.find("Note: Gone."), std::string::npos);
    EXPECT_FALSE(fs::exists(FLog));
}

// A log that is a pipe nobody reads, or a full one, gets no line, and the
// box is still answered at once, its text on stderr.
TEST_F(MessageBoxTest, APipeThatTakesNothingHoldsNoBox) {
    const fs::path fifo = FRoot / "boxes.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv("PELLUMO_MESSAGEBOX_LOG", fifo.c_str(), 1);
    const struct {
        const char* what;
        bool reader;
    } cases[] = {{"nobody reads", false}, {"full", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int reader = -1, writer = -1;
        if (c.reader) {
            // The reader is opened first, because opening a FIFO write-only and non-blocking fails
            // while it has no reader.
            reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            ASSERT_GE(writer, 0);
            const std::string block(4096, 'x');
            // Writes until write no longer succeeds, leaving the pipe full.
            while (write(writer, block.data(), block.size()) > 0) {
            }
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "Sure?", "Ask", MB_YESNO), IDYES);
        // In both cases the box still answers IDYES, and its log line, caption then tab then text,
        // is found on stderr.
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Ask\tSure?"), std::string::npos);
        if (c.reader) close(writer), close(reader);
    }
}

// "/dev/stderr" puts the lines among the program's own error output: with
// stderr redirected to a file (as a shell's 2>FILE opens it), neither the box
// line nor the program's next message overwrites the other.
TEST_F(MessageBoxTest, TheLogOnStderrKeepsItsPlaceInARedirectedFile) {
    setenv("PELLUMO_MESSAGEBOX_LOG", "/dev/stderr", 1);
    const fs::path out = FRoot / "stderr.txt";
    // Stderr is saved, then pointed at a new file as 2>FILE would do, and restored afterwards with
    // dup2.
    const int saved = dup(STDERR_FILENO);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, STDERR_FILENO);
    close(fd);
    std::fputs("before\n", stderr);
    const int answer = MessageBoxA(nullptr, "Can't find Orbisk.dll file.\n\nPlease check.", "Register Tool", MB_OK);
    std::fputs("after\n", stderr);
    // Flushing before the restore puts "after" in the file rather than on the original stderr.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_EQ(answer, IDOK);
    // The box line lands between "before" and "after", and no separate log file is made.
    EXPECT_EQ(readText(out), "before\nRegister Tool\tCan't find Orbisk.dll file.\\n\\nPlease check.\nafter\n");
    EXPECT_FALSE(fs::exists(FLog));
}

}  // namespace
