/*
 * Implements the control tree. TControl keeps bounds, visibility, caption and a colour, font and
 * BiDiMode that can follow the parent's. TGraphicControl draws on its parent's window. TWinControl
 * creates its own window lazily through Handle() and records it in a mutex-guarded table, so the
 * static WindowProcedure can route each message through WndProc, Dispatch and DefaultHandler.
 * Mouse messages are hit-tested against graphic children, and the control that took a button press
 * keeps the mouse until the release. Changes to bounds, visibility or alignment call RequestAlign,
 * which makes the parent run AlignControls and carve its client area edge by edge.
 */
#include "vcl/Controls.h"

#include "win32/window.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

using namespace pellumo::win32;

namespace vcl {
namespace {

// Guards controlOfHandle, which window procedures, constructors and destructors all read or
// change.
std::mutex handleLock;
// Keyed by HandleValue of a window, with one entry per registered window. An entry leaves in
// DestroyHandle, on WM_NCDESTROY, or in the control's destructor.
std::unordered_map<uint32_t, TWinControl*> controlOfHandle;

// nullptr for a window not in the table, such as one still inside CreateWindowFromSpec.
TWinControl* LookupControl(HWND hwnd) {
    std::lock_guard<std::mutex> guard(handleLock);
    auto it = controlOfHandle.find(HandleValue(hwnd));
    return it == controlOfHandle.end() ? nullptr : it->second;
}

}  // namespace

// Example: Keys MK_SHIFT|MK_LBUTTON gives {ssShift, ssLeft}, plus ssAlt if Alt is down at the time
// of the call.
TShiftState KeysToShiftState(WPARAM Keys) {
    TShiftState s;
    if (Keys & MK_SHIFT) s.Include(ssShift);
    if (Keys & MK_CONTROL) s.Include(ssCtrl);
    if (Keys & MK_LBUTTON) s.Include(ssLeft);
    if (Keys & MK_RBUTTON) s.Include(ssRight);
    if (Keys & MK_MBUTTON) s.Include(ssMiddle);
    // The mouse message has no flag for Alt: its key state tells.
    if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    return s;
}

// GetKeyState is negative while a key is down. Alt counts if either bit 29 of the key data or the
// current state says so.
TShiftState KeyDataToShiftState(LPARAM KeyData) {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    if ((KeyData & AltMask) || GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    return s;
}

// ---- TControl ---------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
    // A font change that ParentFontChanged did not make means the control now has a font of its
    // own, so it stops following the parent.
    FFont->OnChange = [this](TObject*) {
        if (!FTakingParentFont) FParentFont = false;
        FontChanged();
    };
    ControlStyle.Include(TControlStyleItem::csClickEvents);
    ControlStyle.Include(TControlStyleItem::csCaptureMouse);
}

// Leaving the parent takes this pointer out of the parent's FControls, so the parent never reaches
// a destroyed child.
TControl::~TControl() { SetParent(nullptr); }

void TControl::SetParent(TWinControl* AParent) {
    // Same parent: returns without inserting the control a second time.
    if (AParent == FParent) return;
    if (FParent) {
        // Invalidating before leaving repaints the area a graphic control covered on the old
        // parent's window.
        Invalidate();
        FParent->RemoveControl(this);
    }
    FParent = AParent;
    if (FParent) {
        FParent->InsertControl(this);
        // Once inserted, the control takes the parent's font, colour and BiDiMode where it follows
        // them, then asks for layout.
        ParentFontChanged();
        ParentColorChanged();
        ParentBiDiModeChanged();
        RequestAlign();
        Invalidate();
    }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Unchanged bounds return with no repaint and no layout. A negative size is stored as 0, and
    // both the old and new areas are invalidated.
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    Invalidate();
    FLeft = ALeft;
    FTop = ATop;
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
    Invalidate();
    RequestAlign();
}

void TControl::SetAlign(TAlign Value) {
    FAlign = Value;
    RequestAlign();
}

void TControl::RequestAlign() {
    // Only aligned controls trigger the parent's layout, and this control goes first among equals.
    if (FParent && FAlign != TAlign::alNone) FParent->AlignControls(this);
}

void TControl::SetVisible(bool Value) {
    if (Value == FVisible) return;
    // Hiding invalidates the area before the flag drops, and showing invalidates it after the flag
    // rises.
    if (!Value) Invalidate();
    FVisible = Value;
    if (Value) Invalidate();
    VisibleChanged();
    RequestAlign();
}

void TControl::SetEnabled(bool Value) {
    FEnabled = Value;
    Invalidate();
}

void TControl::SetCaption(const std::string& Value) {
    if (Value == FCaption) return;
    FCaption = Value;
    TextChanged();
    Invalidate();
}

void TControl::SetColor(TColor Value) {
    FColor = Value;
    // A colour set from anywhere but ParentColorChanged ends following the parent.
    if (!FTakingParentColor) FParentColor = false;
    Invalidate();
    ColorChanged();
}

void TControl::SetParentColor(bool Value) {
    FParentColor = Value;
    ParentColorChanged();
}

void TControl::ParentColorChanged() {
    // No parent or not following: the colour stays as set.
    if (!FParentColor || !FParent) return;
    FTakingParentColor = true;
    try {
        // SetColor runs ColorChanged, which a TWinControl hands on to its children, so the colour
        // spreads down the tree.
        SetColor(FParent->Color());
    } catch (...) {
        // The flag is reset even when SetColor throws; otherwise later colours set by hand would
        // no longer clear FParentColor.
        FTakingParentColor = false;
        throw;
    }
    FTakingParentColor = false;
}

void TControl::FontChanged() { Invalidate(); }

void TControl::SetBiDiMode(TBiDiMode Value) {
    // The flag is cleared before the equality test, so setting the current mode by hand still
    // stops following the parent.
    if (!FTakingParentBiDiMode) FParentBiDiMode = false;
    if (Value == FBiDiMode) return;
    FBiDiMode = Value;
    BiDiModeChanged();
}

void TControl::SetParentBiDiMode(bool Value) {
    FParentBiDiMode = Value;
    ParentBiDiModeChanged();
}

void TControl::ParentBiDiModeChanged() {
    if (!FParentBiDiMode || !FParent) return;
    FTakingParentBiDiMode = true;
    try {
        SetBiDiMode(FParent->BiDiMode());
    } catch (...) {
        FTakingParentBiDiMode = false;
        throw;
    }
    FTakingParentBiDiMode = false;
}

UINT TControl::DrawTextBiDiModeFlags(UINT Flags) const {
    // XOR swaps the sides. Example: DT_RIGHT with bdRightToLeft gives DT_LEFT, and DT_LEFT (0)
    // gives DT_RIGHT. Centred text is left alone.
    if (UseRightToLeftAlignment() && !(Flags & DT_CENTER)) Flags ^= DT_RIGHT;
    if (UseRightToLeftReading()) Flags |= DT_RTLREADING;
    return Flags;
}

void TControl::SetParentFont(bool Value) {
    FParentFont = Value;
    ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!FParentFont || !FParent) return;
    FTakingParentFont = true;
    try {
        // Assign raises the font's OnChange. Because FTakingParentFont is true, FParentFont stays
        // true while FontChanged repaints and passes the font on.
        FFont->Assign(FParent->Font());
    } catch (...) {
        FTakingParentFont = false;
        throw;
    }
    FTakingParentFont = false;
}

