// The modal message box on the display, for MessageBoxA. Private to the Qt
// driver's files.
#pragma once

#include "win32/Windows.h"

#include <optional>
#include <string>

namespace pellumo::win32 {

// Shows an application-modal box with the buttons and icon of `type` and
// returns the button chosen (IDOK, IDCANCEL, IDYES, IDNO). Nothing when no
// display can show it (none at all, or only the offscreen one, where nobody
// could answer), or when called off the GUI thread.
std::optional<int> ShowQtMessageBox(const std::string& caption, const std::string& text, UINT type);

}  // namespace pellumo::win32
