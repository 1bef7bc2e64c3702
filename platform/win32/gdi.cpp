// Fonts and brushes.
#include "win32/gdi.h"

#include <cstring>

namespace pellumo::win32 {

HFONT CreateFontFromSpec(const FontSpec& spec) {
    // The spec is copied into a new object in the handle table; the handle wraps the value
    // allocHandle returns.
    auto object = std::make_shared<FontObject>();
    object->spec = spec;
    return MakeHandle<HFONT>(allocHandle(object));
}

}  // namespace pellumo::win32

using namespace pellumo::win32;

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    FontSpec spec;
    // strnlen stops at the array's end, so a face name that fills lfFaceName without a terminator
    // is still read only within it.
    spec.name.assign(font->lfFaceName, strnlen(font->lfFaceName, sizeof font->lfFaceName));
    spec.height = font->lfHeight;
    // A weight of 600 or more counts as bold: 700 is bold, 400 is not.
    spec.bold = font->lfWeight >= 600;
    spec.italic = font->lfItalic != 0;
    spec.underline = font->lfUnderline != 0;
    spec.strikeOut = font->lfStrikeOut != 0;
    return CreateFontFromSpec(spec);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto object = std::make_shared<BrushObject>();
    // Only the low 24 bits, the RGB part, are kept.
    object->color = color & 0xFFFFFF;
    return MakeHandle<HBRUSH>(allocHandle(object));
}