// A plain TControl has no drawing area to mark; the subclasses override this.
void TControl::Invalidate() {}

void TControl::Update() {
    // Paints the parent window's pending invalid areas at once.
    if (FParent && FParent->HandleAllocated()) UpdateWindow(FParent->Handle());
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

// Runs a message through this control's WndProc chain directly, without the window queue, and
// returns the handler's result.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage m{Msg, WParam, LParam, 0};
    WndProc(m);
    return m.Result;
}

TPoint TControl::ClientToScreen(const TPoint& Point) const {
    const TPoint origin = ClientOrigin();
    return TPoint{Point.X + origin.X, Point.Y + origin.Y};
}

TPoint TControl::ClientOrigin() const {
    // Example: a parent whose origin is (100,50) and a control at Left 10, Top 5 give (110,55).
    if (!FParent) return TPoint{FLeft, FTop};
    const TPoint parent = static_cast<const TControl*>(FParent)->ClientOrigin();
    return TPoint{parent.X + FLeft, parent.Y + FTop};
}

void TControl::WndProc(TMessage& Message) { Dispatch(Message); }
void TControl::Dispatch(TMessage& Message) { DefaultHandler(Message); }
void TControl::DefaultHandler(TMessage&) {}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::Click() {
    if (OnClick) OnClick(this);
}

