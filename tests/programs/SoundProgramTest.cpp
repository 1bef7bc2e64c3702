// Sound as a listener meets it, through ALSA configurations of the test's
// own: a recording played back in the radio's playlist goes on after each
// pause where it stopped, and a sound device that hangs in its open leaves
// the radio and Keymentor (speech, the assistant's sounds) working, silent,
// with an orderly end.
#include "KeymentorSuite.h"
#include "tests/support/PacedDevice.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>

using namespace pellumo;
using namespace pellumo::programs;

namespace {

class FmSound : public ProgramSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen->Ready());
        Folder = MakeTestFolder();
        UseRadioFiles(Folder, pellumo::testing::StandardCardLines);
    }
    void TearDown() override { unsetenv("ALSA_CONFIG_PATH"); }

    std::unique_ptr<Program> StartRadio() {
        auto fm = std::make_unique<Program>(FM_PROGRAM);
        EXPECT_TRUE(WaitUntil([] { return Shown("TMainForm"); }, 20s)) << "no window";
        return fm;
    }
    static bool Shown(const std::string& className) {
        session::WindowInfo info;
        return FindSessionWindow(className, &info) && info.visible;
    }
    // pellumo-send to the radio; its printed result, or "" when it failed.
    static std::string Send(const std::vector<std::string>& message) {
        std::string out;
        return SendToWindow(PELLUMO_SEND, "TMainForm", message, &out) == 0 ? out : "";
    }
    std::string Registry() const {
        std::ifstream in(Folder + "/registry.reg");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string Folder;
};

// 16-bit mono whose every sample is its frame's number (modulo 65536).
void WriteCountingWav(const std::string& path, unsigned rate, unsigned frames) {
    auto le = [](std::ofstream& out, uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) out.put(static_cast<char>(value >> (8 * k)));
    };
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    le(out, 36 + frames * 2, 4);
    out.write("WAVEfmt ", 8);
    le(out, 16, 4);
    le(out, 1, 2);
    le(out, 1, 2);
    le(out, rate, 4);
    le(out, rate * 2, 4);
    le(out, 2, 2);
    le(out, 16, 2);
    out.write("data", 4);
    le(out, frames * 2, 4);
    for (unsigned i = 0; i < frames; ++i) le(out, i & 0xFFFF, 2);
}

// The playlist's play/pause command four times each way on a recording whose
// samples count its frames, through a sound card that plays in real time:
// after each pause the sound goes on with the frame after the last one heard.
TEST_F(FmSound, PausesInThePlaylistSkipNothingOfTheRecording) {
    constexpr unsigned kRate = 8000;
    constexpr int kTolerance = kRate * 30 / 1000;  // 30 ms
    setenv("ALSA_CONFIG_PATH", pellumo::testing::WritePacedDeviceConfig(Folder).c_str(), 1);
    // Two recordings, so that the newest is selected when the list opens.
    WriteCountingWav(Folder + "/Music/older.wav", kRate, kRate);
    const timeval old[2] = {{1275393600, 0}, {1275393600, 0}};
    ASSERT_EQ(utimes((Folder + "/Music/older.wav").c_str(), old), 0);
    WriteCountingWav(Folder + "/Music/counting.wav", kRate, 8 * kRate);
    auto heard = [&] { return pellumo::testing::PlayedSamples(Folder, kRate, 1); };

    auto fm = StartRadio();
    ASSERT_EQ(Send({"WM_CHAR", "108", "--post"}), "");  // "l": the playlist
    ASSERT_TRUE(WaitUntil([] { return Shown("TSetupDlg"); }, 20s));
    ASSERT_EQ(Send({"WM_FMREMOTE", "1"}), "0");  // play the selected recording
    std::vector<size_t> pauses;
    for (int round = 0; round < 4; ++round) {
        const size_t before = heard().size();
        ASSERT_TRUE(WaitUntil([&] { return heard().size() >= before + kRate / 4; })) << "round " << round;
        ASSERT_EQ(Send({"WM_FMREMOTE", "7"}), "0");  // pause
        pauses.push_back(heard().size());
        ASSERT_EQ(Send({"WM_FMREMOTE", "7"}), "0");  // play on
    }
    const size_t before = heard().size();
    ASSERT_TRUE(WaitUntil([&] { return heard().size() >= before + kRate / 4; }));
    EXPECT_EQ(Send({"WM_FMREMOTE", "8"}), "0");  // stop
    EXPECT_EQ(Send({"WM_FMREMOTE", "4"}), "0");  // close the dialog
    EXPECT_TRUE(WaitUntil([] { return !Shown("TSetupDlg"); }, 20s));
    EXPECT_EQ(Send({"WM_CLOSE"}), "0");
    EXPECT_EQ(fm->WaitForExit(20s), 0);

    const std::vector<int16_t> sound = heard();
    ASSERT_FALSE(sound.empty());
    EXPECT_EQ(sound.front(), 0);
    size_t from = 0;
    for (size_t i = 0; i <= pauses.size(); ++i) {
        const size_t to = i < pauses.size() ? pauses[i] : sound.size();
        ASSERT_LT(from, to);
        const std::vector<int16_t> piece(sound.begin() + static_cast<long>(from), sound.begin() + static_cast<long>(to));
        EXPECT_EQ(pellumo::testing::CountingJumps(piece), std::vector<int>{}) << "between pauses " << i << " and " << i + 1;
        if (i == pauses.size()) break;
        ASSERT_LT(to, sound.size()) << "nothing heard after pause " << i;
        const int skipped = static_cast<int16_t>(static_cast<uint16_t>(sound[to]) - static_cast<uint16_t>(sound[to - 1])) - 1;
        EXPECT_LE(std::abs(skipped), kTolerance) << "pause " << i << " skipped " << skipped << " frames";
        from = to;
    }
}

