/*
 * Reports whether Shift, Ctrl or Alt is held now, as Qt reads it from the display; any other key
 * code, or no QGuiApplication, gives false.
 */
#include "win32/driver/QtKeyboard.h"

#include "win32/Windows.h"

#include <QGuiApplication>

namespace pellumo::win32 {

bool ModifierKeyDown(int vk) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    switch (vk) {
    case VK_SHIFT: return keys & Qt::ShiftModifier;
    case VK_CONTROL: return keys & Qt::ControlModifier;
    case VK_MENU: return keys & Qt::AltModifier;
    default: return false;
    }
}

}  // namespace pellumo::win32
