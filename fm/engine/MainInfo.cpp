#include "fm/engine/MainInfo.h"

#include "fm/engine/CaptureInfo.h"
#include "fm/engine/MainView.h"
#include "vcl/Forms.h"
#include "vcl/Registry.h"

#include <cstdlib>
#include <exception>
#include <functional>
#include <pwd.h>
#include <unistd.h>

TMainInfo* TheMainInfo = nullptr;
TMainView* MainView = nullptr;

namespace {

const char* const kSettingsKey = "\\Software\\Pellumo MultiMedia\\FM Radio";
const char* const kShellFoldersKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const int32_t kDefaultFrequency = 88000000;
const int32_t kMaxVolume = 65536;
const uint32_t kSeekStep = 50000;
const uint32_t kFineStep = 100000;
const int64_t kLockedJump = 200000;
const int32_t kMaxHits = 6;

// The drive root "C:\" of the system's texts: the user's home folder.
std::string DriveRoot() {
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/";
    if (const passwd* pw = getpwuid(getuid())) return std::string(pw->pw_dir) + "/";
    return "/";
}

bool IsMemoKey(char Key) { return Key >= '0' && Key <= '9'; }

bool AllDigits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

}  // namespace

std::string TwoDigits(int32_t N) {
    if (N < 10) return "0" + std::to_string(N);
    return std::to_string(N);
}

// ---- construction and settings ------------------------------------------------

TMainInfo::TMainInfo(vcl::TComponent* AOwner) {
    FMixer = new TAudioMixer(AOwner);
    FMixerPresent = FMixer->MixerCount() > 0;
    FMixer->OnControlChange = [this](vcl::TObject* Sender, HMIXER MixerH, uint32_t ID) {
        MixerControlChange(Sender, MixerH, ID);
    };
    FMixer->OnLineChange = [this](vcl::TObject* Sender, HMIXER MixerH, uint32_t LineID) {
        MixerLineChange(Sender, MixerH, LineID);
    };

    FVolume = -1;
    FMute = false;
    int left = 0, right = 0, mute = 0;
    bool volDisabled = false, muteDisabled = false;
    if (FMixerPresent && FMixer->GetVolume(0, -1, left, right, mute, volDisabled, muteDisabled)) {
        FMute = mute != 0;
        FVolume = left;
    }

    FHitCount = 0;
    for (int32_t& hit : FHits) hit = 0;
    FSearching = false;
    FInput.clear();

    FInputTimer = new vcl::TTimer(AOwner);
    FInputTimer->SetEnabled(false);
    FInputTimer->SetInterval(2000);
    FInputTimer->SetOnTimer([this](vcl::TObject* Sender) { InputTimerTimer(Sender); });

    FFreqLabel = nullptr;
    FAudioPath = DriveRoot();
    for (int32_t& memo : FMemo) memo = kDefaultFrequency;
    FLastChannel = FMemo[0];
}

TMainInfo::~TMainInfo() {
    delete FInputTimer;
    delete FMixer;
}

bool TMainInfo::LoadSettings() {
    vcl::TRegistry Reg;
    Reg.RootKey = HKEY_CURRENT_USER;
    // A damaged registry file raises here, moved aside or, where that failed,
    // left as it is; one that cannot be read is a False result. Either way
    // the settings start as on a first run, and the damage is named after.
    std::exception_ptr damaged;
    bool opened = false;
    try {
        opened = Reg.OpenKey(kSettingsKey, false);
    } catch (const vcl::ERegistryException&) {
        damaged = std::current_exception();
    }
    if (opened) {
        ReadSettings(Reg);
        return true;
    }
    ChooseDefaultAudioPath(Reg);
    if (damaged) std::rethrow_exception(damaged);
    return true;
}

void TMainInfo::ReadSettings(vcl::TRegistry& Reg) {
    // Every value is read on its own: one that is missing or of the wrong
    // type keeps its default and is named once all others are loaded, so
    // that the save at exit gives back what was stored.
    std::exception_ptr firstError;
    auto read = [&firstError](const std::function<void()>& ReadValue) {
        try {
            ReadValue();
        } catch (const vcl::ERegistryException&) {
            if (!firstError) firstError = std::current_exception();
        }
    };
    read([&] { FAudioPath = Reg.ReadString("AudioPath"); });
    for (int i = 0; i < 10; ++i) read([&] { FMemo[i] = Reg.ReadInteger("M" + std::to_string(i)); });
    read([&] { FLastChannel = Reg.ReadInteger("LastChannel"); });
    if (firstError) std::rethrow_exception(firstError);
}

void TMainInfo::ChooseDefaultAudioPath(vcl::TRegistry& Reg) {
    // With no main window there is no system test: the built-in folder stays.
    const int n = MainView ? MainView->GetOSVersion() : 0;
    if (n == 0) return;
    // The system's folders come whatever the registry file is.
    if (Reg.OpenKey(kShellFoldersKey, false)) FAudioPath = Reg.ReadString(n == 1 ? "Personal" : "My Music") + "/";
}

