// Text and picture files through Qt's font engine and image readers, for the
// Qt driver's entries. Private to the Qt driver's files.
#pragma once

#include "win32/driver/Surface.h"

#include <string>

namespace pellumo::win32::raster {

SIZE textExtent(const FontSpec& font, const std::string& text);
void textOut(Surface& target, int x, int y, const std::string& text, const FontSpec& font, COLORREF color,
             bool opaque, COLORREF background, const RECT* clip);
int drawText(Surface* target, const std::string& text, const FontSpec& font, RECT& rect, UINT format,
             COLORREF color, bool opaque, COLORREF background, const RECT* clip);
// Opaque pixels with the file's depth (and palette, for 8 bits).
bool loadImage(const std::string& path, Surface& target);

}  // namespace pellumo::win32::raster
