// The speech engine behind SpVoice: one per program, shared by every voice
// object while one exists. It is chosen by PELLUMO_SPEECH (see SpeechLib.h).
//
// The espeak-ng engine synthesizes on a speech thread of its own into a
// callback and plays the samples through our ALSA output, so Speak never
// waits for the sound and a purge stops the sound at once. The recording
// engine ("log:FILE") appends each Speak to FILE and says nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellumo::sapi {

struct VoiceInfo {
    std::string description;  // display name
    std::string id;           // the engine's name for it
};

// A failure of the engine, with the HRESULT the caller reports.
struct SpeechError : std::runtime_error {
    SpeechError(const std::string& text, int32_t hr) : std::runtime_error(text), code(hr) {}
    int32_t code;
};

class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    // The installed voices, in a stable order.
    virtual const std::vector<VoiceInfo>& voices() const = 0;
    // Queues Text for owner (a voice object) with the voice and rate
    // (-10..10); purge first discards owner's queued and sounding speech;
    // wait blocks until this text has been spoken. Returns the stream number.
    virtual int speak(const void* owner, const std::string& text, const VoiceInfo& voice, int rate, uint32_t flags,
                      bool purge, bool wait) = 0;
    // Discards owner's speech (when its voice object goes away).
    virtual void purge(const void* owner) = 0;

    // The engine running in this program, or a new one by PELLUMO_SPEECH;
    // SpeechError when there is none.
    static std::shared_ptr<SpeechEngine> Running();
};

// The installed voices for a language and a PELLUMO_SPEECH_VOICES value,
// chosen from espeak-ng's voices (identifier, name, languages); exposed for tests.
struct EspeakVoice {
    std::string identifier;
    std::string name;
    std::vector<std::string> languages;
};
std::vector<VoiceInfo> ChooseVoices(const std::vector<EspeakVoice>& all, const std::string& language,
                                    const std::string& named);
// The language of the user's locale ("de" for "de_DE.UTF-8"); "en" when it names none.
std::string LocaleLanguage();

}  // namespace pellumo::sapi
