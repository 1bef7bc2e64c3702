#include "browser/SHDocVw.h"

#include "vcl/widgetset/QtControl.h"

TWebBrowser::TWebBrowser(vcl::TComponent* AOwner) : vcl::TWidgetControl(AOwner) {}

TWebBrowser::~TWebBrowser() { DestroyWidget(); }

void TWebBrowser::Navigate(const std::string& URL) {
    if (URL.empty()) throw vcl::EOleSysError("Invalid argument", E_INVALIDARG);
    FLocationURL = URL;
}

HRESULT TWebBrowser::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
        *ppv = static_cast<IUnknown*>(this);
    } else if (riid == IID_IDocHostUIHandler) {
        *ppv = dynamic_cast<IDocHostUIHandler*>(this);
    }
    return *ppv ? S_OK : E_NOINTERFACE;
}

ULONG TWebBrowser::AddRef() { return 1; }
ULONG TWebBrowser::Release() { return 1; }

std::unique_ptr<vcl::widgetset::QtControl> TWebBrowser::CreateWidget() { return nullptr; }
void TWebBrowser::InitWidget() {}
void TWebBrowser::Load(const std::string&) {}
void TWebBrowser::ApplyHostInfo() {}
bool TWebBrowser::ContextMenuWanted(const POINT&) { return true; }
void TWebBrowser::LinkClicked(const std::string&) {}
