// Recording the radio to WAV files and playing them back: names, the second
// recording of a run, failures on the way, files that an independent reader
// takes with the right length, and playback positions.
#include "EngineFixture.h"

#include "fm/engine/PlaybackInfo.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Wait.h"
#include "vcl/Forms.h"
#include "tests/support/Pump.h"
#include "tests/support/Utf16.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

using pellumo::testing::PumpUntil;
using namespace std::chrono_literals;

namespace {

class RecordingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FRecords = FolderOf("records") + "/";
    }
    void StartRadio(const std::string& extra = "") {
        UseStandardCard("station 99.9 tone\n" + extra);
        BringUpRadio(99900000);
        TheMainInfo->FAudioPath = FRecords;
    }
    // As the command dispatcher starts a recording.
    bool StartRecording() {
        FMCaptureInfo->Stop();
        if (FMCaptureInfo->StartRecord()) return true;
        FMCaptureInfo->StopRecord();
        return false;
    }
    // Seconds of audio in a WAV file as Python's wave module reads it; -1 when it cannot.
    static double WavSeconds(const std::string& path) {
        const std::string command = "python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                                    "assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, 44100); "
                                    "print(w.getnframes() / w.getframerate())\" '" + path + "' 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        double seconds = -1;
        if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
        pclose(pipe);
        return seconds;
    }
    // Bytes in a file so far; 0 while it cannot be read.
    static std::uintmax_t SizeOf(const std::string& path) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        return error ? 0 : size;
    }
    static constexpr std::uintmax_t kHeader = 44, kBytesPerSecond = 176400;  // 16-bit stereo at 44.1 kHz
    static std::string NameAt(std::time_t when) {
        std::tm t{};
        localtime_r(&when, &t);
        char buffer[64];
        std::strftime(buffer, sizeof buffer, "%Y_%m_%d@%H_%M_%S", &t);
        return buffer;
    }
    std::string FRecords;
};

TEST_F(RecordingTest, ARecordingIsAValidWavFileOfTheRecordedLength) {
    StartRadio();
    const std::time_t started = std::time(nullptr);
    ASSERT_TRUE(StartRecording());
    EXPECT_TRUE(FMCaptureInfo->FRecording);
    const std::string file = FMCaptureInfo->FFileName;
    ASSERT_TRUE(PumpUntil([&] { return SizeOf(file) > kHeader + kBytesPerSecond; }));
    ASSERT_TRUE(FMCaptureInfo->StopRecord());
    EXPECT_FALSE(FMCaptureInfo->FRecording);
    EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsPlaying);  // the radio plays on

    const std::string name = fs::path(FMCaptureInfo->FFileName).filename();
    EXPECT_TRUE(name == NameAt(started) + ".wav" || name == NameAt(started + 1) + ".wav") << name;
    EXPECT_EQ(fs::path(FMCaptureInfo->FFileName).parent_path().string() + "/", FRecords);
    // Everything written before the stop is in the header's count.
    EXPECT_GE(WavSeconds(FMCaptureInfo->FFileName), 1.0);
    EXPECT_EQ(SizeOf(file) - kHeader, std::uintmax_t(WavSeconds(file) * kBytesPerSecond + 0.5));
    EXPECT_TRUE(TakeBoxTexts().empty());
}

TEST_F(RecordingTest, TakenNamesGetTheNextSuffix) {
    StartRadio();
    struct Case {
        std::vector<std::string> taken;
        int index;
        const char* ending;
    } const cases[] = {{{".wav"}, 1, "_1.wav"}, {{".wav", "_1.wav"}, 2, "_2.wav"}};
    for (const Case& c : cases) {
        // Whatever second the recording starts in, its names are taken.
        const std::time_t now = std::time(nullptr);
        for (std::time_t t = now; t <= now + 3; ++t)
            for (const std::string& ending : c.taken) std::ofstream(FRecords + NameAt(t) + ending) << "taken";
        ASSERT_TRUE(StartRecording()) << c.ending;
        EXPECT_EQ(FMCaptureInfo->FFileIndex, c.index);
        const std::string& name = FMCaptureInfo->FFileName;
        EXPECT_EQ(name.substr(name.size() - std::string(c.ending).size()), c.ending) << name;
        ASSERT_TRUE(FMCaptureInfo->StopRecord());
        EXPECT_GE(WavSeconds(FMCaptureInfo->FFileName), 0) << name;
        for (const auto& entry : fs::directory_iterator(FRecords)) fs::remove(entry.path());
    }
}

