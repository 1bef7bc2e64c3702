// The FM radio as a real program on registry files it did not write: an
// export of the Registry Editor (UTF-16LE, CR LF, values of every type) and
// a file of ten thousand keys. What the radio does not change stays byte for
// byte as it was.
#include "tests/support/ProgramHarness.h"
#include "tests/support/RegistryExport.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace pellumo;
using namespace pellumo::programs;
using pellumo::testing::Utf16LeFile;

namespace {

std::string DWord(const std::string& name, uint32_t value) {
    char text[64];
    std::snprintf(text, sizeof text, "\"%s\"=dword:%08x\r\n", name.c_str(), value);
    return text;
}

class FmRegistry : public ProgramSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen->Ready());
        Folder = MakeTestFolder();
        UseRadioFiles(Folder, pellumo::testing::StandardCardLines);
    }

    // The settings key with the presets 90.0 to 99.0 MHz.
    std::string FmSection(uint32_t lastChannel) const {
        std::string s = "[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\r\n\"AudioPath\"=\"" + Folder + "/\"\r\n";
        for (int i = 0; i < 10; ++i) s += DWord("M" + std::to_string(i), 90000000 + i * 1000000);
        return s + DWord("LastChannel", lastChannel) + "\r\n";
    }

    std::string Read(const std::string& name) const {
        std::ifstream in(Folder + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WriteRegistry(const std::string& bytes) const { std::ofstream(Folder + "/registry.reg", std::ios::binary) << bytes; }
    // The registry file, whatever it is, what was moved aside beside it and
    // the boxes shown: gone, for the next round.
    void RemoveRegistryFiles() const {
        for (const auto& entry : std::filesystem::directory_iterator(Folder))
            if (entry.path().filename().string().rfind("registry.reg", 0) == 0) std::filesystem::remove_all(entry.path());
        std::remove((Folder + "/boxes.log").c_str());
    }
    // The names of the recordings in folder.
    static std::vector<std::string> WavsIn(const std::string& folder) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".wav") found.push_back(entry.path().filename());
        return found;
    }

    static std::unique_ptr<Program> StartRadio() {
        auto fm = std::make_unique<Program>(FM_PROGRAM);
        EXPECT_TRUE(WaitUntil([] {
            session::WindowInfo info;
            std::string ids;
            return FindSessionWindow("TMainForm", &info) && info.visible &&
                   RunCommand({"xdotool", "search", "--onlyvisible", "--name", "^FM Form$"}, &ids) == 0;
        }, 20s));
        return fm;
    }

    // pellumo-send to the radio's window; its printed result, or "" when it failed.
    static std::string Send(const std::vector<std::string>& message) {
        std::string out;
        return SendToWindow(PELLUMO_SEND, "TMainForm", message, &out) == 0 ? out : "";
    }
    // A key typed into the radio, handled when this returns.
    static std::string Key(char key) { return Send({"WM_CHAR", std::to_string(key), "0"}); }
    static int Close(Program& fm) {
        Send({"WM_CLOSE", "0", "0", "--post"});
        return fm.WaitForExit(20s);
    }

    std::string Folder;
};


TEST_F(FmRegistry, StartsOnARegistryEditorExportAndKeepsWhatItDoesNotChange) {
    const std::string header = pellumo::testing::RegistryExportHeader;
    const std::string other = pellumo::testing::OtherProgramSection;
    WriteRegistry(Utf16LeFile(header + FmSection(100000000) + other));
    const std::string file = Folder + "/registry.reg";
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);

    // Started on 100.0 MHz, one fine step up is 100.1 MHz at the end; the
    // file keeps its mode.
    {
        auto fm = StartRadio();
        EXPECT_EQ(Key('u'), "0");
        EXPECT_EQ(Close(*fm), 0);
    }
    EXPECT_EQ(Read("registry.reg"), Utf16LeFile(header + FmSection(100100000) + other));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // The key 3 in preset mode tunes preset 3 as the file holds it.
    {
        auto fm = StartRadio();
        EXPECT_EQ(Key('w'), "0");
        EXPECT_EQ(Key('3'), "0");
        EXPECT_EQ(Close(*fm), 0);
    }
    EXPECT_EQ(Read("registry.reg"), Utf16LeFile(header + FmSection(93000000) + other));
    EXPECT_EQ(Read("boxes.log"), "");
}

