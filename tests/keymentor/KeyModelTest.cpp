// The key model: finding keys by code, the tour's next key, application
// kinds, tutorial paths, and the key text files' line rules on small files.
#include "PanelFixture.h"

#include "keymentor/MainInfo.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class KeyModel : public ::testing::Test {
protected:
    void SetUp() override {
        InitRemoteKeys();
        Saved = ProgramDirectory();
        Dir = PanelTest::Root() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        fs::create_directories(Dir);
        SetProgramDirectory(Dir);
    }
    void TearDown() override { SetProgramDirectory(Saved); }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(Dir + name, std::ios::binary) << bytes;
    }
    std::string Saved, Dir;
};

TEST_F(KeyModel, FindsEnabledPositionsByCode) {
    const struct {
        int32_t code;
        int position;
    } cases[] = {
        {0, 43},  {18, 1},  {17, 45}, {72, 0},  // 72 is disabled position 53
        {26, 0},  {84, 0},  {32, 0},  {-1, 0}, {INT_MIN, 0}, {INT_MAX, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FindRemoteKey(c.code), c.position) << "code " << c.code;
}

TEST_F(KeyModel, NextKeySkipsUnlistedAndWraps) {
    const struct {
        TAppKind kind;
        int from;
        int next;
    } cases[] = {
        {akMelbrin, 5, 9}, {akCardulo, 11, 13}, {akOstavio, 0, 1}, {akCardulo, 45, 1},
        {akNone, 17, 17},  {akNone, 0, 0},      {akMelbrin, 45, 1}, {akTessivar, 20, 22},  // 21 is disabled
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextRemoteKey(c.kind, c.from), c.next) << int(c.kind) << " from " << c.from;
}

TEST_F(KeyModel, TourOfMelbrinVisitsOnlyItsKeys) {
    std::vector<int> tour;
    int key = 0;
    for (int i = 0; i < 12; ++i) tour.push_back(key = NextRemoteKey(akMelbrin, key));
    EXPECT_EQ(tour, (std::vector<int>{1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15}));
    // Every enabled position in a whole round, once, and back to the start.
    int count = 0;
    key = 1;
    do {
        key = NextRemoteKey(akTessivar, key);
        ++count;
    } while (key != 1 && count < 100);
    EXPECT_EQ(count, 44);
}

TEST_F(KeyModel, KindsAndTutorialPaths) {
    for (int32_t v : {0, -1, 5, 1000, INT_MIN}) EXPECT_EQ(IntToAppKind(v), akNone) << v;
    EXPECT_EQ(IntToAppKind(1), akTessivar);
    EXPECT_EQ(IntToAppKind(4), akMelbrin);

    std::string path;
    GetTutorialPath(akNone, 7, path);
    EXPECT_EQ(path, Dir + "tutorial/Tessivar/7.htm");
    GetTutorialPath(akOstavio, 45, path);
    EXPECT_EQ(path, Dir + "tutorial/Ostavio/45.htm");
    GetTutorialPath(akCardulo, 17, path);
    EXPECT_EQ(path, Dir + "tutorial/Cardulo/17.htm");
}

TEST_F(KeyModel, LineRules) {
    const struct {
        const char* line;
        const char* name;
        const char* text;
    } cases[] = {
        {"Play#Plays the film.", "Play", "Plays the film."},
        {"A#b#c", "A", "b#c"},
        {"#only text", "", "only text"},
        {"no hash here", "", "no hash here"},
        {"", "", ""},
        {"Name#", "Name", ""},
    };
    for (const auto& c : cases) {
        ApplyKeyTexts(std::string(c.line) + "\n");
        EXPECT_EQ(RemoteKeys[1].KeyName, c.name) << c.line;
        EXPECT_EQ(RemoteKeys[1].KeyText, c.text) << c.line;
    }
}

TEST_F(KeyModel, LineEndsNulAndLength) {
    // CR LF, lone CR and lone LF each end a line; a break at the end starts none.
    ApplyKeyTexts(std::string("a#1\r\nb#2\rc#3\n\nd#5\r\n"));
    EXPECT_EQ(RemoteKeys[1].KeyText, "1");
    EXPECT_EQ(RemoteKeys[2].KeyText, "2");
    EXPECT_EQ(RemoteKeys[3].KeyText, "3");
    EXPECT_EQ(RemoteKeys[4].KeyName, "");
    EXPECT_EQ(RemoteKeys[5].KeyName, "d");
    EXPECT_EQ(RemoteKeys[6].KeyName, "");  // not reached

    // A zero byte ends the text.
    InitRemoteKeys();
    ApplyKeyTexts(std::string("x#1\nyy\0#z\nw#3\n", 14));
    EXPECT_EQ(RemoteKeys[2].KeyText, "yy");
    EXPECT_EQ(RemoteKeys[3].KeyText, "");

    // Lines after the 53rd have no position.
    InitRemoteKeys();
    std::string many;
    for (int k = 1; k <= 5000; ++k) many += "n" + std::to_string(k) + "#t\n";
    EXPECT_TRUE(ApplyKeyTexts(many));
    EXPECT_EQ(RemoteKeys[53].KeyName, "n53");
}

// A long line is one key: split at its first "#" first, then its name and
// its text each cut after 4096 bytes, and not inside a character, so that a
// long name keeps the text after it. The line after it is the next key's.
TEST_F(KeyModel, LongNamesAndTextsAreCutEachOnItsOwn) {
    const std::string L(5000, 'L'), cutL(4096, 'L'), e = "\xc3\xa9";
    const struct {
        const char* what;
        std::string line, name, text;
    } cases[] = {
        {"a long name", L + "#long name text", cutL, "long name text"},
        {"a long name, a second # in the text", L + "#a#b", cutL, "a#b"},
        {"a long text", "big#" + std::string(100000, 'x'), "big", std::string(4096, 'x')},
        {"both long", L + "#" + std::string(5000, 't'), cutL, std::string(4096, 't')},
        {"a name of exactly 4096 bytes", cutL + "#t", cutL, "t"},
        {"no # at all", std::string(5000, 'y'), "", std::string(4096, 'y')},
        {"no #, cut inside a character", std::string(4094, 'y') + e + e + "z", "", std::string(4094, 'y') + e},
        {"a name cut inside a character", std::string(4095, 'n') + e + "#text", std::string(4095, 'n'), "text"},
        {"a text cut inside a character", "n#" + std::string(4095, 'x') + e + "z", "n", std::string(4095, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InitRemoteKeys();
        EXPECT_TRUE(ApplyKeyTexts(c.line + "\r\nCaf" + e + "#next\r\n"));
        EXPECT_EQ(RemoteKeys[1].KeyName, c.name);
        EXPECT_EQ(RemoteKeys[1].KeyText, c.text);
        EXPECT_EQ(RemoteKeys[2].KeyName, "Caf" + e) << "the text stays UTF-8";
        EXPECT_EQ(RemoteKeys[2].KeyText, "next");
    }
}

// Long lines cost only the first 4096 bytes of their name and of their
// text, whatever the file's size, also when a name runs over several reads;
// only a file whose lines do not end within 64 MB, which no key text is, is
// refused (and read no further), and then nothing changes.
TEST_F(KeyModel, LongLinesAreCutAndOnlyAnEndlessLineIsRefused) {
    const std::string file = Dir + "Melbrin.log";
    constexpr off_t Bound = 64 * 1024 * 1024;
    const struct {
        const char* what;
        std::function<void()> write;
        bool refused;
        std::string name1;
        const char* name53;
        std::string text1;
    } cases[] = {
        {"53 lines of 20 KB",
         [&] {
             std::ofstream out(file, std::ios::binary | std::ios::trunc);
             for (int k = 1; k <= MaxRemoteKey; ++k)
                 out << "K" << k << "#" << std::string(20 * 1024, static_cast<char>('a' + k % 26)) << "\r\n";
         },
         false, "K1", "K53", std::string(4096, 'b')},
        {"a name of 200 KB, then 52 lines",
         [&] {
             std::ofstream out(file, std::ios::binary | std::ios::trunc);
             out << std::string(200 * 1024, 'N') << "#after a long name\r\n";
             for (int k = 2; k <= MaxRemoteKey; ++k) out << "K" << k << "#t\r\n";
         },
         false, std::string(4096, 'N'), "K53", "after a long name"},
        {"a line one byte longer than 64 MB",
         [&] {
             std::ofstream out(file, std::ios::binary | std::ios::trunc);
             out << "L1#" << std::string(Bound - 3, 'x') << "\n";
         },
         true, "earlier", "earlier", ""},
        // A hole reads as zero bytes, and the first one ends the text.
        {"a sparse file of a gigabyte",
         [&] {
             std::ofstream(file, std::ios::binary | std::ios::trunc) << "S1#start";
             fs::resize_file(file, 1024LL * 1024 * 1024);
         },
         false, "S1", "earlier", "start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        for (int k = 1; k <= MaxRemoteKey; ++k) RemoteKeys[k].KeyName = "earlier";
        if (c.refused) {
            EXPECT_THROW(LoadKeyTexts(akMelbrin), vcl::Exception);
        } else {
            EXPECT_NO_THROW(LoadKeyTexts(akMelbrin));
        }
        EXPECT_EQ(RemoteKeys[1].KeyName, c.name1);
        EXPECT_EQ(RemoteKeys[53].KeyName, c.name53);
        if (!c.refused) {
            EXPECT_EQ(RemoteKeys[1].KeyText, c.text1);
        }
    }
    fs::remove(file);
}

TEST_F(KeyModel, EightBitTextIsUtf8OrWindows1252) {
    ApplyKeyTexts("Caf\xc3\xa9#d\xc3\xa9j\xc3\xa0\n");
    EXPECT_EQ(RemoteKeys[1].KeyName, "Caf\xc3\xa9");
    // Not UTF-8: read as Windows-1252, the euro sign and quotes included.
    ApplyKeyTexts("Caf\xe9#\x80 \x93x\x94\n");
    EXPECT_EQ(RemoteKeys[1].KeyName, "Caf\xc3\xa9");
    EXPECT_EQ(RemoteKeys[1].KeyText, "\xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d");
    // Only the lines that have a position decide: stray bytes past the 53rd
    // line leave UTF-8 as it is.
    std::string lines = "Caf\xc3\xa9#x\r\n";
    for (int k = 2; k <= 60; ++k) lines += "n#t\r\n";
    ApplyKeyTexts(lines + "\xe9\xff\r\n");
    EXPECT_EQ(RemoteKeys[1].KeyName, "Caf\xc3\xa9");
}

TEST_F(KeyModel, LoadsTheFileOfTheKindAndKeepsWhatItDoesNotReach) {
    std::string ten;
    for (int k = 1; k <= 10; ++k) ten += "T" + std::to_string(k) + "#t\n";
    Write("Tessivar.log", ten);
    Write("Melbrin.log", "M1#m\n");
    for (int k = 1; k <= MaxRemoteKey; ++k) RemoteKeys[k].KeyName = "earlier";

    LoadKeyTexts(akNone);  // any other kind reads Tessivar's file
    EXPECT_EQ(RemoteKeys[10].KeyName, "T10");
    EXPECT_EQ(RemoteKeys[11].KeyName, "earlier");
    LoadKeyTexts(akMelbrin);
    EXPECT_EQ(RemoteKeys[1].KeyName, "M1");
    EXPECT_EQ(RemoteKeys[2].KeyName, "T2");

    // No file: nothing changes. A file that cannot be read: an error, nothing changes.
    LoadKeyTexts(akOstavio);
    EXPECT_EQ(RemoteKeys[1].KeyName, "M1");
    fs::create_directories(Dir + "Cardulo.log");
    EXPECT_THROW(LoadKeyTexts(akCardulo), vcl::Exception);
    EXPECT_EQ(RemoteKeys[1].KeyName, "M1");
    // Nor is a pipe nobody writes to (no hang), or an endless device.
    ASSERT_EQ(mkfifo((Dir + "Ostavio.log").c_str(), 0600), 0);
    EXPECT_THROW(LoadKeyTexts(akOstavio), vcl::Exception);
    fs::remove(Dir + "Tessivar.log");
    fs::create_symlink("/dev/zero", Dir + "Tessivar.log");
    EXPECT_THROW(LoadKeyTexts(akTessivar), vcl::Exception);
    EXPECT_EQ(RemoteKeys[1].KeyName, "M1");
}

TEST_F(KeyModel, SoundCardFollowsTheMixerDevices) {
    setenv("PELLUMO_MIXER", "none", 1);
    EXPECT_FALSE(SoundCardPresent());
    setenv("PELLUMO_MIXER", "session", 1);
    EXPECT_TRUE(SoundCardPresent());
}

}  // namespace
