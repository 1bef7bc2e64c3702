// Playing WAV files back: duration and positions, what a listener hears
// across pauses, stops and seeks, and files that are not readable PCM WAV
// refused with an HRESULT.
#include "TestEnv.h"
#include "dshow/WavFile.h"
#include "tests/support/PacedDevice.h"
#include "tests/support/Wait.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

using pellumo::testing::WaitUntil;

namespace {

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int k = 0; k < 4; ++k) v[at + k] = static_cast<uint8_t>(x >> (8 * k));
}

// 16-bit mono whose every sample is its frame's number (modulo 65536).
std::vector<uint8_t> CountingWav(unsigned rate, unsigned frames) {
    std::vector<uint8_t> wav(44 + static_cast<size_t>(frames) * 2);
    pellumo::dshow::MakeWavHeader(rate, 1, 16, static_cast<uint32_t>(wav.size() - 44), wav.data());
    for (unsigned i = 0; i < frames; ++i) {
        wav[44 + 2 * i] = static_cast<uint8_t>(i);
        wav[45 + 2 * i] = static_cast<uint8_t>(i >> 8);
    }
    return wav;
}

}  // namespace

TEST_F(DshowTest, PlaybackHasDurationAndPositions) {
    WriteFile(Path("known.wav"), MakeWav(22050, 1, 16, 22050 * 5 / 2));  // 2.5 s
    TFilterGraph graph;
    graph.SetGraphEdit(true);
    graph.SetActive(true);
    graph.ClearGraph();
    ASSERT_EQ(graph.RenderFile(pellumo::dshow::Utf8ToWide(Path("known.wav"))), S_OK);
    EXPECT_EQ(graph.Duration(), 2500);
    EXPECT_EQ(graph.StopPosition(), 2500);
    EXPECT_EQ(graph.Position(), 0);

    graph.SetPosition(1000);
    EXPECT_EQ(graph.Position(), 1000);
    ASSERT_TRUE(graph.Play());
    ASSERT_TRUE(WaitUntil([&] { return graph.Position() > 1100; })) << graph.Position();
    ASSERT_TRUE(graph.Pause());
    const int paused = graph.Position();
    EXPECT_GT(paused, 1100);
    EXPECT_LT(paused, 2500);
    // Time passes while paused (the point, not a wait): the position stands.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(graph.Position(), paused);

    // Played to the end it stays at the end.
    graph.SetPosition(2300);
    ASSERT_TRUE(graph.Play());
    ASSERT_TRUE(WaitUntil([&] { return graph.Position() >= 2500; })) << graph.Position();
    EXPECT_EQ(graph.Position(), 2500);
    ASSERT_TRUE(graph.Stop());

    // Opening another file clears the graph first.
    WriteFile(Path("short.wav"), MakeWav(44100, 2, 8, 44100));
    graph.ClearGraph();
    ASSERT_EQ(graph.RenderFile(pellumo::dshow::Utf8ToWide(Path("short.wav"))), S_OK);
    EXPECT_EQ(graph.Duration(), 1000);
}

// A recording whose samples count its frames, played through a sound card
// that plays in real time: after each pause or stop the sound goes on with
// the frame after the last one heard, a seek is heard from its target on, and
// the position is always what was heard.
TEST_F(DshowTest, PlaybackGoesOnWhereTheSoundStopped) {
    constexpr unsigned kRate = 8000;
    constexpr int kTolerance = kRate * 30 / 1000;  // 30 ms
    setenv("ALSA_CONFIG_PATH", pellumo::testing::WritePacedDeviceConfig(FDir).c_str(), 1);
    struct Unset {
        ~Unset() { unsetenv("ALSA_CONFIG_PATH"); }
    } unset;
    WriteFile(Path("counting.wav"), CountingWav(kRate, 8 * kRate));
    TFilterGraph graph;
    graph.SetActive(true);
    graph.ClearGraph();
    ASSERT_EQ(graph.RenderFile(pellumo::dshow::Utf8ToWide(Path("counting.wav"))), S_OK);
    auto heard = [&] { return pellumo::testing::PlayedSamples(FDir, kRate, 1); };

    enum Action { Pause, Stop, Seek };
    const struct {
        Action action;
        int seekTo;  // ms
    } steps[] = {{Pause, 0}, {Pause, 0}, {Pause, 0}, {Pause, 0}, {Stop, 0}, {Seek, 700}, {Pause, 0}};
    struct Break {
        size_t at;         // frames heard before it
        int64_t expected;  // the frame heard next
    };
    std::vector<Break> breaks;
    ASSERT_TRUE(graph.Play());
    for (const auto& step : steps) {
        // A quarter second more heard each time.
        const size_t before = heard().size();
        ASSERT_TRUE(WaitUntil([&] { return heard().size() >= before + kRate / 4; })) << heard().size();
        if (step.action == Seek) {
            graph.SetPosition(step.seekTo);
            const std::vector<int16_t> sound = heard();
            EXPECT_EQ(graph.Position(), step.seekTo);
            breaks.push_back({sound.size(), int64_t{step.seekTo} * kRate / 1000});
            continue;
        }
        ASSERT_TRUE(step.action == Pause ? graph.Pause() : graph.Stop());
        const std::vector<int16_t> sound = heard();
        ASSERT_FALSE(sound.empty());
        const int64_t next = static_cast<uint16_t>(sound.back()) + 1;
        // The position is the end of what was heard, within a millisecond or two.
        EXPECT_NEAR(graph.Position(), next * 1000 / kRate, 2) << "after step " << breaks.size();
        // The device stands and holds nothing: the sound has stopped.
        EXPECT_TRUE(WaitUntil([&] { return !pellumo::testing::DeviceRuns(FDir, kRate, 1); }))
            << "the device still plays after step " << breaks.size();
        EXPECT_EQ(heard().size(), sound.size()) << "sound after the pause of step " << breaks.size();
        breaks.push_back({sound.size(), next});
        ASSERT_TRUE(graph.Play());
    }
    const size_t before = heard().size();
    ASSERT_TRUE(WaitUntil([&] { return heard().size() >= before + kRate / 4; }));
    ASSERT_TRUE(graph.Stop());

    // Frame by frame: from the start, every frame follows the one before but
    // where a step was, and there it goes on at the frame expected.
    const std::vector<int16_t> sound = heard();
    ASSERT_FALSE(sound.empty());
    EXPECT_EQ(sound.front(), 0);
    size_t from = 0;
    for (size_t i = 0; i <= breaks.size(); ++i) {
        const size_t to = i < breaks.size() ? breaks[i].at : sound.size();
        ASSERT_LT(from, to) << "nothing heard before step " << i;
        const std::vector<int16_t> piece(sound.begin() + static_cast<long>(from), sound.begin() + static_cast<long>(to));
        EXPECT_EQ(pellumo::testing::CountingJumps(piece), std::vector<int>{}) << "within the piece before step " << i;
        if (i == breaks.size()) break;
        ASSERT_LT(to, sound.size()) << "nothing heard after step " << i;
        EXPECT_NEAR(static_cast<uint16_t>(sound[to]), breaks[i].expected, kTolerance)
            << "step " << i << " skipped " << static_cast<uint16_t>(sound[to]) - breaks[i].expected << " frames";
        from = to;
    }
}

