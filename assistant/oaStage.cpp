/*
 * Runs the shaped, stay-on-top stage window and the hint bulb button inside it. The bulb loads its
 * glyph strip once, cuts a window region from the first glyph and paints one glyph column per
 * state. Its Place, Shown and State live in atomics, so UpdateStageRegion can run on any thread
 * and join the bulb's region with the engine's frame region. The stage handles activation,
 * z-order, painting and dragging in its own Dispatch and forwards all other messages to the form.
 * Off the main thread only the window handle is touched, through ShowWindowAsync. FStageWindow is
 * set after the handle is made and cleared before it is destroyed, so other threads read 0 while
 * no window exists.
 */
#include "oaStage.h"

#include "oaBitmap.h"

namespace {

constexpr UINT ShowFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;  // 0x653
constexpr UINT ZOrderFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;  // 0x613
// The strip holds the looks side by side, so a look's width is the strip's width divided by this;
// a 96-pixel strip gives 24-pixel looks. The code uses state 1 for disabled, 2 for pressed, 3 for
// hovered and 0 otherwise.
constexpr int BulbLooks = 4;

// The program's bitmap resources are compiled in under ":/assistant/".
std::unique_ptr<vcl::TBitmap> LoadBitmapResource(const char* Name) {
    auto Bitmap = std::make_unique<vcl::TBitmap>();
    Bitmap->LoadFromFile(std::string(":/assistant/") + Name + ".bmp");
    return Bitmap;
}

// True only on NT-family Windows with major version 5 or later; only then does CreateParams add
// WS_EX_NOACTIVATE.
bool NoActivateAvailable() {
    OSVERSIONINFOA Info{};
    Info.dwOSVersionInfoSize = sizeof(Info);
    return GetVersionExA(&Info) && Info.dwPlatformId == VER_PLATFORM_WIN32_NT && Info.dwMajorVersion >= 5;
}

}  // namespace

// ---- hint bulb ------------------------------------------------------------------

THintBulb::THintBulb(vcl::TComponent* AOwner) : vcl::TWinControl(AOwner) {
    ControlStyle.Include(vcl::TControlStyleItem::csClickEvents);
    ControlStyle.Include(vcl::csOpaque);
    FGlyphs = LoadBitmapResource("BULBGLYPHS256");
    SetBounds(0, 0, FGlyphs->Width() / BulbLooks, FGlyphs->Height());
    {
        // The outline of glyph 0 serves all four looks.
        vcl::TBitmap Glyph;
        Glyph.SetSize(Width(), Height());
        // Glyph 0 is copied alone, so the region is cut from one look and not from the whole
        // strip.
        BitBlt(Glyph.Canvas()->Handle(), 0, 0, Width(), Height(), FGlyphs->Canvas()->Handle(), 0, 0, SRCCOPY);
        // The strip's bottom-left pixel supplies the colour handed to BitmapToRegion.
        FRegion = BitmapToRegion(&Glyph, FGlyphs->Canvas()->Pixels(0, FGlyphs->Height() - 1));
    }
    FState = 0;
    SetVisible(false);
}

THintBulb::~THintBulb() {
    // FRegion stays owned by the bulb; windows only ever receive copies of it.
    DeleteObject(FRegion);
    FRegion = nullptr;
}

void THintBulb::CreateHandle() {
    vcl::TWinControl::CreateHandle();
    // SetWindowRgn takes ownership of the region it is given, so it gets a copy and FRegion stays
    // usable for painting and UpdateStageRegion.
    HRGN Copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(Copy, FRegion, nullptr, RGN_COPY);
    SetWindowRgn(FHandle, Copy, FALSE);
}

void THintBulb::PaintWindow(HDC DC) { Paint(DC); }

void THintBulb::Paint(HDC DC) {
    // The source column is FState * Width(): state 2 on a 24-pixel bulb copies strip columns 48 to
    // 71.
    BitBlt(DC, 0, 0, Width(), Height(), FGlyphs->Canvas()->Handle(), FState * Width(), 0, SRCCOPY);
}

void THintBulb::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    vcl::TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Left goes in the high 32 bits and Top in the low 32 bits, so Place() reads both in one
    // atomic load; Left 200 with Top 0 stores 200 << 32.
    FPlace = uint64_t(uint32_t(Left())) << 32 | uint32_t(Top());
}