// ---- TGraphicControl ----------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}
TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Invalidate() {
    // The area is in the parent's client coordinates. FALSE keeps the background from being
    // erased.
    if (!FParent || !FParent->HandleAllocated()) return;
    const RECT r{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
    InvalidateRect(FParent->Handle(), &r, FALSE);
}

void TGraphicControl::PaintOn(HDC DC) {
    // The canvas holds the DC only while Paint runs, and is cleared even on exception, so it never
    // keeps a DC past EndPaint.
    FCanvas->SetHandle(DC);
    // The origin at Left/Top lets Paint draw in the control's own coordinates, clipped to its
    // client rectangle.
    FCanvas->SetOrigin(FLeft, FTop);
    const TRect client = ClientRect();
    FCanvas->SetClip(&client);
    try {
        Paint();
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        throw;
    }
    FCanvas->SetHandle(nullptr);
}

// ---- TWinControl ----------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // RemoveControl calls AlignControls when an aligned child leaves; FAligning makes that return
    // at once.
    FAligning = true;  // the children leave; nothing is laid out any more
    // Iterates a copy, because SetParent(nullptr) erases from FControls.
    for (TControl* c : std::vector<TControl*>(FControls)) c->SetParent(nullptr);
    DestroyHandle();
    // No window may reach this control any more, whatever made it.
    std::lock_guard<std::mutex> guard(handleLock);
    std::erase_if(controlOfHandle, [this](const auto& entry) { return entry.second == this; });
}

TWinControl* TWinControl::FromHandle(HWND Wnd) { return LookupControl(Wnd); }

// The parent's window first: making it makes this one too, and a control
// never gets a second window.
HWND TWinControl::Handle() {
    if (FHandle) return FHandle;
    if (FParent) FParent->HandleNeeded();
    // The parent's HandleNeeded creates its windowed children, this one included, so the handle is
    // checked again.
    if (!FHandle) CreateHandle();
    return FHandle;
}

void TWinControl::CreateParams(TCreateParams& Params) {
    Params.Caption = FCaption;
    // A child is a WS_CHILD of the parent's window, which Handle() creates if needed. A parentless
    // control is a WS_POPUP.
    Params.Style = FParent ? WS_CHILD : WS_POPUP;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    Params.WndParent = FParent ? FParent->Handle() : nullptr;
    Params.WinClassName = ClassName();
}

