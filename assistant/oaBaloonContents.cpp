// The balloon's contents: what each dialog kind shows inside ClientPanel,
// the command buttons, and the pages of hint and guide topics.
#include "oaBaloon.h"
#include "oaConst.h"
#include "oaStage.h"

#include <algorithm>
#include <cstring>

using namespace vcl;

namespace {

// The measuring flags of every text block: wrapped at word breaks, "&" as is.
constexpr UINT TextFlags = DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX;

// Rounds half away from zero, e.g. 26·120/100: 3120+50=3170, /100 → 31, and −25·120/100:
// −3000−50=−3050, /100 → −30, since integer division truncates toward zero. The product is formed
// in 64 bits, so it cannot overflow an int. The rounding assumes the positive denominator it is
// called with here.
int MulDivRounded(int Number, int Numerator, int Denominator) {
    const long long p = static_cast<long long>(Number) * Numerator;
    return static_cast<int>((p >= 0 ? p + Denominator / 2 : p - Denominator / 2) / Denominator);
}

// Takes the set by value and returns a copy with Extra added, so a font's current style can be
// passed in and the result assigned back to it.
TFontStyles WithStyle(TFontStyles Style, TFontStyle Extra) {
    Style.Include(Extra);
    return Style;
}

// OK wins over Yes, and Yes over Retry; Retry is returned even when the set lacks it, so the
// result is used as an index that may hold no button (LayoutMessage checks for null) or only
// compared.
TMsgButton DefaultMsgButton(const TMsgButtons& Set) {
    return Set.Contains(mbOK) ? mbOK : Set.Contains(mbYes) ? mbYes : mbRetry;
}

// The guide's spacing, in pixels.
constexpr int GuideGap = 7;                 // from the panel's edge to a part, and between parts
constexpr int GuideTextWidth = 170;         // the text block's width unless its texts or buttons need more
constexpr int GuideDividerBottomShort = 2;  // the lower line stops this short of the right margin
constexpr int GuideRequestLines = 2;        // the request box's height in lines of the balloon font
constexpr int GuideRequestFrameX = 1;       // from the frame to the box's text, at each side
constexpr int GuideRequestFrameY = 2;       // from the frame to the box's text, above and below

// Counts the members from mbYes to mbHelp, the same range BuildMessageButtons walks for its
// captions, so the count and the caption list always agree.
int Members(const TMsgButtons& Set) {
    int n = 0;
    for (int i = mbYes; i <= mbHelp; ++i) n += Set.Contains(static_cast<TMsgButton>(i));
    return n;
}

}  // namespace

// ---- options, kind and the shared text block ------------------------------------------

void TAssistantBalloon::OptionsChanged(TObject* Sender) {
    // Changes that arrive while the balloon is being destroyed are dropped, so nothing reaches
    // controls being freed.
    if (FDestroying) return;
    // A change of the balloon options redoes everything: labels, colours, fonts, measures and
    // every kind's buttons, then one layout, and returns, since the per-dialog checks below would
    // only lay out again.
    if (Sender == FBalloonOptions) {
        const TControlClass& labelClass = FBalloonOptions->LabelClass();
        // Title and Msg are swapped for a control of the chosen label class only when they are not
        // already one; ReplaceLabel frees the old control.
        if (!labelClass.IsInstance(Title)) ReplaceLabel(Title, labelClass);
        if (!labelClass.IsInstance(Msg)) ReplaceLabel(Msg, labelClass);
        SetColor(FBalloonOptions->Color());
        Font()->Assign(FBalloonOptions->Font());
        // All measuring below is done on the form's canvas in the balloon font.
        Canvas()->Font()->Assign(FBalloonOptions->Font());
        // Measured once per options change; the input box, the request box, the tip layout and
        // FitContentsHeight's one-line minimum all read it.
        FLineHeight = Canvas()->TextHeight("H");
        // For example a 13-pixel line gives 23-pixel buttons, and an 8-pixel line still gives 20.
        FButtonHeight = std::max(FLineHeight + 10, 20);
        Title->Font()->Assign(FBalloonOptions->Font());
        Title->Font()->SetStyle(WithStyle(FBalloonOptions->Font()->Style(), fsBold));
        // Added to every caption's width in ButtonSetWidth, and used as the gap between the input
        // kind's two buttons.
        FButtonPadding = FBalloonOptions->Office2000Look() ? 13 : 26;
        // All kinds' buttons are built before Relayout, because the layouts read the widths and
        // counts that these builders set.
        BuildMessageButtons();
        BuildTipsButtons();
        BuildGuideButtons();
        BuildHintButtons();
        BuildInputButtons();
        Relayout(false);
        return;
    }
    // The guide's buttons depend on its own options too (which buttons, the
    // request box): they follow a change of those at once. Other changes
    // (a topic added, a title) leave them be, so filling a hidden guide
    // costs no more than filling a hint.
    if (Sender == FGuideDlg && (FGuideDlg->VisibleButtons() != FGuideBtnsBuiltFor ||
                                FGuideDlg->AcceptRequest() != FGuideBtnsAcceptRequest))
        BuildGuideButtons();
    // The message dialog serves three kinds, so its changes lay out again when any of them shows;
    // a dialog whose kind is not shown causes no layout.
    const BYTE kind = FKind;
    if ((Sender == FMsgDlg && (kind == bkMessage || kind == bkText || kind == bkText2)) ||
        (Sender == FTipsDlg && kind == bkTips) || (Sender == FGuideDlg && kind == bkGuide) ||
        (Sender == FHintDlg && kind == bkHint))
        Relayout(false);
}

// The new control is created hidden on ClientPanel; layout later gives it bounds and shows it.
void TAssistantBalloon::ReplaceLabel(TControl*& ALabel, const TControlClass& LabelClass) {
    TControl* created = LabelClass.Create(ClientPanel);
    created->SetVisible(false);
    created->SetParent(ClientPanel);
    // A plain label gets fixed bounds from layout, "&" shown as is and word wrap, matching the
    // DT_NOPREFIX and DT_WORDBREAK the text is measured with.
    if (auto* label = dynamic_cast<TLabel*>(created)) {
        label->SetAutoSize(false);
        label->SetShowAccelChar(false);
        label->SetWordWrap(true);
        label->SetParentColor(true);  // as the class library's labels do
    } else if (OnAdjustCustomLabel) {
        // If the handler for a custom label class throws, the new control is freed and the field
        // keeps the old one.
        try {
            OnAdjustCustomLabel(this, created);
        } catch (...) {
            TObject::Free(created);
            throw;
        }
    }
    // The old control is freed only once the new one is set up, so the field never points at
    // nothing.
    TObject::Free(ALabel);
    ALabel = created;
}

// Setting the current kind does nothing; ShowTips calls this first, then lays out with Force.
void TAssistantBalloon::SetKind(TBalloonKind Value) {
    if (Value == FKind) return;
    FKind = Value;
    // Every child of both panels is hidden, so nothing of the previous kind stays on screen; each
    // layout shows only its own controls.
    for (int i = 0; i < ClientPanel->ControlCount(); ++i) ClientPanel->Controls(i)->SetVisible(false);
    for (int i = 0; i < TopicsPanel->ControlCount(); ++i) TopicsPanel->Controls(i)->SetVisible(false);
    Relayout(false);
}

