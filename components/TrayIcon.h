// Hides the program in the notification area: when the application is
// minimized its taskbar button goes and an icon is added; the mouse on the
// icon becomes events, a right press opens the popup menu at the cursor,
// and a restore removes the icon and brings the application back. The
// component is the application's minimize and restore handler.
#pragma once

#include "vcl/Controls.h"
#include "vcl/Icons.h"
#include "vcl/Menus.h"
#include "win32/ShellApi.h"

#include <string>

namespace components {

class TTrayIcon : public vcl::TComponent {
public:
    explicit TTrayIcon(vcl::TComponent* AOwner);
    ~TTrayIcon() override;

    std::string Hint() const { return FHint; }
    virtual void SetHint(const std::string& Value);
    vcl::TIcon* Icon() const { return FIcon; }
    virtual void SetIcon(vcl::TIcon* Value);
    bool AlwaysShowIcon() const { return FAlwaysShowIcon; }
    void SetAlwaysShowIcon(bool Value);
    vcl::TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(vcl::TPopupMenu* Value) { FPopupMenu = Value; }

    vcl::TNotifyEvent OnClick;
    vcl::TNotifyEvent OnDblClick;
    vcl::TNotifyEvent OnMinimize;
    vcl::TMouseMoveEvent OnMouseMove;
    vcl::TMouseEvent OnMouseDown;
    vcl::TMouseEvent OnMouseUp;
    vcl::TNotifyEvent OnRestore;

    virtual void PopupAtCursor();
    virtual void DoClick();
    virtual void DoDblClick();
    virtual void RemoveIcon();
    virtual void DoMouseMove(vcl::TShiftState Shift, int X, int Y);
    virtual void DoMouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
    virtual void DoMouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
    // The hidden window's messages: the icon's callbacks and the session's end.
    virtual void WndProc(vcl::TMessage& Message);
    virtual void UpdateIcon();
    virtual void Minimize();
    virtual void Restore();

protected:
    NOTIFYICONDATA FIconData{};

private:
    void AppMinimize(vcl::TObject* Sender);
    void AppRestore(vcl::TObject* Sender);
    void SetTip(const std::string& Text);
    void IconMessage(LPARAM MouseMessage);
    bool Designing() const { return ComponentState().Contains(vcl::TComponentStateItem::csDesigning); }

    vcl::TIcon* FIcon = nullptr;
    // The picture the area shows (hIcon): the component's own copy, so that
    // it outlives whatever happens to FIcon's handle.
    HICON FShownIcon = nullptr;
    std::string FHint;
    vcl::TPopupMenu* FPopupMenu = nullptr;
    bool FAlwaysShowIcon = false;
    bool FIconShown = false;
    bool FClickPending = false;
};

}  // namespace components