void THintBulb::SetShown(bool Value) {
    if (Value == FShown) return;
    FShown = Value;
    // The stage region is updated before the visibility changes, so the bulb's area is added or
    // removed as the window shows or hides.
    if (auto* Stage = dynamic_cast<TAssistantStage*>(Parent())) UpdateStageRegion(Stage);
    if (OnMainThread()) {
        SetVisible(Value);
        if (Value && HandleAllocated()) UpdateWindow(Handle());
    } else if (HandleAllocated()) {
        // Only the window itself is reached from another thread.
        ShowWindowAsync(FHandle, Value ? SW_SHOWNOACTIVATE : SW_HIDE);
    }
}

void THintBulb::SetState(BYTE Value) {
    if (Value == FState) return;
    FState = Value;
    if (FShown && HandleAllocated()) {
        // Only the bulb's shape is invalidated, and UpdateWindow paints the new look at once
        // instead of waiting for the queue.
        InvalidateRgn(FHandle, FRegion, FALSE);
        UpdateWindow(FHandle);
    }
}

void THintBulb::SetEnabled(bool Value) {
    vcl::TWinControl::SetEnabled(Value);
    // Any press is dropped. A disabled bulb shows look 1; an enabled one shows look 3 when the
    // cursor is over its window, else look 0.
    FPressed = false;
    if (!Value) {
        SetState(1);
        return;
    }
    POINT P;
    GetCursorPos(&P);
    SetState(HandleAllocated() && WindowFromPoint(P) == FHandle ? 3 : 0);
}

void THintBulb::CMMouseEnter() {
    if (!Enabled()) return;
    // The pressed look returns only while the bulb still holds the capture, that is, when a press
    // began on it and the cursor comes back.
    FPressed = HandleAllocated() && GetCapture() == FHandle;
    SetState(FPressed ? 2 : 3);
}

void THintBulb::CMMouseLeave() {
    if (Enabled()) SetState(0);
}

void THintBulb::Dispatch(vcl::TMessage& Message) {
    if (Message.Msg == WM_MOUSEMOVE) {
        // Enter and leave are derived here from client coordinates. WM_MOUSELEAVE is consumed and
        // never reaches the inherited handler.
        const int X = GET_X_LPARAM(Message.LParam), Y = GET_Y_LPARAM(Message.LParam);
        const bool Inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
        if (Inside != FMouseInside) {
            FMouseInside = Inside;
            if (Inside) CMMouseEnter();
            else CMMouseLeave();
        }
    } else if (Message.Msg == WM_MOUSELEAVE) {
        if (FMouseInside) {
            FMouseInside = false;
            CMMouseLeave();
        }
        return;
    }
    vcl::TWinControl::Dispatch(Message);
}

// No inherited handling: the bulb raises no OnMouseDown or OnMouseUp, only OnClick.
void THintBulb::MouseDown(vcl::TMouseButton Button, vcl::TShiftState, int, int) {
    if (!Enabled() || Button != vcl::TMouseButton::mbLeft) return;
    FPressed = true;
    SetState(2);
}

void THintBulb::MouseUp(vcl::TMouseButton Button, vcl::TShiftState, int, int) {
    // A release counts only after a left press on the bulb itself. It always returns to look 0,
    // even with the cursor still inside.
    if (!Enabled() || Button != vcl::TMouseButton::mbLeft || !FPressed) return;
    FPressed = false;
    SetState(0);
}

// ---- stage ------------------------------------------------------------------------

TAssistantStage::TAssistantStage(TAssistantDirector* ADirector)
    : vcl::TCustomForm(nullptr), Director(ADirector), Bulb(new THintBulb(this)) {
    ControlStyle.Include(vcl::TControlStyleItem::csClickEvents);
    SetVisible(false);
    // Parenting the bulb to the stage lets the dynamic_cast in SetShown find the stage and update
    // its region.
    Bulb->SetParent(this);
    Bulb->SetShown(false);
    Draggable = true;
    AppActive = true;
    SetBorderStyle(vcl::TFormBorderStyle::bsNone);
    SetFormStyle(vcl::TFormStyle::fsStayOnTop);
}

