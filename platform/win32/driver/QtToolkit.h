// What the Qt driver offers the Qt widget sets (vcl/widgetset,
// browser/widgetset) besides DisplayDriver::nativeWidget: the application,
// the Windows faces as Qt fonts, and DrawText's layout, so that native
// controls look as the core's own text does. Only the Qt driver and the widget
// sets include it; the window core and the class library never do.
#pragma once

#include "win32/Windows.h"

#include <string>

class QColor;
class QFont;
class QPainter;
class QString;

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
// Text laid out in rect as DrawText lays it out (the DT_ flags). With
// DT_CALCRECT rect takes the bounds of the text and nothing is drawn;
// otherwise painter (its pen set by the caller; null: measure only) draws
// it, each line on background first when that is given. Returns the
// height of the text.
int LayOutText(QPainter* painter, const QFont& font, const QString& text, RECT& rect, UINT format,
               const QColor* background = nullptr);
}  // namespace pellumo::win32