// Handlers run inside a pass (a tip changing, the guide's button states) may
// change the options again: that is laid out in a further pass, a few at
// most, so a handler that changes something every time cannot recurse
// without end, and one that runs before the balloon shows is not lost.
void TAssistantBalloon::Relayout(bool Force) {
    // A call made during a pass only asks the running loop for another pass.
    if (FInLayout) {
        FLayoutAgain = true;
        return;
    }
    // While hidden, layout waits for a forced call (the show paths) unless Force is given.
    if (!Force && !FShown) return;
    FInLayout = true;
    try {
        // At most four passes: a pass is repeated only when something asked for layout during it.
        for (int pass = 0; pass < 4; ++pass) {
            FLayoutAgain = false;
            switch (FKind.load()) {
                case bkMessage:
                case bkText:
                case bkText2: LayoutMessage(); break;
                case bkTips: LayoutTips(); break;
                case bkHint: LayoutHint(); break;
                case bkGuide: LayoutGuide(); break;
                case bkInput: LayoutInput(); break;
                default: break;
            }
            if (!FLayoutAgain) break;
        }
    } catch (...) {
        // The flag is cleared before rethrowing, or every later Relayout would only set
        // FLayoutAgain and never lay out again.
        FInLayout = false;
        throw;
    }
    FInLayout = false;
    // The form follows its new contents only while shown; a hidden balloon is placed when it is
    // shown.
    if (FShown) UpdateLayout();
}

// DrawText on the form's canvas in the canvas font, mirrored for right to
// left as the class library mirrors it; R grows or shrinks to the text. A
// word wider than the screen (kilobytes without a space) does not make the
// balloon wider than the screen: the block stops there and the word is cut.
// Nor do thousands of lines make it taller than the screen.
int TAssistantBalloon::MeasureText(const std::string& Text, RECT& R) {
    // The rectangle's own width, or the screen width less 100 if wider: a 175-wide rectangle on a
    // 1024-wide screen may grow to 924.
    const LONG widest = std::max<LONG>(R.right - R.left, Screen->Width() - 100);
    TCanvas* canvas = Canvas();
    const TFont* font = canvas->Font();
    // A GDI font is built from the canvas font's height, styles, charset and face name; the
    // zero-filled record keeps the copied name terminated.
    LOGFONTA lf{};
    lf.lfHeight = font->Height();
    lf.lfWeight = font->Style().Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = font->Style().Contains(fsItalic);
    lf.lfUnderline = font->Style().Contains(fsUnderline);
    lf.lfStrikeOut = font->Style().Contains(fsStrikeOut);
    lf.lfCharSet = font->Charset;
    std::strncpy(lf.lfFaceName, font->Name().c_str(), sizeof lf.lfFaceName - 1);
    HFONT measuring = CreateFontIndirectA(&lf);
    HDC dc = canvas->Handle();
    // The measuring font is selected only for this call, then the old one is restored and the new
    // one deleted, so the canvas keeps its own font.
    HGDIOBJ old = SelectObject(dc, measuring);
    UINT flags = TextFlags;
    if (UseRightToLeftAlignment()) flags |= DT_RIGHT;
    if (BiDiMode() != TBiDiMode::bdLeftToRight) flags |= DT_RTLREADING;
    // With DT_CALCRECT nothing is drawn: DrawText widens or lowers R to the text and returns its
    // height.
    const int height = DrawTextA(dc, Text.c_str(), static_cast<int>(Text.size()), &R, flags);
    if (old) SelectObject(dc, old);
    DeleteObject(measuring);
    // The limits are applied after measuring, so an overlong word or text is cut to them rather
    // than widening the balloon.
    R.right = std::min(R.right, R.left + widest);
    R.bottom = std::min<LONG>(R.bottom, R.top + Screen->Height());
    return height;
}

// Places the icon, title and message top down in ClientPanel, sets the panel's width to the text
// width plus 14, and returns the y below the last of them. E.g. MaxWidth 175 and MinWidth 0 give a
// 161-wide block.
int TAssistantBalloon::LayoutText(int MaxWidth, int MinWidth) {
    const int w0 = std::max(MaxWidth - 14, MinWidth);
    RECT r{0, 0, w0, 0};
    MeasureText(Msg->Caption(), r);
    // A short message still gets the full width w0, so the block is never narrower than that.
    r.right = std::max<LONG>(r.right, w0);

    int iw = 0, y = 7;
    TGraphic* picture = Icon->Picture()->Graphic();
    if (picture && !picture->Empty()) {
        Icon->SetLeft(7);
        Icon->SetTop(7);
        Icon->SetVisible(true);
        // The title starts right of the icon; a 32-pixel icon makes iw 39 and y 49 when there is
        // no title.
        iw = Icon->Width() + 7;
        y = Icon->Height() + 17;
    } else {
        Icon->SetVisible(false);
    }

    if (!Title->Caption().empty()) {
        // The title is measured in bold, in the room the icon leaves; the canvas goes back to the
        // regular style right after, as the later measuring expects.
        RECT tr{0, 0, r.right - iw, 0};
        Canvas()->Font()->SetStyle(WithStyle(FBalloonOptions->Font()->Style(), fsBold));
        MeasureText(Title->Caption(), tr);
        Canvas()->Font()->SetStyle(FBalloonOptions->Font()->Style());
        // A bold title wider than its room widens the whole block: with r.right 161, iw 39 and a
        // 150-wide title, the message is measured again at 189 so both share one width.
        if (tr.right + iw > r.right) {
            r = RECT{0, 0, tr.right + iw, 0};
            MeasureText(Msg->Caption(), r);
            // If the re-measured message is still narrower, the block takes the title's width;
            // otherwise the title takes the message's.
            if (tr.right + iw > r.right) r.right = tr.right + iw;
            else tr.right = r.right - iw;
        } else {
            tr.right = r.right - iw;
        }
        const int titleHeight = tr.bottom - tr.top;
        // A title no taller than the icon ends level with the icon's bottom: a 32-pixel icon and a
        // 16-pixel title give top 23, bottom 39.
        const int top = Icon->Visible() && Icon->Height() >= titleHeight ? 7 + Icon->Height() - titleHeight : 7;
        Title->SetBounds(tr.left + iw + 7, top, tr.right - tr.left, titleHeight);
        Title->SetVisible(true);
        // The title replaces the icon's y; a bottom-aligned title ends where the icon ends, so the
        // message still starts below both.
        y = top + titleHeight + 14;
    } else {
        Title->SetVisible(false);
    }

    // 7 pixels of margin on each side of the text block.
    ClientPanel->SetWidth(r.right + 14);
    // Without a message, the returned y lies below the title or icon, so what follows moves up.
    if (Msg->Caption().empty()) {
        Msg->SetVisible(false);
        return y;
    }
    Msg->SetBounds(7, y, r.right - r.left, r.bottom - r.top);
    Msg->SetVisible(true);
    return y + (r.bottom - r.top) + 7;
}

// The tallest ClientPanel whose body and tail stay inside the area the
// balloon is kept in, and inside the primary screen (where a balloon
// without a stage is centred).
int TAssistantBalloon::ContentHeightLimit() {
    RECT area;
    GetWorkArea(area);
    const int height = std::min<int>(area.bottom - area.top, Screen->Height());
    // E.g. a 740-pixel work area on a 768-pixel screen, not a thought balloon: 740−2−7−17 = 714.
    return height - 2 - 7 - (FThought ? 60 : 17);
}

// Whatever the texts, the whole contents fit that area: the text block,
// then the title, give up the lines that do not fit (down to one line
// each), and what lies below them moves up. The topics of a page are
// already no taller than the page allows.
void TAssistantBalloon::FitContentsHeight() {
    // E.g. panel 800, limit 714: excess 86; a 300-pixel Msg with 16-pixel lines is cut by min(86,
    // 284) = 86 and the title is left whole.
    int excess = ClientPanel->Height() - ContentHeightLimit();
    for (TControl* text : {Msg, Title}) {
        if (excess <= 0) return;
        if (!text->Visible()) continue;
        const int cut = std::min(excess, text->Height() - FLineHeight);
        if (cut <= 0) continue;
        const int bottom = text->Top() + text->Height();
        // Only controls that start at or below the text's bottom move up, by the amount cut; those
        // beside or above it stay.
        for (int i = 0; i < ClientPanel->ControlCount(); ++i) {
            TControl* below = ClientPanel->Controls(i);
            if (below->Top() >= bottom) below->SetTop(below->Top() - cut);
        }
        text->SetHeight(text->Height() - cut);
        ClientPanel->SetHeight(ClientPanel->Height() - cut);
        excess -= cut;
    }
}

