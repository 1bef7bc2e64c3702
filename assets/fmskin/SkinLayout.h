// Where the FM window's pieces lie on its 400 x 120 skin. The button
// rectangles are those the main window hit-tests and copies: right and
// bottom exclusive, in skin pixels.
#pragma once

#include "fm/window/ButtonAreas.h"

#include <QRect>

namespace fmskin {

inline constexpr int SkinWidth = 400;
inline constexpr int SkinHeight = 120;

inline constexpr int ButtonCount = FMSkinButtonCount;

// Button n, 1 to 30.
inline QRect buttonRect(int n)
{
    const int* a = FMButtonAreas[n - 1];
    return QRect(a[0], a[1], a[2] - a[0], a[3] - a[1]);
}

inline constexpr int FirstKey = 19, LastKey = 30;

// The keypad panel; its pictures hold the keys at their rectangles moved by
// the panel's origin.
inline const QRect KeypadPanel(318, 10, 75, 80);
inline const QRect StateIconPlace(147, 69, 11, 11);
inline const QRect ModeIconPlace(162, 69, 11, 11);
inline const QRect VolumeButtonsPlace(292, 22, 11, 59);
inline const QRect VolumeBarPlace(273, 22, 17, 43);
inline const QRect MutePlace(273, 66, 17, 15);
inline const QRect FrequencyPlace(193, 55, 70, 28);
inline const QRect FMLabelPlace(179, 56, 14, 14);
inline const QRect MarqueePlace(215, 37, 58, 22);

// The light blue of the display area: COLORREF 0xFFBC84.
inline constexpr int DisplayRed = 132, DisplayGreen = 188, DisplayBlue = 255;

}  // namespace fmskin