// Clears the handle that other threads read.
TAssistantStage::~TAssistantStage() { FStageWindow = nullptr; }

void TAssistantStage::CreateParams(vcl::TCreateParams& Params) {
    vcl::TCustomForm::CreateParams(Params);
    // Style and ExStyle are replaced outright. A docked stage is a child of FParentWindow;
    // otherwise it is a popup owned by that window, or by none.
    Params.Style = Docked() ? WS_CHILD : WS_POPUP;
    Params.ExStyle = WS_EX_TOPMOST;
    if (NoActivateAvailable()) Params.ExStyle |= WS_EX_NOACTIVATE;
    Params.WndParent = FParentWindow;
    // Class style CS_OWNDC | CS_NOCLOSE without CS_DBLCLKS: the layer never
    // makes double-click messages, so a double click arrives as two clicks.
}

void TAssistantStage::CreateHandle() {
    vcl::TCustomForm::CreateHandle();
    // Published only once the handle exists.
    FStageWindow = FHandle;
}

void TAssistantStage::SetParentWindow(HWND Value) {
    if (Value == FParentWindow) return;
    const bool Recreate = HandleAllocated() && (Value == nullptr) != (FParentWindow == nullptr);
    FParentWindow = Value;
    if (!HandleAllocated()) return;
    if (!Recreate) {
        // Between two dock sites only the parent changes; this layer has no
        // SetParent, so the window is made again as well.
    }
    // The handle is withdrawn from other threads before it is destroyed and then made again with
    // the new parent. A showing stage then gets back its region and z-order.
    FStageWindow = nullptr;
    DestroyHandle();
    HandleNeeded();
    if (FShowing) {
        UpdateStageRegion(this);
        SetWindowPos(FHandle, InsertAfter(), 0, 0, 0, 0, ShowFlags);
    }
}

void TAssistantStage::SetBiDiMode(TBiDiMode Value) { FBiDiMode = Value; }

void TAssistantStage::SetEnabled(bool Value) {
    // Stored before the inherited call, so any WM_ENABLE handled during that call already sees the
    // new value; WM_NCHITTEST reads it too.
    FEnabledNow = Value;
    vcl::TCustomForm::SetEnabled(Value);
}

HPALETTE TAssistantStage::GetPalette() const {
    TAssistantActor* Actor = Director->Actor();
    // An empty actor supplies no palette.
    return Actor->IsEmpty() ? nullptr : Actor->Palette();
}

void TAssistantStage::SetShowing(bool Value) {
    if (Value == FShowing) return;
    // Only the main thread may create the handle. If another thread finds no window, FShowing is
    // left unchanged so a later call can try again.
    if (OnMainThread()) HandleNeeded();
    const HWND Wnd = FStageWindow;
    if (!Wnd) return;  // another thread cannot make the window
    FShowing = Value;
    if (Value) {
        // The region is set before showing, so the window appears already shaped.
        UpdateStageRegion(this);
        if (OnMainThread()) {
            SetWindowPos(Wnd, InsertAfter(), 0, 0, 0, 0, ShowFlags);
            SetVisible(true);
        } else {
            ShowWindowAsync(Wnd, SW_SHOWNOACTIVATE);
        }
    } else if (OnMainThread()) {
        SetVisible(false);
    } else {
        ShowWindowAsync(Wnd, SW_HIDE);
    }
}

void TAssistantStage::UpdateZOrder() {
    if (FShowing) SetWindowPos(FStageWindow, InsertAfter(), 0, 0, 0, 0, ShowFlags);
}

