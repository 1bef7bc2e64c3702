/*
 * TLabel measures and draws its caption with DrawText on its parent's canvas. The other controls
 * keep their state in fields and mirror it into a native widget that CreateHandle makes when a
 * display is there: InitWidget copies the fields into a new widget, setters write the field and
 * then the widget when one exists, and widget callbacks bring user edits and clicks back into the
 * fields and events. Each descendant's destructor calls DestroyWidget, so the widget, whose
 * callbacks hold this, goes while the derived object is still whole.
 */
#include "vcl/StdCtrls.h"

namespace vcl {

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    FWidth = 65;
    FHeight = 17;
}

void TLabel::SetAutoSize(bool Value) {
    // Turning AutoSize on resizes at once; turning it off keeps the current bounds.
    FAutoSize = Value;
    AdjustBounds();
}

void TLabel::SetTransparent(bool Value) {
    FTransparent = Value;
    Invalidate();
}

void TLabel::SetWordWrap(bool Value) {
    // An unchanged value returns before remeasuring and repainting.
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetShowAccelChar(bool Value) {
    if (FShowAccelChar == Value) return;
    FShowAccelChar = Value;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    Invalidate();
}

void TLabel::Loaded() {
    // Measured once loading has set every property.
    TGraphicControl::Loaded();
    AdjustBounds();
}

void TLabel::FontChanged() {
    AdjustBounds();
    Invalidate();
}

UINT TLabel::TextFlags() const {
    // '&' prints as itself when accelerators are hidden; left alignment adds no flag.
    UINT flags = DT_EXPANDTABS;
    if (FWordWrap) flags |= DT_WORDBREAK;
    if (!FShowAccelChar) flags |= DT_NOPREFIX;
    if (FAlignment == TAlignment::taRightJustify) flags |= DT_RIGHT;
    if (FAlignment == TAlignment::taCenter) flags |= DT_CENTER;
    return DrawTextBiDiModeFlags(flags);
}

// With AutoSize the label is as large as its text; a word-wrapped one keeps
// its width and takes the height of its lines. An empty caption still has
// a line's height.
void TLabel::AdjustBounds() {
    if (!FAutoSize) return;
    // A private canvas on a memory DC measures without the parent's DC; its handle is unbound
    // before the DC is deleted.
    TCanvas measure;
    measure.Font()->Assign(Font());
    HDC dc = CreateCompatibleDC(nullptr);
    measure.SetHandle(dc);
    const std::string text = FCaption.empty() ? std::string(" ") : FCaption;
    // DT_CALCRECT only measures into r; with DT_WORDBREAK the width FWidth bounds the lines and
    // r.bottom grows to their height.
    RECT r{0, 0, FWidth, 0};
    DrawTextA(measure.Handle(), text.c_str(), static_cast<int>(text.size()), &r, TextFlags() | DT_CALCRECT);
    measure.SetHandle(nullptr);
    DeleteDC(dc);
    // Unwrapped, an empty caption gets width 0 but the height of one line from the measured space.
    if (FWordWrap) SetBounds(FLeft, FTop, FWidth, r.bottom);
    else SetBounds(FLeft, FTop, FCaption.empty() ? 0 : r.right, r.bottom);
}

void TLabel::Paint() {
    TCanvas* canvas = Canvas();
    canvas->Font()->Assign(Font());
    // A transparent label leaves the parent showing through.
    if (!FTransparent) {
        canvas->Brush()->SetColor(FColor);
        canvas->FillRect(ClientRect());
    }
    canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    // The canvas draws at the label's place on its parent's DC.
    RECT r{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
    // An empty caption draws nothing here; only AdjustBounds measures a space for it.
    DrawTextA(canvas->Handle(), FCaption.c_str(), static_cast<int>(FCaption.size()), &r, TextFlags());
}

}  // namespace vcl

// ---- native controls ---------------------------------------------------------------

#include "vcl/widgetset/QtStdCtrls.h"
#include "win32/driver/Driver.h"

namespace vcl {

namespace {

// ColorToRGB turns the font colour into an RGB value for the widget.
widgetset::NativeFont NativeFontOf(const TFont* font) {
    widgetset::NativeFont f;
    f.name = font->Name();
    f.height = font->Height();
    f.bold = font->Style().Contains(fsBold);
    f.italic = font->Style().Contains(fsItalic);
    f.color = ColorToRGB(font->Color());
    return f;
}

}  // namespace

// ---- TWidgetControl ------------------------------------------------------------------

TWidgetControl::TWidgetControl(TComponent* AOwner) : TWinControl(AOwner) { TabStop = true; }

TWidgetControl::~TWidgetControl() { DestroyWidget(); }

void TWidgetControl::DestroyWidget() { FNative.reset(); }

void TWidgetControl::SetParent(TWinControl* AParent) {
    TWinControl::SetParent(AParent);
    // Parenting creates the handle at once, and with it the widget where one can be made.
    if (AParent && !HandleAllocated()) HandleNeeded();
}

void TWidgetControl::SetHint(const std::string& Value) {
    FHint = Value;
    // FHint also keeps the hint for a widget made later.
    if (FNative) FNative->SetHint(Value);
}

std::unique_ptr<widgetset::NativeControl> TWidgetControl::CreateWidget() { return nullptr; }

void TWidgetControl::CreateHandle() {
    TWinControl::CreateHandle();
    // Without a display there is nothing to put a widget on (and no toolkit
    // to make one with): the control keeps its state alone.
    if (!FHandle || !pellumo::win32::Driver().nativeWidget(FHandle)) return;
    FNative = CreateWidget();
    // A widget without a native object is dropped and the control keeps its state alone; otherwise
    // font and hint go in before InitWidget.
    if (FNative && !FNative->Native()) FNative.reset();
    if (FNative) {
        FNative->SetFont(NativeFontOf(Font()));
        FNative->SetHint(FHint);
        InitWidget();
    }
}

void TWidgetControl::FontChanged() {
    TWinControl::FontChanged();
    // Font changes reach an existing widget; a later widget gets the font in CreateHandle.
    if (FNative) FNative->SetFont(NativeFontOf(Font()));
}

// ---- TEdit ------------------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner) : TWidgetControl(AOwner) {
    FWidth = 121;
    FHeight = 21;
    FColor = clWindow;
}

TEdit::~TEdit() { DestroyWidget(); }

std::unique_ptr<widgetset::NativeControl> TEdit::CreateWidget() {
    auto edit = std::make_unique<widgetset::QtEdit>(FHandle);
    edit->OnUserEdit = [this](const std::string& text) { UserEdited(text); };
    return edit;
}

void TEdit::InitWidget() {
    // InitWidget runs only after CreateHandle made a widget, so Native needs no null check here.
    Native<widgetset::QtEdit>()->SetText(FCaption);
    Native<widgetset::QtEdit>()->SetReadOnly(FReadOnly);
}

void TEdit::SetReadOnly(bool Value) {
    FReadOnly = Value;
    // Without a widget only the field changes; InitWidget hands it over later.
    if (auto* e = Native<widgetset::QtEdit>()) e->SetReadOnly(Value);
}

void TEdit::TextChanged() {
    TWidgetControl::TextChanged();
    // Text set by code goes to the widget and then to OnChange.
    if (auto* e = Native<widgetset::QtEdit>()) e->SetText(FCaption);
    if (OnChange) OnChange(this);
}

void TEdit::UserEdited(const std::string& Text) {
    // A user edit sets FCaption directly, not through TextChanged, so the text is not sent back to
    // the widget it came from; OnChange fires either way.
    FCaption = Text;
    if (OnChange) OnChange(this);
}

// ---- TMemo ------------------------------------------------------------------------------

TMemo::TMemo(TComponent* AOwner) : TWidgetControl(AOwner) {
    FWidth = 185;
    FHeight = 89;
    FColor = clWindow;
}

TMemo::~TMemo() { DestroyWidget(); }

std::unique_ptr<widgetset::NativeControl> TMemo::CreateWidget() {
    auto memo = std::make_unique<widgetset::QtMemo>(FHandle);
    memo->OnUserEdit = [this](const std::string& text) { UserEdited(text); };
    return memo;
}

void TMemo::InitWidget() {
    auto* m = Native<widgetset::QtMemo>();
    m->SetText(FCaption);
    m->SetReadOnly(FReadOnly);
    // Only bsSingle shows a border.
    m->SetBorder(FBorderStyle == TBorderStyle::bsSingle);
    m->SetWantReturns(FWantReturns);
}

void TMemo::SetWantReturns(bool Value) {
    FWantReturns = Value;
    if (auto* m = Native<widgetset::QtMemo>()) m->SetWantReturns(Value);
}

void TMemo::SetReadOnly(bool Value) {
    FReadOnly = Value;
    if (auto* m = Native<widgetset::QtMemo>()) m->SetReadOnly(Value);
}

void TMemo::SetBorderStyle(TBorderStyle Value) {
    FBorderStyle = Value;
    if (auto* m = Native<widgetset::QtMemo>()) m->SetBorder(Value == TBorderStyle::bsSingle);
}

void TMemo::TextChanged() {
    TWidgetControl::TextChanged();
    if (auto* m = Native<widgetset::QtMemo>()) m->SetText(FCaption);
    if (OnChange) OnChange(this);
}

void TMemo::SelectAll() {
    // Without a widget there is nothing to select.
    if (auto* m = Native<widgetset::QtMemo>()) m->SelectAll();
}

void TMemo::UserEdited(const std::string& Text) {
    FCaption = Text;
    if (OnChange) OnChange(this);
}

// ---- TButton ----------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWidgetControl(AOwner) {
    FWidth = 75;
    FHeight = 25;
}

