// The option objects of the assistant's balloon: the look of the balloon,
// each dialog kind's options, the topics of the hint and guide kinds, and the
// two screen functions the balloon's placement uses. Every effective change
// is reported through OnChange; the four dialog options that have Locked
// stay silent while it is set (the balloon writes user input back that way).
#pragma once

#include "oaTypes.h"
#include "vcl/Graphics.h"
#include "vcl/Icons.h"
#include "vcl/Lists.h"
#include "vcl/StdCtrls.h"
#include "vcl/Streams.h"

#include <string>

using TGuideGetBtnStatesEvent = std::function<void(vcl::TObject* Sender, bool& OptionsBtn, bool& SearchBtn)>;

// A class reference to a control class: makes a control of that class and
// tells whether an object is one (or of a class derived from it).
struct TControlClass {
    const char* Name;
    vcl::TControl* (*Create)(vcl::TComponent* AOwner);
    bool (*IsInstance)(const vcl::TObject* Object);
    bool operator==(const TControlClass& Other) const { return Create == Other.Create; }
};

template <class T>
const TControlClass& ControlClass() {
    static const TControlClass reference{
        typeid(T).name(), [](vcl::TComponent* AOwner) -> vcl::TControl* { return new T(AOwner); },
        [](const vcl::TObject* Object) { return dynamic_cast<const T*>(Object) != nullptr; }};
    return reference;
}

// ---- Topics ----------------------------------------------------------------------

enum TTopicFlag : uint8_t {
    tfCaption = 0, tfUnderline = 1, tfBold = 2, tfItalic = 3, tfHoverUnderline = 4, tfHoverBold = 5, tfHoverItalic = 6
};
using TTopicFlags = vcl::TSet<TTopicFlag>;

// The options of one topic; nothing here is reported.
class TTopicOptions : public vcl::TPersistent {
public:
    void Assign(vcl::TPersistent* Source) override;
    // A negative identifier reports the topic's index instead.
    int TopicID = -1;
    TTopicFlags Flags;
    TTopicClickEvent OnClick;
};

// Topic texts, each with exactly one TTopicOptions that the list owns. Kept
// in a form as "Strings" and "Options", five bytes per topic (TopicID, little
// endian, and Flags).
class TTopicsList : public vcl::TStringList {
public:
    ~TTopicsList() override;
    int Add(const std::string& S) override;
    // AObject becomes the topic's options when it is a TTopicOptions (the
    // list owns it from then on); anything else is not kept, and the topic
    // gets default options.
    int AddObject(const std::string& S, vcl::TObject* AObject) override;
    // An inserted topic gets its options by the same rule.
    void InsertObject(int Index, const std::string& S, vcl::TObject* AObject) override;
    void Delete(int Index) override;
    void Clear() override;
    // Texts and options are copied; no options object is shared afterwards.
    void Assign(vcl::TPersistent* Source) override;
    void DefineProperties(vcl::TFiler* Filer) override;

    TTopicOptions* Options(int Index) const;
    void ReadOptions(vcl::TStream* Stream);
    void WriteOptions(vcl::TStream* Stream);

private:
    bool HasOptions(vcl::TFiler* Filer) const;
};

// ---- Option classes ------------------------------------------------------------

// Reports through OnChange unless the derived class is locked.
class TBalloonOptionsBase : public vcl::TPersistent {
public:
    vcl::TNotifyEvent OnChange;

protected:
    virtual bool Silenced() const { return false; }
    void Report() {
        if (OnChange && !Silenced()) OnChange(this);
    }
    template <class T>
    void Store(T& Field, const T& Value) {
        if (Field == Value) return;
        Field = Value;
        Report();
    }
};

// The look of the balloon.
class TBalloonOptions : public TBalloonOptionsBase {
public:
    TBalloonOptions();
    ~TBalloonOptions() override;
    void Assign(vcl::TPersistent* Source) override;
    void DefineProperties(vcl::TFiler* Filer) override;

    vcl::TColor Color() const { return FColor; }
    void SetColor(vcl::TColor Value) { Store(FColor, Value); }
    vcl::TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(vcl::TColor Value) { Store(FBorderColor, Value); }
    vcl::TFont* Font() const { return FFont; }
    void SetFont(vcl::TFont* Value) { FFont->Assign(Value); }
    vcl::TFont* HoverFont() const { return FHoverFont; }
    void SetHoverFont(vcl::TFont* Value) { FHoverFont->Assign(Value); }
    bool Office2000Look() const { return FOffice2000Look; }
    void SetOffice2000Look(bool Value) { Store(FOffice2000Look, Value); }
    const TControlClass& LabelClass() const { return *FLabelClass; }
    void SetLabelClass(const TControlClass& Value);
    // A font is kept in a form once it was changed (even if set back).
    bool IsFontStored() const { return FFontChanged; }
    bool IsHoverFontStored() const { return FHoverFontChanged; }

private:
    void FontChanged(vcl::TObject* Sender);
    vcl::TColor FColor = 12648447;
    vcl::TColor FBorderColor = 0;
    vcl::TFont* FFont;
    vcl::TFont* FHoverFont;
    bool FFontChanged = false;
    bool FHoverFontChanged = false;
    bool FOffice2000Look = true;
    const TControlClass* FLabelClass;
};

