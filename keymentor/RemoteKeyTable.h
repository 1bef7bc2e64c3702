// The 53 key positions of the remote-control picture: code, the
// applications that list the key (bit n = kind n), whether it is disabled,
// its order number and its rectangle on the 220x572 picture (right and
// bottom exclusive). One table serves the key model and the generator that
// draws the pictures, so a copied key always lines up with its drawing.
#pragma once

#include <cstdint>

namespace keymentor {

struct TRemoteKeyRow {
    int32_t Code;
    uint8_t Apps;
    bool Disabled;
    int32_t Number;
    int32_t Left, Top, Right, Bottom;
};

inline constexpr int RemoteKeyCount = 53;

// Index 0 is position 1.
inline constexpr TRemoteKeyRow RemoteKeyRows[RemoteKeyCount] = {
    {18, 0x1E, false, 1, 32, 30, 65, 63},      {1, 0x1E, false, 2, 80, 43, 100, 62},
    {21, 0x1E, false, 3, 120, 43, 140, 62},    {23, 0x1E, false, 4, 160, 43, 181, 62},
    {27, 0x1E, false, 5, 34, 77, 66, 93},      {2, 0x0E, false, 6, 75, 77, 104, 93},
    {30, 0x0E, false, 7, 114, 77, 146, 93},    {22, 0x06, false, 8, 155, 77, 186, 93},
    {28, 0x1E, false, 9, 34, 109, 66, 125},    {29, 0x1E, false, 10, 75, 109, 104, 125},
    {79, 0x1E, false, 11, 114, 109, 146, 125}, {80, 0x16, false, 12, 155, 109, 186, 125},
    {81, 0x1E, false, 13, 35, 145, 58, 164},   {12, 0x1E, false, 14, 89, 136, 131, 163},
    {82, 0x12, false, 15, 160, 147, 182, 164}, {8, 0x1E, false, 16, 45, 169, 81, 209},
    {3, 0x1E, false, 17, 88, 176, 133, 201},   {4, 0x1E, false, 18, 141, 167, 177, 209},
    {83, 0x1E, false, 19, 35, 211, 58, 235},   {16, 0x1E, false, 20, 92, 213, 131, 239},
    {84, 0x00, true, 21, 172, 239, 201, 267},  {31, 0x16, false, 22, 38, 254, 61, 271},
    {64, 0x1E, false, 23, 78, 254, 102, 271},  {73, 0x16, false, 24, 118, 254, 143, 271},
    {20, 0x0E, false, 25, 159, 254, 184, 271}, {75, 0x16, false, 26, 38, 287, 61, 305},
    {76, 0x1E, false, 27, 78, 287, 102, 305},  {77, 0x0E, false, 28, 118, 287, 143, 305},
    {78, 0x0E, false, 29, 159, 287, 184, 305}, {5, 0x16, false, 30, 34, 320, 64, 342},
    {6, 0x16, false, 31, 75, 320, 105, 342},   {7, 0x16, false, 32, 116, 320, 146, 342},
    {24, 0x1E, false, 42, 157, 320, 187, 342}, {9, 0x16, false, 33, 34, 353, 64, 376},
    {10, 0x16, false, 34, 75, 353, 105, 376},  {11, 0x16, false, 35, 116, 353, 146, 376},
    {25, 0x1E, false, 43, 157, 353, 187, 376}, {13, 0x16, false, 36, 34, 387, 64, 410},
    {14, 0x16, false, 37, 75, 387, 105, 410},  {15, 0x16, false, 38, 116, 387, 146, 410},
    {74, 0x1E, false, 44, 157, 387, 187, 410}, {65, 0x12, false, 39, 34, 422, 64, 445},
    {0, 0x16, false, 40, 75, 422, 105, 445},   {19, 0x16, false, 41, 116, 422, 146, 445},
    {17, 0x1E, false, 45, 157, 422, 187, 445}, {66, 0x00, true, 46, 26, 529, 60, 548},
    {67, 0x00, true, 47, 73, 529, 108, 548},   {68, 0x00, true, 48, 121, 529, 155, 548},
    {69, 0x00, true, 49, 168, 529, 200, 548},  {26, 0x00, true, 50, 26, 564, 60, 588},
    {70, 0x00, true, 51, 73, 564, 108, 588},   {71, 0x00, true, 52, 121, 564, 155, 588},
    {72, 0x00, true, 53, 168, 564, 200, 588},
};

inline constexpr const char* AppNames[5] = {"Tessivar", "Tessivar", "Ostavio", "Cardulo", "Melbrin"};

}  // namespace keymentor