TButton::~TButton() { DestroyWidget(); }

std::unique_ptr<widgetset::NativeControl> TButton::CreateWidget() {
    auto button = std::make_unique<widgetset::QtButton>(FHandle, false);
    button->OnClick = [this] { Click(); };
    return button;
}

void TButton::InitWidget() { Native<widgetset::QtButton>()->SetCaption(FCaption); }

void TButton::TextChanged() {
    TWidgetControl::TextChanged();
    if (auto* b = Native<widgetset::QtButton>()) b->SetCaption(FCaption);
}

void TButton::KeyDown(WORD& Key, TShiftState Shift) {
    TWidgetControl::KeyDown(Key, Shift);
    // Return clicks only an enabled button, after the base handler has run.
    if (Key == VK_RETURN && FEnabled) Click();
}

// ---- TCheckBox --------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TWidgetControl(AOwner) {
    FWidth = 97;
    FHeight = 17;
}

TCheckBox::~TCheckBox() { DestroyWidget(); }

std::unique_ptr<widgetset::NativeControl> TCheckBox::CreateWidget() {
    auto box = std::make_unique<widgetset::QtCheckBox>(FHandle);
    box->OnClick = [this] { UserToggled(); };
    return box;
}

void TCheckBox::InitWidget() {
    auto* b = Native<widgetset::QtCheckBox>();
    b->SetCaption(FCaption);
    b->SetState(static_cast<int>(FState));
    b->SetRightToLeft(UseRightToLeftAlignment());
}

