// Private to the Qt driver's files.
#pragma once

#include <string>

class QFont;

namespace pellumo::win32 {
struct FontSpec;

// Creates the QApplication on the calling thread when none exists.
void EnsureQtApplication();

// The installed face drawn for a face a Windows program names (the name
// itself when the table has no such face).
std::string InstalledFace(const std::string& windowsFace);
// The font GDI selects for spec at 96 dots per inch, in the installed face.
QFont WindowsFont(const FontSpec& spec);
// The cell height (ascent + descent) of a font, as GDI's text metrics give it.
int CellHeight(const QFont& font);
}  // namespace pellumo::win32
