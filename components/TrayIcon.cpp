/*
 * Shows an icon in the notification area and turns its callback messages into mouse, click and
 * popup events. The constructor fills one NOTIFYICONDATA, allocates a hidden window to receive the
 * icon's messages, and installs itself as the application's minimize and restore handler. Minimize
 * adds the icon if it is absent and hides the application window; Restore deletes the icon unless
 * AlwaysShowIcon is set. FIconShown records whether the icon was added, and FShownIcon is the
 * component's own icon copy, freed when replaced and in the destructor. At design time no window
 * or icon is created.
 */
#include "components/TrayIcon.h"

#include "vcl/Forms.h"
#include "vcl/HiddenWnd.h"
#include "win32/icon.h"

#include <cstring>

using namespace vcl;

namespace components {
namespace {

constexpr UINT WM_TRAYICON = WM_USER + 1;
// szTip's size less one, so the text copied in SetTip always leaves at least one zero byte behind
// it.
constexpr size_t TipLength = sizeof(NOTIFYICONDATA::szTip) - 1;

// A negative GetKeyState result means the key is held down.
TShiftState GetShiftState() {
    TShiftState shift;
    if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
    return shift;
}

TShiftState With(TShiftState shift, TShiftStateItem button) {
    shift.Include(button);
    return shift;
}

// Null when there is no TIcon or it has no handle; otherwise a separate handle this component must
// destroy.
HICON CopyOf(TIcon* icon) { return icon && icon->Handle() ? CopyIcon(icon->Handle()) : nullptr; }

}  // namespace

TTrayIcon::TTrayIcon(TComponent* AOwner) : TComponent(AOwner) {
    FIcon = new TIcon;
    if (Application) FIcon->Assign(Application->Icon());
    FIconShown = false;
    // At design time FIconData keeps its zero initialization and the application's handlers are
    // untouched; the destructor tests the same flag before undoing any of this.
    if (Designing()) return;
    FIconData = NOTIFYICONDATA{};
    FIconData.cbSize = sizeof(FIconData);
    FIconData.Wnd = AllocateHWnd([this](TMessage& Message) { WndProc(Message); });
    FIconData.uID = 0;
    FIconData.uFlags = NIF_MESSAGE | NIF_ICON;
    FIconData.uCallbackMessage = WM_TRAYICON;
    FShownIcon = CopyOf(FIcon);
    FIconData.hIcon = FShownIcon;
    SetTip(Application ? Application->Title() : std::string());
    // FAlwaysShowIcon is still false from its member initializer here, so this only records it;
    // the icon is added later by Minimize or by setting the property to true.
    SetAlwaysShowIcon(FAlwaysShowIcon);
    if (Application) {
        Application->OnMinimize = [this](TObject* Sender) { AppMinimize(Sender); };
        Application->OnRestore = [this](TObject* Sender) { AppRestore(Sender); };
    }
}

TTrayIcon::~TTrayIcon() {
    TObject::Free(FIcon);
    if (!Designing()) {
        Shell_NotifyIconA(NIM_DELETE, &FIconData);
        DeallocateHWnd(FIconData.Wnd);
        if (Application) {
            Application->OnMinimize = nullptr;
            Application->OnRestore = nullptr;
        }
    }
    // Destroyed only after NIM_DELETE has taken the icon out of the area, so the shell no longer
    // refers to this handle.
    if (FShownIcon) DestroyIcon(FShownIcon);
}

// The tip holds at most 63 characters and its zero; without text there is
// no tip at all.
void TTrayIcon::SetTip(const std::string& Text) {
    const size_t length = std::min(Text.size(), TipLength);
    std::memset(FIconData.szTip, 0, sizeof(FIconData.szTip));
    std::memcpy(FIconData.szTip, Text.data(), length);
    if (Text.empty()) FIconData.uFlags &= ~NIF_TIP;
    else FIconData.uFlags |= NIF_TIP;
}

void TTrayIcon::SetHint(const std::string& Value) {
    if (Value == FHint) return;
    FHint = Value;
    SetTip(Value);
    UpdateIcon();
}

// No icon at all empties the picture: the area shows an empty place.
void TTrayIcon::SetIcon(TIcon* Value) {
    if (Value == FIcon) return;
    // Assign copies the picture into FIcon, which stays owned here; the caller keeps Value.
    if (Value) FIcon->Assign(Value);
    else FIcon->SetHandle(nullptr);
    // The old copy goes before the new one is made; UpdateIcon then hands the new handle to the
    // shell with NIM_MODIFY.
    if (FShownIcon) DestroyIcon(FShownIcon);
    FShownIcon = CopyOf(FIcon);
    FIconData.hIcon = FShownIcon;
    UpdateIcon();
}

void TTrayIcon::SetAlwaysShowIcon(bool Value) {
    FAlwaysShowIcon = Value;
    if (!Value) return;
    // When the shell refuses, the exception leaves FIconShown unchanged while FAlwaysShowIcon is
    // already true.
    if (!Shell_NotifyIconA(NIM_ADD, &FIconData)) throw EOutOfResources("Cannot create shell notification icon");
    FIconShown = true;
}

void TTrayIcon::UpdateIcon() {
    if (!Designing()) Shell_NotifyIconA(NIM_MODIFY, &FIconData);
}

// The icon comes first: without one (no notification area) the program is
// not hidden, since nothing would bring it back; it stays an ordinary
// minimized window with its taskbar button.
void TTrayIcon::Minimize() {
    // With AlwaysShowIcon the icon is already in the area, so it is added here only in the other
    // case.
    if (!FAlwaysShowIcon && !FIconShown) {
        if (!Shell_NotifyIconA(NIM_ADD, &FIconData)) throw EOutOfResources("Cannot create shell notification icon");
        FIconShown = true;
    }
    ShowWindow(Application->Handle(), SW_HIDE);
    if (OnMinimize) OnMinimize(this);
}

// When the application was minimized, its Restore calls this once more as
// its restore handler: OnRestore then fires twice.
void TTrayIcon::Restore() {
    if (!FAlwaysShowIcon && FIconShown) {
        if (!Shell_NotifyIconA(NIM_DELETE, &FIconData)) throw EOutOfResources("Cannot delete notification icon");
        FIconShown = false;
    }
    Application->Restore();
    if (OnRestore) OnRestore(this);
    Application->BringToFront();
}

void TTrayIcon::RemoveIcon() {
    Shell_NotifyIconA(NIM_DELETE, &FIconData);
    FIconShown = false;
}

void TTrayIcon::PopupAtCursor() {
    // The menu opens only while the application window is hidden.
    if (!FPopupMenu || IsWindowVisible(Application->Handle())) return;
    POINT p{0, 0};
    GetCursorPos(&p);
    FPopupMenu->Popup(p.x, p.y);
}

void TTrayIcon::DoClick() {
    if (OnClick) OnClick(this);
}
void TTrayIcon::DoDblClick() {
    if (OnDblClick) OnDblClick(this);
}
void TTrayIcon::DoMouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TTrayIcon::DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TTrayIcon::DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TTrayIcon::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_QUERYENDSESSION:
        // A result of 1 lets the session end.
        Message.Result = 1;
        return;
    case WM_ENDSESSION:
        // A nonzero WParam means the session really ends, so the icon is taken out of the area
        // first.
        if (Message.WParam != 0) RemoveIcon();
        return;
    case WM_TRAYICON:
        IconMessage(Message.LParam);
        return;
    default:
        Message.Result = DefWindowProcA(FIconData.Wnd, Message.Msg, Message.WParam, Message.LParam);
    }
}