// ALSA's file plugin writing into a pipe nobody reads hangs in its open: the
// radio still shows its window, plays silently, and ends in order on a close
// or at the end of the session.
TEST_F(FmSound, ASoundDeviceThatHangsInItsOpenLeavesTheRadioWorking) {
    const struct {
        const char* how;
        bool signal;
    } ends[] = {{"WM_CLOSE", false}, {"SIGTERM", true}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.how);
        const std::string fifo = Folder + "/fifo-" + end.how;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::ofstream(Folder + "/asound.conf") << "pcm.!default { type file slave.pcm { type null } file \"" << fifo
                                               << "\" format \"raw\" }\n";
        setenv("ALSA_CONFIG_PATH", (Folder + "/asound.conf").c_str(), 1);
        std::remove((Folder + "/registry.reg").c_str());

        auto fm = StartRadio();
        EXPECT_EQ(Send({"WM_NULL"}), "0");  // it answers
        if (end.signal) ASSERT_EQ(kill(fm->Pid(), SIGTERM), 0);
        else EXPECT_EQ(Send({"WM_CLOSE"}), "0");
        EXPECT_EQ(fm->WaitForExit(20s), 0);
        EXPECT_NE(Registry().find("\"LastChannel\""), std::string::npos) << Registry();
    }
}

class KeymentorSound : public KeymentorSuite {
protected:
    void TearDown() override { unsetenv("ALSA_CONFIG_PATH"); }
    static bool Shown(const std::string& className) {
        session::WindowInfo info;
        return FindSessionWindow(className, &info) && info.visible;
    }
    static int Send(const std::vector<std::string>& message) {
        return SendToWindow(PELLUMO_SEND, "TfrmTunerPanel", message);
    }
};

// The same device under Keymentor: the real voice speaks a key's text into
// it and the assistant plays its sounds, all silently, and the panel ends in
// order.
TEST_F(KeymentorSound, ASoundDeviceThatHangsInItsOpenLeavesThePanelWorking) {
    const std::string fifo = Folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(Folder + "/asound.conf") << "pcm.!default { type file slave.pcm { type null } file \"" << fifo
                                           << "\" format \"raw\" }\n";
    setenv("ALSA_CONFIG_PATH", (Folder + "/asound.conf").c_str(), 1);
    setenv("PELLUMO_SPEECH", "espeak", 1);
    unsetenv("PELLUMO_SPEECH_VOICES");
    setenv("LANG", "C", 1);
    Program panel(KEYMENTOR_PROGRAM);
    // At rest at the top right of the screen once it has slid in and bounced.
    ASSERT_TRUE(WaitUntil([] {
        int x = 0, y = 0, w = 0, h = 0;
        return Shown("TfrmTunerPanel") && XWindowGeometry("Norvik Keymentor", &x, &y, &w, &h) && x == 1280 - 220 &&
               y == 0;
    }, 30s)) << "no panel";
    // Help mode and the power key, whose text is spoken, until its page shows
    // (keys before the tour has begun show nothing).
    EXPECT_TRUE(WaitUntil([] {
        return Send({"WM_HELPMODE", "1", "1"}) == 0 && Send({"WM_REMOTEKEY", "1", "18"}) == 0 && Shown("TfrmShowHint");
    }, 40s, 500ms));
    EXPECT_EQ(Send({"WM_HELPMODE", "1", "0"}), 0);
    EXPECT_EQ(Send({"WM_CLOSE"}), 0);
    EXPECT_EQ(panel.WaitForExit(20s), 0);
}

}  // namespace