// ---- command buttons -----------------------------------------------------------------

int TAssistantBalloon::ButtonSetWidth(const std::vector<std::string>& Captions) {
    // The widest caption in either the hover or the normal font, plus padding, and never below 58:
    // a 40-pixel caption with padding 26 gives 66. Both fonts count because the hover font may be
    // wider.
    TCanvas* canvas = Canvas();
    int width = 58;
    canvas->Font()->Assign(FBalloonOptions->HoverFont());
    for (const std::string& caption : Captions) width = std::max(width, canvas->TextWidth(caption) + FButtonPadding);
    // The canvas ends in the balloon font, which MeasureText and the TextWidth calls in the
    // layouts measure with.
    canvas->Font()->Assign(FBalloonOptions->Font());
    for (const std::string& caption : Captions) width = std::max(width, canvas->TextWidth(caption) + FButtonPadding);
    return width;
}

TOffice97Button* TAssistantBalloon::NewButton(TWinControl* Parent, int Tag,
                                              void (TAssistantBalloon::*Click)(TObject*)) {
    // Buttons on TopicsPanel are owned by that panel, all others by the balloon.
    TComponent* owner = Parent == TopicsPanel ? static_cast<TComponent*>(TopicsPanel) : this;
    auto* button = new TOffice97Button(owner);
    button->SetParent(Parent);
    button->Tag = Tag;
    button->SetWordWrap(false);
    // A null Click leaves OnClick unset; guide topic buttons get their handler later from
    // SetTopicLook.
    if (Click) button->OnClick = [this, Click](TObject* Sender) { (this->*Click)(Sender); };
    return button;
}

void TAssistantBalloon::FreeButton(TOffice97Button*& Button) {
    if (!Button) return;
    // A freed button must not stay the focus target, or focus would go to a dead control.
    if (FFocusControl == Button) FFocusControl = nullptr;
    TObject::Free(Button);
    Button = nullptr;
}

void TAssistantBalloon::SetUpButton(TOffice97Button* Button, const std::string& Caption, int Width, BYTE SetKind) {
    const bool office2000 = FBalloonOptions->Office2000Look();
    Button->SetCaption(Caption);
    Button->SetWidth(Width);
    Button->SetHeight(FButtonHeight);
    Button->SetOffice2000Look(office2000);
    Button->SetShowGlyph(!office2000);
    Button->SetColor(FBalloonOptions->Color());
    Button->SetFont(FBalloonOptions->Font());
    Button->SetHoverFont(FBalloonOptions->HoverFont());
    // Buttons built for a kind that is not showing stay hidden, so rebuilding every kind on an
    // options change shows only the current one's.
    Button->SetVisible(FKind == SetKind);
}

// ---- message kind --------------------------------------------------------------------

void TAssistantBalloon::SetMsgButtons(TMsgButtons Value) {
    if (Value == FMsgButtons) return;
    FMsgButtons = Value;
    BuildMessageButtons();
    const BYTE kind = FKind;
    // The set is rebuilt at once, but laid out only when a kind that shows it is current.
    if (kind == bkMessage || kind == bkText || kind == bkText2) Relayout(false);
}

// Each button sits in the slot of its TMsgButton value, which is also its Tag; MessageButtonClick
// maps the Tag to a result. Absent members are freed, present ones reused.
void TAssistantBalloon::BuildMessageButtons() {
    std::vector<std::string> captions;
    for (int i = mbYes; i <= mbHelp; ++i)
        if (FMsgButtons.Contains(static_cast<TMsgButton>(i))) captions.push_back(MsgDlgButtonCaptions[i]);
    FMsgBtnCount = Members(FMsgButtons);
    FMsgBtnWidth = ButtonSetWidth(captions);
    const TMsgButton defaultButton = DefaultMsgButton(FMsgButtons);
    const TMsgButton cancelButton = FMsgButtons.Contains(mbCancel) ? mbCancel : FMsgButtons.Contains(mbNo) ? mbNo : mbOK;
    for (int i = mbYes; i <= mbHelp; ++i) {
        TOffice97Button*& button = FMsgBtns[i];
        if (!FMsgButtons.Contains(static_cast<TMsgButton>(i))) {
            FreeButton(button);
            continue;
        }
        // Existing buttons are reused, so a changed set only creates the buttons it lacks.
        if (!button) button = NewButton(ClientPanel, i, &TAssistantBalloon::MessageButtonClick);
        SetUpButton(button, MsgDlgButtonCaptions[i], FMsgBtnWidth, bkMessage);
        button->Cancel = i == cancelButton;
        // The default button becomes the focus target only if it is visible, i.e. while the
        // message kind shows.
        if (button->Visible() && i == defaultButton) FFocusControl = button;
        // Help is clickable only with a help context to open.
        if (i == mbHelp) button->SetEnabled(HelpContext != 0);
    }
}

void TAssistantBalloon::LayoutMessage() {
    const TCheckBoxOptions* options = FMsgDlg->CheckBox();
    // The check box shows only for bkMessage, not the two text kinds; its caption, hint, state and
    // options are copied from the dialog on every layout.
    CheckBox->SetVisible(options->Visible() && FKind == bkMessage);
    int cw = 0;
    if (CheckBox->Visible()) {
        CheckBox->SetCaption(options->Caption());
        CheckBox->SetHint(options->Hint());
        CheckBox->SetState(options->State());
        CheckBox->AllowGrayed = options->AllowGrayed();
        CheckBox->SetEnabled(options->Enabled());
        cw = Canvas()->TextWidth(CheckBox->Caption()) + 20;
    }
    // Three buttons 75 wide make (75+7)·3−7 = 239; passing that as the minimum width keeps the
    // whole row inside the text block's width.
    const int bw = (FMsgBtnWidth + 7) * FMsgBtnCount - 7;
    int y = LayoutText(175, std::max(bw, cw));
    if (CheckBox->Visible()) {
        CheckBox->SetBounds(7, y + 7, cw, CheckBox->Height());
        y += CheckBox->Height() + 14;
    }
    if (FMsgBtnCount > 0) {
        DividerBottom->SetBounds(7, y, ClientPanel->Width() - 14, DividerBottom->Height());
        DividerBottom->SetVisible(true);
        y += DividerBottom->Height() + 7;
        // A kind switched to the message kind after the buttons were built
        // shows them (and focuses the default one) here.
        const bool shown = FKind == bkMessage;
        // Centred: a 253-wide panel and a 239-wide row start at x = 7.
        int x = (ClientPanel->Width() - bw) / 2;
        // Slots are walked in value order, so buttons appear in that order; an empty slot leaves
        // no gap.
        for (TOffice97Button* button : FMsgBtns) {
            if (!button) continue;
            button->SetLeft(x);
            button->SetTop(y);
            button->SetVisible(shown);
            x += FMsgBtnWidth + 7;
        }
        if (shown && FMsgBtns[DefaultMsgButton(FMsgButtons)]) FFocusControl = FMsgBtns[DefaultMsgButton(FMsgButtons)];
        y += FButtonHeight + 7;
    }
    ClientPanel->SetHeight(y);
    FitContentsHeight();
    // Mirroring comes last, after every position is set; FitContentsHeight only moves controls
    // vertically, so its result survives the flip.
    if (UseRightToLeftAlignment()) ClientPanel->FlipChildren(true);
}

// Tags outside the message range are ignored; the Help button opens help and leaves the balloon
// open.
void TAssistantBalloon::MessageButtonClick(TObject* Sender) {
    auto* button = dynamic_cast<TComponent*>(Sender);
    if (!button || button->Tag < mbYes || button->Tag > mbHelp) return;
    if (button->Tag == mbHelp) {
        Application->HelpContext(HelpContext);
        return;
    }
    SetModalResult(MsgDlgButtonResults[static_cast<int>(button->Tag)]);
    FModal = false;
    Close();
}

