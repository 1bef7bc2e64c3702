// The keyboard's modifier keys as the display knows them now. Private to the
// Qt driver's files.
#pragma once

namespace pellumo::win32 {
// vk: VK_SHIFT, VK_CONTROL or VK_MENU. False without a display.
bool ModifierKeyDown(int vk);
}  // namespace pellumo::win32
