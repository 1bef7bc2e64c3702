/*
 * Answers the browser's UI-handler questions from a settings object that the browser creates and
 * deletes. Only the context menu and the host-info flags follow the settings. Every other hook
 * returns S_FALSE, or nulls its out-parameter.
 */
#include "keymentor/WebBrowserWithUI.h"

TWebBrowserWithUI::TWebBrowserWithUI(vcl::TComponent* AOwner) : TWebBrowser(AOwner) {
    FUISettings = new TEnhancedWebBrowserUI;
}

TWebBrowserWithUI::~TWebBrowserWithUI() { delete FUISettings; }

HRESULT TWebBrowserWithUI::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
    // S_OK tells the browser the host has handled the menu, so none appears. S_FALSE lets the
    // browser show its own, which is what EnableContextMenu true gives.
    return FUISettings->EnableContextMenu() ? S_FALSE : S_OK;
}

HRESULT TWebBrowserWithUI::GetHostInfo(DOCHOSTUIINFO* pInfo) {
    pInfo->cbSize = 20;
    // The flags are rebuilt from zero on each call, so only the current settings decide them.
    pInfo->dwFlags = 0;
    // With the tutorial settings (scroll bars off, flat off, 3-D border on), only
    // DOCHOSTUIFLAG_SCROLL_NO ends up set.
    if (!FUISettings->EnableScrollBars()) pInfo->dwFlags |= DOCHOSTUIFLAG_SCROLL_NO;
    if (FUISettings->EnableFlatScrollBars()) pInfo->dwFlags |= DOCHOSTUIFLAG_FLAT_SCROLLBAR;
    if (!FUISettings->Enable3DBorder()) pInfo->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER;
    return S_OK;
}

HRESULT TWebBrowserWithUI::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                  IOleInPlaceUIWindow*) {
    return S_FALSE;
}
HRESULT TWebBrowserWithUI::HideUI() { return S_FALSE; }
HRESULT TWebBrowserWithUI::UpdateUI() { return S_FALSE; }
HRESULT TWebBrowserWithUI::EnableModeless(BOOL) { return S_FALSE; }
HRESULT TWebBrowserWithUI::OnDocWindowActivate(BOOL) { return S_FALSE; }
HRESULT TWebBrowserWithUI::OnFrameWindowActivate(BOOL) { return S_FALSE; }
HRESULT TWebBrowserWithUI::ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL) { return S_FALSE; }
HRESULT TWebBrowserWithUI::TranslateAccelerator(MSG*, const GUID*, DWORD) { return S_FALSE; }
HRESULT TWebBrowserWithUI::GetOptionKeyPath(LPOLESTR*, DWORD) { return S_FALSE; }

HRESULT TWebBrowserWithUI::GetDropTarget(IDropTarget*, IDropTarget** ppDropTarget) {
    if (ppDropTarget) *ppDropTarget = nullptr;
    return S_FALSE;
}

HRESULT TWebBrowserWithUI::GetExternal(IDispatch** ppDispatch) {
    // This reports success but hands out no external object.
    if (ppDispatch) *ppDispatch = nullptr;
    return S_OK;
}

HRESULT TWebBrowserWithUI::TranslateUrl(DWORD, OLECHAR*, OLECHAR**) { return S_FALSE; }

HRESULT TWebBrowserWithUI::FilterDataObject(IDataObject*, IDataObject** ppDORet) {
    if (ppDORet) *ppDORet = nullptr;
    return S_FALSE;
}