// The check box of the message balloon.
class TCheckBoxOptions : public TBalloonOptionsBase {
public:
    void Assign(vcl::TPersistent* Source) override;
    void DefineProperties(vcl::TFiler* Filer) override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { Store(FCaption, Value); }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { Store(FHint, Value); }
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { Store(FAllowGrayed, Value); }
    vcl::TCheckBoxState State() const { return FState; }
    void SetState(vcl::TCheckBoxState Value) { Store(FState, Value); }
    bool Checked() const { return FState == vcl::TCheckBoxState::cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? vcl::TCheckBoxState::cbChecked : vcl::TCheckBoxState::cbUnchecked); }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { Store(FEnabled, Value); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { Store(FVisible, Value); }

private:
    std::string FCaption, FHint;
    bool FAllowGrayed = false;
    vcl::TCheckBoxState FState = vcl::TCheckBoxState::cbUnchecked;
    bool FEnabled = true;
    bool FVisible = false;
};

// The message balloon.
class TMsgDlgOptions : public TBalloonOptionsBase {
public:
    TMsgDlgOptions();
    ~TMsgDlgOptions() override;
    void Assign(vcl::TPersistent* Source) override;
    void DefineProperties(vcl::TFiler* Filer) override;

    vcl::TIcon* CustomIcon() const { return FCustomIcon; }
    void SetCustomIcon(vcl::TIcon* Value);
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { Store(FTitle, Value); }
    TCheckBoxOptions* CheckBox() const { return FCheckBox; }
    void SetCheckBox(TCheckBoxOptions* Value);
    bool Locked = false;

protected:
    bool Silenced() const override { return Locked; }

private:
    vcl::TIcon* FCustomIcon;
    std::string FTitle;
    TCheckBoxOptions* FCheckBox;
};

// The tips balloon.
class TTipsDlgOptions : public TBalloonOptionsBase {
public:
    TTipsDlgOptions();
    ~TTipsDlgOptions() override;
    void Assign(vcl::TPersistent* Source) override;
    void DefineProperties(vcl::TFiler* Filer) override;

    TTipsDlgButtons VisibleButtons() const { return FVisibleButtons; }
    void SetVisibleButtons(TTipsDlgButtons Value) { Store(FVisibleButtons, Value); }
    vcl::TStringList* Tips() const { return FTips; }
    void SetTips(vcl::TStringList* Value);
    // Held inside the list: -1 only while it is empty.
    int TipIndex() const { return FTipIndex; }
    void SetTipIndex(int Value);
    // The picture of the tips balloon; never reported, never copied.
    vcl::TIcon* Icon() const { return FIcon; }
    bool Locked = false;
    vcl::TNotifyEvent OnTipsTipChange;

protected:
    bool Silenced() const override { return Locked; }

private:
    void TipsChanged(vcl::TObject* Sender);
    TTipsDlgButtons FVisibleButtons{tbClose, tbNext, tbBack};
    vcl::TStringList* FTips;
    int FTipIndex = -1;
    vcl::TIcon* FIcon;
};

// The guide balloon.
class TGuideDlgOptions : public TBalloonOptionsBase {
public:
    TGuideDlgOptions();
    ~TGuideDlgOptions() override;
    void Assign(vcl::TPersistent* Source) override;
    void DefineProperties(vcl::TFiler* Filer) override;

    TGuideDlgButtons VisibleButtons() const { return FVisibleButtons; }
    // The paging buttons are not switchable; they are dropped from Value.
    void SetVisibleButtons(TGuideDlgButtons Value);
    vcl::TIcon* Icon() const { return FIcon; }
    void SetIcon(vcl::TIcon* Value);
    bool AcceptRequest() const { return FAcceptRequest; }
    void SetAcceptRequest(bool Value) { Store(FAcceptRequest, Value); }
    bool RequestResult() const { return FRequestResult; }
    void SetRequestResult(bool Value) { Store(FRequestResult, Value); }
    TTopicsList* Topics() const { return FTopics; }
    void SetTopics(TTopicsList* Value);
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

protected:
    bool Silenced() const override { return Locked; }

private:
    TGuideDlgButtons FVisibleButtons{gbClose, gbOptions, gbTips, gbSearch};
    vcl::TIcon* FIcon;
    bool FAcceptRequest = true;
    bool FRequestResult = false;
    TTopicsList* FTopics;
    std::string FTitle, FRequest, FDescription;
};

// The hint-topics balloon.
class THintDlgOptions : public TBalloonOptionsBase {
public:
    THintDlgOptions();
    ~THintDlgOptions() override;
    void Assign(vcl::TPersistent* Source) override;
    void DefineProperties(vcl::TFiler* Filer) override;

    vcl::TIcon* Icon() const { return FIcon; }
    void SetIcon(vcl::TIcon* Value);
    TTopicsList* Topics() const { return FTopics; }
    void SetTopics(TTopicsList* Value);
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { Store(FTitle, Value); }
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& Value) { Store(FDescription, Value); }
    bool Locked = false;
    TTopicClickEvent OnHintTopicClick;

protected:
    bool Silenced() const override { return Locked; }

private:
    vcl::TIcon* FIcon;
    TTopicsList* FTopics;
    std::string FTitle, FDescription;
};

// ---- The balloon's screen functions ---------------------------------------------

// Systems without the virtual-screen metrics: NT 4 and older, 95 and older.
bool IsPreVirtualScreenWindows();
// The whole virtual screen (Right and Bottom exclusive), or the primary
// screen on those older systems.
void GetDesktopRect(RECT& Rect);
