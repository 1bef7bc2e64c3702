// Recordings through WAV Dest and File Writer: valid PCM WAV files whose
// header tells what they hold, a header kept up while recording, and a file that survives a kill.
#include "TestEnv.h"

#include "dshow/Filters.h"
#include "tests/support/Wait.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using pellumo::testing::WaitUntil;

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Sign changes of the left channel per second of a 44.1 kHz stereo recording.
double CrossingsPerSecond(const std::vector<uint8_t>& wav) {
    const size_t frames = (wav.size() - 44) / 4;
    int crossings = 0;
    int16_t previous = 0;
    for (size_t i = 0; i < frames; ++i) {
        int16_t v;
        std::memcpy(&v, wav.data() + 44 + 4 * i, 2);
        if ((v < 0) != (previous < 0)) ++crossings;
        previous = v;
    }
    return crossings * 44100.0 / static_cast<double>(frames);
}

// Starts the recorder program on File (with its further arguments) and
// returns once it says that it records; ALSA's configuration from AlsaConfig
// when one is given. -1 when it could not start.
pid_t StartRecorder(const std::string& File, const char* Seconds = nullptr, const std::string& AlsaConfig = "") {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(ready[1], STDOUT_FILENO);
        if (!AlsaConfig.empty()) setenv("ALSA_CONFIG_PATH", AlsaConfig.c_str(), 1);
        execl(DSHOW_RECORDER, DSHOW_RECORDER, File.c_str(), Seconds, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char said[16] = {};
    const ssize_t got = child > 0 ? read(ready[0], said, sizeof said - 1) : -1;
    close(ready[0]);
    if (child > 0 && got <= 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

// Bytes in a file so far; 0 while there is none.
size_t FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

// Python's own reader: channels, sample width, rate, frames.
std::string PythonWave(const std::string& path) {
    return Capture("python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); print(w.getnchannels(), "
                   "w.getsampwidth(), w.getframerate(), w.getnframes())\" '" + path + "' 2>&1");
}

}  // namespace

TEST_F(DshowTest, RecordingIsAValidWavWhoseHeaderTellsWhatItHolds) {
    Card(std::string(fmtest::kDevices) + "station 99.9 tone\n");
    fmtest::FmGraph fm;
    ASSERT_TRUE(fm.Bind());
    ASSERT_EQ(fm.Render(), S_OK);
    ULONG first, second;
    ASSERT_EQ(fm.Tune(99900000, first, second), S_OK);
    const std::string file = Path("2004_03_05@14_07_09.wav");
    ASSERT_EQ(fm.PrepareRecording(file), S_OK);

    ASSERT_TRUE(fm.graph.Play());
    ASSERT_TRUE(WaitUntil([&] { return FileSize(file) > 44 + 44100 * 4; })) << "no second of sound on disk";
    // While recording the header already tells most of what is on disk.
    std::vector<uint8_t> partial = ReadFile(file);
    ASSERT_GE(partial.size(), 44u);
    EXPECT_GT(Le32(partial.data() + 40), 0u);
    EXPECT_GE(Le32(partial.data() + 40) + 44100u * 4, partial.size() - 44);
    ASSERT_TRUE(WaitUntil([&] { return FileSize(file) > partial.size(); })) << "the recording does not grow";
    ASSERT_TRUE(fm.graph.Stop());

    int channels = 0, width = 0, rate = 0;
    long frames = 0;
    ASSERT_EQ(std::sscanf(PythonWave(file).c_str(), "%d %d %d %ld", &channels, &width, &rate, &frames), 4)
        << PythonWave(file);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(rate, 44100);

    // The header is exact after the stop: whole frames, all that was
    // written, more than was there while it recorded; and the station's
    // 440 Hz tone is what was recorded.
    const std::vector<uint8_t> wav = ReadFile(file);
    EXPECT_EQ(Le32(wav.data() + 40), wav.size() - 44);
    EXPECT_EQ(Le32(wav.data() + 4), wav.size() - 8);
    EXPECT_EQ((wav.size() - 44) % 4, 0u);
    EXPECT_EQ(static_cast<size_t>(frames), (wav.size() - 44) / 4);
    EXPECT_GT(wav.size(), partial.size());
    EXPECT_NEAR(CrossingsPerSecond(wav), 880, 40);
}

TEST_F(DshowTest, StationsSoundDifferentAndNoiseLiesBetween) {
    Card(std::string(fmtest::kDevices) + "station 99.9 tone\nstation 101.1 beeps\n");
    fmtest::FmGraph fm;
    ASSERT_TRUE(fm.Bind());
    ASSERT_EQ(fm.Render(), S_OK);
    ASSERT_EQ(fm.PrepareRecording(Path("a.wav")), S_OK);
    // Recording the three places in turn with the same path: overwrite each time.
    fm.fileSink->SetMode(AM_FILE_OVERWRITE);
    auto record = [&](ULONG hz) {
        ULONG first, second;
        EXPECT_EQ(fm.Tune(hz, first, second), S_OK);
        EXPECT_TRUE(fm.graph.Play());
        // A second of sound tells the three apart: it holds two whole beep
        // periods (0.2 s of 1 kHz in every 0.5 s), wherever it starts.
        EXPECT_TRUE(WaitUntil([&] { return FileSize(Path("a.wav")) > 44 + 44100 * 4; })) << hz;
        EXPECT_TRUE(fm.graph.Stop());
        return CrossingsPerSecond(ReadFile(Path("a.wav")));
    };
    const double tone = record(99900000);
    const double beeps = record(101100000);
    const double noise = record(104000000);
    EXPECT_NEAR(tone, 880, 60);
    EXPECT_GT(beeps, 300);   // 1 kHz for 40% of the time
    EXPECT_LT(beeps, 1400);
    EXPECT_GT(noise, 5000);  // hiss
}

TEST_F(DshowTest, SecondRecordingOfARunGetsANewWriter) {
    // The radio's sound goes to a file here, so that it shows the radio playing on.
    const std::string played = Path("played.raw");
    std::ofstream(Path("alsa.conf")) << "pcm.!default { type file slave.pcm \"nowhere\" file \"" << played
                                     << "\" format \"raw\" }\npcm.nowhere { type null }\n";
    setenv("ALSA_CONFIG_PATH", Path("alsa.conf").c_str(), 1);
    struct Unset {
        ~Unset() { unsetenv("ALSA_CONFIG_PATH"); }
    } unset;
    fmtest::FmGraph fm;
    ASSERT_TRUE(fm.Bind());
    ASSERT_EQ(fm.Render(), S_OK);
    ASSERT_EQ(fm.PrepareRecording(Path("one.wav")), S_OK);
    ASSERT_TRUE(fm.graph.Play());
    ASSERT_TRUE(WaitUntil([&] { return FileSize(Path("one.wav")) > 44; }));
    ASSERT_TRUE(fm.graph.Stop());
    const size_t firstSize = ReadFile(Path("one.wav")).size();

    // Detach WAV Dest's output and play the radio on: the first file stays as it is.
    TPinList dest(fm.Base(fm.wavDest));
    ASSERT_EQ(dest.Items(1)->Disconnect(), S_OK);
    const size_t playedBefore = FileSize(played);
    ASSERT_TRUE(fm.graph.Play());
    ASSERT_TRUE(WaitUntil([&] { return FileSize(played) > playedBefore + 44100 * 4 / 4; }))
        << "the radio does not play on";
    ASSERT_TRUE(fm.graph.Stop());
    EXPECT_EQ(ReadFile(Path("one.wav")).size(), firstSize);

    // The next recording: the old writer goes, a new one comes, WAV Dest's output is rendered again.
    EXPECT_EQ(fm.builder->RemoveFilter(fm.fileWriter.Get()), S_OK);
    ComPtr<IFileSinkFilter2> sink;
    ASSERT_EQ(CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSinkFilter2,
                               sink.OutVoid()), S_OK);
    ComPtr<IBaseFilter> writer;
    ASSERT_EQ(sink->QueryInterface(IID_IBaseFilter, writer.OutVoid()), S_OK);
    ASSERT_EQ(fm.builder->AddFilter(writer.Get(), L"File Writer"), S_OK);
    ASSERT_EQ(sink->SetFileName(L"", nullptr), E_INVALIDARG);
    ASSERT_EQ(sink->SetFileName(pellumo::dshow::Utf8ToWide(Path("two.wav")).c_str(), nullptr), S_OK);
    ComPtr<IPin> peer;
    EXPECT_EQ(dest.Items(0)->ConnectedTo(peer.Out()), S_OK);  // capture -> WAV Dest is kept
    ASSERT_EQ(fm.builder->Render(dest.Items(1)), S_OK);
    ASSERT_TRUE(fm.graph.Play());
    ASSERT_TRUE(WaitUntil([&] { return FileSize(Path("two.wav")) > 44; }));
    ASSERT_TRUE(fm.graph.Stop());
    EXPECT_EQ(PythonWave(Path("two.wav")).substr(0, 9), "2 2 44100");
    EXPECT_EQ(ReadFile(Path("one.wav")).size(), firstSize);
}

TEST_F(DshowTest, RecordingIntoAMissingFolderFailsToRun) {
    fmtest::FmGraph fm;
    ASSERT_TRUE(fm.Bind());
    ASSERT_EQ(fm.Render(), S_OK);
    ASSERT_EQ(fm.PrepareRecording(Path("no/such/folder/x.wav")), S_OK);
    EXPECT_FALSE(fm.graph.Play());
    EXPECT_EQ(fm.graph.State(), gsStopped);
}

TEST_F(DshowTest, KilledRecorderLeavesAPlayableFile) {
    const std::string file = Path("killed.wav");
    // Killed once two seconds of sound are on disk.
    const pid_t child = StartRecorder(file);
    ASSERT_GT(child, 0) << "the recorder did not start";
    const bool recorded = WaitUntil([&] { return FileSize(file) > 44 + 2 * 44100 * 4; }, std::chrono::seconds(60));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(recorded) << "no two seconds of sound on disk";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the recorder ended by itself: " << status;
    // The header was kept up: it counts whole frames the file holds, all but
    // the last second's at most.
    const std::vector<uint8_t> wav = ReadFile(file);
    ASSERT_GE(wav.size(), 44u);
    const uint32_t data = Le32(wav.data() + 40);
    EXPECT_EQ(data % 4, 0u);
    EXPECT_LE(data, wav.size() - 44);
    EXPECT_GE(data + 44100u * 4, wav.size() - 44);
    EXPECT_GT(std::atof(Capture("soxi -D '" + file + "' 2>&1").c_str()), 0.0) << Capture("soxi '" + file + "' 2>&1");
    EXPECT_EQ(PythonWave(file).substr(0, 9), "2 2 44100");
}

// A forced end of the program (a second Ctrl-C) finishes the header of the
// file being recorded from its signal handler, whichever thread the signal
// meets, while the card's samples are being written: it states every whole
// frame the file holds, as a stop would.
TEST_F(DshowTest, AForcedEndLeavesAHeaderThatTellsAllTheFileHolds) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const std::string file = Path("forced.wav");
        std::remove(file.c_str());
        const pid_t child = StartRecorder(file);
        ASSERT_GT(child, 0) << "the recorder did not start";
        // Past the header that starts the file, in the middle of the
        // recording: a tenth of a second more.
        const bool recorded = WaitUntil([&] { return FileSize(file) > 44 + 4410 * 4; }, std::chrono::seconds(60));
        kill(child, SIGINT);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(recorded) << "no sound on disk";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
        const std::vector<uint8_t> wav = ReadFile(file);
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(Le32(wav.data() + 4), wav.size() - 8);
        EXPECT_EQ(Le32(wav.data() + 40), wav.size() - 44);
        EXPECT_EQ((wav.size() - 44) % 4, 0u);
    }
}