void TAssistantBalloon::CheckBoxClick(TObject*) {
    // The dialog is kept Locked while the balloon writes the state back into it, and unlocked even
    // if that write throws.
    FMsgDlg->Locked = true;
    try {
        FMsgDlg->CheckBox()->SetState(CheckBox->State());
    } catch (...) {
        FMsgDlg->Locked = false;
        throw;
    }
    FMsgDlg->Locked = false;
}

// ---- tips kind -----------------------------------------------------------------------

void TAssistantBalloon::ShowTips() {
    // Hidden first, then switched to tips so SetUpButton makes the tip buttons visible, then laid
    // out with Force because Relayout skips a hidden balloon, and only then shown.
    SetShown(false);
    SetKind(bkTips);
    FThought = false;
    Icon->Picture()->Assign(FTipsDlg->Icon());
    BuildTipsButtons();
    Relayout(true);
    ShowBalloon();
}

// One slot per TTipsDlgBtn value from tbClose to tbBack, freed when not wanted and reused when
// kept.
void TAssistantBalloon::BuildTipsButtons() {
    const TTipsDlgButtons visible = FTipsDlg->VisibleButtons();
    std::vector<std::string> captions;
    for (int i = tbClose; i <= tbBack; ++i)
        if (visible.Contains(static_cast<TTipsDlgBtn>(i))) captions.push_back(TipsDlgButtonCaptions[i]);
    FTipsBtnCount = static_cast<int>(captions.size());
    FTipsBtnWidth = ButtonSetWidth(captions);
    for (int i = tbClose; i <= tbBack; ++i) {
        TOffice97Button*& button = FTipsBtns[i];
        if (!visible.Contains(static_cast<TTipsDlgBtn>(i))) {
            FreeButton(button);
            continue;
        }
        if (!button) button = NewButton(ClientPanel, i, &TAssistantBalloon::TipsButtonClick);
        SetUpButton(button, TipsDlgButtonCaptions[i], FTipsBtnWidth, bkTips);
    }
}

// As many spaces as fill the icon's width plus 3: a 32-pixel icon and 4-pixel space give 35/4 = 8
// spaces, so a tip's first line starts right of the icon.
void TAssistantBalloon::MakeTipIndent() {
    const int space = Canvas()->TextWidth(" ");
    // A font without a space width gets no indent rather than a division by zero.
    FTipIndent.assign(space > 0 ? static_cast<size_t>(std::max(0, (Icon->Width() + 3) / space)) : 0, ' ');
}

void TAssistantBalloon::ShowTip() {
    const TStringList* tips = FTipsDlg->Tips();
    const int index = FTipsDlg->TipIndex();
    // An index outside the list shows an empty text.
    Msg->SetCaption(index >= 0 && index < tips->Count() ? FTipIndent + tips->Strings(index) : std::string());
    // With 5 tips and index 4, Next is disabled; with index 0, Back is.
    if (TOffice97Button* next = FTipsBtns[tbNext]) next->SetEnabled(index < tips->Count() - 1);
    if (TOffice97Button* back = FTipsBtns[tbBack]) back->SetEnabled(index > 0);
    // If the handler lays out again, Relayout sees FInLayout and runs a further pass.
    if (FTipsDlg->OnTipsTipChange) FTipsDlg->OnTipsTipChange(this);
}

// The text is measured at least 466 wide, or as wide as the button row if that is wider.
void TAssistantBalloon::LayoutTips() {
    MakeTipIndent();
    ShowTip();
    const int th = Canvas()->TextHeight("H");
    const int bw = (FTipsBtnWidth + 7) * FTipsBtnCount - 7;
    RECT r{0, 0, std::max(466, bw), 0};
    MeasureText(Msg->Caption(), r);
    r.right = std::max<LONG>({r.right, 466, bw});
    // A tip shorter than two lines gets one line more: 16 becomes 32 with 16-pixel lines.
    if (r.bottom < 2 * th) r.bottom += th;
    int dy = 7;
    // An icon taller than a line has its top at 7 and pushes the text to dy = icon−line+8, e.g.
    // 32−16+8 = 24; a smaller icon is centred on the first line.
    if (th <= Icon->Height()) {
        Icon->SetTop(7);
        dy = Icon->Height() - th + 8;
    } else {
        Icon->SetTop((th - Icon->Height()) / 2 + 7);
    }
    r.left += 7;
    r.right += 7;
    r.top += dy;
    r.bottom += dy;
    Icon->SetVisible(true);
    Msg->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    Msg->SetVisible(true);

    const int yb = r.bottom + 7;
    // Placed from the right edge leftwards, Close outermost: with r.right 473 and 75-wide buttons,
    // Close at 398, Next at 316, Back at 234. Right to left starts at the left edge instead.
    static constexpr TTipsDlgBtn rowOrder[] = {tbClose, tbNext, tbBack};
    const bool rightToLeft = UseRightToLeftAlignment();
    // This kind mirrors by hand instead of with FlipChildren.
    Icon->SetLeft(rightToLeft ? r.right - Icon->Width() : 7);
    int x = rightToLeft ? r.left : r.right - FTipsBtnWidth;
    for (TTipsDlgBtn index : rowOrder) {
        TOffice97Button* button = FTipsBtns[index];
        if (!button) continue;
        button->SetLeft(x);
        button->SetTop(yb);
        button->SetVisible(true);
        x += rightToLeft ? FTipsBtnWidth + 7 : -(FTipsBtnWidth + 7);
    }
    ClientPanel->SetWidth(Msg->Width() + 14);
    // Without buttons the panel ends 7 below the text.
    ClientPanel->SetHeight(FTipsBtnCount == 0 ? yb : yb + FButtonHeight + 7);
    FitContentsHeight();
}

// Next and Back change the dialog's tip index; an unknown tag returns without repainting.
void TAssistantBalloon::TipsButtonClick(TObject* Sender) {
    auto* button = dynamic_cast<TComponent*>(Sender);
    if (!button) return;
    switch (button->Tag) {
        case tbClose: Close(); break;
        case tbNext: FTipsDlg->SetTipIndex(FTipsDlg->TipIndex() + 1); break;
        case tbBack: FTipsDlg->SetTipIndex(FTipsDlg->TipIndex() - 1); break;
        default: return;
    }
    ClientPanel->Repaint();
}

// ---- input kind ----------------------------------------------------------------------

void TAssistantBalloon::BuildInputButtons() {
    // Both buttons always exist and share one width; slot 0 is OK and slot 1 Cancel, matching
    // InputButtonClick's Tag test.
    FInputBtnWidth = ButtonSetWidth({InputDlgButtonCaptions[0], InputDlgButtonCaptions[1]});
    for (int i = 0; i < 2; ++i) {
        if (!FInputBtns[i]) FInputBtns[i] = NewButton(ClientPanel, i, &TAssistantBalloon::InputButtonClick);
        SetUpButton(FInputBtns[i], InputDlgButtonCaptions[i], FInputBtnWidth, bkInput);
    }
    FInputBtns[1]->Cancel = true;
}