TEST_F(RecordingTest, AMissingRecordFolderIsMadeWithItsParentsAndOneThatCannotBeIsAFailedStart) {
    StartRadio();
    std::ofstream(FRecords + "file") << "not a folder";
    struct Case {
        std::string folder;
        bool records;
        const char* why;  // the message's reason when it cannot
    } const cases[] = {{FRecords + "home/Music/", true, nullptr}, {FRecords + "file/Music/", false, ": Not a directory..."}};
    for (const Case& c : cases) {
        TheMainInfo->FAudioPath = c.folder;
        const mode_t mask = ::umask(022);
        const bool started = StartRecording();
        ::umask(mask);
        EXPECT_EQ(started, c.records) << c.folder;
        const auto boxes = TakeBoxTexts();
        if (c.why) {
            EXPECT_EQ(boxes, std::vector<std::string>{"Cannot record to " + FMCaptureInfo->FFileName + c.why});
            EXPECT_EQ(FMCaptureInfo->FFileName.rfind(c.folder, 0), 0u) << FMCaptureInfo->FFileName;
        } else {
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        }
        EXPECT_EQ(fs::is_directory(c.folder), c.records) << c.folder;
        EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsPlaying) << c.folder;
        if (!c.records) continue;
        EXPECT_EQ(fs::status(c.folder).permissions(), fs::perms(0755)) << c.folder;
        EXPECT_EQ(fs::path(FMCaptureInfo->FFileName).parent_path().string() + "/", c.folder);
        ASSERT_TRUE(PumpUntil([] { return SizeOf(FMCaptureInfo->FFileName) > kHeader; })) << c.folder;
        ASSERT_TRUE(FMCaptureInfo->StopRecord());
        EXPECT_GT(WavSeconds(FMCaptureInfo->FFileName), 0);
    }
}

// A NUL byte in the folder's name would cut it short for the file system:
// here to a folder that exists, where the search for a free name once
// counted up for ever. The start fails at once and makes nothing anywhere.
TEST_F(RecordingTest, AFolderNameWithANulByteIsAFailedStartThatMakesNothing) {
    StartRadio();
    fs::create_directories(FRecords + "Mu");
    TheMainInfo->FAudioPath = FRecords + "Mu" + std::string(1, '\0') + "sic/";
    EXPECT_FALSE(StartRecording());
    // The box shows the NUL as \x00 (and the box log doubles the backslash).
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{"Cannot record to " + FRecords + "Mu\\\\x00sic/: Invalid argument..."});
    EXPECT_FALSE(FMCaptureInfo->FRecording);
    EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsPlaying);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(FRecords)) left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{FRecords + "Mu"});

    TheMainInfo->FAudioPath = FRecords;
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(FMCaptureInfo->StopRecord());
    EXPECT_EQ(fs::path(FMCaptureInfo->FFileName).parent_path().string() + "/", FRecords);
}

