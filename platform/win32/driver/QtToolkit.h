// Private to the Qt driver's files.
#pragma once

namespace pellumo::win32 {
// Creates the QApplication on the calling thread when none exists.
void EnsureQtApplication();
}  // namespace pellumo::win32
