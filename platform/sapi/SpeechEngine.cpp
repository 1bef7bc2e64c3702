#include "sapi/SpeechEngine.h"

#include "audio/PcmOutput.h"
#include "win32/textcodec.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

namespace pellumo::sapi {
namespace {

constexpr int32_t kClassNotRegistered = static_cast<int32_t>(0x80040154);
constexpr int32_t kFail = static_cast<int32_t>(0x80004005);

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string name = Trim(list.substr(start, comma - start));
        if (!name.empty()) names.push_back(name);
        start = comma + 1;
    }
    return names;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A choice that leaves the programs without speech is named on stderr, once:
// the engine is made anew whenever a voice object comes after the last one
// went, and a silent panel would leave the user guessing why.
void NameOnce(const std::string& line) {
    static std::mutex lock;
    static std::set<std::string> named;
    std::lock_guard<std::mutex> guard(lock);
    if (named.insert(line).second) std::fprintf(stderr, "pellumo: %s\n", line.c_str());
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}


// SAPI's rate steps: +10 is three times as fast, -10 a third; espeak-ng
// speaks 175 words a minute normally.
int WordsPerMinute(int rate) {
    const double wpm = espeakRATE_NORMAL * std::pow(3.0, rate / 10.0);
    return std::clamp(static_cast<int>(std::lround(wpm)), espeakRATE_MINIMUM, espeakRATE_MAXIMUM);
}

// ---- espeak-ng, set up once per program --------------------------------------------

struct Espeak {
    int sampleRate = 0;
    std::vector<EspeakVoice> voices;
};

const Espeak& EspeakLibrary() {
    static Espeak library;
    static std::once_flag once;
    std::call_once(once, [] {
        // Retrieval mode: the samples come to our callback, we play them.
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate <= 0) return;
        library.sampleRate = rate;
        const espeak_VOICE** list = espeak_ListVoices(nullptr);
        for (size_t i = 0; list && list[i]; ++i) {
            EspeakVoice voice;
            voice.identifier = list[i]->identifier ? list[i]->identifier : "";
            voice.name = list[i]->name ? list[i]->name : "";
            // A priority byte, then a language name, until a zero priority.
            for (const char* p = list[i]->languages; p && *p; p += std::strlen(p + 1) + 2) {
                voice.languages.emplace_back(p + 1);
            }
            if (!voice.identifier.empty()) library.voices.push_back(std::move(voice));
        }
    });
    return library;
}

// ---- the espeak-ng engine -----------------------------------------------------------

class EspeakEngine : public SpeechEngine {
public:
    EspeakEngine(int sampleRate, std::vector<VoiceInfo> voices)
        : FSampleRate(sampleRate), FVoices(std::move(voices)), FThread([this] { Run(); }) {}

    ~EspeakEngine() override {
        {
            std::lock_guard<std::mutex> guard(FLock);
            FStopping = true;
            FQueue.clear();
            SilenceLocked();
        }
        FWake.notify_all();
        FThread.join();
    }

    const std::vector<VoiceInfo>& voices() const override { return FVoices; }

    int speak(const void* owner, const std::string& text, const VoiceInfo& voice, int rate, uint32_t,
              bool purgeFirst, bool wait) override {
        std::unique_lock<std::mutex> guard(FLock);
        if (purgeFirst) PurgeLocked(owner);
        if (text.empty()) return 0;
        const int stream = ++FLastStream;
        // Bytes that are not UTF-8 become '?', so the synthesizer never reads
        // past a broken sequence.
        FQueue.push_back(Item{owner, win32::text::ReplaceInvalidUtf8(text, "?"), voice.id, rate, stream});
        FWake.notify_all();
        if (wait) {
            FDone.wait(guard, [&] {
                return FStopping || (FSoundingStream != stream &&
                                     std::none_of(FQueue.begin(), FQueue.end(),
                                                  [&](const Item& item) { return item.stream == stream; }));
            });
        }
        return stream;
    }

    void purge(const void* owner) override {
        std::lock_guard<std::mutex> guard(FLock);
        PurgeLocked(owner);
    }

private:
    struct Item {
        const void* owner;
        std::string text;
        std::string voiceId;
        int rate;
        int stream;
    };

