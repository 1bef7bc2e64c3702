// The voice object against the real espeak-ng, listening to what reaches
// ALSA: the default device is ALSA's file plugin in a private configuration,
// so every sample played is appended to one file.
#include "sapi/SpeechEngine.h"
#include "sapi/SpeechLib.h"
#include "tests/support/TestWorld.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using pellumo::sapi::ChooseVoices;
using pellumo::sapi::EspeakVoice;
using pellumo::testing::WaitUntil;
using pellumo::sapi::LocaleLanguage;
using pellumo::sapi::VoiceInfo;
namespace fs = std::filesystem;

// Sets up one folder for all tests and an ALSA configuration whose default device passes the raw
// samples to a file and sends the audio on to a null device; LANG=C and the cleared speech
// variables give each test the same starting point.
class SpeechWorld : public ::testing::Environment {
public:
    void SetUp() override {
        world = std::make_unique<pellumo::testing::TestWorld>("sapi");
        sound = world->Folder() + "/sound.raw";
        const std::string config = world->Folder() + "/asound.conf";
        // A file name that starts with | makes ALSA's file plugin pipe the samples to that
        // command; cat appends them, so sound.raw only grows, and the tests measure differences
        // from a size taken before they speak.
        std::ofstream(config) << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"|cat >> " << sound
                              << "\"\n  format \"raw\"\n}\n";
        ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
        ::setenv("LANG", "C", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::unsetenv("PELLUMO_SPEECH");
        ::unsetenv("PELLUMO_SPEECH_VOICES");
    }
    void TearDown() override { world.reset(); }
    // Static, so the free helpers and the tests below can reach the folder and the sound path
    // without holding the environment object.
    static inline std::unique_ptr<pellumo::testing::TestWorld> world;
    static inline std::string sound;
};
// gtest takes ownership of the environment and runs its SetUp before the first test.
const auto* const kWorld = ::testing::AddGlobalTestEnvironment(new SpeechWorld);

// Before anything has been played, the file does not exist yet; that counts as 0 bytes.
uintmax_t SoundBytes() {
    std::error_code error;
    const uintmax_t size = fs::file_size(SpeechWorld::sound, error);
    return error ? 0 : size;
}

// Reads 16-bit samples in native byte order; any sample beyond ±1000 counts as audible speech, so
// a file of near-silence fails; the whole file is scanned, not just the latest speech.
bool SoundHasSignal() {
    std::ifstream in(SpeechWorld::sound, std::ios::binary);
    int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
        if (sample > 1000 || sample < -1000) return true;
    }
    return false;
}

// A text of many minutes of speech.
std::string LongText() {
    // 400 sentences of 11 words each, 4400 words in all.
    std::string text;
    for (int i = 0; i < 400; ++i) text += "The quick brown fox jumps over the lazy dog again and again. ";
    return text;
}

// 44100 bytes per second, used to turn byte counts into seconds.
constexpr uintmax_t kBytesPerSecond = 22050 * 2;  // espeak-ng's rate, 16-bit mono