// A NUL byte inside the stored record folder, as a file in either encoding
// can hold it: the folder is cut there for the file system, to one that
// exists. Record says the folder cannot be used and the radio plays on; the
// close ends the program at once, and the file keeps the folder as it was.
TEST_F(FmRegistry, ARecordFolderWithANulByteIsRefusedAndTheCloseEndsTheRadio) {
    ASSERT_EQ(::mkdir((Folder + "/Mu").c_str(), 0755), 0);
    const std::string stored = Folder + "/Mu" + std::string(1, '\0') + "sic/";
    std::string section = FmSection(100000000);
    const std::string plain = "\"AudioPath\"=\"" + Folder + "/\"";
    section.replace(section.find(plain), plain.size(), "\"AudioPath\"=\"" + stored + "\"");
    const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n" + section;
    const struct {
        const char* encoding;
        std::string bytes;
    } cases[] = {{"UTF-8", text}, {"UTF-16LE", Utf16LeFile(text)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        WriteRegistry(c.bytes);
        std::remove((Folder + "/boxes.log").c_str());
        auto fm = StartRadio();
        EXPECT_EQ(Key('r'), "0");
        EXPECT_NE(Read("boxes.log").find("Cannot record to " + Folder + "/Mu\\\\x00sic/: Invalid argument..."),
                  std::string::npos)
            << Read("boxes.log");
        Send({"WM_CLOSE", "0", "0", "--post"});
        EXPECT_EQ(fm->WaitForExit(60s), 0);
        EXPECT_EQ(Read("registry.reg"), c.bytes);
        EXPECT_TRUE(std::filesystem::is_empty(Folder + "/Mu")) << "nothing is made in the folder the cut name gives";
    }
}

// The registry file damaged while the radio runs (overwritten, or a hand
// edit with a typo appended), then closed from another program: the save at
// exit moves the damaged file aside, says so once on stderr (no box), and
// writes the settings to a new file.
TEST_F(FmRegistry, ARegistryFileDamagedWhileTheRadioRunsIsSetAsideAndTheSettingsSavedAnew) {
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    const std::string good = header + FmSection(100000000);
    const struct {
        const char* what;
        std::string bytes;
    } damages[] = {
        {"overwritten", std::string("\xFF\xFEgarbage\0\1", 11)},
        {"a key line with a typo appended", good + "[HKEY_CURRENT_USER\\Software\\broken\r\n\"x\"=dword:zz\r\n"},
    };
    // The new file, as the save writes the settings.
    std::string fresh = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\n";
    for (int i = 0; i < 10; ++i) fresh += DWord("M" + std::to_string(i), 90000000 + i * 1000000);
    fresh += DWord("LastChannel", 95700000) + "\"AudioPath\"=\"" + Folder + "/\"\r\n";
    fresh.erase(std::remove(fresh.begin(), fresh.end(), '\r'), fresh.end());
    const std::string errors = Folder + "/stderr.txt";
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        RemoveRegistryFiles();
        WriteRegistry(good);

        Program fm("/bin/sh", {"-c", "exec \"$0\" 2>\"$1\"", FM_PROGRAM, errors});
        ASSERT_TRUE(WaitUntil([] {
            session::WindowInfo info;
            return FindSessionWindow("TMainForm", &info) && info.visible;
        }, 20s));
        for (const char key : std::string("95.7\r")) EXPECT_EQ(Key(key), "0");
        WriteRegistry(damage.bytes);
        EXPECT_EQ(Close(fm), 0);

        std::vector<std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(Folder))
            if (entry.path().filename().string().rfind("registry.reg.damaged-", 0) == 0) aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(Read(std::filesystem::path(aside[0]).filename().string()), damage.bytes);
        EXPECT_EQ(Read("registry.reg"), fresh);
        const std::string said = Read("stderr.txt");
        EXPECT_EQ(said.rfind("pellumo: The registry file " + Folder + "/registry.reg is damaged (", 0), 0u) << said;
        EXPECT_NE(said.find("it was moved to " + aside[0] + " and the settings start afresh.\n"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(Read("boxes.log"), "");
    }
}

// A registry file found damaged at the start is moved aside, and the radio
// starts as on a first run: the recordings go into the music folder, not
// into the home folder, and the new file keeps that folder.
TEST_F(FmRegistry, ARegistryFileDamagedAtTheStartRecordsIntoTheMusicFolderAsWithNoFile) {
    const struct {
        const char* what;
        const char* bytes;  // nullptr: no file
        size_t size;
    } cases[] = {
        {"no file", nullptr, 0},
        {"random bytes", "\xFF\xFEgarbage\0\1\x9c\x03", 13},
        {"a value of garbage", "Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\r\n\"a\"=garbage\r\n", 0},
    };
    const std::string music = Folder + "/Music";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveRegistryFiles();
        for (const auto& name : WavsIn(music)) std::filesystem::remove(music + "/" + name);
        if (c.bytes) WriteRegistry(std::string(c.bytes, c.size ? c.size : std::strlen(c.bytes)));

        auto fm = StartRadio();
        EXPECT_EQ(Key('r'), "0");
        EXPECT_TRUE(WaitUntil([&] { return !WavsIn(music).empty(); }, 20s));
        EXPECT_EQ(Close(*fm), 0);

        EXPECT_EQ(WavsIn(music).size(), 1u);
        EXPECT_TRUE(WavsIn(Folder).empty()) << "a recording went into the home folder";
        EXPECT_NE(Read("registry.reg").find("\"AudioPath\"=\"" + music + "/\""), std::string::npos) << Read("registry.reg");
        const std::string boxes = Read("boxes.log");
        if (c.bytes) {
            EXPECT_NE(boxes.find("is damaged"), std::string::npos) << boxes;
            EXPECT_NE(boxes.find("the settings start afresh."), std::string::npos) << boxes;
            EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1) << boxes;
        } else {
            EXPECT_EQ(boxes, "");
        }
    }
}