    struct Sounding {
        EspeakEngine* engine;
        audio::PcmOutput* output;
        unsigned generation;
    };

    void PurgeLocked(const void* owner) {
        std::erase_if(FQueue, [&](const Item& item) { return item.owner == owner; });
        if (FSoundingStream != 0 && FSoundingOwner == owner) SilenceLocked();
        FDone.notify_all();
    }

    // Stops the sounding text: the synthesizer gives up at its next buffer
    // and the output throws away what it holds.
    void SilenceLocked() {
        FGeneration.fetch_add(1);
        if (FOutput) FOutput->drop();
    }

    static int Synthesized(short* samples, int count, espeak_EVENT* events) {
        const auto* sounding = static_cast<const Sounding*>(events ? events->user_data : nullptr);
        if (!sounding) return 0;
        if (sounding->generation != sounding->engine->FGeneration.load()) return 1;  // purged: stop
        if (samples && count > 0) sounding->output->write(samples, static_cast<size_t>(count));
        return sounding->generation != sounding->engine->FGeneration.load() ? 1 : 0;
    }

    void Run() {
        espeak_SetSynthCallback(Synthesized);
        std::unique_lock<std::mutex> guard(FLock);
        for (;;) {
            FWake.wait(guard, [&] { return FStopping || !FQueue.empty(); });
            if (FStopping) break;
            Item item = std::move(FQueue.front());
            FQueue.pop_front();
            FSoundingOwner = item.owner;
            FSoundingStream = item.stream;
            const unsigned generation = FGeneration.load();
            guard.unlock();
            Say(item, generation);
            guard.lock();
            FSoundingOwner = nullptr;
            FSoundingStream = 0;
            FDone.notify_all();
        }
        FDone.notify_all();
    }

    // One text, start to end, on the speech thread.
    void Say(const Item& item, unsigned generation) {
        audio::PcmOutput output(static_cast<unsigned>(FSampleRate), 1);
        {
            std::lock_guard<std::mutex> guard(FLock);
            if (generation != FGeneration.load()) return;
            FOutput = &output;
        }
        espeak_SetVoiceByName(item.voiceId.c_str());
        espeak_SetParameter(espeakRATE, WordsPerMinute(item.rate), 0);
        Sounding sounding{this, &output, generation};
        espeak_Synth(item.text.c_str(), item.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                     &sounding);
        if (generation == FGeneration.load()) {
            // Closing the device drops what it still holds: a little silence
            // after the text lets the last word sound out.
            const std::vector<int16_t> tail(static_cast<size_t>(FSampleRate / 4), 0);
            output.write(tail.data(), tail.size());
        }
        std::lock_guard<std::mutex> guard(FLock);
        FOutput = nullptr;
    }

    const int FSampleRate;
    const std::vector<VoiceInfo> FVoices;
    std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FDone;
    std::deque<Item> FQueue;
    bool FStopping = false;
    int FLastStream = 0;
    const void* FSoundingOwner = nullptr;
    int FSoundingStream = 0;
    audio::PcmOutput* FOutput = nullptr;
    std::atomic<unsigned> FGeneration{0};
    std::thread FThread;  // last: starts once everything above exists
};

// ---- the recording engine -----------------------------------------------------------

// The recording engine's voice when PELLUMO_SPEECH_VOICES names none.
constexpr const char* kLogVoice = "Log";

class LogEngine : public SpeechEngine {
public:
    LogEngine(std::string file, std::vector<VoiceInfo> voices) : FFile(std::move(file)), FVoices(std::move(voices)) {}

    const std::vector<VoiceInfo>& voices() const override { return FVoices; }

