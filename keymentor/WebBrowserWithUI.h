// The web browser control with a host that answers the browser's
// IDocHostUIHandler questions (the control asks itself, as its own client
// site; its IUnknown is the component's): the tutorial windows ask for no scroll bars
// and keep the browser's own context menu.
#pragma once

#include "browser/SHDocVw.h"
#include "vcl/Classes.h"

// Plain flags read by the browser host. They default to scroll bars, 3-D border and the browser's
// context menu on, with flat scroll bars off, until BuildBubble or another caller changes them.
class TEnhancedWebBrowserUI : public vcl::TPersistent {
public:
    // Each flag is read only when the browser asks its host, so a change shows up at the browser's
    // next question.
    bool EnableFlatScrollBars() const { return FEnableFlatScrollBars; }
    void SetEnableFlatScrollBars(bool Value) { FEnableFlatScrollBars = Value; }
    bool Enable3DBorder() const { return FEnable3DBorder; }
    void SetEnable3DBorder(bool Value) { FEnable3DBorder = Value; }
    bool EnableContextMenu() const { return FEnableContextMenu; }
    void SetEnableContextMenu(bool Value) { FEnableContextMenu = Value; }
    bool EnableScrollBars() const { return FEnableScrollBars; }
    void SetEnableScrollBars(bool Value) { FEnableScrollBars = Value; }

private:
    bool FEnableFlatScrollBars = false;
    bool FEnable3DBorder = true;
    bool FEnableContextMenu = true;
    bool FEnableScrollBars = true;
};

// The browser serves as its own IDocHostUIHandler, and every answer it gives comes from
// FUISettings.
class TWebBrowserWithUI : public TWebBrowser, public IDocHostUIHandler {
public:
    explicit TWebBrowserWithUI(vcl::TComponent* AOwner);
    ~TWebBrowserWithUI() override;

    TEnhancedWebBrowserUI* UISettings() const { return FUISettings; }
    // This swaps the pointer without deleting the old object. The destructor deletes whichever
    // object is held at that time, so a passed-in object becomes the browser's to delete.
    void SetUISettings(TEnhancedWebBrowserUI* Value) { FUISettings = Value; }

    // IDocHostUIHandler.
    HRESULT ShowContextMenu(DWORD dwID, POINT* ppt, IUnknown* pcmdtReserved, IDispatch* pdispReserved) override;
    HRESULT GetHostInfo(DOCHOSTUIINFO* pInfo) override;
    // This and the hooks after it up to FilterDataObject return S_FALSE in the .cpp. GetExternal
    // returns S_OK.
    HRESULT ShowUI(DWORD dwID, IOleInPlaceActiveObject* pActiveObject, IOleCommandTarget* pCommandTarget,
                   IOleInPlaceFrame* pFrame, IOleInPlaceUIWindow* pDoc) override;
    HRESULT HideUI() override;
    HRESULT UpdateUI() override;
    HRESULT EnableModeless(BOOL fEnable) override;
    HRESULT OnDocWindowActivate(BOOL fActivate) override;
    HRESULT OnFrameWindowActivate(BOOL fActivate) override;
    HRESULT ResizeBorder(const RECT* prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) override;
    HRESULT TranslateAccelerator(MSG* lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) override;
    HRESULT GetOptionKeyPath(LPOLESTR* pchKey, DWORD dw) override;
    HRESULT GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) override;
    HRESULT GetExternal(IDispatch** ppDispatch) override;
    HRESULT TranslateUrl(DWORD dwTranslate, OLECHAR* pchURLIn, OLECHAR** ppchURLOut) override;
    HRESULT FilterDataObject(IDataObject* pDO, IDataObject** ppDORet) override;

private:
    // Created in the constructor and deleted in the destructor. A null value here would be
    // dereferenced by ShowContextMenu and GetHostInfo.
    TEnhancedWebBrowserUI* FUISettings = nullptr;
};