// A registry file that the radio can neither read nor move aside stays as it
// is, and the radio still starts as on a first run, recording into the music
// folder; the damage is named once, at the start, not again by the save at
// the end. A lock that is a folder stands in for a folder that cannot be
// written, which the superuser's writes pass.
TEST_F(FmRegistry, ARegistryFileThatStaysAsItIsStillRecordsIntoTheMusicFolder) {
    namespace fs = std::filesystem;
    const std::string file = Folder + "/registry.reg";
    const std::string damaged = "is damaged (line 1: the first line is not";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string said;  // the one line naming the damage
        bool boxed;        // in a box; else on standard error
    } cases[] = {
        {"a folder", [&] { fs::create_directory(file); }, "it is not a regular file", false},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "it is not a regular file", false},
        {"a loop of links", [&] { fs::create_symlink("registry.reg", file); }, "Too many levels of symbolic links", false},
        {"a file of 300 MiB",
         [&] {
             WriteRegistry("REGEDIT4\r\n");
             fs::resize_file(file, 300u << 20);
         },
         "it is larger than 256 MiB", false},
        {"damaged, without its lock",
         [&] {
             WriteRegistry("garbage\n");
             fs::create_directory(file + ".lock");
         },
         damaged, true},
    };
    const std::string music = Folder + "/Music";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveRegistryFiles();
        for (const auto& name : WavsIn(music)) fs::remove(music + "/" + name);
        c.make();
        const auto before = fs::symlink_status(file).type();

        {
            Program fm(FM_PROGRAM, {}, Folder + "/errors.log");
            ASSERT_TRUE(WaitUntil([] {
                session::WindowInfo info;
                return FindSessionWindow("TMainForm", &info) && info.visible;
            }, 20s));
            EXPECT_EQ(Key('r'), "0");
            EXPECT_TRUE(WaitUntil([&] { return !WavsIn(music).empty(); }, 20s));
            EXPECT_EQ(Close(fm), 0);
        }

        EXPECT_EQ(WavsIn(music).size(), 1u);
        EXPECT_TRUE(WavsIn(Folder).empty()) << "a recording went into the home folder";
        EXPECT_EQ(fs::symlink_status(file).type(), before) << "the file did not stay";
        // Other lines on standard error (the sound, say) are not ours to count.
        std::istringstream lines(Read(c.boxed ? "boxes.log" : "errors.log"));
        std::vector<std::string> told;
        for (std::string line; std::getline(lines, line);)
            if (line.find(file) != std::string::npos) told.push_back(line);
        ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
        EXPECT_NE(told[0].find(c.said), std::string::npos) << told[0];
        if (!c.boxed) {
            EXPECT_EQ(Read("boxes.log"), "");
        }
    }
}

TEST_F(FmRegistry, ARegistryOfTenThousandKeysIsReadAndKeptWhole) {
    std::string others;
    for (int k = 0; k < 10000; ++k) {
        others += "\n[HKEY_CURRENT_USER\\Software\\Other Program\\Key " + std::to_string(k) + "]\n\"Name\"=\"value " + std::to_string(k) +
                  "\"\n\"Number\"=dword:" + std::to_string(k % 10) + "\n";
    }
    const auto file = [&](uint32_t lastChannel) {
        std::string fm = FmSection(lastChannel);
        std::string lf;
        for (char c : fm)
            if (c != '\r') lf += c;
        return "Windows Registry Editor Version 5.00\n\n" + lf + others;
    };
    WriteRegistry(file(100000000));
    auto fm = StartRadio();
    EXPECT_EQ(Key('u'), "0");
    EXPECT_EQ(Close(*fm), 0);
    EXPECT_EQ(Read("registry.reg"), file(100100000));
}

}  // namespace