void TWinControl::CreateHandle() {
    TCreateParams params;
    CreateParams(params);
    WindowSpec spec;
    spec.className = params.WinClassName;
    spec.text = params.Caption;
    // WS_VISIBLE is removed; the window is shown at the end, once it is registered and its
    // children exist.
    spec.style = params.Style & ~WS_VISIBLE;
    spec.exStyle = params.ExStyle;
    spec.rect = RECT{params.X, params.Y, params.X + params.Width, params.Y + params.Height};
    spec.parent = params.WndParent;
    spec.classStyle = params.WindowClass.style;
    spec.proc = WindowProcedure;
    // The procedure finds this control from the first message on.
    static thread_local TWinControl* creating = nullptr;
    // thread_local keeps creation on another thread from overwriting this. WindowProcedure reads
    // the variable's address back from the window's user data.
    creating = this;
    spec.userData = reinterpret_cast<LONG_PTR>(&creating);
    HWND created = CreateWindowFromSpec(spec);
    // Once creation returns, a later lookup through that address finds nullptr.
    creating = nullptr;
    // On failure FHandle stays null, so the next Handle() tries again.
    if (!created) throw EOutOfResources("Error creating window");
    FHandle = created;
    {
        std::lock_guard<std::mutex> guard(handleLock);
        // WindowProcedure may already have stored this entry on the first message; storing it
        // again changes nothing.
        controlOfHandle[HandleValue(created)] = this;
    }
    // A control disabled before it had a window.
    if (!FEnabled) EnableWindow(FHandle, FALSE);
    // The children's windows are made now that their parent window exists.
    for (TControl* c : std::vector<TControl*>(FControls))
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->HandleNeeded();
    // Only children are shown here; a top-level window shows through SetVisible.
    if (FVisible && FParent) ShowWindow(FHandle, SW_SHOWNOACTIVATE);
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    HWND h = FHandle;
    {
        std::lock_guard<std::mutex> guard(handleLock);
        // The entry and FHandle are cleared before DestroyWindow, so messages sent during
        // destruction go to DefWindowProcA.
        controlOfHandle.erase(HandleValue(h));
    }
    FHandle = nullptr;
    DestroyWindow(h);
}

// Every control window uses this procedure. It finds the control through the table, or during
// creation through the user data.
LRESULT TWinControl::WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWinControl* control = LookupControl(hwnd);
    if (!control) {
        // During creation the map does not know the window yet.
        auto** creating = reinterpret_cast<TWinControl**>(GetWindowLongA(hwnd, GWL_USERDATA));
        control = creating ? *creating : nullptr;
        if (control) {
            control->FHandle = hwnd;
            std::lock_guard<std::mutex> guard(handleLock);
            controlOfHandle[HandleValue(hwnd)] = control;
        }
    }
    if (!control) return DefWindowProcA(hwnd, msg, wParam, lParam);
    TMessage m{msg, wParam, lParam, 0};
    control->WndProc(m);
    // WM_NCDESTROY is the window's last message: the entry goes, and FHandle is cleared only if it
    // still names this window.
    if (msg == WM_NCDESTROY) {
        std::lock_guard<std::mutex> guard(handleLock);
        controlOfHandle.erase(HandleValue(hwnd));
        if (control->FHandle == hwnd) control->FHandle = nullptr;
    }
    return m.Result;
}

void TWinControl::DefaultHandler(TMessage& Message) {
    // Without a window the result is 0.
    Message.Result = FHandle ? DefWindowProcA(FHandle, Message.Msg, Message.WParam, Message.LParam) : 0;
}

void TWinControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint stay paired even when painting throws.
        HDC dc = BeginPaint(FHandle, &ps);
        try {
            PaintWindow(dc);
        } catch (...) {
            EndPaint(FHandle, &ps);
            throw;
        }
        EndPaint(FHandle, &ps);
        Message.Result = 0;
        return;
    }
    case WM_ERASEBKGND:
        // Returning 1 reports the background as erased; PaintWindow fills it itself.
        Message.Result = 1;
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
        MouseMessage(Message);
        return;
    case WM_KEYDOWN: {
        // Handlers take Key by reference; setting it to 0 skips the default processing.
        WORD key = static_cast<WORD>(Message.WParam);
        KeyDown(key, KeyDataToShiftState(Message.LParam));
        if (key) DefaultHandler(Message);
        return;
    }
    case WM_KEYUP: {
        WORD key = static_cast<WORD>(Message.WParam);
        KeyUp(key, KeyDataToShiftState(Message.LParam));
        if (key) DefaultHandler(Message);
        return;
    }
    case WM_CHAR: {
        // The top-level window's preview sees the character first, then the control, then the
        // dialog keys. Whichever step sets it to 0 stops the rest.
        char key = static_cast<char>(Message.WParam);
        PreviewKeyPress(key);
        if (key) KeyPress(key);
        if (key && DialogChar(this, key)) return;
        if (key) DefaultHandler(Message);
        return;
    }
    case WM_MOVE:
    case WM_SIZE:
        // The window was moved or sized by the system, so the bounds are read back from it.
        UpdateBoundsFromWindow();
        DefaultHandler(Message);
        return;
    default:
        DefaultHandler(Message);
    }
}

