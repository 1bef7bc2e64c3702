// The speech balloon as the component sees it: the balloon object with the
// state and operations the component steers, and its option objects with
// their events. This is the balloon without its window: it never shows by
// itself; Show and Close change its state and raise its events as the
// window will.
#pragma once

#include "oaBalloonOptions.h"
#include "oaTypes.h"

#include <atomic>
#include <memory>
#include <string>

class TAssistantStage;
enum class TBiDiMode;

// Balloon kinds; 2 (tips) and 3 (hint) hide the hint bulb.
enum TBalloonKind : BYTE {
    bkNone = 0, bkMessage = 1, bkTips = 2, bkHint = 3, bkGuide = 4, bkText = 5, bkText2 = 6, bkInput = 7, bkCustom = 8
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

    TBalloonOptions* BalloonOptions() const { return FBalloonOptions.get(); }
    TMsgDlgOptions* MsgDlg() const { return FMsgDlg.get(); }
    TTipsDlgOptions* TipsDlg() const { return FTipsDlg.get(); }
    TGuideDlgOptions* GuideDlg() const { return FGuideDlg.get(); }
    THintDlgOptions* HintDlg() const { return FHintDlg.get(); }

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
    std::unique_ptr<TBalloonOptions> FBalloonOptions;
    std::unique_ptr<TMsgDlgOptions> FMsgDlg;
    std::unique_ptr<TTipsDlgOptions> FTipsDlg;
    std::unique_ptr<TGuideDlgOptions> FGuideDlg;
    std::unique_ptr<THintDlgOptions> FHintDlg;
};
