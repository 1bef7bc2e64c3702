// Where the FM window's pieces lie on its 400 x 120 skin. The button
// rectangles are those the main window hit-tests and copies: right and
// bottom exclusive, in skin pixels.
#pragma once

#include <QRect>

namespace fmskin {

inline constexpr int SkinWidth = 400;
inline constexpr int SkinHeight = 120;

inline constexpr int ButtonCount = 30;

// Left, top, right, bottom of buttons 1 to 30 (index 0 unused).
inline constexpr int ButtonAreas[ButtonCount + 1][4] = {
    {0, 0, 0, 0},
    {5, 70, 112, 83},     // 1 power
    {5, 85, 100, 98},     // 2 setup
    {5, 101, 97, 113},    // 3 about
    {25, 4, 34, 13},      // 4 minimize
    {12, 4, 21, 13},      // 5 close
    {108, 96, 132, 112},  // 6 skip back
    {182, 96, 206, 112},  // 7 skip forward
    {132, 96, 156, 112},  // 8 double arrow back
    {157, 96, 181, 112},  // 9 double arrow forward
    {207, 96, 231, 112},  // 10 record
    {232, 96, 256, 112},  // 11 play
    {257, 96, 282, 112},  // 12 stop
    {285, 96, 314, 112},  // 13 memo
    {273, 22, 290, 65},   // 14 volume bar
    {292, 22, 303, 52},   // 15 volume up
    {292, 52, 303, 81},   // 16 volume down
    {273, 66, 290, 81},   // 17 mute
    {320, 95, 390, 110},  // 18 keypad switch
    {345, 72, 365, 87},   // 19 key 0
    {320, 12, 340, 27},   // 20 key 1
    {345, 12, 365, 27},   // 21 key 2
    {370, 12, 390, 27},   // 22 key 3
    {320, 32, 340, 47},   // 23 key 4
    {345, 32, 365, 47},   // 24 key 5
    {370, 32, 390, 47},   // 25 key 6
    {320, 52, 340, 67},   // 26 key 7
    {345, 52, 365, 67},   // 27 key 8
    {370, 52, 390, 67},   // 28 key 9
    {320, 72, 340, 87},   // 29 key '.'
    {370, 72, 390, 87},   // 30 key Enter
};

inline QRect buttonRect(int n)
{
    const int* a = ButtonAreas[n];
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
