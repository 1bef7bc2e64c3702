// The screens of the desktop, for GetSystemMetrics.
#pragma once

namespace pellumo::win32 {

// The metrics of the screens (SM_CMONITORS and the virtual screen); 0 for
// any other index.
int ScreenMetric(int index);

}  // namespace pellumo::win32