// The record folder as a registry file stores it, read at start. A Version
// 5.00 file holds UTF-8 or UTF-16 text: bytes that are no UTF-8 there (or a
// lone UTF-16 surrogate) spell no folder, so the recording names that cause
// and makes nothing. A REGEDIT4 file's bytes are Windows-1252 characters: the
// recording goes into the folder they spell. A folder that is a loop of
// links is named as one. The save at exit keeps the stored name byte for byte.
TEST_F(RecordingTest, TheRecordFolderAsTheRegistryFileStoresItIsUsedOrTheCauseNamed) {
    fs::create_directories(FRecords);
    fs::create_directory_symlink("loop", FRecords + "loop");
    const auto file = [&](const std::string& header, const std::string& folder, uint32_t lastChannel) {
        std::string text = header + "\r\n\r\n[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\r\n\"AudioPath\"=\"" +
                           FRecords + folder + "\"\r\n";
        char line[64];
        for (int i = 0; i < 10; ++i) {
            std::snprintf(line, sizeof line, "\"M%d\"=dword:%08x\r\n", i, 90000000 + i * 1000000);
            text += line;
        }
        std::snprintf(line, sizeof line, "\"LastChannel\"=dword:%08x\r\n", lastChannel);
        return text + line;
    };
    const std::string v5 = "Windows Registry Editor Version 5.00", illegal = ": Invalid or incomplete multibyte or wide character...";
    struct Case {
        const char* what;
        std::function<std::string(uint32_t)> registry;  // the file with this last channel
        std::string box;        // the message (the log doubles a backslash); "" when it records
        std::string recordsIn;  // where it records
    };
    const std::vector<Case> cases = {
        {"\\374 in a Version 5.00 file", [&](uint32_t at) { return file(v5, "M\374sik/", at); },
         "Cannot record to " + FRecords + "M\\\\xfcsik/" + illegal, ""},
        {"\\377 in a Version 5.00 file", [&](uint32_t at) { return file(v5, "\377/", at); },
         "Cannot record to " + FRecords + "\\\\xff/" + illegal, ""},
        {"a lone surrogate in a UTF-16LE file",
         [&](uint32_t at) { return pellumo::testing::Utf16LeFile(file(v5, "\xED\xA0\x80/", at)); },
         "Cannot record to " + FRecords + "\\\\xed\\\\xa0\\\\x80/" + illegal, ""},
        {"\\374 in a REGEDIT4 file", [&](uint32_t at) { return file("REGEDIT4", "M\374sik/", at); }, "",
         FRecords + "M\xC3\xBCsik/"},
        {"a loop of symbolic links", [&](uint32_t at) { return file(v5, "loop/", at); },
         "Cannot record to " + FRecords + "loop/@: Too many levels of symbolic links...", ""},
    };
    const std::string registry = std::getenv("PELLUMO_REGISTRY");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(registry, std::ios::binary | std::ios::trunc) << c.registry(88000000);
        UseStandardCard("station 99.9 tone\n");
        CreateEngine();
        ASSERT_NO_THROW(TheMainInfo->LoadSettings());
        BringUpRadio(99900000);

        EXPECT_EQ(StartRecording(), c.box.empty());
        std::string box = c.box;
        if (const size_t at = box.find('@'); at != std::string::npos) box.replace(at, 1, fs::path(FMCaptureInfo->FFileName).filename().string());
        EXPECT_EQ(TakeBoxTexts(), c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{box});
        EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsPlaying);
        std::vector<std::string> made;
        for (const auto& entry : fs::recursive_directory_iterator(FRecords)) made.push_back(entry.path().string());
        std::sort(made.begin(), made.end());
        if (c.box.empty()) {
            ASSERT_TRUE(PumpUntil([] { return SizeOf(FMCaptureInfo->FFileName) > kHeader; }));
            ASSERT_TRUE(FMCaptureInfo->StopRecord());
            EXPECT_EQ(fs::path(FMCaptureInfo->FFileName).parent_path().string() + "/", c.recordsIn);
            std::vector<std::string> expected{FRecords + "loop", c.recordsIn.substr(0, c.recordsIn.size() - 1),
                                              FMCaptureInfo->FFileName};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(made, expected);
            fs::remove_all(c.recordsIn);
        } else {
            EXPECT_EQ(made, std::vector<std::string>{FRecords + "loop"}) << "nothing is made for a name that spells no folder";
        }

        TheMainInfo->SaveSettings();
        std::ifstream in(registry, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), c.registry(99900000));
        DestroyEngine();
    }
}