void TAssistantBalloon::LayoutInput() {
    InputBoxBorder->Pen()->SetColor(FBalloonOptions->Office2000Look() ? TColor(0xC0C0C0) : clBlack);
    // The text block is at least as wide as both buttons and the 7-pixel gap between them.
    int y = LayoutText(280, 2 * FInputBtnWidth + 7);
    // The frame is one line plus 4 high; the box sits 1 pixel in and 2 down, inside it.
    InputBoxBorder->SetBounds(7, y, ClientPanel->Width() - 14, FLineHeight + 4);
    InputBoxBorder->SetVisible(true);
    InputBox->SetBounds(8, y + 2, ClientPanel->Width() - 16, FLineHeight);
    InputBox->SetVisible(true);
    y += InputBoxBorder->Height() + 7;
    // The buttons sit either side of the middle with FButtonPadding between them: panel 300,
    // padding 26, width 75 put them at 62 and 163.
    FInputBtns[0]->SetBounds((ClientPanel->Width() - FButtonPadding) / 2 - FInputBtnWidth, y, FInputBtns[0]->Width(),
                             FInputBtns[0]->Height());
    FInputBtns[1]->SetBounds((ClientPanel->Width() + FButtonPadding) / 2, y, FInputBtns[1]->Width(),
                             FInputBtns[1]->Height());
    FInputBtns[0]->SetVisible(true);
    FInputBtns[1]->SetVisible(true);
    ClientPanel->SetHeight(y + FButtonHeight + 7);
    FitContentsHeight();
    // The whole text is selected so typing replaces it, and the box gets the focus.
    InputBox->SelectAll();
    FFocusControl = InputBox;
    if (UseRightToLeftAlignment()) ClientPanel->FlipChildren(true);
}

void TAssistantBalloon::InputButtonClick(TObject* Sender) {
    auto* button = dynamic_cast<TComponent*>(Sender);
    if (!button) return;
    SetModalResult(button->Tag == 0 ? mrOk : mrCancel);
    FModal = false;
    Close();
}

// The same box serves the guide and the input kind; Enter searches in one and acts as OK in the
// other.
void TAssistantBalloon::InputBoxKeyPress(TObject*, char& Key) {
    if (Key != '\r') return;
    if (FKind == bkGuide) GuideSearch();
    else if (FKind == bkInput) InputButtonClick(FInputBtns[0]);
}

void TAssistantBalloon::InputBoxChange(TObject*) {
    // The request is written into the guide dialog while it is Locked, unlocked even on failure,
    // and only then is the change reported.
    FGuideDlg->Locked = true;
    try {
        FGuideDlg->SetRequest(InputBox->Text());
    } catch (...) {
        FGuideDlg->Locked = false;
        throw;
    }
    FGuideDlg->Locked = false;
    if (FGuideDlg->OnGuideRequestChange) FGuideDlg->OnGuideRequestChange(this);
}

// ---- hint and guide: buttons ---------------------------------------------------------

TOffice97Button* TAssistantBalloon::GuideTopicBtn(int Index) const {
    // Outside the pool's range the result is null rather than a read past the list.
    return Index >= 0 && Index < FGuideTopicBtns->Count() ? static_cast<TOffice97Button*>(FGuideTopicBtns->Get(Index))
                                                          : nullptr;
}

TOffice97Button* TAssistantBalloon::HintTopicBtn(int Index) const {
    return Index >= 0 && Index < FHintTopicBtns->Count() ? static_cast<TOffice97Button*>(FHintTopicBtns->Get(Index))
                                                         : nullptr;
}

void TAssistantBalloon::SetUpPageButton(TOffice97Button* Button, const std::string& Caption) {
    Button->SetCaption(Caption);
    Button->SetOffice2000Look(FBalloonOptions->Office2000Look());
    Button->SetShowGlyph(true);
    Button->SetColor(FBalloonOptions->Color());
    Button->SetFont(FBalloonOptions->Font());
    Button->SetHoverFont(FBalloonOptions->HoverFont());
    Button->SetVisible(false);
    // Page buttons are set up hidden and sized to their captions; LayoutTopicPage shows them and
    // FitTopicHeight reads their heights.
    Button->FitHeight();
}

void TAssistantBalloon::BuildGuideButtons() {
    const bool office2000 = FBalloonOptions->Office2000Look();
    const TGuideDlgButtons visible = FGuideDlg->VisibleButtons();
    const bool acceptRequest = FGuideDlg->AcceptRequest();
    FGuideBtnsBuiltFor = visible;
    FGuideBtnsAcceptRequest = acceptRequest;
    // What the buttons were built for is kept so OptionsChanged can rebuild only when those
    // options change.
    std::vector<std::string> captions;
    // The width is shared by Search and Options in Office 2000, and by the classic buttons below
    // Search in the other look, where Search gets its own width.
    if (office2000) {
        if (acceptRequest && visible.Contains(gbSearch)) captions.push_back(GuideDlgButtonCaptions[gbSearch]);
        if (visible.Contains(gbOptions)) captions.push_back(GuideDlgButtonCaptions[gbOptions]);
    } else {
        for (int i = gbClose; i < gbSearch; ++i)
            if (visible.Contains(static_cast<TGuideDlgBtn>(i))) captions.push_back(GuideDlgButtonCaptions[i]);
    }
    FGuideBtnCount = static_cast<int>(captions.size());
    FGuideBtnWidth = ButtonSetWidth(captions);

    for (int i = gbClose; i <= gbSearch; ++i) {
        TOffice97Button*& button = FGuideBtns[i];
        // A button exists when it is in the visible set, except Close and Tips in the Office 2000
        // look and Search without a request box.
        const bool exists = visible.Contains(static_cast<TGuideDlgBtn>(i)) &&
                            !(office2000 && (i == gbClose || i == gbTips)) && !(i == gbSearch && !acceptRequest);
        if (!exists) {
            FreeButton(button);
            continue;
        }
        if (!button) button = NewButton(ClientPanel, i, &TAssistantBalloon::GuideButtonClick);
        SetUpButton(button, GuideDlgButtonCaptions[i], FGuideBtnWidth, bkGuide);
        if (i == gbSearch && !office2000) {
            // The classic look's Search stands alone, in bold, as wide as it needs.
            button->SetWidth(Canvas()->TextWidth(GuideDlgButtonCaptions[gbSearch]) + 2 * FButtonPadding);
            // In the classic look Search follows the parent's font, then both its fonts get bold
            // added.
            button->SetParentFont(true);
            button->Font()->SetStyle(WithStyle(button->Font()->Style(), fsBold));
            TFont* hover = button->HoverFont();
            hover->SetStyle(WithStyle(hover->Style(), fsBold));
        }
    }

    // The two page buttons live on TopicsPanel and are created whatever the visible set is; only
    // their look is redone each time.
    for (int i : {gbBackPage, gbNextPage}) {
        if (!FGuideBtns[i]) {
            FGuideBtns[i] = NewButton(TopicsPanel, i, &TAssistantBalloon::GuideButtonClick);
            FGuideBtns[i]->SetLeft(0);
            FGuideBtns[i]->SetControlType(i == gbBackPage ? bsUpButton : bsDownButton);
        }
        SetUpPageButton(FGuideBtns[i], GuideDlgButtonCaptions[i]);
    }
}

void TAssistantBalloon::BuildHintButtons() {
    FHintBtnWidth = ButtonSetWidth({HintDlgButtonCaptions[0]});
    if (!FHintBtns[0]) {
        FHintBtns[0] = NewButton(ClientPanel, 0, &TAssistantBalloon::HintButtonClick);
        FHintBtns[0]->Cancel = true;
    }
    SetUpButton(FHintBtns[0], HintDlgButtonCaptions[0], FHintBtnWidth, bkHint);
    // Read back from the button so the hint layout uses the width the button really has.
    FHintBtnWidth = FHintBtns[0]->Width();
    // Slots 1 and 2 are the hint's page buttons, the tags HintButtonClick pages with.
    for (int i : {1, 2}) {
        if (!FHintBtns[i]) {
            FHintBtns[i] = NewButton(TopicsPanel, i, &TAssistantBalloon::HintButtonClick);
            FHintBtns[i]->SetLeft(0);
            FHintBtns[i]->SetControlType(i == 1 ? bsUpButton : bsDownButton);
        }
        SetUpPageButton(FHintBtns[i], HintDlgButtonCaptions[i]);
    }
}

