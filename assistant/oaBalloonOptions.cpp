/*
 * Implements copying and form streaming for the assistant balloon's option objects, the topic list
 * that owns one options object per text, and two screen-rectangle helpers. Each Assign checks the
 * source's class through SameClass, then copies through the setters, so each effective change
 * passes through Store or Report to OnChange. Each DefineProperties registers a reader that calls
 * the setter on load and a writer holding the value captured at definition time. Owned fonts,
 * icons, lists and the check box are made in the constructors, have their OnChange routed to
 * Report where set, and are deleted in the destructors.
 */
#include "oaBalloonOptions.h"

#include "vcl/Streams.h"

namespace {

// The source when it is of the receiver's class; anything else raises the
// class library's assignment error before anything changed.
template <class T>
T* SameClass(vcl::TPersistent* Source, vcl::TPersistent* Target) {
    // A null source or one of another class gives null here. The qualified call reaches
    // TPersistent's own Assign, not the override that called SameClass, so it cannot come back
    // into this function.
    auto* from = dynamic_cast<T*>(Source);
    if (!from) Target->vcl::TPersistent::Assign(Source);
    return from;
}

template <class T>
T* AncestorOf(vcl::TFiler* Filer) {
    // Null both without an ancestor and with an ancestor of another class; callers then fall back
    // to the same defaults the members are initialised with.
    return dynamic_cast<T*>(Filer->Ancestor());
}

// Published properties: stored when they differ from the ancestor's value,
// or without an ancestor from the default.
void DefineInteger(vcl::TFiler* Filer, const char* Name, int Value, int Default, std::function<void(int)> Set) {
    // The last argument decides storing: with no ancestor, a Color still at 12648447 gives false
    // and nothing is written. Loading goes through Set, so a read value is reported like any other
    // change.
    Filer->DefineProperty(Name, [Set](vcl::TReader* R) { Set(R->ReadInteger()); },
                          [Value](vcl::TWriter* W) { W->WriteInteger(Value); }, Value != Default);
}

void DefineBoolean(vcl::TFiler* Filer, const char* Name, bool Value, bool Default, std::function<void(bool)> Set) {
    Filer->DefineProperty(Name, [Set](vcl::TReader* R) { Set(R->ReadBoolean()); },
                          [Value](vcl::TWriter* W) { W->WriteBoolean(Value); }, Value != Default);
}

// Strings take no default or ancestor: an empty text is never written and any non-empty one always
// is.
void DefineString(vcl::TFiler* Filer, const char* Name, const std::string& Value, std::function<void(const std::string&)> Set) {
    Filer->DefineProperty(Name, [Set](vcl::TReader* R) { Set(R->ReadString()); },
                          [Value](vcl::TWriter* W) { W->WriteString(Value); }, !Value.empty());
}

// A set as the names of its members, Names[k] for bit k.
template <class E, size_t N>
void DefineSet(vcl::TFiler* Filer, const char* Name, vcl::TSet<E> Value, vcl::TSet<E> Default,
               const char* const (&Names)[N], std::function<void(vcl::TSet<E>)> Set) {
    // Names is captured by reference; the name arrays below are namespace-scope constants, so the
    // reference outlives every reader and writer.
    Filer->DefineProperty(
        Name,
        [Set, &Names](vcl::TReader* R) {
            vcl::TSet<E> read;
            // Read names that match no entry of Names are skipped, so an unknown member name drops
            // out of the set instead of failing the load.
            for (const std::string& m : R->ReadSet())
                for (size_t k = 0; k < N; ++k)
                    if (m == Names[k]) read.Include(static_cast<E>(k));
            Set(read);
        },
        [Value, &Names](vcl::TWriter* W) {
            std::vector<std::string> members;
            // Members are written in bit order. For example, a set holding only the members of
            // bits 0 and 2 of the tips buttons is written as tbClose and tbBack.
            for (size_t k = 0; k < N; ++k)
                if (Value.Contains(static_cast<E>(k))) members.push_back(Names[k]);
            W->WriteSet(members);
        },
        !(Value == Default));
}

// Index k must be the enum member whose value is k, because DefineSet maps names and bits through
// the position in the array.
constexpr const char* TipsButtonNames[] = {"tbClose", "tbNext", "tbBack"};
constexpr const char* GuideButtonNames[] = {"gbClose", "gbOptions", "gbTips", "gbSearch"};
constexpr const char* CheckBoxStateNames[] = {"cbUnchecked", "cbChecked", "cbGrayed"};

}  // namespace

