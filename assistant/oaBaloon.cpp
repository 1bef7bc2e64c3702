#include "oaBaloon.h"

#include "vcl/SysUtils.h"

#include <algorithm>

namespace {

template <class T>
T* SameKind(vcl::TPersistent* Source, vcl::TPersistent* Target) {
    auto* From = dynamic_cast<T*>(Source);
    if (!From) Target->vcl::TPersistent::Assign(Source);  // raises the class library's error
    return From;
}

void CopyStrings(vcl::TStringList* Target, const vcl::TStringList* Source) {
    Target->Clear();
    for (int i = 0; i < Source->Count(); ++i) Target->Add(Source->Strings(i));
}

}  // namespace

void TBalloonOptions::Assign(vcl::TPersistent* Source) {
    auto* From = SameKind<TBalloonOptions>(Source, this);
    SetColor(From->FColor);
    SetBorderColor(From->FBorderColor);
}

void TMsgDlgOptions::Assign(vcl::TPersistent* Source) {
    auto* From = SameKind<TMsgDlgOptions>(Source, this);
    SetTitle(From->FTitle);
}

TTipsDlgOptions::TTipsDlgOptions() : FTips(std::make_unique<vcl::TStringList>()) {}

void TTipsDlgOptions::SetTipIndex(int Value) {
    Value = std::clamp(Value, -1, FTips->Count() - 1);
    Store(FTipIndex, Value);
}

void TTipsDlgOptions::Assign(vcl::TPersistent* Source) {
    auto* From = SameKind<TTipsDlgOptions>(Source, this);
    if (From == this) return;
    CopyStrings(FTips.get(), From->FTips.get());
    SetTipIndex(From->FTipIndex);
    Changed();
}

void TGuideDlgOptions::Assign(vcl::TPersistent* Source) {
    auto* From = SameKind<TGuideDlgOptions>(Source, this);
    SetTitle(From->FTitle);
    SetRequest(From->FRequest);
    SetDescription(From->FDescription);
}

void THintDlgOptions::Assign(vcl::TPersistent* Source) {
    auto* From = SameKind<THintDlgOptions>(Source, this);
    SetTitle(From->FTitle);
    SetDescription(From->FDescription);
    SetIconFile(From->FIconFile);
}

TAssistantBalloon::TAssistantBalloon()
    : FOptions(std::make_unique<TBalloonOptions>()),
      FMsgDlgOptions(std::make_unique<TMsgDlgOptions>()),
      FTipsDlgOptions(std::make_unique<TTipsDlgOptions>()),
      FGuideDlgOptions(std::make_unique<TGuideDlgOptions>()),
      FHintDlgOptions(std::make_unique<THintDlgOptions>()) {}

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
