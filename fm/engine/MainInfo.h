// TMainInfo: the radio's state that outlives a tuning (presets, last channel,
// record folder, typed frequency, master volume and mute, the running seek),
// its settings in the registry, and the keypad, step, seek and volume
// operations. One instance: TheMainInfo.
#pragma once

#include "amixer/AMixer.h"
#include "vcl/Classes.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Registry.h"
#include "vcl/StdCtrls.h"

#include <cstdint>
#include <string>

inline constexpr int32_t VolumeStep = 5957;

class TMainInfo : public vcl::TPersistent {
public:
    explicit TMainInfo(vcl::TComponent* AOwner);
    ~TMainInfo() override;

    bool LoadSettings();
    bool SaveSettings();
    int32_t GetMemo(char Key) const;
    void SetMemo(char Key, int32_t Hz);

    // Keypad entry and presets.
    void NumKey(char Key);
    void MemoKey(char Key);
    void StoreMemo(char Key);
    void InputTimerTimer(vcl::TObject* Sender);
    void TuneText(const std::string& S);
    static std::string FormatFrequency(uint32_t Hz);
    bool Tune(uint32_t Hz, bool UpdateLabel);
    bool TuneLastChannel();

    // Step and seek.
    bool Step(bool Up, bool Wrap, uint32_t From, uint32_t Size);
    bool StepFine(bool Up, bool Wrap);
    bool Seek(bool Up);

    // Volume and mute.
    void SetVolume(int32_t V);
    void SetMute(bool Value);
    void MixerControlChange(vcl::TObject* Sender, HMIXER MixerH, uint32_t ID);
    void MixerLineChange(vcl::TObject* Sender, HMIXER MixerH, uint32_t LineID);

    int32_t FMemo[10];  // presets '0'..'9', by Key - '0'
    int32_t FLastChannel;
    std::string FAudioPath;
    std::string FInput;
    vcl::TLabel* FFreqLabel;
    vcl::TTimer* FInputTimer;
    bool FMixerPresent;
    int32_t FVolume;
    bool FMute;
    bool FSearching;
    int32_t FHitCount;
    int32_t FHits[7];  // 1..6
    TAudioMixer* FMixer;

private:
    void SetLabel(const std::string& Text);
    void ReadSettings(vcl::TRegistry& Reg);
    void ChooseDefaultAudioPath(vcl::TRegistry& Reg);
};

extern TMainInfo* TheMainInfo;

std::string TwoDigits(int32_t N);
