// The speech balloon as the component sees it: the balloon object with the
// state and operations the component steers, and its option objects with
// their events. This is the balloon without its window: it never shows by
// itself; Show and Close change its state and raise its events as the
// window will.
#pragma once

#include "oaTypes.h"
#include "vcl/Graphics.h"
#include "vcl/Lists.h"

#include <atomic>
#include <memory>
#include <string>

class TAssistantStage;
enum class TBiDiMode;

using TGuideGetBtnStatesEvent = std::function<void(vcl::TObject* Sender, bool& OptionsBtn, bool& SearchBtn)>;

// Balloon kinds; 2 (tips) and 3 (hint) hide the hint bulb.
enum TBalloonKind : BYTE { bkNone = 0, bkMessage = 1, bkTips = 2, bkHint = 3, bkGuide = 4, bkInput = 5 };

// Each option object reports its changes through OnChange.
class TBalloonOptionsBase : public vcl::TPersistent {
public:
    vcl::TNotifyEvent OnChange;

protected:
    void Changed() {
        if (OnChange) OnChange(this);
    }
    template <class T>
    void Store(T& Field, const T& Value) {
        if (Field == Value) return;
        Field = Value;
        Changed();
    }
};

class TBalloonOptions : public TBalloonOptionsBase {
public:
    void Assign(vcl::TPersistent* Source) override;
    vcl::TColor Color() const { return FColor; }
    void SetColor(vcl::TColor Value) { Store(FColor, Value); }
    vcl::TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(vcl::TColor Value) { Store(FBorderColor, Value); }

private:
    vcl::TColor FColor = 0xC0FFFF;
    vcl::TColor FBorderColor = 0;
};

class TMsgDlgOptions : public TBalloonOptionsBase {
public:
    void Assign(vcl::TPersistent* Source) override;
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { Store(FTitle, Value); }
    bool Locked = false;

private:
    std::string FTitle;
};

class TTipsDlgOptions : public TBalloonOptionsBase {
public:
    TTipsDlgOptions();
    void Assign(vcl::TPersistent* Source) override;
    vcl::TStringList* Tips() const { return FTips.get(); }
    int TipIndex() const { return FTipIndex; }
    void SetTipIndex(int Value);
    bool Locked = false;
    vcl::TNotifyEvent OnTipsTipChange;

private:
    std::unique_ptr<vcl::TStringList> FTips;
    int FTipIndex = -1;
};

class TGuideDlgOptions : public TBalloonOptionsBase {
public:
    void Assign(vcl::TPersistent* Source) override;
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { Store(FTitle, Value); }
    const std::string& Request() const { return FRequest; }
    void SetRequest(const std::string& Value) { Store(FRequest, Value); }
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& Value) { Store(FDescription, Value); }
    bool Locked = false;
    vcl::TNotifyEvent OnGuideRequestChange;
    TTopicClickEvent OnGuideTopicClick;
    vcl::TNotifyEvent OnGuideOptionsClick;
    vcl::TNotifyEvent OnGuideSearchClick;
    TGuideGetBtnStatesEvent OnGuideGetBtnStates;

private:
    std::string FTitle, FRequest, FDescription;
};

class THintDlgOptions : public TBalloonOptionsBase {
public:
    void Assign(vcl::TPersistent* Source) override;
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { Store(FTitle, Value); }
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& Value) { Store(FDescription, Value); }
    // The picture beside the title (a file of the program, or empty).
    const std::string& IconFile() const { return FIconFile; }
    void SetIconFile(const std::string& Value) { Store(FIconFile, Value); }
    bool Locked = false;
    TTopicClickEvent OnHintTopicClick;

private:
    std::string FTitle, FDescription, FIconFile;
};

class TAssistantBalloon : public vcl::TObject {
public:
    TAssistantBalloon();
    ~TAssistantBalloon() override;

    TAssistantStage* Stage() const { return FStage; }
    void SetStage(TAssistantStage* Value) { FStage = Value; }
    bool Shown() const { return FShown; }
    bool Modal() const { return FModal; }
    bool Suspended() const { return FSuspended; }
    BYTE Kind() const { return FKind; }
    void SetSuspended(bool Value) { FSuspended = Value; }
    void SetBiDiMode(TBiDiMode Value) { FBiDiMode = static_cast<int>(Value); }

    // Opens the balloon of a kind (modal or not) and raises OnBalloonShow.
    void Show(BYTE AKind, bool AModal);
    // Closes a shown balloon and raises OnBalloonHide.
    void Close();
    // Lays the balloon out again beside its stage; counted until the window exists.
    void UpdateLayout() { ++LayoutCount; }
    // Brings the balloon in front of the program's other windows; counted likewise.
    void BringToTop() { ++BringToTopCount; }
    int LayoutCount = 0;
    int BringToTopCount = 0;

    TBalloonOptions* Options() const { return FOptions.get(); }
    TMsgDlgOptions* MsgDlgOptions() const { return FMsgDlgOptions.get(); }
    TTipsDlgOptions* TipsDlgOptions() const { return FTipsDlgOptions.get(); }
    TGuideDlgOptions* GuideDlgOptions() const { return FGuideDlgOptions.get(); }
    THintDlgOptions* HintDlgOptions() const { return FHintDlgOptions.get(); }

    vcl::TNotifyEvent OnBalloonShow;
    vcl::TNotifyEvent OnBalloonHide;
    TCustomLabelEvent OnAdjustCustomLabel;

private:
    // The mover thread reads and suspends the balloon too.
    std::atomic<TAssistantStage*> FStage{nullptr};
    std::atomic<bool> FShown{false};
    std::atomic<bool> FModal{false};
    std::atomic<bool> FSuspended{false};
    std::atomic<BYTE> FKind{bkNone};
    int FBiDiMode = 0;
    std::unique_ptr<TBalloonOptions> FOptions;
    std::unique_ptr<TMsgDlgOptions> FMsgDlgOptions;
    std::unique_ptr<TTipsDlgOptions> FTipsDlgOptions;
    std::unique_ptr<TGuideDlgOptions> FGuideDlgOptions;
    std::unique_ptr<THintDlgOptions> FHintDlgOptions;
};
