// The notification area behind Shell_NotifyIconA, chosen by PELLUMO_TRAY:
//   auto (default)  the desktop's notification area; none where the desktop
//                   has none
//   yes             the desktop's, else an area of our own: a small
//                   always-on-top window at the bottom right of the screen
//   no              none
// Where there is no area, adding an icon fails, as the shell refuses it.
// GUI thread only. Private to the Qt driver's files.
#pragma once

#include "win32/driver/Driver.h"

#include <string>

namespace pellumo::win32 {

// The area PELLUMO_TRAY gives now; nullptr: there is none.
NotificationArea* TheNotificationArea();

// Reads a picture file (or ":/" resource) with its transparency; false when
// it cannot be read.
bool LoadIconPicture(const std::string& path, Surface& target);

}  // namespace pellumo::win32