void TWinControl::MouseMessage(TMessage& Message) {
    const TPoint pt{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    const TShiftState shift = KeysToShiftState(Message.WParam);
    auto local = [&](TControl* c) {
        // Example: pt (30,20) over a child at Left 10, Top 5 gives (20,15) for the child.
        return c == this ? pt : TPoint{pt.X - c->Left(), pt.Y - c->Top()};
    };
    TMouseButton button = TMouseButton::mbLeft;
    if (Message.Msg == WM_RBUTTONDOWN || Message.Msg == WM_RBUTTONUP) button = TMouseButton::mbRight;
    if (Message.Msg == WM_MBUTTONDOWN || Message.Msg == WM_MBUTTONUP) button = TMouseButton::mbMiddle;
    // Only visible, enabled graphic children are hit here; windowed children receive their own
    // messages.
    TControl* under = ControlAtPos(pt);
    switch (Message.Msg) {
    case WM_MOUSEMOVE: {
        // While a button is held, the control that took the press gets moves even outside its
        // bounds.
        TControl* target = FMouseControl ? FMouseControl : under ? under : this;
        const TPoint p = local(target);
        target->MouseMove(shift, p.X, p.Y);
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        TControl* target = under ? under : this;
        FMouseControl = target;
        // With capture held, the release reaches this window even when the pointer is outside it.
        SetCapture(FHandle);
        const TPoint p = local(target);
        target->MouseDown(button, shift, p.X, p.Y);
        break;
    }
    default: {
        // The release goes to the pressed control, and the press is forgotten.
        TControl* target = FMouseControl ? FMouseControl : under ? under : this;
        FMouseControl = nullptr;
        if (GetCapture() == FHandle) ReleaseCapture();
        const TPoint p = local(target);
        target->MouseUp(button, shift, p.X, p.Y);
        // A click: the left button went down and up on the same control.
        if (button == TMouseButton::mbLeft && target->ControlStyle.Contains(TControlStyleItem::csClickEvents) &&
            p.X >= 0 && p.Y >= 0 && p.X < target->ClientWidth() && p.Y < target->ClientHeight())
            target->Click();
    }
    }
    // The mouse message counts as handled, so DefWindowProcA never sees it.
    Message.Result = 0;
}

void TWinControl::PaintWindow(HDC DC) {
    TCanvas canvas;
    canvas.SetHandle(DC);
    // csOpaque means the control covers its whole area itself, so the fill is skipped.
    if (!ControlStyle.Contains(csOpaque)) {
        canvas.Brush()->SetColor(FColor);
        canvas.FillRect(ClientRect());
    }
    if (OnPaint) OnPaint(this);
    // Graphic children paint after OnPaint in list order, so later ones lie over earlier ones, as
    // ControlAtPos assumes.
    for (TControl* c : std::vector<TControl*>(FControls)) {
        auto* g = dynamic_cast<TGraphicControl*>(c);
        if (g && g->Visible()) g->PaintOn(DC);
    }
}

TControl* TWinControl::ControlAtPos(const TPoint& Pos) const {
    // Walks backwards, so the last-inserted child, painted on top, is hit first.
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
        TControl* c = *it;
        if (dynamic_cast<TGraphicControl*>(c) && c->Visible() && c->Enabled() && c->BoundsRect().Contains(Pos.X, Pos.Y))
            return c;
    }
    return nullptr;
}