// Right to left, the box stands at the right edge with the text left of it.
void TCheckBox::BiDiModeChanged() {
    TWidgetControl::BiDiModeChanged();
    if (auto* b = Native<widgetset::QtCheckBox>()) b->SetRightToLeft(UseRightToLeftAlignment());
}

void TCheckBox::TextChanged() {
    TWidgetControl::TextChanged();
    if (auto* b = Native<widgetset::QtCheckBox>()) b->SetCaption(FCaption);
}

void TCheckBox::SetState(TCheckBoxState Value) {
    // Setting the same state returns early; any change, by code or by the user, updates the widget
    // and calls Click.
    if (Value == FState) return;
    FState = Value;
    if (auto* b = Native<widgetset::QtCheckBox>()) b->SetState(static_cast<int>(Value));
    Click();
}

// Unchecked, checked, then grayed where allowed.
void TCheckBox::UserToggled() {
    // Each step goes through SetState, so the widget follows and Click fires: checked becomes
    // unchecked when AllowGrayed is false.
    switch (FState) {
    case TCheckBoxState::cbUnchecked: SetState(TCheckBoxState::cbChecked); break;
    case TCheckBoxState::cbChecked:
        SetState(AllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked);
        break;
    case TCheckBoxState::cbGrayed: SetState(TCheckBoxState::cbUnchecked); break;
    }
}

// ---- TGroupBox --------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner) : TWidgetControl(AOwner) {
    TabStop = false;  // Tab goes to the controls in it
    FWidth = 185;
    FHeight = 105;
}

TGroupBox::~TGroupBox() { DestroyWidget(); }

std::unique_ptr<widgetset::NativeControl> TGroupBox::CreateWidget() {
    // The group box widget takes no callbacks.
    return std::make_unique<widgetset::QtGroupBox>(FHandle);
}

void TGroupBox::InitWidget() { Native<widgetset::QtGroupBox>()->SetCaption(FCaption); }

void TGroupBox::TextChanged() {
    TWidgetControl::TextChanged();
    // The caption goes to the widget's title when one exists.
    if (auto* b = Native<widgetset::QtGroupBox>()) b->SetCaption(FCaption);
}

}  // namespace vcl