// Anything at a name takes it, also a link to nothing (which the writer would
// follow); past the last suffix the search gives up.
TEST_F(RecordingTest, TheSearchForAFreeNameSkipsWhateverIsThereAndEndsAtItsBound) {
    fs::create_directories(FRecords);
    const std::string name = "2004_03_05@14_07_09";
    const auto pathOf = [&](int32_t index) {
        return FRecords + name + (index == 0 ? "" : "_" + std::to_string(index)) + ".wav";
    };
    struct Case {
        const char* what;
        std::function<void()> add;  // to what the cases before left
        bool found;
        int32_t index;
    };
    const std::vector<Case> cases = {
        {"nothing there", [] {}, true, 0},
        {"a file", [&] { std::ofstream(pathOf(0)) << "taken"; }, true, 1},
        {"a folder", [&] { fs::create_directory(pathOf(1)); }, true, 2},
        {"a link to nothing", [&] { fs::create_symlink(FRecords + "nowhere", pathOf(2)); }, true, 3},
        {"every suffix taken", [&] { for (int32_t i = 3; i <= kMaxFileIndex; ++i) std::ofstream{pathOf(i)}; }, false,
         kMaxFileIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.add();
        std::string path;
        int32_t index = -1;
        EXPECT_EQ(FindRecordingPath(FRecords, name, path, index), c.found);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(path, pathOf(c.index));
    }
    EXPECT_FALSE(fs::exists(FRecords + "nowhere"));
}

// A write the file system refuses (here past the process's file size limit,
// as a full disk refuses one) ends the recording with a message; the file
// keeps a valid header for what it holds, the radio plays on, and the next
// recording works.
TEST_F(RecordingTest, AWriteTheFileSystemRefusesEndsTheRecordingWithAMessageAndAReadableFile) {
    StartRadio();
    bool started = false, ended = false;
    {
        // Not a whole sample frame: the last write is partial.
        const pellumo::testing::FileSizeLimit limit(64 * 1024 + 10);
        started = StartRecording();
        ended = started && PumpUntil([] { return !FMCaptureInfo->FRecording; });
    }
    ASSERT_TRUE(started);
    ASSERT_TRUE(ended);
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{"The recording has stopped: File too large..."});
    EXPECT_EQ(View.RecordingEnds, 1);
    EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsPlaying);

    const std::string first = FMCaptureInfo->FFileName;
    const uint64_t size = fs::file_size(first);
    EXPECT_LE(size, 64u * 1024 + 10);
    uint8_t header[44] = {};
    std::ifstream(first, std::ios::binary).read(reinterpret_cast<char*>(header), sizeof header);
    auto le32 = [&](int at) { return header[at] | header[at + 1] << 8 | header[at + 2] << 16 | uint32_t(header[at + 3]) << 24; };
    EXPECT_EQ(le32(40), (size - 44) / 4 * 4);  // the data it holds, in whole frames
    EXPECT_EQ(le32(4), le32(40) + 36);
    EXPECT_NEAR(WavSeconds(first), le32(40) / 4 / 44100.0, 0.001);

    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(PumpUntil([] { return SizeOf(FMCaptureInfo->FFileName) > kHeader + kBytesPerSecond / 10; }));
    ASSERT_TRUE(FMCaptureInfo->StopRecord());
    EXPECT_NE(FMCaptureInfo->FFileName, first);
    EXPECT_GT(WavSeconds(FMCaptureInfo->FFileName), 0.1);
    EXPECT_TRUE(TakeBoxTexts().empty());
}

// A recording whose file cannot take even its header leaves no file that is
// not a WAV file: on a full disk (a small file system filled by the first
// recording) and where the first write stops inside the header (a size limit).
TEST_F(RecordingTest, ARecordingThatCannotWriteItsHeaderLeavesNoFile) {
    StartRadio();
    fs::create_directories(FRecords);
    // A disk of 128 KiB: the first recording fills it and ends by itself.
    if (::mount("tmpfs", FRecords.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=128k") == 0) {
        struct Unmount {
            std::string at;
            ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
        } unmount{FRecords};
        ASSERT_TRUE(StartRecording());
        ASSERT_TRUE(PumpUntil([] { return !FMCaptureInfo->FRecording; }));
        const std::string first = FMCaptureInfo->FFileName;
        EXPECT_GT(WavSeconds(first), 0.2);
        TakeBoxTexts();
        if (StartRecording()) {
            EXPECT_TRUE(PumpUntil([] { return !FMCaptureInfo->FRecording; }));
        }
        EXPECT_NE(FMCaptureInfo->FFileName, first);
        EXPECT_EQ(TakeBoxTexts().size(), 1u);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(FRecords)) left.push_back(entry.path().string());
        EXPECT_EQ(left, std::vector<std::string>{first});
        EXPECT_GT(WavSeconds(first), 0.2);
    } else {
        std::printf("no file system of our own (%s): the full disk is left out\n", std::strerror(errno));
    }

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limit = saved;
    limit.rlim_cur = 20;  // the header stops after 20 of its 44 bytes
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool started = StartRecording();
    const bool ended = !started || PumpUntil([] { return !FMCaptureInfo->FRecording; });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(ended);
    TakeBoxTexts();  // the limit cut the log's line short too
    EXPECT_FALSE(fs::exists(FMCaptureInfo->FFileName)) << FMCaptureInfo->FFileName;
    EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsPlaying);
}