void TAssistantStage::MouseMove(vcl::TShiftState Shift, int X, int Y) {
    // Only a move with the left button alone held, on a draggable stage, starts a drag; every
    // other move gets the inherited handling.
    if (!Draggable || !(Shift == vcl::TShiftState{vcl::ssLeft})) {
        vcl::TCustomForm::MouseMove(Shift, X, Y);
        return;
    }
    // Clearing FLeftDown makes the release that ends the drag count as no click.
    ReleaseCapture();
    FLeftDown = false;
    Dragging = true;
    try {
        try {
            if (OnDragStart) OnDragStart(this);
            // This enters the system's move loop, which returns when the drag ends. OnDragStop
            // fires on both the normal and the exception path, and Dragging is reset even if
            // OnDragStop throws.
            Perform(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        } catch (...) {
            if (OnDragStop) OnDragStop(this);
            throw;
        }
        if (OnDragStop) OnDragStop(this);
    } catch (...) {
        Dragging = false;
        throw;
    }
    Dragging = false;
}

void TAssistantStage::WMPaint(vcl::TMessage& Message) {
    TAssistantEngine* Engine = Director->Engine();
    // A nonzero WParam is taken as the device context to paint into, with no BeginPaint.
    if (Message.WParam != 0) {
        Engine->PaintFrame(reinterpret_cast<HDC>(Message.WParam), 0, 0);
    } else {
        PAINTSTRUCT PS;
        HDC DC = BeginPaint(FHandle, &PS);
        try {
            Engine->PaintFrame(DC, 0, 0);
        } catch (...) {
            // EndPaint runs on both paths, so the paint cycle is always closed.
            EndPaint(FHandle, &PS);
            throw;
        }
        EndPaint(FHandle, &PS);
    }
    Message.Result = 0;
}

void TAssistantStage::WMActivate(vcl::TMessage& Message) {
    // Deactivation, and every message to a docked stage, get the inherited handling.
    if (LOWORD(Message.WParam) == WA_INACTIVE || Docked()) {
        vcl::TCustomForm::Dispatch(Message);
        return;
    }
    // LParam is the window losing activation; the activation goes back at once. A window owned by
    // a thread other than the main one, and not a control of this program, first brings the
    // application forward.
    const HWND W = reinterpret_cast<HWND>(Message.LParam);
    if (W && GetWindowThreadProcessId(W, nullptr) != vcl::MainThreadID() && !vcl::FindControl(W)) {
        if (vcl::Application) vcl::Application->BringToFront();
        ActivateAppForm();
    } else if (W && IsWindowVisible(W)) {
        SetActiveWindow(W);
    } else {
        ActivateAppForm();
    }
    Message.Result = 0;
}

void TAssistantStage::WMActivateApp(vcl::TMessage& Message) {
    vcl::TCustomForm::Dispatch(Message);
    if (Docked()) return;
    // Read later by the WM_MOUSEACTIVATE and WM_WINDOWPOSCHANGING cases.
    AppActive = Message.WParam != 0;
    if (!FShowing) return;
    if (AppActive) {
        SetWindowPos(FHandle, HWND_TOPMOST, 0, 0, 0, 0, ZOrderFlags);
        UpdateWindow(FHandle);
    } else {
        // While the program is inactive, the stage moves behind the window that follows it in the
        // z-order.
        SetWindowPos(FHandle, GetWindow(FHandle, GW_HWNDNEXT), 0, 0, 0, 0, ZOrderFlags);
    }
}

void TAssistantStage::WMEnable(vcl::TMessage& Message) {
    vcl::TCustomForm::Dispatch(Message);
    // Acts only on being disabled, while showing, as a popup.
    if (Message.WParam != 0 || !FShowing || Docked()) return;
    if (!FEnabledNow) {
        // The stage's own Enabled (a move's run) is no modal dialog: the
        // program's other stay-on-top forms keep their place.
        EnableWindow(FHandle, TRUE);
        return;
    }
    // A modal dialog disabled the program's windows: the stage stays usable
    // and alone on top.
    SetWindowPos(FHandle, HWND_NOTOPMOST, 0, 0, 0, 0, ZOrderFlags);
    EnableWindow(FHandle, TRUE);
    if (vcl::Application) vcl::Application->NormalizeAllTopMosts();
    SetWindowPos(FHandle, HWND_TOPMOST, 0, 0, 0, 0, ZOrderFlags);
}

void TAssistantStage::Dispatch(vcl::TMessage& Message) {
    switch (Message.Msg) {
    case WM_SIZE:
        // LOWORD is the new client width, so the bulb keeps to the right edge: width 300 with a
        // 24-pixel bulb gives Left 276.
        Bulb->SetLeft(LOWORD(Message.LParam) - Bulb->Width());
        if (FShowing) UpdateStageRegion(this);
        vcl::TCustomForm::Dispatch(Message);
        if (OnResize) OnResize(this);
        return;
    case WM_LBUTTONDOWN:
        FLeftDown = true;
        vcl::TCustomForm::Dispatch(Message);
        return;
    case WM_LBUTTONUP:
        // The press was eaten (it brought the program to the front) or
        // ended a drag: this release is no click.
        if (!FLeftDown) return;
        FLeftDown = false;
        vcl::TCustomForm::Dispatch(Message);
        return;
    // Claims the background erased, so nothing is filled under the frame before it is painted.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_PAINT: WMPaint(Message); return;
    // A disabled stage reports HTNOWHERE instead of its client area.
    case WM_NCHITTEST: Message.Result = FEnabledNow ? HTCLIENT : HTNOWHERE; return;
    case WM_MOUSEACTIVATE:
        if (AppActive) {
            Message.Result = MA_NOACTIVATE;
        } else {
            // The first click on an inactive program only brings it forward. Because that click is
            // eaten, FLeftDown stays false and its release is ignored.
            if (vcl::Application) vcl::Application->BringToFront();
            Message.Result = MA_NOACTIVATEANDEAT;
        }
        return;
    case WM_ACTIVATE: WMActivate(Message); return;
    case WM_ACTIVATEAPP: WMActivateApp(Message); return;
    case WM_ENABLE: WMEnable(Message); return;
    case WM_WINDOWPOSCHANGING:
        if (AppActive && FShowing) {
            if (auto* Pos = reinterpret_cast<WINDOWPOS*>(Message.LParam)) {
                // While the program is active and the stage shows, every z-order change is turned
                // into HWND_TOP without activation, and the message is not passed on.
                Pos->hwndInsertAfter = HWND_TOP;
                Pos->flags |= SWP_NOACTIVATE | SWP_NOOWNERZORDER;
            }
            Message.Result = 0;
            return;
        }
        vcl::TCustomForm::Dispatch(Message);
        return;
    case WM_MOVING:
        vcl::TCustomForm::Dispatch(Message);
        // Fires only for drags started by MouseMove, not for other window moves.
        if (Dragging && OnDragging) OnDragging(this);
        return;
    case WM_RBUTTONUP:
        vcl::TCustomForm::Dispatch(Message);
        if (FPopupMenu) {
            POINT P;
            GetCursorPos(&P);
            // The menu opens at the cursor's screen position, after the inherited handling.
            FPopupMenu->Popup(P.x, P.y);
        }
        return;
    default: vcl::TCustomForm::Dispatch(Message);
    }
}

// ---- unit routines ------------------------------------------------------------------

void UpdateStageRegion(TAssistantStage* Stage) {
    const HWND Wnd = Stage->StageWindow();
    if (!Wnd) return;
    // Without a frame region, R stays empty, and the window gets an empty region.
    HRGN R = CreateRectRgn(0, 0, 0, 0);
    const HRGN F = Stage->Director->Engine()->Region();
    if (F) {
        THintBulb* Bulb = Stage->Bulb;
        if (Bulb->Shown()) {
            const POINT Place = Bulb->Place();
            // The bulb's region is copied, moved to its place in the stage and joined with the
            // frame's region.
            CombineRgn(R, Bulb->Region(), nullptr, RGN_COPY);
            OffsetRgn(R, Place.x, Place.y);
            CombineRgn(R, R, F, RGN_OR);
        } else {
            CombineRgn(R, F, nullptr, RGN_COPY);
        }
        // Only the frame area is invalidated, not the bulb's.
        InvalidateRgn(Wnd, F, FALSE);
    }
    // SetWindowRgn takes ownership of R and redraws the window.
    SetWindowRgn(Wnd, R, TRUE);
}

void ActivateAppForm() {
    vcl::TCustomForm* Form = vcl::Screen ? vcl::Screen->ActiveForm() : nullptr;
    // The test is the form's ShowHint property, not its visibility.
    if (Form && Form->ShowHint) {
        SetActiveWindow(Form->Handle());
        return;
    }
    vcl::TCustomForm* Main = vcl::Application ? vcl::Application->MainForm() : nullptr;
    // The main form is used only when its window exists and is visible; otherwise the activation
    // stays where it is.
    if (Main && Main->HandleAllocated() && IsWindowVisible(Main->Handle())) SetActiveWindow(Main->Handle());
}