// ---- hint and guide: the topic page --------------------------------------------------

// The room a kind keeps below its page of topics.
int TAssistantBalloon::RoomBelowTopics(bool Guide) {
    // E.g. classic guide with a request, Search and 3 buttons, a 36-pixel box and 23-pixel
    // buttons: 36+18 + 23+28 + 23+14+14 = 156; a hint keeps 23+28 = 51.
    if (!Guide) return FButtonHeight + 28;
    const bool office2000 = FBalloonOptions->Office2000Look();
    int below = 0;
    if (FGuideDlg->AcceptRequest()) {
        below += InputBox->Height() + 18;
        if (FGuideBtns[gbSearch] && !office2000) below += FButtonHeight + 28;
    }
    if (FGuideBtnCount > 0) {
        below += FButtonHeight + 14;
        if (!office2000) below += 14;
    }
    return below;
}

// Fits a topic button's height to its caption, but no taller than a page
// of that one topic between the page buttons may be, so that the balloon
// keeps room for its text and buttons within the screen.
void TAssistantBalloon::FitTopicHeight(TOffice97Button* Button, bool Guide) {
    // E.g. limit 714: 428 for three fifths, less room 156, 20-pixel page buttons and 22, leaves
    // 210; it is never below one button height.
    Button->FitHeight();
    TOffice97Button* prev = Guide ? FGuideBtns[gbBackPage] : FHintBtns[1];
    TOffice97Button* next = Guide ? FGuideBtns[gbNextPage] : FHintBtns[2];
    const int tallest = std::max(FButtonHeight, ContentHeightLimit() * 3 / 5 - RoomBelowTopics(Guide) -
                                                    prev->Height() - next->Height() - 22);
    if (Button->Height() > tallest) Button->SetHeight(tallest);
}

void TAssistantBalloon::SetTopicLook(TOffice97Button* Button, bool Guide, int Index, int Width) {
    TTopicsList* topics = Guide ? FGuideDlg->Topics() : FHintDlg->Topics();
    const TTopicFlags flags = topics->Options(Index)->Flags;
    TFontStyles style, hoverStyle;
    if (flags.Contains(tfUnderline)) style.Include(fsUnderline);
    if (flags.Contains(tfBold)) style.Include(fsBold);
    if (flags.Contains(tfItalic)) style.Include(fsItalic);
    // The hover style starts from the normal style, so hovering only adds styles.
    hoverStyle = style;
    if (flags.Contains(tfHoverUnderline)) hoverStyle.Include(fsUnderline);
    if (flags.Contains(tfHoverBold)) hoverStyle.Include(fsBold);
    if (flags.Contains(tfHoverItalic)) hoverStyle.Include(fsItalic);

    Button->SetCaption(topics->Strings(Index));
    Button->Tag = Index;
    Button->SetColor(FBalloonOptions->Color());
    Button->SetWidth(Width);
    Button->SetFont(FBalloonOptions->Font());
    Button->Font()->SetStyle(style);
    Button->SetHoverFont(FBalloonOptions->Font());
    Button->HoverFont()->SetStyle(hoverStyle);
    // Hint topics and a guide showing request results get the radio look; other guide topics the
    // hint-button look.
    Button->SetControlType(!Guide || FGuideDlg->RequestResult() ? bsRadioButton : bsHintButton);
    const bool caption = flags.Contains(tfCaption);
    // A caption topic takes no click or tab and is drawn in its inactive colour; after fitting it
    // is made 20% taller, e.g. 25 becomes 30.
    if (caption) {
        Button->OnClick = nullptr;
        Button->Cursor = crDefault;
        Button->SetShowGlyph(false);
        Button->SetEnabled(false);
        Button->SetInactiveColor(Guide ? FBalloonOptions->Font()->Color() : clBlack);
        Button->TabStop = false;
        FitTopicHeight(Button, Guide);
        Button->SetHeight(MulDivRounded(Button->Height(), 120, 100));
    } else {
        // A new handler is set each time, since a pooled button that showed a caption before had
        // its handler cleared.
        Button->OnClick = Guide ? TNotifyEvent([this](TObject* S) { GuideButtonClick(S); })
                                : TNotifyEvent([this](TObject* S) { HintButtonClick(S); });
        Button->Cursor = crHandPoint;
        Button->SetShowGlyph(true);
        Button->SetEnabled(true);
        Button->TabStop = true;
        FitTopicHeight(Button, Guide);
    }
}

// One page of topics from First on, on TopicsPanel below Y0; returns the
// first free y below it. Only the topics of the page are measured.
int TAssistantBalloon::LayoutTopicPage(bool Guide, int Y0) {
    // The kind picks its own topics, first index, count, button pool and page buttons; both kinds
    // share TopicsPanel.
    TTopicsList* topics = Guide ? FGuideDlg->Topics() : FHintDlg->Topics();
    int& first = Guide ? FGuideFirstTopic : FHintFirstTopic;
    int& count = Guide ? FGuideTopicCount : FHintTopicCount;
    TList* buttons = Guide ? FGuideTopicBtns.get() : FHintTopicBtns.get();
    TOffice97Button* prev = Guide ? FGuideBtns[gbBackPage] : FHintBtns[1];
    TOffice97Button* next = Guide ? FGuideBtns[gbNextPage] : FHintBtns[2];

    const int total = topics->Count();
    // An empty list hides the panel and uses no room.
    if (total == 0) {
        count = 0;
        TopicsPanel->SetVisible(false);
        return Y0;
    }
    // A list that shrank below the page shown opens at its first page.
    if (first >= total) first = 0;
    const int width = ClientPanel->Width() - 14;
    TopicsPanel->SetBounds(7, Y0, width, TopicsPanel->Height());
    // E.g. a 768-pixel screen: 460, less Y0 60 and room 51, leaves 349.
    const int limit = Screen->Height() * 3 / 5 - Y0 - RoomBelowTopics(Guide);

    int ty = 0;
    // "See previous..." shows only past the first page.
    if (first > 0) {
        prev->TabOrder = 0;
        prev->SetBounds(0, ty, width, prev->Height());
        prev->SetVisible(true);
        ty += prev->Height() + (Guide ? 8 : 7);
    } else {
        prev->SetVisible(false);
    }

    count = 0;
    for (int i = first; i < total; ++i) {
        // The pool grows only when a page needs more buttons than it holds; buttons are reused
        // from page to page.
        if (count == buttons->Count()) {
            TOffice97Button* created = NewButton(TopicsPanel, i, Guide ? nullptr : &TAssistantBalloon::HintButtonClick);
            created->SetWordWrap(true);
            created->SetLeft(0);
            created->SetVisible(false);
            buttons->Add(created);
        }
        auto* button = static_cast<TOffice97Button*>(buttons->Get(count));
        SetTopicLook(button, Guide, i, width);
        button->SetTop(ty);
        // Tab walks "See previous...", the topics, then "See more...".
        button->TabOrder = count + 1;
        // A topic reaching within a button height of the limit ends the page and is not counted,
        // except the page's first topic, which always stays so paging moves on.
        if (count > 0 && button->Top() + button->Height() >= limit - FButtonHeight) break;
        ty += button->Height() + 7;
        button->SetVisible(true);
        ++count;
    }

    const int previousHeight = TopicsPanel->Height();
    if (total > first + count) {
        // Past the first page the panel keeps its previous height, so "See more..." stays in
        // place: previous 300 and a 20-pixel button put it at 273 at least.
        if (first > 0 && previousHeight - next->Height() - 7 > ty) ty = previousHeight - next->Height() - 7;
        next->TabOrder = count + 1;
        next->SetBounds(0, ty, width, next->Height());
        next->SetVisible(true);
        ty += next->Height() + 7;
    } else {
        // The last page too keeps the height the panel had, so the balloon does not shrink while
        // paging.
        if (first > 0 && previousHeight > ty) ty = previousHeight;
        next->SetVisible(false);
    }

    TopicsPanel->SetHeight(ty);
    // Pool buttons beyond this page, including one that broke the page off, are hidden.
    for (int k = count; k < buttons->Count(); ++k) static_cast<TOffice97Button*>(buttons->Get(k))->SetVisible(false);
    TopicsPanel->SetVisible(true);
    return TopicsPanel->Top() + TopicsPanel->Height();
}