// The release of the left button after a press on the icon is a click,
// reported before the release itself; a double click sets no press.
void TTrayIcon::IconMessage(LPARAM MouseMessage) {
    POINT p{0, 0};
    GetCursorPos(&p);
    const TShiftState shift = GetShiftState();
    switch (MouseMessage) {
    case WM_MOUSEMOVE: DoMouseMove(shift, p.x, p.y); break;
    case WM_LBUTTONDOWN:
        DoMouseDown(TMouseButton::mbLeft, With(shift, ssLeft), p.x, p.y);
        // Only a left press sets this; a left release without a preceding press gives no click.
        FClickPending = true;
        break;
    case WM_LBUTTONUP:
        if (FClickPending) {
            FClickPending = false;
            DoClick();
        }
        DoMouseUp(TMouseButton::mbLeft, With(shift, ssLeft), p.x, p.y);
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: DoDblClick(); break;
    case WM_RBUTTONDOWN:
        DoMouseDown(TMouseButton::mbRight, With(shift, ssRight), p.x, p.y);
        // The popup comes after OnMouseDown, so a handler that sets PopupMenu affects this same
        // press.
        PopupAtCursor();
        break;
    case WM_RBUTTONUP: DoMouseUp(TMouseButton::mbRight, With(shift, ssRight), p.x, p.y); break;
    case WM_MBUTTONDOWN: DoMouseDown(TMouseButton::mbMiddle, With(shift, ssMiddle), p.x, p.y); break;
    case WM_MBUTTONUP: DoMouseUp(TMouseButton::mbMiddle, With(shift, ssMiddle), p.x, p.y); break;
    default: break;
    }
}

// Reached through the lambdas the constructor installed as the application's OnMinimize and
// OnRestore.
void TTrayIcon::AppMinimize(TObject*) { Minimize(); }
void TTrayIcon::AppRestore(TObject*) { Restore(); }

}  // namespace components