TEST_F(DshowTest, RenderFileRefusesWhatIsNotReadablePcmWav) {
    const std::vector<uint8_t> good = MakeWav(8000, 1, 16, 800);
    auto with = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> v = good;
        Put32(v, at, value);
        return v;
    };
    auto withTag = [&](uint16_t tag) {
        std::vector<uint8_t> v = good;
        v[20] = static_cast<uint8_t>(tag);
        v[21] = static_cast<uint8_t>(tag >> 8);
        return v;
    };
    std::vector<uint8_t> cutShort = good;
    cutShort.resize(44 + 100);  // the header still claims 1600 bytes
    std::vector<uint8_t> hugeChunk = good;
    std::memcpy(hugeChunk.data() + 12, "LIST", 4);  // a chunk before fmt claiming nearly 4 GiB
    Put32(hugeChunk, 16, 0xFFFFFFF0u);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        HRESULT expected;
        int duration;
    } cases[] = {
        {"empty", {}, VFW_E_UNKNOWN_FILE_TYPE, 0},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '\n'}, VFW_E_UNKNOWN_FILE_TYPE, 0},
        {"riff stub", {'R', 'I', 'F', 'F', 1, 2}, VFW_E_INVALID_FILE_FORMAT, 0},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 30), VFW_E_INVALID_FILE_FORMAT, 0},
        {"short fmt", with(16, 8), VFW_E_INVALID_FILE_FORMAT, 0},
        {"float", withTag(3), VFW_E_UNSUPPORTED_STREAM, 0},
        {"mp3", withTag(0x55), VFW_E_UNSUPPORTED_STREAM, 0},
        {"three channels", with(20, 1 | 3 << 16), VFW_E_UNSUPPORTED_STREAM, 0},
        {"block align", with(32, 4 | 16 << 16), VFW_E_INVALID_FILE_FORMAT, 0},
        {"huge chunk", hugeChunk, VFW_E_INVALID_FILE_FORMAT, 0},
        {"cut short", cutShort, S_OK, 6},  // what is there plays: 50 frames at 8 kHz
    };
    TFilterGraph graph;
    graph.SetActive(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path("case.wav"), c.bytes);
        graph.ClearGraph();
        EXPECT_EQ(graph.RenderFile(pellumo::dshow::Utf8ToWide(Path("case.wav"))), c.expected);
        EXPECT_EQ(graph.Duration(), c.duration);
    }
    graph.ClearGraph();
    EXPECT_EQ(graph.RenderFile(pellumo::dshow::Utf8ToWide(Path("missing.wav"))), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(graph.RenderFile(pellumo::dshow::Utf8ToWide(FDir)), VFW_E_UNKNOWN_FILE_TYPE);
}

TEST_F(DshowTest, RenderFileSurvivesDamagedHeaders) {
    // Every single-byte damage of a header: a refusal of a file or a file
    // that plays no longer than its bytes allow, never a crash. Both kinds
    // come up, so neither check is passed over.
    const std::vector<uint8_t> good = MakeWav(8000, 2, 16, 100);
    TFilterGraph graph;
    graph.SetActive(true);
    int played = 0, refused = 0;
    for (size_t at = 0; at < 44; ++at) {
        for (uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            std::vector<uint8_t> bytes = good;
            bytes[at] = value;
            WriteFile(Path("damaged.wav"), bytes);
            graph.ClearGraph();
            const HRESULT hr = graph.RenderFile(pellumo::dshow::Utf8ToWide(Path("damaged.wav")));
            if (SUCCEEDED(hr)) {
                ++played;
                EXPECT_LE(graph.Duration(), 1000) << at;
            } else {
                ++refused;
                EXPECT_TRUE(hr == VFW_E_UNKNOWN_FILE_TYPE || hr == VFW_E_INVALID_FILE_FORMAT ||
                            hr == VFW_E_UNSUPPORTED_STREAM)
                    << at << ": " << std::hex << hr;
                EXPECT_EQ(graph.Duration(), 0) << at;
            }
        }
    }
    EXPECT_GT(played, 0);
    EXPECT_GT(refused, 0);
}