// The card's sound reaches the file sample for sample: a station's programme
// is a function of time, so once its first frames tell where it stood, the
// whole recording can be compared with what the card makes. A recorder
// stopped for 300 ms (a busy machine) catches up without a gap or a repeated
// piece. ALSA's own file plugin stands in for the sound card and keeps what
// was played: the same.
TEST_F(DshowTest, ARecordingHoldsEverySampleOnceAlsoAcrossAStall) {
    Card(std::string(fmtest::kDevices) + "station 99.9 sweep\n");  // a 2 s chirp: no shift looks alike
    const std::string file = Path("stalled.wav");
    const std::string played = Path("played.raw");
    std::ofstream(Path("alsa.conf")) << "pcm.!default { type file slave.pcm \"nowhere\" file \"" << played
                                     << "\" format \"raw\" }\npcm.nowhere { type null }\n";
    const pid_t child = StartRecorder(file, "2", Path("alsa.conf"));
    ASSERT_GT(child, 0) << "the recorder did not start";
    // Stall it once a quarter second is on disk.
    EXPECT_TRUE(WaitUntil([&] { return FileSize(file) >= 44 + 44100 * 4 / 4; }, std::chrono::seconds(30)));
    kill(child, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the stall itself, not a wait
    kill(child, SIGCONT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::vector<uint8_t> wav = ReadFile(file);
    ASSERT_GT(wav.size(), 44u + 44100 * 4);  // beyond the stall
    const size_t frames = (wav.size() - 44) / 4;
    std::vector<int16_t> recorded(frames * 2);
    std::memcpy(recorded.data(), wav.data() + 44, frames * 4);
    const auto& model = *pellumo::dshow::CurrentCard()->model;
    uint32_t seed = 1;  // on the station: no hiss
    uint64_t start = 0;
    int16_t first[16];
    for (; start < 60 * 44100; ++start) {
        pellumo::dshow::SynthesizeRadio(model, 99900000, start, first, 8, seed);
        if (std::memcmp(first, recorded.data(), sizeof first) == 0) break;
    }
    std::vector<int16_t> expected(frames * 2);
    pellumo::dshow::SynthesizeRadio(model, 99900000, start, expected.data(), frames, seed);
    // The programme's time may have been rounded one way or the other: a sample may be off by one.
    size_t same = 0;
    while (same < frames * 2 && std::abs(recorded[same] - expected[same]) <= 1) ++same;
    EXPECT_EQ(same / 2, frames) << "the recording departs from the card's sound at frame " << same / 2 << " of "
                                << frames;

    // The stop throws away what the device still held: at most its three periods.
    const std::vector<uint8_t> sound = ReadFile(played);
    EXPECT_GE(sound.size() + 3 * 4410 * 4, wav.size() - 44);
    EXPECT_LE(sound.size(), wav.size() - 44);
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), wav.begin() + 44)) << "the played sound is not the recording's";
}