// The guide: its texts, a page of topics, the request box and the buttons
// of its look; the two looks share all but the part below the topics.
void TAssistantBalloon::LayoutGuide() {
    // The text block is at least as wide as the button row; enabling comes after layout because
    // the state handler may change the guide.
    ShowGuideTexts();
    int y = LayoutText(GuideTextWidth, GuideButtonRowWidth());
    y = LayoutTopicPage(true, y);
    y = FBalloonOptions->Office2000Look() ? LayoutGuideOffice2000(y) : LayoutGuideClassic(y);
    ClientPanel->SetHeight(y);
    FitContentsHeight();
    if (UseRightToLeftAlignment()) ClientPanel->FlipChildren(true);
    EnableGuideButtons();
    // A shown request box gets its text selected and the focus.
    if (InputBox->Visible()) {
        InputBox->SelectAll();
        FFocusControl = InputBox;
    }
}

void TAssistantBalloon::ShowGuideTexts() {
    Icon->Picture()->Assign(FGuideDlg->Icon());
    Title->SetCaption(FGuideDlg->Title());
    Msg->SetCaption(FGuideDlg->Description());
    // The program's request is shown, not reported back as a change.
    TNotifyEvent onChange = std::move(InputBox->OnChange);
    InputBox->OnChange = nullptr;
    InputBox->SetText(FGuideDlg->Request());
    InputBox->OnChange = std::move(onChange);
}

// E.g. 3 buttons 70 wide: 77·3−7 = 224.
int TAssistantBalloon::GuideButtonRowWidth() const {
    return (FGuideBtnWidth + GuideGap) * FGuideBtnCount - GuideGap;
}

// Classic: a line above the request box when anything stands above it,
// Search alone in bold below the box, a line, then the row of Tips,
// Options and Close.
int TAssistantBalloon::LayoutGuideClassic(int Y) {
    InputBoxBorder->Pen()->SetColor(clBlack);
    // The upper line appears only with a request box and something above it.
    const bool anythingAbove = FGuideTopicCount != 0 || Icon->Visible() || Title->Visible() || Msg->Visible();
    if (FGuideDlg->AcceptRequest() && anythingAbove) {
        DividerTop->SetBounds(GuideGap, Y, ClientPanel->Width() - 2 * GuideGap, DividerTop->Height());
        DividerTop->SetVisible(true);
        Y += DividerTop->Height() + GuideGap;
    } else {
        DividerTop->SetVisible(false);
    }
    Y = LayoutGuideRequest(Y);
    ShowGuideButtons();
    // Search stands centred on its own row.
    if (TOffice97Button* search = FGuideBtns[gbSearch]) {
        search->SetTop(Y);
        search->SetLeft((ClientPanel->Width() - search->Width()) / 2);
        Y += FButtonHeight + GuideGap;
    }
    if (FGuideBtnCount == 0) {
        DividerBottom->SetVisible(false);
        return Y;
    }
    DividerBottom->SetBounds(GuideGap, Y, ClientPanel->Width() - 2 * GuideGap - GuideDividerBottomShort,
                             DividerBottom->Height());
    DividerBottom->SetVisible(true);
    Y += DividerBottom->Height() + GuideGap;
    // Tips, Options, Close from the left, missing ones skipped; a 238-wide panel and 224-wide row
    // start at x = 7.
    int x = (ClientPanel->Width() - GuideButtonRowWidth()) / 2;
    for (int i : {gbTips, gbOptions, gbClose}) {
        TOffice97Button* button = FGuideBtns[i];
        if (!button) continue;
        button->SetTop(Y);
        button->SetLeft(x);
        x += FGuideBtnWidth + GuideGap;
    }
    return Y + FButtonHeight + GuideGap;
}

// Office 2000: the request box, then one row without lines: Options at the
// left and Search at the right, or the one of them there is in the middle.
int TAssistantBalloon::LayoutGuideOffice2000(int Y) {
    InputBoxBorder->Pen()->SetColor(TColor(0xC0C0C0));
    DividerTop->SetVisible(false);
    Y = LayoutGuideRequest(Y);
    ShowGuideButtons();
    const int width = ClientPanel->Width();
    // Two counted buttons place Options at the left edge and Search at the right; one alone is
    // centred.
    const bool both = FGuideBtnCount == 2;
    if (TOffice97Button* search = FGuideBtns[gbSearch]) {
        search->SetTop(Y);
        search->SetLeft(both ? width - search->Width() - GuideGap : (width - search->Width()) / 2);
    }
    if (TOffice97Button* options = FGuideBtns[gbOptions]) {
        options->SetTop(Y);
        options->SetLeft(both ? GuideGap : (width - options->Width()) / 2);
    }
    DividerBottom->SetVisible(false);
    return FGuideBtnCount > 0 ? Y + FButtonHeight + GuideGap : Y;
}

// The request box, when the guide takes a request: a framed memo of two lines.
int TAssistantBalloon::LayoutGuideRequest(int Y) {
    if (!FGuideDlg->AcceptRequest()) {
        InputBoxBorder->SetVisible(false);
        InputBox->SetVisible(false);
        return Y;
    }
    // E.g. a 184-wide panel and 16-pixel lines: a 170×36 frame and a 168×32 box at (8, Y+2).
    const int width = ClientPanel->Width() - 2 * GuideGap;
    const int textHeight = GuideRequestLines * FLineHeight;
    InputBoxBorder->SetBounds(GuideGap, Y, width, textHeight + 2 * GuideRequestFrameY);
    InputBox->SetBounds(GuideGap + GuideRequestFrameX, Y + GuideRequestFrameY, width - 2 * GuideRequestFrameX,
                        textHeight);
    InputBoxBorder->SetVisible(true);
    InputBox->SetVisible(true);
    return Y + InputBoxBorder->Height() + GuideGap;
}

void TAssistantBalloon::ShowGuideButtons() {
    // Every command button that exists is shown; BuildGuideButtons already freed the ones this
    // look does not use.
    for (int i = gbClose; i <= gbSearch; ++i)
        if (FGuideBtns[i]) FGuideBtns[i]->SetVisible(true);
}

// Options and Search are enabled when the program handles them (or its
// state handler says so), Tips when there are tips.
void TAssistantBalloon::EnableGuideButtons() {
    // Each button defaults to enabled when its handler is assigned; OnGuideGetBtnStates may change
    // both flags.
    bool optionsBtn = static_cast<bool>(FGuideDlg->OnGuideOptionsClick);
    bool searchBtn = static_cast<bool>(FGuideDlg->OnGuideSearchClick);
    if (FGuideDlg->OnGuideGetBtnStates) FGuideDlg->OnGuideGetBtnStates(this, optionsBtn, searchBtn);
    if (TOffice97Button* options = FGuideBtns[gbOptions]) options->SetEnabled(optionsBtn);
    // Tips is enabled only when there are tips to show.
    if (TOffice97Button* tips = FGuideBtns[gbTips]) tips->SetEnabled(FTipsDlg->Tips()->Count() > 0);
    // The handler may have taken the Search button away.
    if (TOffice97Button* searchNow = FGuideBtns[gbSearch]) searchNow->SetEnabled(searchBtn);
}