void TWinControl::FlipChildren(bool AllLevels) {
    const int width = ClientWidth();
    for (TControl* control : std::vector<TControl*>(FControls)) {
        // Example: client width 200 and a child at Left 10, Width 50 give a new Left of 140.
        control->SetLeft(width - control->Left() - control->Width());
        if (AllLevels)
            if (auto* child = dynamic_cast<TWinControl*>(control)) child->FlipChildren(true);
    }
}

void TWinControl::InsertControl(TControl* AControl) { FControls.push_back(AControl); }

void TWinControl::RemoveControl(TControl* AControl) {
    // Forgets the pressed control so the release is not handed to a control that has left.
    if (FMouseControl == AControl) FMouseControl = nullptr;
    // Each ancestor, this window included, is told so it can drop its own references.
    for (TWinControl* w = this; w; w = w->Parent()) w->ControlRemoved(AControl);
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
    // A leaving aligned control frees its strip for the others.
    if (AControl->Align() != TAlign::alNone) AlignControls();
}

void TWinControl::AdjustClientRect(TRect&) {}

namespace {

// Whether a goes before b among the controls of one alignment: the edge
// nearest the side they stick to wins; equal ones keep their list order.
bool AlignsBefore(TAlign align, const TControl* a, const TControl* b) {
    switch (align) {
    // Example: two alTop controls at Top 0 and 30 put the one at 0 first; alBottom puts the larger
    // bottom edge first.
    case TAlign::alTop: return a->Top() < b->Top();
    case TAlign::alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
    case TAlign::alLeft: return a->Left() < b->Left();
    case TAlign::alRight: return a->Left() + a->Width() > b->Left() + b->Width();
    default: return false;
    }
}

}  // namespace

// As the class library does: the top edge first, then bottom, left, right,
// and what is left to the client controls; each takes its strip off the
// remaining area.
void TWinControl::AlignControls(TControl* AControl) {
    // Children's SetBounds calls come back here through RequestAlign, and FAligning ends that
    // recursion. A destroying control skips layout.
    if (FAligning || ComponentState().Contains(TComponentStateItem::csDestroying)) return;
    FAligning = true;
    try {
        TRect r = ClientRect();
        AdjustClientRect(r);
        for (TAlign align : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
            std::vector<TControl*> list;
            for (TControl* c : FControls)
                if (c->Align() == align && c->Visible()) list.push_back(c);
            // On equal positions the control that asked goes first.
            std::stable_sort(list.begin(), list.end(), [&](const TControl* a, const TControl* b) {
                // a goes first when it is strictly nearer the edge, or when a is AControl and b is
                // not strictly nearer. Example: two alTop controls at Top 0 put AControl first.
                return AlignsBefore(align, a, b) || (a == AControl && !AlignsBefore(align, b, a));
            });
            // Each control takes its strip from r, so later controls get what is left.
            for (TControl* c : list) AlignControl(c, r);
        }
    } catch (...) {
        FAligning = false;
        throw;
    }
    FAligning = false;
}

