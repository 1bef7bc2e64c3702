// Logical palettes: a GDI object holding up to 256 colour entries. The
// displays we run on are true-colour, so a palette only carries colours to
// whoever draws 8-bit pictures with it.
#pragma once

#include "win32/Windows.h"

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

// Reads palNumEntries entries (1 to 256) after the header.
HPALETTE CreatePalette(const LOGPALETTE* palette);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
