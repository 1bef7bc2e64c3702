// Shell_NotifyIconA: the shell's table of notification icons, keyed by
// window and uID as on Windows, shown by the display driver's notification area.
// The mouse on an icon comes back as the icon's callback message, posted to
// its window with uID in WParam and the mouse message in LParam.
#include "win32/ShellApi.h"

#include "win32/driver/Driver.h"
#include "win32/icon.h"
#include "win32/window.h"

#include <cstring>
#include <map>
#include <string>

namespace pellumo::win32 {
namespace {

struct NotifyIcon {
    uint32_t id = 0;
    NotificationArea* area = nullptr;  // the area that shows it
    HWND wnd = nullptr;
    UINT uID = 0;
    UINT callbackMessage = 0;  // 0: no callback
    HICON icon = nullptr;
    std::string tip;
};

struct Shell {
    std::map<uint32_t, NotifyIcon> icons;  // by area id
    uint32_t nextId = 1;
};

// Never taken down: a notification icon is still deleted at exit, when the
// application's forms are freed after the program's other statics.
Shell& TheShell() {
    static Shell* shell = new Shell;
    return *shell;
}

NotifyIcon* Find(HWND wnd, UINT uID) {
    for (auto& [id, icon] : TheShell().icons)
        if (icon.wnd == wnd && icon.uID == uID) return &icon;
    return nullptr;
}

// The tip as the record holds it: at most 63 characters up to its zero.
std::string TipOf(const NOTIFYICONDATAA& data) {
    return std::string(data.szTip, strnlen(data.szTip, sizeof(data.szTip) - 1));
}

void TakeFields(NotifyIcon& icon, const NOTIFYICONDATAA& data) {
    if (data.uFlags & NIF_MESSAGE) icon.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) icon.icon = data.hIcon;
    if (data.uFlags & NIF_TIP) icon.tip = TipOf(data);
}

// An icon of a bad handle shows as an empty place, as on Windows.
std::shared_ptr<const Surface> PictureOf(const NotifyIcon& icon) {
    if (auto pixels = IconSurface(icon.icon)) return pixels;
    auto blank = std::make_shared<Surface>();
    blank->resize(16, 16, 0x00000000);
    return blank;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL Add(const NOTIFYICONDATAA& data) {
    if (!IsWindow(data.Wnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (Find(data.Wnd, data.uID)) return Fail(ERROR_ALREADY_EXISTS);
    NotificationArea* area = Driver().notificationArea();
    if (!area) return Fail(ERROR_ACCESS_DENIED);
    NotifyIcon icon;
    icon.id = TheShell().nextId++;
    icon.area = area;
    icon.wnd = data.Wnd;
    icon.uID = data.uID;
    TakeFields(icon, data);
    TheShell().icons[icon.id] = icon;
    area->add(icon.id, PictureOf(icon), icon.tip);
    return TRUE;
}

BOOL Modify(const NOTIFYICONDATAA& data) {
    NotifyIcon* icon = Find(data.Wnd, data.uID);
    if (!icon) return Fail(ERROR_INVALID_PARAMETER);
    TakeFields(*icon, data);
    icon->area->modify(icon->id, PictureOf(*icon), icon->tip);
    return TRUE;
}

void Remove(uint32_t id) {
    auto it = TheShell().icons.find(id);
    NotificationArea* area = it->second.area;
    TheShell().icons.erase(it);
    area->remove(id);
}

BOOL Delete(const NOTIFYICONDATAA& data) {
    NotifyIcon* icon = Find(data.Wnd, data.uID);
    if (!icon) return Fail(ERROR_INVALID_PARAMETER);
    Remove(icon->id);
    return TRUE;
}

}  // namespace

void NotifyIconInput(uint32_t id, UINT mouseMessage) {
    auto it = TheShell().icons.find(id);
    if (it == TheShell().icons.end()) return;
    const NotifyIcon icon = it->second;
    // The shell drops the icon of a window that is gone when the mouse
    // reaches it.
    if (!IsWindow(icon.wnd)) {
        Remove(id);
        return;
    }
    if (icon.callbackMessage != 0)
        PostMessageA(icon.wnd, icon.callbackMessage, icon.uID, static_cast<LPARAM>(mouseMessage));
}

}  // namespace pellumo::win32

using namespace pellumo::win32;

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data) {
    if (data == nullptr || data->cbSize != sizeof(NOTIFYICONDATAA)) return Fail(ERROR_INVALID_PARAMETER);
    if (!IsGuiThread()) return Fail(ERROR_ACCESS_DENIED);
    switch (message) {
    case NIM_ADD: return Add(*data);
    case NIM_MODIFY: return Modify(*data);
    case NIM_DELETE: return Delete(*data);
    default: return Fail(ERROR_INVALID_PARAMETER);
    }
}
