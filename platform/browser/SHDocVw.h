// TWebBrowser: the class library's web browser control. It shows local HTML
// pages: read from the file as HTML, with images and links taken relative to
// the page's folder; links to anything outside the file system are neither
// fetched nor run. A page it cannot display (missing, unreadable, not HTML,
// too large) gives its own error page in the window.
//
// The control is its own client site: on each navigation it asks itself for
// IDocHostUIHandler and, when a derived class implements it, lets GetHostInfo
// decide the scroll bars and the border; on a right-click ShowContextMenu
// decides whether the browser's own menu (Copy, Select All) appears.
#pragma once

#include "browser/MsHtmHst.h"
#include "vcl/ComObj.h"
#include "vcl/StdCtrls.h"

#include <string>

class TWebBrowser : public vcl::TWidgetControl, public virtual IUnknown {
public:
    explicit TWebBrowser(vcl::TComponent* AOwner);
    ~TWebBrowser() override;

    // Starts showing the page at URL, a file path (or a file: URL). Raises
    // EOleSysError when the navigation cannot start: an empty URL, or a
    // control with no window to show it in.
    void Navigate(const std::string& URL);
    // The page shown last (after a failed load, the page that was asked for).
    std::string LocationURL() const { return FLocationURL; }

    // The component's IUnknown: interfaces it implements are found by type;
    // its lifetime is its owner's, so the counts free nothing.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

protected:
    std::unique_ptr<vcl::widgetset::NativeControl> CreateWidget() override;
    void InitWidget() override;

private:
    void Load(const std::string& Path);
    void ShowPage(const std::string& Html, const std::string& BaseFolder);
    void ApplyHostInfo();
    void ShowHostFlags();
    bool ContextMenuWanted(const POINT& ScreenPos);
    void LinkClicked(const std::string& Target);
    std::string FLocationURL;
    std::string FHtml;
    std::string FBaseFolder;
    DWORD FHostFlags = 0;
};