// The hint: its texts, a block at least as wide as its OK button, its topics, a line, then OK
// centred and focused.
void TAssistantBalloon::LayoutHint() {
    Icon->Picture()->Assign(FHintDlg->Icon());
    Title->SetCaption(FHintDlg->Title());
    Msg->SetCaption(FHintDlg->Description());
    int y = LayoutText(160, FHintBtnWidth);
    y = LayoutTopicPage(false, y);
    DividerBottom->SetBounds(7, y, ClientPanel->Width() - 16, DividerBottom->Height());
    DividerBottom->SetVisible(true);
    y += DividerBottom->Height() + 7;
    TOffice97Button* ok = FHintBtns[0];
    ok->SetTop(y);
    ok->SetLeft((ClientPanel->Width() - ok->Width()) / 2);
    ok->SetVisible(true);
    y += FButtonHeight + 7;
    FFocusControl = ok;
    ClientPanel->SetHeight(y);
    FitContentsHeight();
    if (UseRightToLeftAlignment()) ClientPanel->FlipChildren(true);
}

// ---- hint and guide: paging ----------------------------------------------------------

void TAssistantBalloon::NextTopicPage(bool Guide) {
    // The next page starts where the shown one ended: 12 topics, first 0, count 5 give first 5.
    const int total = (Guide ? FGuideDlg->Topics() : FHintDlg->Topics())->Count();
    int& first = Guide ? FGuideFirstTopic : FHintFirstTopic;
    const int& count = Guide ? FGuideTopicCount : FHintTopicCount;
    // On the last page there is nothing to advance to.
    if (total <= first + count) return;
    first += count;
    const int height = TopicsPanel->Height();
    if (Guide) LayoutGuide();
    else LayoutHint();
    if (TopicsPanel->Height() != height) UpdateLayout();
    // On the last page "See more..." is hidden, so the focus goes to "See previous...".
    if (total == first + count) SetActiveControl(Guide ? FGuideBtns[gbBackPage] : FHintBtns[1]);
}

// Goes back by as many topics as fit the room the panel had, so the page above fills the same
// height.
void TAssistantBalloon::PrevTopicPage(bool Guide) {
    TTopicsList* topics = Guide ? FGuideDlg->Topics() : FHintDlg->Topics();
    int& first = Guide ? FGuideFirstTopic : FHintFirstTopic;
    const int count = Guide ? FGuideTopicCount : FHintTopicCount;
    TList* buttons = Guide ? FGuideTopicBtns.get() : FHintTopicBtns.get();
    TOffice97Button* next = Guide ? FGuideBtns[gbNextPage] : FHintBtns[2];
    if (first == 0) return;

    int f = 0;
    // Without a topic on the page (the list shrank) there is nothing to
    // measure with: back to the first page.
    if (count > 0 && count <= buttons->Count() && first <= topics->Count()) {
        // The last button of the page is reused to measure the earlier topics; the following
        // layout redoes its look.
        auto* measure = static_cast<TOffice97Button*>(buttons->Get(count - 1));
        int room = TopicsPanel->Height() - (next->Height() + 7);
        f = first;
        // E.g. room 200 and 60-pixel topics: two fit (room 133, then 66), the third needs 67 and
        // stops the walk, so first moves back by 2.
        for (int j = first - 1; j >= 0; --j) {
            measure->SetCaption(topics->Strings(j));
            FitTopicHeight(measure, Guide);
            if (f != first && measure->Height() + 7 > room) break;
            --f;
            room -= measure->Height() + 7;
        }
        // Room for "See previous..." too; but always at least one topic back,
        // or a page of one tall topic could never be left upwards.
        if (f > 0 && next->Height() + 7 > room) f = std::min(f + 1, first - 1);
    }
    // The page is laid out directly; UpdateLayout follows only if the panel's height changed.
    first = f;
    const int height = TopicsPanel->Height();
    if (Guide) LayoutGuide();
    else LayoutHint();
    if (TopicsPanel->Height() != height) UpdateLayout();
    // On the first page "See previous..." is gone, so the focus goes to "See more...".
    if (first == 0) SetActiveControl(next);
}

void TAssistantBalloon::GuideNextPage() { NextTopicPage(true); }
void TAssistantBalloon::GuidePrevPage() { PrevTopicPage(true); }
void TAssistantBalloon::HintNextPage() { NextTopicPage(false); }
void TAssistantBalloon::HintPrevPage() { PrevTopicPage(false); }

// ---- hint and guide: search and clicks -----------------------------------------------

void TAssistantBalloon::GuideSearch() {
    // Without a search handler nothing happens; otherwise the guide is hidden and reopens at the
    // first page of the new topics.
    if (!FGuideDlg->OnGuideSearchClick) return;
    SetShown(false);
    FGuideFirstTopic = 0;
    FGuideDlg->Locked = true;
    FGuideDlg->Topics()->BeginUpdate();
    // A handler that opened another kind keeps that one.
    auto finish = [this] {
        // The topics' update ends and the lock is released even if the handler throws.
        FGuideDlg->Topics()->EndUpdate();
        FGuideDlg->Locked = false;
        if (FKind == bkGuide) LayoutGuide();
    };
    try {
        FGuideDlg->OnGuideSearchClick(this);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // A handler that switched to another kind leaves that kind for its own show path.
    if (FKind == bkGuide) SetShown(true);
}

namespace {

// Topic tags are list indexes that can equal command or page tags, so the control type tells a
// topic from the other buttons.
bool IsTopicButton(const TOffice97Button* Button) {
    return Button->ControlType() == bsRadioButton || Button->ControlType() == bsHintButton;
}

}  // namespace

// A topic's identifier ends a modal balloon, else goes to the topic's own
// handler, else to the kind's. A click on a topic the list no longer holds
// is ignored.
void TAssistantBalloon::TopicClick(TTopicsList* Topics, int Index, const TTopicClickEvent& KindEvent) {
    if (Index < 0 || Index >= Topics->Count()) return;
    TTopicOptions* options = Topics->Options(Index);
    // E.g. topic 3 with TopicID −1 reports 3, with TopicID 42 reports 42.
    const int id = options->TopicID >= 0 ? options->TopicID : Index;
    // A modal balloon returns the identifier as its modal result and closes.
    if (FModal) {
        SetModalResult(id);
        FModal = false;
        Close();
    } else if (options->OnClick) {
        options->OnClick(this, id);
    } else if (KindEvent) {
        KindEvent(this, id);
    }
}

void TAssistantBalloon::GuideButtonClick(TObject* Sender) {
    auto* button = dynamic_cast<TOffice97Button*>(Sender);
    if (!button) return;
    const int tag = static_cast<int>(button->Tag);
    // Topic clicks go to TopicClick with the guide's own topic event.
    if (IsTopicButton(button)) {
        TopicClick(FGuideDlg->Topics(), tag, FGuideDlg->OnGuideTopicClick);
        return;
    }
    // Tips opens only when there are tips; Search and the page buttons run the same code as Enter
    // and paging.
    switch (tag) {
        case gbClose:
            FModal = false;
            Close();
            break;
        case gbOptions:
            if (FGuideDlg->OnGuideOptionsClick) FGuideDlg->OnGuideOptionsClick(this);
            break;
        case gbTips:
            if (FTipsDlg->Tips()->Count() > 0) ShowTips();
            break;
        case gbSearch: GuideSearch(); break;
        case gbBackPage: GuidePrevPage(); break;
        case gbNextPage: GuideNextPage(); break;
        default: break;
    }
}

void TAssistantBalloon::HintButtonClick(TObject* Sender) {
    auto* button = dynamic_cast<TOffice97Button*>(Sender);
    if (!button) return;
    const int tag = static_cast<int>(button->Tag);
    if (IsTopicButton(button)) {
        TopicClick(FHintDlg->Topics(), tag, FHintDlg->OnHintTopicClick);
        return;
    }
    switch (tag) {
        // Tag 0 is OK and closes; tags 1 and 2 are the page buttons.
        case 0: Close(); break;
        case 1: HintPrevPage(); break;
        case 2: HintNextPage(); break;
        default: break;
    }
}