TEST_F(RecordingTest, TheSecondRecordingOfARunWritesAFileOfItsOwn) {
    StartRadio();
    std::vector<std::string> files;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(StartRecording()) << i;
        const std::string file = FMCaptureInfo->FFileName;
        ASSERT_TRUE(PumpUntil([&] { return SizeOf(file) > kHeader + kBytesPerSecond / 2; })) << i;
        ASSERT_TRUE(FMCaptureInfo->StopRecord()) << i;
        files.push_back(FMCaptureInfo->FFileName);
    }
    EXPECT_NE(files[0], files[1]);
    for (const std::string& file : files) EXPECT_GE(WavSeconds(file), 0.5) << file;
    // One File Writer at a time stands in the graph.
    ComPtr<IFilterGraph> graph;
    ASSERT_EQ(FMCaptureInfo->FGraph->QueryInterface(IID_IFilterGraph, graph.OutVoid()), S_OK);
    ComPtr<IBaseFilter> writer;
    ASSERT_EQ(graph->FindFilterByName(L"File Writer", writer.Out()), S_OK);
    EXPECT_EQ(writer.Get(), FMCaptureInfo->FFileWriter.Get());
    EXPECT_TRUE(TakeBoxTexts().empty());
}

TEST_F(RecordingTest, TuningIsRefusedWhileRecording) {
    StartRadio();
    ASSERT_TRUE(StartRecording());
    EXPECT_FALSE(FMCaptureInfo->SetFrequency(92100000));
    EXPECT_FALSE(TheMainInfo->Tune(92100000, false));
    EXPECT_FALSE(FMCaptureInfo->RenderFM());
    EXPECT_FALSE(FMCaptureInfo->DetachWavOutput());
    EXPECT_EQ(FMCaptureInfo->FFrequency, 99900000u);
    ASSERT_TRUE(FMCaptureInfo->StopRecord());
}

TEST_F(RecordingTest, AFailedStopKeepsTheRecordingGoing) {
    StartRadio("fail stop E_FAIL call=2\n");  // the first stop is the one before recording
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(PumpUntil([] { return SizeOf(FMCaptureInfo->FFileName) > kHeader; }));
    EXPECT_FALSE(FMCaptureInfo->StopRecord());
    EXPECT_TRUE(FMCaptureInfo->FRecording);
    EXPECT_TRUE(FMCaptureInfo->StopRecord());
    EXPECT_FALSE(FMCaptureInfo->FRecording);
    EXPECT_GT(WavSeconds(FMCaptureInfo->FFileName), 0);
}

