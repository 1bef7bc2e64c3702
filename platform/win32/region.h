// Regions as plain rectangle lists. What ExtCreateRegion is given comes back
// out of GetRegionData unchanged; combining produces banded rectangles
// (rows top to bottom, left to right within a row), as GDI does.
#pragma once

#include "win32/Windows.h"

#include <vector>

namespace pellumo::win32 {

// The rectangles of a region, empty for an empty or invalid region. For the
// window layer, which hands them to the display as a window shape.
std::vector<RECT> RegionRects(HRGN rgn);

// A new region holding exactly these rectangles (empty ones are dropped).
HRGN CreateRegionFromRects(const std::vector<RECT>& rects);

}  // namespace pellumo::win32