    // One line per call: flags, the voice's description and the text, by tabs;
    // line breaks and tabs in the text written as \n, \r and \t.
    int speak(const void*, const std::string& text, const VoiceInfo& voice, int, uint32_t flags, bool, bool) override {
        std::string line = std::to_string(flags) + "\t" + voice.description + "\t";
        for (char c : text) {
            if (c == '\n') line += "\\n";
            else if (c == '\r') line += "\\r";
            else if (c == '\t') line += "\\t";
            else line += c;
        }
        line += '\n';
        std::lock_guard<std::mutex> guard(FLock);
        // One write with O_APPEND, so the lines of several programs never
        // interleave; a pipe nobody reads is refused, not waited for.
        const int fd = ::open(FFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        const bool written = fd >= 0 && WriteAll(fd, line);
        const int error = errno;
        if (fd >= 0) ::close(fd);
        if (!written) {
            NameOnce("the speech log " + FFile + " (PELLUMO_SPEECH) cannot be written: " + std::strerror(error) +
                     "; nothing is logged");
            throw SpeechError("Cannot write the speech log " + FFile, kFail);
        }
        return text.empty() ? 0 : ++FLastStream;
    }

    void purge(const void*) override {}

private:
    const std::string FFile;
    const std::vector<VoiceInfo> FVoices;
    std::mutex FLock;
    int FLastStream = 0;
};

std::shared_ptr<SpeechEngine> CreateEngine() {
    const std::string choice = Env("PELLUMO_SPEECH");
    if (choice.rfind("log:", 0) == 0 && choice.size() > 4) {
        std::vector<VoiceInfo> voices;
        for (const std::string& name : SplitNames(Env("PELLUMO_SPEECH_VOICES"))) voices.push_back({name, name});
        // Without voices every Speak would fail: the log has one of its own.
        if (voices.empty()) voices.push_back({kLogVoice, kLogVoice});
        return std::make_shared<LogEngine>(choice.substr(4), std::move(voices));
    }
    if (!choice.empty() && choice != "espeak") {
        // An unknown choice gives no speech rather than a guess.
        if (choice != "none") NameOnce("PELLUMO_SPEECH=" + choice + " is not one of espeak, none, log:FILE; no speech");
        throw SpeechError("Class not registered", kClassNotRegistered);
    }
    const Espeak& library = EspeakLibrary();
    if (library.sampleRate <= 0) throw SpeechError("Class not registered", kClassNotRegistered);
    return std::make_shared<EspeakEngine>(
        library.sampleRate, ChooseVoices(library.voices, LocaleLanguage(), Env("PELLUMO_SPEECH_VOICES")));
}

}  // namespace

std::string LocaleLanguage() {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = Env(name);
        if (!locale.empty()) break;
    }
    const std::string language = Lower(locale.substr(0, locale.find_first_of("_.@-")));
    const bool letters = language.size() >= 2 && language.size() <= 3 &&
                         std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return letters ? language : "en";
}

std::vector<VoiceInfo> ChooseVoices(const std::vector<EspeakVoice>& all, const std::string& language,
                                    const std::string& named) {
    std::vector<VoiceInfo> chosen;
    if (!named.empty()) {
        // As named, in that order: by identifier, name or language.
        for (const std::string& name : SplitNames(named)) {
            const std::string wanted = Lower(name);
            const auto match = std::find_if(all.begin(), all.end(), [&](const EspeakVoice& voice) {
                if (Lower(voice.identifier) == wanted || Lower(voice.name) == wanted) return true;
                return std::any_of(voice.languages.begin(), voice.languages.end(),
                                   [&](const std::string& l) { return Lower(l) == wanted; });
            });
            if (match != all.end()) chosen.push_back({match->name, match->identifier});
        }
        return chosen;
    }
    // The language's own voice first, then its regional ones, by identifier.
    std::vector<std::pair<int, const EspeakVoice*>> found;
    for (const EspeakVoice& voice : all) {
        int rank = -1;
        for (const std::string& tag : voice.languages) {
            const std::string lower = Lower(tag);
            if (lower == language) rank = 0;
            else if (rank < 0 && lower.substr(0, lower.find('-')) == language) rank = 1;
        }
        if (rank >= 0) found.push_back({rank, &voice});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second->identifier < b.second->identifier;
    });
    for (const auto& [rank, voice] : found) chosen.push_back({voice->name, voice->identifier});
    if (chosen.empty() && language != "en") return ChooseVoices(all, "en", "");
    return chosen;
}

std::shared_ptr<SpeechEngine> SpeechEngine::Running() {
    static std::mutex lock;
    static std::weak_ptr<SpeechEngine> running;
    std::lock_guard<std::mutex> guard(lock);
    if (auto engine = running.lock()) return engine;
    auto engine = CreateEngine();
    running = engine;
    return engine;
}

}  // namespace pellumo::sapi