TEST_F(RecordingTest, ASuspendDuringARecordingKeepsWhatWasRecorded) {
    // The remote control may stop and restart the graph whatever the radio does.
    StartRadio();
    ASSERT_TRUE(StartRecording());
    const std::string file = FMCaptureInfo->FFileName;
    constexpr std::uintmax_t kQuarterSecond = kBytesPerSecond / 4;
    auto sizeOf = [&] { return SizeOf(file); };
    ASSERT_TRUE(PumpUntil([&] { return sizeOf() > kHeader + kQuarterSecond; }));
    FMCaptureInfo->SetSuspended(true);
    ASSERT_TRUE(FMCaptureInfo->FSuspended);
    EXPECT_GE(WavSeconds(file), 0.25);
    std::string kept;
    {
        std::ifstream in(file, std::ios::binary);
        kept.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(kept.size(), kHeader + kQuarterSecond);
    kept.erase(0, kHeader);

    // After the resume the recording goes on in the same file, after what it held.
    FMCaptureInfo->SetSuspended(false);
    ASSERT_TRUE(PumpUntil([&] { return sizeOf() > kHeader + kept.size() + kQuarterSecond; }));
    ASSERT_TRUE(FMCaptureInfo->StopRecord());
    EXPECT_GE(WavSeconds(file), double(kept.size()) / kBytesPerSecond + 0.25);
    std::ifstream in(file, std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(all.compare(kHeader, kept.size(), kept), 0) << "the samples before the suspend were changed";
}

TEST_F(RecordingTest, ARecordingThatCannotStartSaysWhyAndTheRadioComesBack) {
    struct Case {
        const char* fault;
        std::vector<std::string> messages;
    } const cases[] = {
        {"fail cocreateinstance REGDB_E_CLASSNOTREG", {"Cannot write file..."}},
        {"fail queryinterface E_NOINTERFACE filter=filewriter iid=IBaseFilter", {"Cannot find write file interface..."}},
        {"fail addfilter E_FAIL filter=filewriter", {"Cannot add write file interface..."}},
        {"fail setfilename E_FAIL", {"Cannot set output filename..."}},
        {"fail connect E_FAIL", {"Cannot connect capture and wave output pin..."}},
        {"fail render E_FAIL filter=wavdest", {"Cannot re-capture wave file..."}},
        // The audio output is the second pin, so RenderFM has connected it; the later steps still run.
        {"pin capture in analogvideo Analog Video In\npin capture out audio Audio\n"
         "pin capture in analogaudio Analog Audio In\npin capture out video Capture\n"
         "fail disconnect E_FAIL filter=capture",
         {"Cannot disconnect audio pin...", "Cannot connect capture and wave output pin..."}},
    };
    for (const Case& c : cases) {
        StartRadio(std::string(c.fault) + "\n");
        TakeBoxTexts();
        EXPECT_FALSE(StartRecording()) << c.fault;
        EXPECT_FALSE(FMCaptureInfo->FRecording) << c.fault;
        EXPECT_EQ(TakeBoxTexts(), c.messages) << c.fault;
        EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsPlaying) << c.fault;
        DestroyEngine();
    }
}

TEST_F(RecordingTest, AFailedDetachSaysSoAndLeavesTheRadioStopped) {
    StartRadio("fail disconnect E_FAIL filter=wavdest\n");
    ASSERT_TRUE(StartRecording());
    EXPECT_FALSE(FMCaptureInfo->StopRecord());
    EXPECT_FALSE(FMCaptureInfo->FRecording);
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{"Cannot resume preview..."});
    EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsStopped);
    EXPECT_GE(WavSeconds(FMCaptureInfo->FFileName), 0);
}

TEST_F(RecordingTest, AFileWriterLeftByAFailedStartDoesNotBlockTheNext) {
    StartRadio("fail setfilename E_FAIL call=1\n");
    EXPECT_FALSE(StartRecording());
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{"Cannot set output filename..."});
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(PumpUntil([] { return SizeOf(FMCaptureInfo->FFileName) > kHeader; }));
    ASSERT_TRUE(FMCaptureInfo->StopRecord());
    EXPECT_GT(WavSeconds(FMCaptureInfo->FFileName), 0);
    EXPECT_TRUE(TakeBoxTexts().empty());
}

