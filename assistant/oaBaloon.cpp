#include "oaBaloon.h"

TAssistantBalloon::TAssistantBalloon()
    : FBalloonOptions(std::make_unique<TBalloonOptions>()),
      FMsgDlg(std::make_unique<TMsgDlgOptions>()),
      FTipsDlg(std::make_unique<TTipsDlgOptions>()),
      FGuideDlg(std::make_unique<TGuideDlgOptions>()),
      FHintDlg(std::make_unique<THintDlgOptions>()) {}

TAssistantBalloon::~TAssistantBalloon() = default;

void TAssistantBalloon::Show(BYTE AKind, bool AModal) {
    FKind = AKind;
    FModal = AModal;
    FShown = true;
    if (OnBalloonShow) OnBalloonShow(this);
}

void TAssistantBalloon::Close() {
    if (!FShown) return;
    FShown = false;
    FModal = false;
    if (OnBalloonHide) OnBalloonHide(this);
    FKind = bkNone;
}
