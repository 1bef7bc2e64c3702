// The rectangles of the FM skin's buttons 1 to 30 (left, top, right,
// bottom; right and bottom exclusive, in skin pixels). The window hit-tests
// them and the skin generator draws every button's looks inside them, so
// both read this one table.
#pragma once

inline constexpr int FMSkinButtonCount = 30;

inline constexpr int FMButtonAreas[FMSkinButtonCount][4] = {
    {5, 70, 112, 83},      // 1 power
    {5, 85, 100, 98},      // 2 setup
    {5, 101, 97, 113},     // 3 about
    {25, 4, 34, 13},       // 4 minimize
    {12, 4, 21, 13},       // 5 close
    {108, 96, 132, 112},   // 6 seek down
    {182, 96, 206, 112},   // 7 seek up
    {132, 96, 156, 112},   // 8 step down
    {157, 96, 181, 112},   // 9 step up
    {207, 96, 231, 112},   // 10 record
    {232, 96, 256, 112},   // 11 playlist
    {257, 96, 282, 112},   // 12 stop
    {285, 96, 314, 112},   // 13 memo
    {273, 22, 290, 65},    // 14 volume bar
    {292, 22, 303, 52},    // 15 volume up
    {292, 52, 303, 81},    // 16 volume down
    {273, 66, 290, 81},    // 17 mute
    {320, 95, 390, 110},   // 18 keypad switch
    {345, 72, 365, 87},    // 19 key 0
    {320, 12, 340, 27},    // 20 key 1
    {345, 12, 365, 27},    // 21 key 2
    {370, 12, 390, 27},    // 22 key 3
    {320, 32, 340, 47},    // 23 key 4
    {345, 32, 365, 47},    // 24 key 5
    {370, 32, 390, 47},    // 25 key 6
    {320, 52, 340, 67},    // 26 key 7
    {345, 52, 365, 67},    // 27 key 8
    {370, 52, 390, 67},    // 28 key 9
    {320, 72, 340, 87},    // 29 key .
    {370, 72, 390, 87},    // 30 Enter
};