bool TMainInfo::SaveSettings() {
    vcl::TRegistry Reg;
    Reg.RootKey = HKEY_CURRENT_USER;
    if (!Reg.OpenKey(kSettingsKey, true)) return true;
    Reg.BeginUpdate();  // twelve values, one write of the file at exit
    for (int i = 0; i < 10; ++i) Reg.WriteInteger("M" + std::to_string(i), FMemo[i]);
    // Only a card with a tuner holds a frequency; without one the stored
    // last channel stays.
    if (FMCaptureInfo && FMCaptureInfo->FTunerProps) FLastChannel = static_cast<int32_t>(FMCaptureInfo->FFrequency);
    Reg.WriteInteger("LastChannel", FLastChannel);
    Reg.WriteString("AudioPath", FAudioPath);
    Reg.EndUpdate();
    return true;
}

// Keys other than '0'..'9' name no preset: 0, and nothing is stored.
int32_t TMainInfo::GetMemo(char Key) const { return IsMemoKey(Key) ? FMemo[Key - '0'] : 0; }

void TMainInfo::SetMemo(char Key, int32_t Hz) {
    if (IsMemoKey(Key)) FMemo[Key - '0'] = Hz;
}

// ---- keypad entry and presets ---------------------------------------------------

void TMainInfo::SetLabel(const std::string& Text) {
    if (FFreqLabel) FFreqLabel->SetCaption(Text);
}

void TMainInfo::NumKey(char Key) {
    if (FMCaptureInfo && FMCaptureInfo->FRecording) return;
    FInputTimer->SetEnabled(false);
    switch (Key) {
    case '\r':
        if (!FInput.empty()) TuneText(FInput);
        FInput.clear();
        return;
    case '+': SetVolume(FVolume + VolumeStep); return;
    case '-': SetVolume(FVolume - VolumeStep); return;
    case '*': SetMute(!FMute); return;
    case '0':
        if (!FInput.empty()) FInput += Key;
        break;
    case '.':
        if (FInput.find('.') == std::string::npos) FInput += Key;
        break;
    default:
        if (Key >= '1' && Key <= '9') FInput += Key;
        break;
    }
    if (FInput.size() <= 6) SetLabel(FInput);
    FInputTimer->SetEnabled(true);
}

void TMainInfo::InputTimerTimer(vcl::TObject*) {
    if (FInput.empty()) return;
    TuneText(FInput);
    FInput.clear();
    FInputTimer->SetEnabled(false);
    if (MainView) MainView->DrawFrequency();
}

void TMainInfo::MemoKey(char Key) {
    if (FMCaptureInfo && FMCaptureInfo->FRecording) return;
    if (Key == '+') SetVolume(FVolume + VolumeStep);
    else if (Key == '-') SetVolume(FVolume - VolumeStep);
    else if (Key == '*') SetMute(!FMute);
    else if (IsMemoKey(Key)) Tune(static_cast<uint32_t>(FMemo[Key - '0']), true);
}

void TMainInfo::StoreMemo(char Key) {
    if (FMCaptureInfo && FMCaptureInfo->FRecording) return;
    if (IsMemoKey(Key) && FMCaptureInfo) FMemo[Key - '0'] = static_cast<int32_t>(FMCaptureInfo->FFrequency);
}

void TMainInfo::TuneText(const std::string& S) {
    if (S.empty() || S[0] == '.') return;
    std::string integerPart = S;
    std::string fractionPart = "0";
    const auto dot = S.find('.');
    if (dot != std::string::npos) {
        integerPart = S.substr(0, dot);
        if (dot + 1 < S.size()) fractionPart = S.substr(dot + 1);
    }
    // Only digits make a frequency; anything else tries 0, which the band refuses.
    uint32_t Hz = 0;
    if (integerPart.size() <= 3 && AllDigits(integerPart) && AllDigits(fractionPart.substr(0, 1))) {
        Hz = static_cast<uint32_t>(std::stoul(integerPart)) * 1000000;
        if (fractionPart != "0") Hz += static_cast<uint32_t>(fractionPart[0] - '0') * 100000;
    }
    Tune(Hz, true);
}

std::string TMainInfo::FormatFrequency(uint32_t Hz) {
    return std::to_string(Hz / 1000000) + "." + std::to_string((Hz % 1000000) / 100000);
}

