// SAPI 5 text-to-speech as the suite calls it: the voice object SpVoice
// (ISpeechVoice) with Rate, Voice, GetVoices and Speak, the voice list
// ISpeechObjectTokens and the voice token ISpeechObjectToken.
//
// Behind it stands espeak-ng, chosen by PELLUMO_SPEECH: "espeak" (the
// default), "none" (no speech engine: the voice object cannot be created) or
// "log:FILE" (a recording engine that appends each Speak's flags and text to
// FILE). The installed voices are espeak-ng's voices of the user's language,
// or those PELLUMO_SPEECH_VOICES names (comma-separated).
//
// Every failure is raised as vcl::EOleSysError, as a failed call of an
// automation interface is.
#pragma once

#include "com/Unknwn.h"
#include "vcl/Classes.h"
#include "vcl/ComObj.h"

#include <string>

// Flags of ISpeechVoice::Speak.
enum SpeechVoiceSpeakFlags : uint32_t {
    // Speak returns at once; the voice speaks in the background.
    SVSFlagsAsync = 1,
    // Everything queued or being spoken is discarded first; with an empty
    // text this only stops the speech.
    SVSFPurgeBeforeSpeak = 2,
};

inline constexpr IID IID_ISpeechObjectToken = PellumoGuid(0x501);
inline constexpr IID IID_ISpeechObjectTokens = PellumoGuid(0x502);
inline constexpr IID IID_ISpeechVoice = PellumoGuid(0x503);

// One installed voice.
struct ISpeechObjectToken : IUnknown {
    // The voice's display name; Locale 0 is the default language.
    virtual std::string GetDescription(int Locale = 0) = 0;
};

// A list of voices, Item(0) to Item(Count() - 1).
struct ISpeechObjectTokens : IUnknown {
    virtual int Count() = 0;
    // Raises EOleSysError for an index outside the list.
    virtual ComPtr<ISpeechObjectToken> Item(int Index) = 0;
};

struct ISpeechVoice : IUnknown {
    // -10 (slowest) to 10 (fastest); 0 is the voice's normal speed.
    virtual int Rate() = 0;
    virtual void SetRate(int Value) = 0;
    // The voice that speaks.
    virtual ComPtr<ISpeechObjectToken> Voice() = 0;
    virtual void SetVoice(ISpeechObjectToken* Value) = 0;
    // The installed voices that have every attribute of RequiredAttributes;
    // empty texts give every installed voice.
    virtual ComPtr<ISpeechObjectTokens> GetVoices(const std::string& RequiredAttributes,
                                                  const std::string& OptionalAttributes) = 0;
    // Speaks Text (UTF-8); returns the number of the stream it queued.
    virtual int Speak(const std::string& Text, uint32_t Flags) = 0;
};

// The voice object as a component: it is not connected when created and
// connects on first use, to the engine already running in this program or a
// new one. Connecting fails (EOleSysError) when there is no speech engine.
class TSpVoice : public vcl::TComponent {
public:
    explicit TSpVoice(vcl::TComponent* AOwner);
    ~TSpVoice() override;

    void Connect();
    void Disconnect();
    // Connects when not yet connected.
    ISpeechVoice* DefaultInterface();

    int Rate() { return DefaultInterface()->Rate(); }
    void SetRate(int Value) { DefaultInterface()->SetRate(Value); }
    ComPtr<ISpeechObjectToken> Voice() { return DefaultInterface()->Voice(); }
    void SetVoice(ISpeechObjectToken* Value) { DefaultInterface()->SetVoice(Value); }
    ComPtr<ISpeechObjectTokens> GetVoices(const std::string& RequiredAttributes,
                                          const std::string& OptionalAttributes) {
        return DefaultInterface()->GetVoices(RequiredAttributes, OptionalAttributes);
    }
    int Speak(const std::string& Text, uint32_t Flags) { return DefaultInterface()->Speak(Text, Flags); }

private:
    ComPtr<ISpeechVoice> FIntf;
};