void TWinControl::AlignControl(TControl* AControl, TRect& Remaining) {
    // A remaining area narrower than zero, after the strips overran it, becomes a size of 0.
    const int width = std::max(Remaining.Width(), 0), height = std::max(Remaining.Height(), 0);
    switch (AControl->Align()) {
    case TAlign::alTop:
        // Example: Remaining (0,0,300,200) and an alTop control of Height 40 give bounds
        // (0,0,300,40) and Remaining.Top 40.
        AControl->SetBounds(Remaining.Left, Remaining.Top, width, AControl->Height());
        Remaining.Top += AControl->Height();
        break;
    case TAlign::alBottom:
        AControl->SetBounds(Remaining.Left, Remaining.Bottom - AControl->Height(), width, AControl->Height());
        Remaining.Bottom -= AControl->Height();
        break;
    case TAlign::alLeft:
        AControl->SetBounds(Remaining.Left, Remaining.Top, AControl->Width(), height);
        Remaining.Left += AControl->Width();
        break;
    case TAlign::alRight:
        AControl->SetBounds(Remaining.Right - AControl->Width(), Remaining.Top, AControl->Width(), height);
        Remaining.Right -= AControl->Width();
        break;
    // The client control fills the rest and leaves Remaining unchanged.
    case TAlign::alClient: AControl->SetBounds(Remaining.Left, Remaining.Top, width, height); break;
    default: break;
    }
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
    // With FUpdatingBounds set, the bounds came from the window, so they are not pushed back to
    // it.
    if (FHandle && !FUpdatingBounds) SetWindowPos(FHandle, nullptr, FLeft, FTop, FWidth, FHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // This control's own aligned children follow its new size.
    AlignControls();
    if (!FUpdatingBounds) RequestAlign();
}

// A window's rectangle is on the screen; a child control's bounds are in
// its parent's client coordinates.
void TWinControl::UpdateBoundsFromWindow() {
    if (!FHandle) return;
    RECT r;
    if (!GetWindowRect(FHandle, &r)) return;
    // Converts screen coordinates to the parent window's client coordinates. A top-level window
    // has no parent and keeps screen coordinates.
    MapWindowPoints(nullptr, GetParent(FHandle), reinterpret_cast<POINT*>(&r), 2);
    FUpdatingBounds = true;
    SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    FUpdatingBounds = false;
}

void TWinControl::SetVisible(bool Value) {
    // Returns only when both the field and any existing window already match Value.
    if (Value == FVisible && (!FHandle || (IsWindowVisible(FHandle) != FALSE) == Value)) return;
    FVisible = Value;
    // A child shows with its parent's window; until that exists there is nothing to show.
    if (FHandle || (Value && (!FParent || FParent->HandleAllocated())))
        ShowWindow(Handle(), Value ? (FParent ? SW_SHOWNOACTIVATE : SW_SHOW) : SW_HIDE);
    VisibleChanged();
    RequestAlign();
}

void TWinControl::SetEnabled(bool Value) {
    TControl::SetEnabled(Value);
    if (FHandle) EnableWindow(FHandle, Value ? TRUE : FALSE);
}

void TWinControl::Invalidate() {
    if (FHandle) InvalidateRect(FHandle, nullptr, FALSE);
}

// A top-level window is where the window core has it (the user may have
// dragged it since its bounds were set); a child is placed in its parent.
TPoint TWinControl::ClientOrigin() const {
    // A child, or a window not yet created, uses the sum of the bounds.
    if (FParent || !FHandle) return TControl::ClientOrigin();
    POINT p{0, 0};
    if (!::ClientToScreen(FHandle, &p)) return TControl::ClientOrigin();
    return TPoint{p.x, p.y};
}

void TWinControl::ColorChanged() {
    // Iterates a copy of the list so the loop does not depend on FControls changing while children
    // react.
    for (TControl* c : std::vector<TControl*>(FControls)) c->ParentColorChanged();
}

void TWinControl::BiDiModeChanged() {
    TControl::BiDiModeChanged();
    for (TControl* c : std::vector<TControl*>(FControls)) c->ParentBiDiModeChanged();
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    for (TControl* c : std::vector<TControl*>(FControls)) c->ParentFontChanged();
}

void TWinControl::TextChanged() {
    // Without a window the caption reaches the window later through CreateParams.
    if (FHandle) SetWindowTextA(FHandle, FCaption.c_str());
}

// The top-level window sees a typed character first when it asks to;
// Key 0 swallows it.
void TWinControl::PreviewKeyPress(char& Key) {
    TWinControl* root = this;
    while (root->Parent()) root = root->Parent();
    // Skipped when this control is the top-level window itself, so its KeyPress is not run twice
    // for one character.
    if (root != this && root->PreviewsKeys()) root->KeyPress(Key);
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

}  // namespace vcl