TEST_F(RecordingTest, AProgramKilledWhileRecordingLeavesAPlayableFile) {
    std::ofstream(FolderOf("card") + "/card.txt") << StandardCardLines << "station 99.9 tone\n";
    const std::string self = fs::read_symlink("/proc/self/exe");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(self.c_str(), self.c_str(), "--record-until-killed", FRecords.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    auto recording = [&] {
        for (const auto& entry : fs::directory_iterator(FRecords))
            if (entry.path().extension() == ".wav") return entry.path().string();
        return std::string();
    };
    // Killed once two seconds of sound are on disk.
    const bool recorded = pellumo::testing::WaitUntil(
        [&] { return !recording().empty() && SizeOf(recording()) > kHeader + 2 * kBytesPerSecond; },
        std::chrono::seconds(60));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(recorded) << "no two seconds of sound on disk";

    // The header was kept up: it counts whole frames the file holds, all but
    // the last second's at most, and sox reads the file.
    std::string bytes;
    {
        std::ifstream in(recording(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GE(bytes.size(), kHeader);
    uint32_t data = 0;
    std::memcpy(&data, bytes.data() + 40, 4);
    EXPECT_EQ(data % 4, 0u);
    EXPECT_LE(data, bytes.size() - kHeader);
    EXPECT_GE(data + kBytesPerSecond, bytes.size() - kHeader);
    FILE* pipe = popen(("sox --i -D '" + recording() + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
    pclose(pipe);
    EXPECT_NEAR(seconds, data / double(kBytesPerSecond), 0.001);
}

// ---- playback -------------------------------------------------------------------------------

TEST_F(RecordingTest, PlaybackOpensPlaysAndReportsTheDuration) {
    StartRadio();
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(PumpUntil([] { return SizeOf(FMCaptureInfo->FFileName) > kHeader + kBytesPerSecond; }));
    ASSERT_TRUE(FMCaptureInfo->StopRecord());
    FMCaptureInfo->SetSuspended(true);

    FMPlaybackInfo = new TFMPlaybackInfo(Owner);
    FMPlaybackInfo->SetFileName(FMCaptureInfo->FFileName);
    ASSERT_TRUE(FMPlaybackInfo->OpenFile());
    EXPECT_FALSE(FMPlaybackInfo->FPlaying);
    EXPECT_NEAR(FMPlaybackInfo->FGraph->Duration(), WavSeconds(FMCaptureInfo->FFileName) * 1000, 30);
    ASSERT_TRUE(FMPlaybackInfo->Play());
    EXPECT_TRUE(FMPlaybackInfo->FPlaying);
    EXPECT_TRUE(PumpUntil([] { return FMPlaybackInfo->FGraph->Position() > 100; }));
    ASSERT_TRUE(FMPlaybackInfo->Pause());
    EXPECT_FALSE(FMPlaybackInfo->FPlaying);
    EXPECT_TRUE(FMPlaybackInfo->Stop());

    // Another file that is no WAV: refused, and the flag waits for Play or Stop.
    ASSERT_TRUE(FMPlaybackInfo->Play());
    const std::string bogus = FRecords + "notes.wav";
    std::ofstream(bogus) << "not a wave file at all";
    FMPlaybackInfo->SetFileName(bogus);
    EXPECT_FALSE(FMPlaybackInfo->OpenFile());
    EXPECT_TRUE(FMPlaybackInfo->FPlaying);
    delete FMPlaybackInfo;
    FMPlaybackInfo = nullptr;
}

TEST_F(RecordingTest, APauseThatFailsLeavesTheFileCountedAsPlaying) {
    StartRadio("fail pause E_FAIL\n");
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(PumpUntil([] { return SizeOf(FMCaptureInfo->FFileName) > kHeader; }));
    ASSERT_TRUE(FMCaptureInfo->StopRecord());
    TFMPlaybackInfo playback(Owner);
    playback.SetFileName(FMCaptureInfo->FFileName);
    ASSERT_TRUE(playback.OpenFile());
    EXPECT_FALSE(playback.Pause());
    EXPECT_TRUE(playback.FPlaying);
}

TEST(FormatPlayTime, ShowsMinutesAndSecondsAndHoursFromOneOn) {
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"}, {65000, "01:05"}, {3725000, "01:02:05"}, {25 * 3600000.0, "01:00:00"}, {59900, "00:59"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(FormatPlayTime(ms / 86400000), text) << ms;
}

}  // namespace

int RecordUntilKilled(const char* folder) {
    vcl::TComponent owner(nullptr);
    TheMainInfo = new TMainInfo(&owner);
    FMCaptureInfo = new TFMCaptureInfo(&owner);
    TheMainInfo->FAudioPath = std::string(folder) + "/";
    if (!FMCaptureInfo->FindDevices() || !FMCaptureInfo->StartFM() || !FMCaptureInfo->SetFrequency(99900000)) return 2;
    FMCaptureInfo->Stop();
    if (!FMCaptureInfo->StartRecord()) return 3;
    for (;;) {  // the program's message loop, until it is killed
        vcl::Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the loop's idle step, not a wait
    }
}