// ---- TTopicOptions, TTopicsList ----------------------------------------------------

void TTopicOptions::Assign(vcl::TPersistent* Source) {
    auto* from = SameClass<TTopicOptions>(Source, this);
    TopicID = from->TopicID;
    Flags = from->Flags;
    // The click handler is copied along with the data, so both topics call the same handler.
    OnClick = from->OnClick;
}

// A list going away reports nothing: whoever listened may be gone already.
TTopicsList::~TTopicsList() {
    OnChange = nullptr;
    // Clear frees every owned options object before the texts go.
    Clear();
}

int TTopicsList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TTopicsList::AddObject(const std::string& S, vcl::TObject* AObject) {
    // Routed through InsertObject so that appended topics follow the same ownership rule as
    // inserted ones.
    InsertObject(Count(), S, AObject);
    return Count() - 1;
}

void TTopicsList::InsertObject(int Index, const std::string& S, vcl::TObject* AObject) {
    auto* options = dynamic_cast<TTopicOptions*>(AObject);
    // Null, or any object that is not a TTopicOptions, makes the list create and own fresh default
    // options in its place.
    const bool own = options == nullptr;
    if (own) options = new TTopicOptions;
    try {
        vcl::TStringList::InsertObject(Index, S, options);
    } catch (...) {
        // Only options made here are deleted on failure; a TTopicOptions passed in by the caller
        // is not taken over when the insert throws.
        if (own) delete options;
        throw;
    }
}

void TTopicsList::Delete(int Index) {
    vcl::TObject* options = Objects(Index);
    // The slot is emptied before the object is freed, so no pointer to freed options stays in the
    // list while the base Delete runs.
    SetObject(Index, nullptr);
    vcl::TObject::Free(options);
    vcl::TStringList::Delete(Index);
}

void TTopicsList::Clear() {
    for (int i = Count() - 1; i >= 0; --i) {
        vcl::TObject* options = Objects(i);
        SetObject(i, nullptr);
        vcl::TObject::Free(options);
    }
    vcl::TStringList::Clear();
}

