// The notification area behind Shell_NotifyIconA, chosen by PELLUMO_TRAY:
//   auto (default)  the desktop's notification area; none where the desktop
//                   has none
//   yes             the desktop's, else an area of our own: a small
//                   always-on-top window at the bottom right of the screen
//   no              none
// Where there is no area, adding an icon fails, as the shell refuses it.
// GUI thread only. No Qt type appears here.
#pragma once

#include "win32/Windows.h"
#include "win32/driver/Surface.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pellumo::win32 {

class NotificationArea {
public:
    virtual ~NotificationArea() = default;
    // id names the icon between the shell and the area.
    virtual void add(uint32_t id, std::shared_ptr<const Surface> icon, const std::string& tip) = 0;
    virtual void modify(uint32_t id, std::shared_ptr<const Surface> icon, const std::string& tip) = 0;
    virtual void remove(uint32_t id) = 0;
};

// The area PELLUMO_TRAY gives now; nullptr: there is none.
NotificationArea* TheNotificationArea();

// The mouse on an icon, as the Win32 mouse message it stands for
// (WM_LBUTTONDOWN, WM_MOUSEMOVE, ...); implemented by the shell (shellapi.cpp),
// which posts it to the icon's window as its callback message.
void NotifyIconInput(uint32_t id, UINT mouseMessage);

// Reads a picture file (or ":/" resource) with its transparency; false when
// it cannot be read.
bool LoadIconPicture(const std::string& path, Surface& target);

}  // namespace pellumo::win32
