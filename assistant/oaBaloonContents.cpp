// The balloon's contents: what each dialog kind shows inside ClientPanel,
// the command buttons, and the pages of hint and guide topics.
#include "oaBaloon.h"

using namespace vcl;

// Placeholders until the contents land.
void TAssistantBalloon::OptionsChanged(TObject*) {}
void TAssistantBalloon::SetKind(TBalloonKind Value) { FKind = Value; }
void TAssistantBalloon::Relayout(bool Force) {
    if (!Force && !FShown) return;
    if (FShown) UpdateLayout();
}
void TAssistantBalloon::ShowTips() {}
TOffice97Button* TAssistantBalloon::GuideTopicBtn(int Index) const {
    return Index >= 0 && Index < FGuideTopicBtns->Count() ? static_cast<TOffice97Button*>(FGuideTopicBtns->Get(Index)) : nullptr;
}
TOffice97Button* TAssistantBalloon::HintTopicBtn(int Index) const {
    return Index >= 0 && Index < FHintTopicBtns->Count() ? static_cast<TOffice97Button*>(FHintTopicBtns->Get(Index)) : nullptr;
}
void TAssistantBalloon::MessageButtonClick(TObject*) {}
void TAssistantBalloon::CheckBoxClick(TObject*) {}
void TAssistantBalloon::TipsButtonClick(TObject*) {}
void TAssistantBalloon::InputButtonClick(TObject*) {}
void TAssistantBalloon::InputBoxKeyPress(TObject*, char&) {}
void TAssistantBalloon::InputBoxChange(TObject*) {}
void TAssistantBalloon::GuideButtonClick(TObject*) {}
void TAssistantBalloon::HintButtonClick(TObject*) {}
void TAssistantBalloon::GuideSearch() {}
void TAssistantBalloon::GuideNextPage() {}
void TAssistantBalloon::GuidePrevPage() {}
void TAssistantBalloon::HintNextPage() {}
void TAssistantBalloon::HintPrevPage() {}
void TAssistantBalloon::ReplaceLabel(TControl*&, const TControlClass&) {}
int TAssistantBalloon::LayoutText(int, int) { return 0; }
int TAssistantBalloon::ButtonSetWidth(const std::vector<std::string>&) { return 58; }
void TAssistantBalloon::SetUpButton(TOffice97Button*, const std::string&, int, BYTE) {}
void TAssistantBalloon::BuildMessageButtons() {}
void TAssistantBalloon::LayoutMessage() {}
void TAssistantBalloon::BuildTipsButtons() {}
void TAssistantBalloon::MakeTipIndent() {}
void TAssistantBalloon::ShowTip() {}
void TAssistantBalloon::LayoutTips() {}
void TAssistantBalloon::BuildInputButtons() {}
void TAssistantBalloon::LayoutInput() {}
void TAssistantBalloon::BuildGuideButtons() {}
void TAssistantBalloon::LayoutGuide() {}
void TAssistantBalloon::BuildHintButtons() {}
void TAssistantBalloon::LayoutHint() {}