TEST(VoiceChoice, LanguageAndNamedVoices) {
    // The ids are given in no sorted order, so the expected results also check the order of the
    // output.
    const std::vector<EspeakVoice> all = {
        {"gmw/en-US", "English (America)", {"en-us", "en"}},
        {"gmw/de", "German", {"de"}},
        {"gmw/en", "English (Great Britain)", {"en-gb", "en"}},
        {"gmw/de-CH", "German (Switzerland)", {"de-ch"}},
        {"roa/fr", "French", {"fr-fr", "fr"}},
    };
    struct Case {
        std::string language, named;
        std::vector<std::string> ids;
    };
    // For a language alone, the voices come back sorted by id, not in their input order; a named
    // list keeps its own order, trims spaces, matches a name, an id or a language code, and skips
    // unknown or empty entries; a named list that matches nothing gives no voices at all.
    const Case cases[] = {
        {"de", "", {"gmw/de", "gmw/de-CH"}},
        {"en", "", {"gmw/en", "gmw/en-US"}},
        {"zu", "", {"gmw/en", "gmw/en-US"}},  // no voice of its own: English
        {"de", "French, gmw/en-US,nobody,,de-ch", {"roa/fr", "gmw/en-US", "gmw/de-CH"}},
        {"de", "nobody", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        for (const VoiceInfo& voice : ChooseVoices(all, c.language, c.named)) ids.push_back(voice.id);
        EXPECT_EQ(ids, c.ids) << c.language << " / " << c.named;
    }
}

TEST(VoiceChoice, LanguageOfTheLocale) {
    const struct {
        const char *all, *lang, *language;
    } cases[] = {
        {"", "de_DE.UTF-8", "de"}, {"pt_BR", "de_DE", "pt"}, {"", "C", "en"},      {"", "POSIX", "en"},
        {"", "C.UTF-8", "en"},     {"", "", "en"},           {"", "fr@euro", "fr"}, {"", "1234", "en"},
    };
    for (const auto& c : cases) {
        ::setenv("LC_ALL", c.all, 1);
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(LocaleLanguage(), c.language) << c.all << " / " << c.lang;
    }
    ::unsetenv("LC_ALL");
    ::setenv("LANG", "C", 1);
}

// Under LANG=C every voice listed is English; Item refuses an index on either side of the range; a
// second object must list the same descriptions in the same order.
TEST(SpVoice, EnglishVoicesOfEspeakInAStableOrder) {
    TSpVoice first(nullptr);
    auto voices = first.GetVoices("", "");
    ASSERT_GE(voices->Count(), 1);
    std::vector<std::string> names;
    for (int i = 0; i < voices->Count(); ++i) names.push_back(voices->Item(i)->GetDescription(0));
    for (const std::string& name : names) EXPECT_NE(name.find("English"), std::string::npos) << name;
    EXPECT_THROW(voices->Item(voices->Count()), vcl::EOleSysError);
    EXPECT_THROW(voices->Item(-1), vcl::EOleSysError);
    // The first object is disconnected before the second is made.
    first.Disconnect();

    TSpVoice second(nullptr);
    auto again = second.GetVoices("", "");
    ASSERT_EQ(again->Count(), static_cast<int>(names.size()));
    for (int i = 0; i < again->Count(); ++i) EXPECT_EQ(again->Item(i)->GetDescription(0), names[i]);
    // The selected voice is the one set.
    second.SetVoice(again->Item(again->Count() - 1).Get());
    EXPECT_EQ(second.Voice()->GetDescription(0), names.back());
}

TEST(SpVoice, SpeechReachesAlsaAndFollowsTheRate) {
    TSpVoice voice(nullptr);
    voice.SetRate(-5);
    const uintmax_t before = SoundBytes();
    voice.Speak("Press the key on the remote control.", 0);  // returns once spoken
    // The bytes that the slow sentence added must last more than one second of audio.
    const uintmax_t slow = SoundBytes() - before;
    EXPECT_GT(slow, kBytesPerSecond);
    EXPECT_TRUE(SoundHasSignal());

    voice.SetRate(5);
    EXPECT_EQ(voice.Rate(), 5);
    voice.Speak("Press the key on the remote control.", 0);
    // Both earlier sizes are subtracted, leaving only the fast sentence; fast * 3 < slow * 2 means
    // the fast sentence used less than two thirds of the slow one's bytes.
    const uintmax_t fast = SoundBytes() - before - slow;
    EXPECT_GT(fast, kBytesPerSecond / 2);
    EXPECT_LT(fast * 3, slow * 2);  // a third of the speed is far longer

    // 11 is outside the rates the voice accepts, and the flag value 4 is refused as well.
    EXPECT_THROW(voice.SetRate(11), vcl::EOleSysError);
    EXPECT_THROW(voice.Speak("x", 4), vcl::EOleSysError);
}

TEST(SpVoice, PurgeStopsTheSpeechAndTheNextTextStartsFromItsBeginning) {
    TSpVoice voice(nullptr);
    const uintmax_t before = SoundBytes();
    voice.Speak(LongText(), SVSFlagsAsync);  // half an hour of speech: returns at once
    // Waits until audio actually arrives, so the purge below interrupts speech that is already
    // playing.
    ASSERT_TRUE(WaitUntil([&] { return SoundBytes() > before; }));
    // Empty text with the purge flag only stops what is queued or playing.
    voice.Speak("", SVSFPurgeBeforeSpeak);
    const uintmax_t purged = SoundBytes();
    voice.Speak("Channel up.", SVSFPurgeBeforeSpeak);  // waits until spoken
    // The long text stopped far before its end, and the short one was heard.
    EXPECT_LT(SoundBytes() - before, 60 * kBytesPerSecond);
    EXPECT_GT(SoundBytes() - purged, kBytesPerSecond / 2);
}

TEST(SpVoice, DestroyedWhileSpeakingEndsItsSpeech) {
    const uintmax_t before = SoundBytes();
    auto* voice = new TSpVoice(nullptr);
    voice->Speak(LongText(), SVSFlagsAsync);
    // Deleting the object only once audio flows tests stopping a running speech thread, not one
    // that has not started yet.
    ASSERT_TRUE(WaitUntil([&] { return SoundBytes() > before; }));
    delete voice;  // the speech thread ends; no hang, no crash
    EXPECT_LT(SoundBytes() - before, 60 * kBytesPerSecond);
}

// With PELLUMO_SPEECH=none, SetRate and GetVoices both throw; the variable is cleared afterwards,
// so later tests are not affected.
TEST(SpVoice, NoSpeechEngine) {
    ::setenv("PELLUMO_SPEECH", "none", 1);
    TSpVoice voice(nullptr);
    EXPECT_THROW(voice.SetRate(-3), vcl::EOleSysError);
    EXPECT_THROW(voice.GetVoices("", ""), vcl::EOleSysError);
    ::unsetenv("PELLUMO_SPEECH");
}

// A choice that leaves the programs without speech is named on stderr, and
// only once however often a voice object is made.
TEST(SpVoice, AChoiceThatGivesNoSpeechIsNamedOnce) {
    // The four values run in one process, and both "bogus" and "Espeak" are printed, so "once"
    // holds for each value and not once per process; "none" is a valid choice and prints nothing;
    // the names are case-sensitive.
    const struct {
        const char* speech;
        const char* named;  // nullptr: nothing is printed
    } cases[] = {
        {"bogus", "PELLUMO_SPEECH=bogus is not one of espeak, none, log:FILE; no speech"},
        {"none", nullptr},
        {"Espeak", "PELLUMO_SPEECH=Espeak is not one of espeak, none, log:FILE; no speech"},
        {"log:", "PELLUMO_SPEECH=log: is not one of espeak, none, log:FILE; no speech"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speech);
        ::setenv("PELLUMO_SPEECH", c.speech, 1);
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < 2; ++i) {
            TSpVoice voice(nullptr);
            EXPECT_THROW(voice.SetRate(-3), vcl::EOleSysError);
        }
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, c.named ? "pellumo: " + std::string(c.named) + "\n" : "");
    }
    ::unsetenv("PELLUMO_SPEECH");
}

