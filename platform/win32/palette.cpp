// Logical palettes: a GDI object holding up to 256 colour entries. The
// displays we run on are true-colour, so a palette only carries colours to
// whoever draws 8-bit pictures with it.
#include "win32/Windows.h"

#include "win32/Handles.h"

#include <vector>

namespace pellumo::win32 {
namespace {

class Palette : public HandleObject {
public:
    explicit Palette(std::vector<PALETTEENTRY> entries) : FEntries(std::move(entries)) {}
    bool isGdiObject() const override { return true; }
    const std::vector<PALETTEENTRY>& entries() const { return FEntries; }

private:
    const std::vector<PALETTEENTRY> FEntries;
};

}  // namespace
}  // namespace pellumo::win32

using namespace pellumo::win32;

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (palette == nullptr || palette->palNumEntries == 0 || palette->palNumEntries > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The entries follow the 4-byte header, as many as it counts.
    const auto* first = reinterpret_cast<const PALETTEENTRY*>(reinterpret_cast<const BYTE*>(palette) + 4);
    std::vector<PALETTEENTRY> entries(first, first + palette->palNumEntries);
    return MakeHandle<HPALETTE>(allocHandle(std::make_shared<Palette>(std::move(entries))));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    auto p = lookupHandle<Palette>(HandleValue(palette));
    if (!p) return 0;
    const auto& all = p->entries();
    if (entries == nullptr) return static_cast<UINT>(all.size());
    UINT copied = 0;
    for (UINT i = start; i < all.size() && copied < count; ++i) entries[copied++] = all[i];
    return copied;
}