void TTopicsList::Assign(vcl::TPersistent* Source) {
    // The update bracket gathers the base copy and the per-topic replacements into one change
    // notification at EndUpdate, which also runs when a step throws.
    BeginUpdate();
    try {
        // The texts, with the source's options taken over for the moment.
        vcl::TStringList::Assign(Source);
        // The self-check matters: with from == this, the loop would replace each options object
        // with a fresh one and then copy from that same fresh object.
        if (auto* from = dynamic_cast<TTopicsList*>(Source); from && from != this) {
            // Each topic gets options of its own; the source keeps its objects.
            for (int i = Count() - 1; i >= 0; --i) {
                auto* options = new TTopicOptions;
                SetObject(i, options);
                // The source's object at i is always a TTopicOptions, because every TTopicsList
                // keeps one per topic; the cast inside Options relies on that.
                options->Assign(from->Options(i));
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// The static_cast holds only because InsertObject never lets any other object into the list.
TTopicOptions* TTopicsList::Options(int Index) const { return static_cast<TTopicOptions*>(Objects(Index)); }

// "Options" is written whenever "Strings" is.
bool TTopicsList::HasOptions(vcl::TFiler* Filer) const {
    if (vcl::TPersistent* ancestor = Filer->Ancestor()) {
        auto* list = dynamic_cast<vcl::TStringList*>(ancestor);
        // With an ancestor, Options is written unless the ancestor is a string list with equal
        // texts, in step with how Strings is written.
        return !list || !Equals(list);
    }
    // Without an ancestor, an empty list writes no Options block, and one or more topics always
    // do.
    return Count() > 0;
}

void TTopicsList::DefineProperties(vcl::TFiler* Filer) {
    vcl::TStringList::DefineProperties(Filer);
    // Registered after the base's Strings property, so on load ReadOptions finds the topics in
    // place.
    Filer->DefineBinaryProperty("Options", [this](vcl::TStream* S) { ReadOptions(S); },
                                [this](vcl::TStream* S) { WriteOptions(S); }, HasOptions(Filer));
}

// The topics are there already (read as "Strings"); a short payload stops
// with the stream's read error, the topics read so far keeping their values.
void TTopicsList::ReadOptions(vcl::TStream* Stream) {
    for (int i = 0; i < Count(); ++i) {
        int32_t id = 0;
        uint8_t flags = 0;
        // Five bytes per topic in this order: four bytes of TopicID, then one byte of flags.
        Stream->ReadBuffer(&id, 4);
        Stream->ReadBuffer(&flags, 1);
        Options(i)->TopicID = id;
        Options(i)->Flags = TTopicFlags::FromBits(flags);
    }
}

void TTopicsList::WriteOptions(vcl::TStream* Stream) {
    for (int i = 0; i < Count(); ++i) {
        const int32_t id = Options(i)->TopicID;
        // The seven topic flags have values 0 to 6, so all their bits fit in the single byte
        // written.
        const auto flags = static_cast<uint8_t>(Options(i)->Flags.Bits());
        Stream->WriteBuffer(&id, 4);
        Stream->WriteBuffer(&flags, 1);
    }
}

// ---- TBalloonOptions -------------------------------------------------------------

TBalloonOptions::TBalloonOptions()
    : FFont(new vcl::TFont), FHoverFont(new vcl::TFont), FLabelClass(&ControlClass<vcl::TLabel>()) {
    // The colours first: a new object's fonts are not marked as changed.
    FFont->SetColor(vcl::clBlack);
    FHoverFont->SetColor(vcl::clBlack);
    // Both fonts share one handler, which tells them apart by Sender.
    FFont->OnChange = [this](vcl::TObject* S) { FontChanged(S); };
    FHoverFont->OnChange = [this](vcl::TObject* S) { FontChanged(S); };
}

TBalloonOptions::~TBalloonOptions() {
    delete FFont;
    delete FHoverFont;
}

void TBalloonOptions::FontChanged(vcl::TObject* Sender) {
    // Any sender other than FFont counts as the hover font.
    if (Sender == FFont) FFontChanged = true;
    else FHoverFontChanged = true;
    Report();
}

void TBalloonOptions::SetLabelClass(const TControlClass& Value) {
    // Equality compares the Create functions. The stored pointer stays valid because ControlClass
    // returns a function-local static.
    if (*FLabelClass == Value) return;
    FLabelClass = &Value;
    Report();
}

void TBalloonOptions::Assign(vcl::TPersistent* Source) {
    auto* from = SameClass<TBalloonOptions>(Source, this);
    SetColor(from->FColor);
    SetBorderColor(from->FBorderColor);
    SetOffice2000Look(from->FOffice2000Look);
    SetLabelClass(*from->FLabelClass);
    // TFont::Assign fires the font's OnChange, so copying marks both fonts as changed, and they
    // are stored in a form from then on.
    SetFont(from->FFont);
    SetHoverFont(from->FHoverFont);
}

void TBalloonOptions::DefineProperties(vcl::TFiler* Filer) {
    auto* ancestor = AncestorOf<TBalloonOptions>(Filer);
    // 12648447 and 0 repeat the member initialisers in the header; the two places must change
    // together.
    DefineInteger(Filer, "Color", FColor, ancestor ? ancestor->FColor : 12648447, [this](int v) { SetColor(v); });
    DefineInteger(Filer, "BorderColor", FBorderColor, ancestor ? ancestor->FBorderColor : 0, [this](int v) { SetBorderColor(v); });
    // Font storing follows IsFontStored alone, whatever the ancestor's font holds.
    Filer->DefineObject("Font", FFont, ancestor ? ancestor->FFont : nullptr, IsFontStored());
    Filer->DefineObject("HoverFont", FHoverFont, ancestor ? ancestor->FHoverFont : nullptr, IsHoverFontStored());
    DefineBoolean(Filer, "Office2000Look", FOffice2000Look, ancestor ? ancestor->FOffice2000Look : true,
                  [this](bool v) { SetOffice2000Look(v); });
}

// ---- TCheckBoxOptions ----------------------------------------------------------------

void TCheckBoxOptions::Assign(vcl::TPersistent* Source) {
    auto* from = SameClass<TCheckBoxOptions>(Source, this);
    SetCaption(from->FCaption);
    SetHint(from->FHint);
    SetAllowGrayed(from->FAllowGrayed);
    SetState(from->FState);
    SetEnabled(from->FEnabled);
    SetVisible(from->FVisible);
}

void TCheckBoxOptions::DefineProperties(vcl::TFiler* Filer) {
    DefineString(Filer, "Caption", FCaption, [this](const std::string& v) { SetCaption(v); });
    DefineString(Filer, "Hint", FHint, [this](const std::string& v) { SetHint(v); });
    DefineBoolean(Filer, "AllowGrayed", FAllowGrayed, false, [this](bool v) { SetAllowGrayed(v); });
    Filer->DefineProperty(
        "State",
        [this](vcl::TReader* R) {
            const std::string name = R->ReadIdent();
            // An identifier that matches none of the three names leaves State as it was.
            for (int k = 0; k < 3; ++k)
                if (name == CheckBoxStateNames[k]) SetState(static_cast<vcl::TCheckBoxState>(k));
        },
        [this](vcl::TWriter* W) { W->WriteIdent(CheckBoxStateNames[static_cast<int>(FState)]); },
        FState != vcl::TCheckBoxState::cbUnchecked);
    DefineBoolean(Filer, "Enabled", FEnabled, true, [this](bool v) { SetEnabled(v); });
    DefineBoolean(Filer, "Visible", FVisible, false, [this](bool v) { SetVisible(v); });
}

// ---- TMsgDlgOptions -----------------------------------------------------------------

TMsgDlgOptions::TMsgDlgOptions() : FCustomIcon(new vcl::TIcon), FCheckBox(new TCheckBoxOptions) {
    // Changes inside the icon or the check box are reported as changes of this object, and Locked
    // silences them too.
    FCustomIcon->OnChange = [this](vcl::TObject*) { Report(); };
    FCheckBox->OnChange = [this](vcl::TObject*) { Report(); };
}

TMsgDlgOptions::~TMsgDlgOptions() {
    delete FCustomIcon;
    delete FCheckBox;
}

void TMsgDlgOptions::SetCustomIcon(vcl::TIcon* Value) {
    // Assigning the icon to itself is skipped; otherwise the icon copies the source's picture.
    if (Value != FCustomIcon) FCustomIcon->Assign(Value);
}

void TMsgDlgOptions::SetCheckBox(TCheckBoxOptions* Value) {
    if (Value != FCheckBox) FCheckBox->Assign(Value);
}

void TMsgDlgOptions::Assign(vcl::TPersistent* Source) {
    auto* from = SameClass<TMsgDlgOptions>(Source, this);
    SetTitle(from->FTitle);
    SetCustomIcon(from->FCustomIcon);
    SetCheckBox(from->FCheckBox);
}

void TMsgDlgOptions::DefineProperties(vcl::TFiler* Filer) {
    auto* ancestor = AncestorOf<TMsgDlgOptions>(Filer);
    // The icon and the check box are always written, even when they match the ancestor.
    Filer->DefineObject("CustomIcon", FCustomIcon, ancestor ? ancestor->FCustomIcon : nullptr, true);
    DefineString(Filer, "Title", FTitle, [this](const std::string& v) { SetTitle(v); });
    Filer->DefineObject("CheckBox", FCheckBox, ancestor ? ancestor->FCheckBox : nullptr, true);
}

// ---- TTipsDlgOptions ------------------------------------------------------------------

TTipsDlgOptions::TTipsDlgOptions() : FTips(new vcl::TStringList), FIcon(new vcl::TIcon) {
    // The program's bulb icon; without it the picture stays empty.
    try {
        // Only EInvalidGraphic is swallowed; any other exception from loading leaves the
        // constructor.
        FIcon->LoadFromFile(":/assistant/OABULBICON.png");
    } catch (const vcl::EInvalidGraphic&) {
    }
    // FIcon gets no OnChange handler, so changes to the icon are never reported.
    FTips->OnChange = [this](vcl::TObject* S) { TipsChanged(S); };
}

TTipsDlgOptions::~TTipsDlgOptions() {
    delete FTips;
    delete FIcon;
}

void TTipsDlgOptions::SetTips(vcl::TStringList* Value) {
    if (Value == FTips) return;
    // A null list clears the tips. TipsChanged then sets the index to -1.
    if (Value) FTips->Assign(Value);
    else FTips->Clear();
}

void TTipsDlgOptions::SetTipIndex(int Value) {
    if (Value < 0) Value = 0;
    // Clamped into the list: with 3 tips, 7 becomes 2 and -4 becomes 0. With no tips, 0 fails the
    // upper check and becomes -1.
    if (Value >= FTips->Count()) Value = FTips->Count() - 1;
    Store(FTipIndex, Value);
}

void TTipsDlgOptions::TipsChanged(vcl::TObject*) {
    // Keeps the index inside after any list change. A list shrinking from 5 to 2 with index 4
    // gives 1, an emptied list gives -1, and a first tip added at -1 gives 0. Report runs even
    // when the index did not move.
    if (FTipIndex >= FTips->Count()) FTipIndex = FTips->Count() - 1;
    else if (FTipIndex == -1 && FTips->Count() > 0) FTipIndex = 0;
    Report();
}

void TTipsDlgOptions::Assign(vcl::TPersistent* Source) {
    auto* from = SameClass<TTipsDlgOptions>(Source, this);
    SetVisibleButtons(from->FVisibleButtons);
    // The tips come before the index, so SetTipIndex clamps against the copied list; the icon is
    // not copied.
    SetTips(from->FTips);
    SetTipIndex(from->FTipIndex);
    OnTipsTipChange = from->OnTipsTipChange;
}

void TTipsDlgOptions::DefineProperties(vcl::TFiler* Filer) {
    auto* ancestor = AncestorOf<TTipsDlgOptions>(Filer);
    DefineSet<TTipsDlgBtn>(Filer, "VisibleButtons", FVisibleButtons, TTipsDlgButtons{tbClose, tbNext, tbBack},
                           TipsButtonNames, [this](TTipsDlgButtons v) { SetVisibleButtons(v); });
    // Tips is always written, ahead of TipIndex.
    Filer->DefineObject("Tips", FTips, ancestor ? ancestor->FTips : nullptr, true);
    // After the tips, so a stored index is held inside the loaded list.
    DefineInteger(Filer, "TipIndex", FTipIndex, -1, [this](int v) { SetTipIndex(v); });
}

// ---- TGuideDlgOptions -------------------------------------------------------------------

TGuideDlgOptions::TGuideDlgOptions() : FIcon(new vcl::TIcon), FTopics(new TTopicsList) {
    FIcon->OnChange = [this](vcl::TObject*) { Report(); };
    FTopics->OnChange = [this](vcl::TObject*) { Report(); };
}

TGuideDlgOptions::~TGuideDlgOptions() {
    delete FIcon;
    delete FTopics;
}

void TGuideDlgOptions::SetVisibleButtons(TGuideDlgButtons Value) {
    // Both paging buttons are removed before comparing, so asking for them alone never changes or
    // reports anything.
    Value.Exclude(gbBackPage);
    Value.Exclude(gbNextPage);
    Store(FVisibleButtons, Value);
}

void TGuideDlgOptions::SetIcon(vcl::TIcon* Value) {
    if (Value != FIcon) FIcon->Assign(Value);
}

void TGuideDlgOptions::SetTopics(TTopicsList* Value) {
    if (Value == FTopics) return;
    if (Value) FTopics->Assign(Value);
    else FTopics->Clear();
}

void TGuideDlgOptions::Assign(vcl::TPersistent* Source) {
    auto* from = SameClass<TGuideDlgOptions>(Source, this);
    SetVisibleButtons(from->FVisibleButtons);
    // TTopicsList::Assign copies the options objects one by one, so the two dialogs share no topic
    // options afterwards.
    SetTopics(from->FTopics);
    SetIcon(from->FIcon);
    SetTitle(from->FTitle);
    SetRequest(from->FRequest);
    SetDescription(from->FDescription);
    SetAcceptRequest(from->FAcceptRequest);
    SetRequestResult(from->FRequestResult);
    OnGuideRequestChange = from->OnGuideRequestChange;
    OnGuideOptionsClick = from->OnGuideOptionsClick;
    OnGuideTopicClick = from->OnGuideTopicClick;
    OnGuideSearchClick = from->OnGuideSearchClick;
    OnGuideGetBtnStates = from->OnGuideGetBtnStates;
}

void TGuideDlgOptions::DefineProperties(vcl::TFiler* Filer) {
    auto* ancestor = AncestorOf<TGuideDlgOptions>(Filer);
    DefineSet<TGuideDlgBtn>(Filer, "VisibleButtons", FVisibleButtons, TGuideDlgButtons{gbClose, gbOptions, gbTips, gbSearch},
                            GuideButtonNames, [this](TGuideDlgButtons v) { SetVisibleButtons(v); });
    Filer->DefineObject("Icon", FIcon, ancestor ? ancestor->FIcon : nullptr, true);
    DefineBoolean(Filer, "AcceptRequest", FAcceptRequest, true, [this](bool v) { SetAcceptRequest(v); });
    DefineBoolean(Filer, "RequestResult", FRequestResult, false, [this](bool v) { SetRequestResult(v); });
    // Topics is always written, even when it equals the ancestor's list.
    Filer->DefineObject("Topics", FTopics, ancestor ? ancestor->FTopics : nullptr, true);
    DefineString(Filer, "Title", FTitle, [this](const std::string& v) { SetTitle(v); });
    DefineString(Filer, "Request", FRequest, [this](const std::string& v) { SetRequest(v); });
    DefineString(Filer, "Description", FDescription, [this](const std::string& v) { SetDescription(v); });
}

// ---- THintDlgOptions ----------------------------------------------------------------------

THintDlgOptions::THintDlgOptions() : FIcon(new vcl::TIcon), FTopics(new TTopicsList) {
    FIcon->OnChange = [this](vcl::TObject*) { Report(); };
    FTopics->OnChange = [this](vcl::TObject*) { Report(); };
}

THintDlgOptions::~THintDlgOptions() {
    delete FIcon;
    delete FTopics;
}

void THintDlgOptions::SetIcon(vcl::TIcon* Value) {
    if (Value != FIcon) FIcon->Assign(Value);
}

void THintDlgOptions::SetTopics(TTopicsList* Value) {
    if (Value == FTopics) return;
    if (Value) FTopics->Assign(Value);
    else FTopics->Clear();
}

void THintDlgOptions::Assign(vcl::TPersistent* Source) {
    auto* from = SameClass<THintDlgOptions>(Source, this);
    // Topics are copied as deep as in the guide options; the click handler is shared.
    SetTopics(from->FTopics);
    SetIcon(from->FIcon);
    SetTitle(from->FTitle);
    SetDescription(from->FDescription);
    OnHintTopicClick = from->OnHintTopicClick;
}

void THintDlgOptions::DefineProperties(vcl::TFiler* Filer) {
    auto* ancestor = AncestorOf<THintDlgOptions>(Filer);
    Filer->DefineObject("Icon", FIcon, ancestor ? ancestor->FIcon : nullptr, true);
    Filer->DefineObject("Topics", FTopics, ancestor ? ancestor->FTopics : nullptr, true);
    DefineString(Filer, "Title", FTitle, [this](const std::string& v) { SetTitle(v); });
    DefineString(Filer, "Description", FDescription, [this](const std::string& v) { SetDescription(v); });
}

// ---- Screen functions -----------------------------------------------------------------------

bool IsPreVirtualScreenWindows() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    // A failed version query counts as a system with the virtual-screen metrics.
    if (!GetVersionExA(&info)) return false;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) return info.dwMajorVersion <= 4;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return info.dwMajorVersion < 4 || (info.dwMajorVersion == 4 && info.dwMinorVersion == 0);
    return false;
}

void GetDesktopRect(RECT& Rect) {
    if (IsPreVirtualScreenWindows()) {
        // The primary screen, starting at the origin.
        Rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return;
    }
    // The virtual screen's origin can be negative when a monitor lies left of or above the primary
    // one. Right and Bottom are origin plus extent, so they lie outside the rectangle.
    Rect.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    Rect.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    Rect.right = Rect.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    Rect.bottom = Rect.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
}
