// The voice object and its tokens over the program's speech engine.
#include "sapi/SpeechLib.h"

#include "sapi/SpeechEngine.h"

#include <memory>
#include <vector>

namespace {

using pellumo::sapi::SpeechEngine;
using pellumo::sapi::SpeechError;
using pellumo::sapi::VoiceInfo;

// Turns an engine error into the OLE exception type, keeping its message and code, so callers see
// one kind of failure.
[[noreturn]] void Fail(const SpeechError& error) { throw vcl::EOleSysError(error.what(), error.code); }

// SetVoice recognises a token only by this class, so a token carries its own copy of the voice it
// names.
class SpObjectToken : public TComObject<ISpeechObjectToken, IID_ISpeechObjectToken> {
public:
    explicit SpObjectToken(VoiceInfo info) : Info(std::move(info)) {}
    std::string GetDescription(int) override { return Info.description; }
    const VoiceInfo Info;
};

class SpObjectTokens : public TComObject<ISpeechObjectTokens, IID_ISpeechObjectTokens> {
public:
    // Copies the list, so tokens handed out later stay the same however the caller's vector
    // changes.
    explicit SpObjectTokens(const std::vector<VoiceInfo>& voices) : FVoices(voices) {}
    int Count() override { return static_cast<int>(FVoices.size()); }
    // An index outside 0..Count()-1 gives E_INVALIDARG. Each call builds a new token from a copy
    // of the voice.
    ComPtr<ISpeechObjectToken> Item(int Index) override {
        if (Index < 0 || Index >= Count()) throw vcl::EOleSysError("The parameter is incorrect", E_INVALIDARG);
        return ComPtr<ISpeechObjectToken>::Attach(new SpObjectToken(FVoices[static_cast<size_t>(Index)]));
    }

private:
    const std::vector<VoiceInfo> FVoices;
};

class SpVoiceObject : public TComObject<ISpeechVoice, IID_ISpeechVoice> {
public:
    explicit SpVoiceObject(std::shared_ptr<SpeechEngine> engine) : FEngine(std::move(engine)) {
        // The engine's first voice is the default. With no voices, FVoice keeps an empty id, and
        // Speak then refuses non-empty text.
        if (!FEngine->voices().empty()) FVoice = FEngine->voices().front();
    }
    // The engine is shared, so it matches this object's queued or sounding text by its pointer and
    // drops it.
    ~SpVoiceObject() override { FEngine->purge(this); }

    int Rate() override { return FRate; }
    void SetRate(int Value) override {
        // The engine turns this -10..10 step into a speaking speed.
        if (Value < -10 || Value > 10) throw vcl::EOleSysError("The parameter is incorrect", E_INVALIDARG);
        FRate = Value;
    }
    ComPtr<ISpeechObjectToken> Voice() override {
        return ComPtr<ISpeechObjectToken>::Attach(new SpObjectToken(FVoice));
    }
    // Only a token of this engine selects a voice; nullptr is the default one.
    void SetVoice(ISpeechObjectToken* Value) override {
        if (!Value) {
            FVoice = FEngine->voices().empty() ? VoiceInfo{} : FEngine->voices().front();
            return;
        }
        // A token from another source cannot supply a VoiceInfo, so it is refused.
        const auto* token = dynamic_cast<SpObjectToken*>(Value);
        if (!token) throw vcl::EOleSysError("The parameter is incorrect", E_INVALIDARG);
        FVoice = token->Info;
    }
    ComPtr<ISpeechObjectTokens> GetVoices(const std::string& RequiredAttributes, const std::string&) override {
        // No voice has attributes to ask for; a requirement finds none.
        std::vector<VoiceInfo> voices;
        if (RequiredAttributes.empty()) voices = FEngine->voices();
        return ComPtr<ISpeechObjectTokens>::Attach(new SpObjectTokens(voices));
    }
    int Speak(const std::string& Text, uint32_t Flags) override {
        // Any bit other than the asynchronous and purge flags gives E_INVALIDARG.
        if (Flags & ~uint32_t{SVSFlagsAsync | SVSFPurgeBeforeSpeak}) {
            throw vcl::EOleSysError("The parameter is incorrect", E_INVALIDARG);
        }
        // Empty text passes even without a voice, so Speak with only the purge flag can still
        // clear pending speech.
        if (!Text.empty() && FVoice.id.empty()) throw vcl::EOleSysError("No voice installed", E_FAIL);
        try {
            // Without the asynchronous flag the engine is told to wait, so the call returns only
            // once its stream has finished or been purged. The result is the stream number.
            return FEngine->speak(this, Text, FVoice, FRate, Flags, (Flags & SVSFPurgeBeforeSpeak) != 0,
                                  (Flags & SVSFlagsAsync) == 0);
        } catch (const SpeechError& error) {
            Fail(error);
        }
    }

private:
    const std::shared_ptr<SpeechEngine> FEngine;
    int FRate = 0;
    VoiceInfo FVoice;
};

}  // namespace

TSpVoice::TSpVoice(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}

TSpVoice::~TSpVoice() { Disconnect(); }

void TSpVoice::Connect() {
    // Calling Connect again while an interface is held does nothing.
    if (FIntf) return;
    try {
        // SpeechEngine::Running returns the engine shared by the live voice objects, making it
        // first if none exists. A failure to make it, such as an unregistered class, arrives as
        // SpeechError.
        FIntf = ComPtr<ISpeechVoice>::Attach(new SpVoiceObject(SpeechEngine::Running()));
    } catch (const SpeechError& error) {
        Fail(error);
    }
}

// Only this component's reference is released. A later DefaultInterface call connects again.
void TSpVoice::Disconnect() { FIntf.Reset(); }

ISpeechVoice* TSpVoice::DefaultInterface() {
    // Connects on first use, so this call can throw the OLE error raised by Connect.
    Connect();
    return FIntf.Get();
}