TEST(SpVoice, ARecordingLogThatCannotBeWrittenIsNamedOnce) {
    const std::string folder = SpeechWorld::world->Folder();
    ASSERT_TRUE(fs::create_directory(folder + "/a folder"));
    // The expected reasons are the system's error texts for a missing folder and for a path that
    // is a directory.
    const struct {
        std::string log;
        const char* reason;
    } cases[] = {
        {folder + "/missing/speech.log", "No such file or directory"},
        {folder + "/a folder", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        ::setenv("PELLUMO_SPEECH", ("log:" + c.log).c_str(), 1);
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < 2; ++i) {
            TSpVoice voice(nullptr);
            // A voice is selected first, so the failure comes from the log and not from a missing
            // voice; Speak throws every time, but the log is named only once.
            voice.SetVoice(voice.GetVoices("", "")->Item(0).Get());
            EXPECT_THROW(voice.Speak("Play.", SVSFlagsAsync), vcl::EOleSysError);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "pellumo: the speech log " + c.log + " (PELLUMO_SPEECH) cannot be written: " + c.reason +
                      "; nothing is logged\n");
    }
    ::unsetenv("PELLUMO_SPEECH");
}

// The named voices are trimmed into three; each Speak logs its number, the voice name and the text
// with newline and tab escaped; the purge with empty text is logged as entry 2, and the rate does
// not appear in the log.
TEST(SpVoice, RecordingEngineLogsEachSpeak) {
    const std::string log = SpeechWorld::world->Folder() + "/speech.log";
    ::setenv("PELLUMO_SPEECH", ("log:" + log).c_str(), 1);
    ::setenv("PELLUMO_SPEECH_VOICES", "Anna, Bert,Carl", 1);
    {
        TSpVoice voice(nullptr);
        voice.SetRate(-3);
        auto voices = voice.GetVoices("", "");
        ASSERT_EQ(voices->Count(), 3);
        EXPECT_EQ(voices->Item(2)->GetDescription(0), "Carl");
        voice.SetVoice(voices->Item(1).Get());
        voice.Speak("Play.\nStarts\tthe tape.", SVSFlagsAsync);
        voice.Speak("", SVSFPurgeBeforeSpeak);
    }
    ::unsetenv("PELLUMO_SPEECH");
    ::unsetenv("PELLUMO_SPEECH_VOICES");
    // The log is read only after the voice object has been destroyed at the end of the block.
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_EQ(text.str(), "1\tBert\tPlay.\\nStarts\\tthe tape.\n2\tBert\t\n");
}

// Without named voices the log has a voice of its own, so a program that
// selects the first installed voice before speaking still speaks.
TEST(SpVoice, RecordingEngineWithoutNamedVoicesHasOne) {
    const std::string log = SpeechWorld::world->Folder() + "/unnamed.log";
    ::setenv("PELLUMO_SPEECH", ("log:" + log).c_str(), 1);
    // An unset list, an empty list and a list of only a separator and spaces must each give the
    // single voice named Log.
    for (const char* named : {static_cast<const char*>(nullptr), "", " , "}) {
        if (named) ::setenv("PELLUMO_SPEECH_VOICES", named, 1);
        else ::unsetenv("PELLUMO_SPEECH_VOICES");
        // The log is deleted, so each round's content is checked on its own.
        std::remove(log.c_str());
        {
            TSpVoice voice(nullptr);
            auto voices = voice.GetVoices("", "");
            ASSERT_EQ(voices->Count(), 1) << (named ? named : "unset");
            voice.SetVoice(voices->Item(0).Get());
            voice.Speak("Record.", SVSFlagsAsync);
        }
        std::stringstream text;
        text << std::ifstream(log).rdbuf();
        EXPECT_EQ(text.str(), "1\tLog\tRecord.\n") << (named ? named : "unset");
    }
    ::unsetenv("PELLUMO_SPEECH");
    ::unsetenv("PELLUMO_SPEECH_VOICES");
}

}  // namespace