bool TMainInfo::Tune(uint32_t Hz, bool UpdateLabel) {
    if (!FMCaptureInfo) return false;
    bool result = false;
    if (static_cast<int64_t>(Hz) < FMCaptureInfo->FMinFrequency ||
        static_cast<int64_t>(Hz) > FMCaptureInfo->FMaxFrequency) {
        if (FFreqLabel) Sleep(200);
    } else {
        result = FMCaptureInfo->SetFrequency(Hz);
    }
    if (UpdateLabel && FFreqLabel) SetLabel(FormatFrequency(result ? Hz : FMCaptureInfo->FFrequency));
    return result;
}

bool TMainInfo::TuneLastChannel() { return Tune(static_cast<uint32_t>(FLastChannel), true); }

// ---- step and seek ----------------------------------------------------------------

bool TMainInfo::Step(bool Up, bool Wrap, uint32_t From, uint32_t Size) {
    if (!FMCaptureInfo) return false;
    const int64_t minHz = FMCaptureInfo->FMinFrequency;
    const int64_t maxHz = FMCaptureInfo->FMaxFrequency;
    int64_t f;
    if (Up) {
        f = static_cast<int64_t>(From) + Size;
        if (f > maxHz) f = Wrap ? minHz : maxHz;
    } else {
        f = static_cast<int64_t>(From) - Size;
        if (f < minHz) f = Wrap ? maxHz : minHz;
    }
    return Tune(static_cast<uint32_t>(f), true);
}

bool TMainInfo::StepFine(bool Up, bool Wrap) {
    if (!FMCaptureInfo) return false;
    return Step(Up, Wrap, FMCaptureInfo->FFrequency, kFineStep);
}

bool TMainInfo::Seek(bool Up) {
    if (!FMCaptureInfo) return false;
    TFMCaptureInfo& capture = *FMCaptureInfo;

    // Start beyond the previous cluster, unless the radio has been tuned past it.
    const int64_t current = capture.FFrequency;
    const int64_t away = capture.FLocked ? (Up ? kLockedJump : -kLockedJump) : 0;
    int64_t S;
    if (FHitCount > 0 && Up) {
        S = std::max(FHits[1], FHits[FHitCount]) + static_cast<int64_t>(kSeekStep);
        if (S < current) S = current + away;
    } else if (FHitCount > 0) {
        S = std::min(FHits[1], FHits[FHitCount]) - static_cast<int64_t>(kSeekStep);
        if (S > current) S = current + away;
    } else {
        S = current + away;
    }

    // A program that is ending starts no seek, and a running one ends with
    // its pass: the seek's loop would otherwise keep the program alive.
    FSearching = !vcl::Application->Terminated();
    while (FSearching) {
        FHitCount = 0;
        for (int32_t& hit : FHits) hit = 0;
        bool passEnded = false;
        do {
            const bool stepped = Step(Up, true, static_cast<uint32_t>(S), kSeekStep);
            if (!stepped) {
                FSearching = false;
            } else if (capture.FLocked) {
                const int64_t F = capture.FFrequency;
                if (std::abs(F - S) > static_cast<int64_t>(kSeekStep)) {
                    // The step wrapped around the band: settle on what was found before it.
                    Tune(FHitCount > 0 ? static_cast<uint32_t>(FHits[(FHitCount + 1) / 2]) : static_cast<uint32_t>(F),
                         false);
                    FSearching = false;
                    Sleep(300);
                } else if (FHitCount < kMaxHits) {
                    FHits[++FHitCount] = static_cast<int32_t>(F);
                }
            } else {
                if (FHitCount > 0) {
                    Tune(static_cast<uint32_t>(FHits[(FHitCount + 1) / 2]), false);
                    FSearching = false;
                    Sleep(300);
                }
                passEnded = true;
            }
            S = capture.FFrequency;
        } while (!passEnded && FSearching);

        if (MainView) MainView->DrawFrequency();
        Sleep(50);
        vcl::Application->ProcessMessages();
        if (vcl::Application->Terminated()) FSearching = false;
    }
    return true;
}

// ---- volume and mute ----------------------------------------------------------------

void TMainInfo::SetVolume(int32_t V) {
    if (!FMixerPresent) return;
    if (V > kMaxVolume) V = kMaxVolume;
    if (V < 0) V = 0;
    FMixer->SetVolume(0, -1, V, V, -1);
}

void TMainInfo::SetMute(bool Value) {
    if (!FMixerPresent) return;
    FMixer->SetVolume(0, -1, -1, -1, Value ? 1 : 0);
}

void TMainInfo::MixerControlChange(vcl::TObject*, HMIXER, uint32_t) {
    int left = 0, right = 0, mute = 0;
    bool volDisabled = false, muteDisabled = false;
    if (FMixerPresent && FMixer->GetVolume(0, -1, left, right, mute, volDisabled, muteDisabled)) {
        FMute = mute != 0;
        FVolume = left;
    }
    if (MainView) {
        MainView->DrawVolume();
        MainView->DrawMute();
    }
}

void TMainInfo::MixerLineChange(vcl::TObject*, HMIXER, uint32_t) {}
