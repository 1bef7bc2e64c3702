/*
 * Converts between icon files and Surface pixel buffers, and keeps a TIcon's picture as an owned
 * HICON. LoadFromStream reads the rest of the stream, DecodeIconFile picks the largest
 * uncompressed image from the directory, and DecodeImage turns its bitmap into top-down ARGB
 * pixels that CreateIconFromSurface makes into a handle. Saving goes the other way through
 * IconSurface and EncodeIconFile. SetHandle and Assign destroy the previous handle when they
 * replace it and then call Changed; the destructor destroys the last one.
 */
#include "vcl/Icons.h"

#include "win32/driver/Driver.h"
#include "win32/icon.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace pellumo::win32;

namespace vcl {
namespace {

// The largest picture an icon file may give us, in either direction.
constexpr int kLargestIcon = 1024;
// The icon file header (reserved, type, count), one directory entry, and the 40-byte bitmap info
// header.
constexpr size_t kFileHeader = 6, kEntry = 16, kInfoHeader = 40;

[[noreturn]] void NotAnIcon() { throw EInvalidGraphic("Icon image is not valid"); }

// Little-endian reads; callers must already have checked that at + 1 (or at + 3) lies inside b.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened first so that shifting it by 24 cannot reach an int's sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// Appends v's low 16 bits, low byte first.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The bytes of a row of Width pixels of Bits each, padded to 32 bits.
size_t Stride(int Width, int Bits) { return (static_cast<size_t>(Width) * Bits + 31) / 32 * 4; }

// One image of an icon file, the Size bytes at Offset: the bitmap header,
// its colours, the pixels bottom up, then the 1-bit mask (1: transparent).
// Every count is checked against the bytes that are there.
void DecodeImage(const std::vector<uint8_t>& File, uint32_t Offset, uint32_t Size, Surface& Pixels) {
    // The sum is taken in 64 bits so that a huge Offset cannot wrap past the check.
    if (static_cast<uint64_t>(Offset) + Size > File.size() || Size < kInfoHeader) NotAnIcon();
    const size_t at = Offset;
    const uint32_t headerSize = U32(File, at);
    const auto width = static_cast<int32_t>(U32(File, at + 4));
    const auto doubleHeight = static_cast<int32_t>(U32(File, at + 8));
    const int bits = U16(File, at + 14);
    const uint32_t used = U32(File, at + 32);
    // Planes (at + 12) must be 1 and compression (at + 16) must be 0, meaning uncompressed; the
    // header may not run past the image.
    if (headerSize < kInfoHeader || headerSize > Size || U16(File, at + 12) != 1 || U32(File, at + 16) != 0) NotAnIcon();
    // The bitmap height covers the colour rows plus the mask rows, so it must be even: 2 to 2048
    // for a picture 1 to 1024 high.
    if (width < 1 || width > kLargestIcon || doubleHeight < 2 || doubleHeight > 2 * kLargestIcon || doubleHeight % 2)
        NotAnIcon();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) NotAnIcon();
    const int height = doubleHeight / 2;
    // Up to 8 bits the palette has "used" entries, or 2^bits when used is 0; for example, a 4-bit
    // image with used 0 has 16 entries (64 bytes).
    const uint32_t colours = bits > 8 ? 0 : used ? used : 1u << bits;
    if (bits <= 8 && colours > (1u << bits)) NotAnIcon();
    const size_t palette = at + headerSize;
    const size_t xorAt = palette + static_cast<size_t>(colours) * 4;
    // For example, at width 16: Stride(16, 4) = (64 + 31) / 32 * 4 = 8 bytes, and Stride(16, 1) =
    // 4 bytes.
    const size_t xorStride = Stride(width, bits), andStride = Stride(width, 1);
    const size_t andAt = xorAt + xorStride * static_cast<size_t>(height);
    const size_t end = static_cast<size_t>(Offset) + Size;
    // A 32-bit image may come without its mask: its alpha says it all.
    const bool hasMask = andAt + andStride * static_cast<size_t>(height) <= end;
    // andAt beyond the end means the colour rows themselves do not fit; only a 32-bit image may
    // lack the mask.
    if (andAt > end || (!hasMask && bits != 32)) NotAnIcon();

    Pixels.resize(width, height);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // File rows run bottom up, so output row y reads file row height - 1 - y.
        const size_t row = xorAt + xorStride * static_cast<size_t>(height - 1 - y);
        uint32_t* out = Pixels.row(y);
        for (int x = 0; x < width; ++x) {
            uint32_t argb = 0;
            if (bits == 32) {
                const size_t p = row + static_cast<size_t>(x) * 4;
                // The stored byte order is blue, green, red, alpha.
                argb = static_cast<uint32_t>(File[p + 3]) << 24 | File[p + 2] << 16 | File[p + 1] << 8 | File[p];
                // This records whether the alpha channel is used at all; it decides below whether
                // the mask is applied.
                anyAlpha = anyAlpha || File[p + 3] != 0;
            } else if (bits == 24) {
                const size_t p = row + static_cast<size_t>(x) * 3;
                argb = 0xFF000000u | File[p + 2] << 16 | File[p + 1] << 8 | File[p];
            } else {
                const size_t bit = static_cast<size_t>(x) * bits;
                // Pixels are packed most significant bits first. With 4 bits, x = 2 reads the high
                // nibble of byte 1 (shift 4), and x = 3 reads its low nibble (shift 0).
                const uint32_t index = (File[row + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index < colours) {
                    const size_t c = palette + static_cast<size_t>(index) * 4;
                    argb = 0xFF000000u | File[c + 2] << 16 | File[c + 1] << 8 | File[c];
                } else {
                    // An index past the palette gives opaque black.
                    argb = 0xFF000000u;
                }
            }
            out[x] = argb;
        }
    }
    // A 32-bit image with any non-zero alpha keeps its alpha and ignores the mask; with all alpha
    // zero, the mask supplies transparency.
    if (bits == 32 && anyAlpha) return;
    for (int y = 0; y < height && hasMask; ++y) {
        const size_t row = andAt + andStride * static_cast<size_t>(height - 1 - y);
        uint32_t* out = Pixels.row(y);
        for (int x = 0; x < width; ++x) {
            const bool transparent = (File[row + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
            // A set mask bit makes the pixel 0 (transparent); a clear bit forces it fully opaque.
            out[x] = transparent ? 0 : (out[x] | 0xFF000000u);
        }
    }
}

// The file's largest bitmap image (the most colours among equals). Images
// stored compressed (PNG, usually the 256-pixel one) are passed over: the
// file's other images still serve.
void DecodeIconFile(const std::vector<uint8_t>& File, Surface& Pixels) {
    // Reserved must be 0 and the type must be 1 (icon); the whole directory must fit in the file.
    if (File.size() < kFileHeader || U16(File, 0) != 0 || U16(File, 2) != 1) NotAnIcon();
    const size_t count = U16(File, 4);
    if (count == 0 || kFileHeader + count * kEntry > File.size()) NotAnIcon();
    const auto compressed = [&](size_t i) {
        // Bytes 12..15 of an entry hold the image's offset; an image beginning with the PNG
        // signature is treated as compressed.
        const uint32_t at = U32(File, kFileHeader + i * kEntry + 12);
        return static_cast<uint64_t>(at) + 4 <= File.size() && File[at] == 0x89 && File[at + 1] == 'P' &&
               File[at + 2] == 'N' && File[at + 3] == 'G';
    };
    const auto area = [&](size_t i) {
        const size_t e = kFileHeader + i * kEntry;
        // A width or height byte of 0 means 256. Pairs compare area first, then the bit count at e
        // + 6: for example, 32x32 at 32 bits, giving (1024, 32), beats 32x32 at 8 bits, giving
        // (1024, 8).
        const int w = File[e] ? File[e] : 256, h = File[e + 1] ? File[e + 1] : 256;
        return std::make_pair(w * h, static_cast<int>(U16(File, e + 6)));
    };
    // count serves as "none found yet". The strict > keeps the earlier entry on a tie.
    size_t best = count;
    for (size_t i = 0; i < count; ++i)
        if (!compressed(i) && (best == count || area(i) > area(best))) best = i;
    if (best == count) NotAnIcon();
    const size_t e = kFileHeader + best * kEntry;
    // The entry's size is at e + 8 and its offset at e + 12; the picture's dimensions come from
    // the bitmap header, not from the entry.
    DecodeImage(File, U32(File, e + 12), U32(File, e + 8), Pixels);
}

std::vector<uint8_t> EncodeIconFile(const Surface& Pixels) {
    const int w = Pixels.width, h = Pixels.height;
    const size_t xorStride = Stride(w, 32), andStride = Stride(w, 1);
    // For example, a 16x16 picture gives 40 + (64 + 4) * 16 = 1128 bytes.
    const auto imageSize = static_cast<uint32_t>(kInfoHeader + (xorStride + andStride) * static_cast<size_t>(h));
    std::vector<uint8_t> file;
    file.reserve(kFileHeader + kEntry + imageSize);
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, 1);
    // The directory stores 256 or more as 0; SaveToStream keeps pictures at most 1024 across.
    file.push_back(static_cast<uint8_t>(w >= 256 ? 0 : w));
    file.push_back(static_cast<uint8_t>(h >= 256 ? 0 : h));
    // Colour count 0 and reserved 0, then planes 1 and 32 bits, the image size, and its offset 22
    // (header plus one entry).
    file.push_back(0);
    file.push_back(0);
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, imageSize);
    Put32(file, static_cast<uint32_t>(kFileHeader + kEntry));
    Put32(file, kInfoHeader);
    Put32(file, static_cast<uint32_t>(w));
    // The height is doubled to cover the colour rows and the mask rows, as DecodeImage expects.
    Put32(file, static_cast<uint32_t>(2 * h));
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, 0);
    Put32(file, static_cast<uint32_t>((xorStride + andStride) * static_cast<size_t>(h)));
    // Resolutions, colours used and important colours are all left 0.
    for (int i = 0; i < 4; ++i) Put32(file, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) Put32(file, Pixels.pixels[static_cast<size_t>(y) * w + x]);
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(andStride, 0);
        for (int x = 0; x < w; ++x)
            if ((Pixels.pixels[static_cast<size_t>(y) * w + x] >> 24) == 0) row[static_cast<size_t>(x) / 8] |= 0x80 >> (x % 8);
        file.insert(file.end(), row.begin(), row.end());
    }
    return file;
}

}  // namespace

TIcon::~TIcon() {
    if (FHandle) DestroyIcon(FHandle);
}

// Another icon, or nil for none; reports even when the picture is the same.
void TIcon::Assign(TPersistent* Source) {
    auto* icon = dynamic_cast<TIcon*>(Source);
    // Sources that are not icons go to the base class. A nil source, or an icon with no handle,
    // leaves this icon empty.
    if (Source && !icon) {
        TGraphic::Assign(Source);
        return;
    }
    if (icon == this) return;
    // CopyIcon gives this icon a handle of its own, so each icon destroys only the handle it
    // holds.
    HICON copy = icon && icon->FHandle ? CopyIcon(icon->FHandle) : nullptr;
    if (FHandle) DestroyIcon(FHandle);
    FHandle = copy;
    Changed();
}

int TIcon::Width() const {
    // The picture is fetched from the handle on each call; with no surface the size is 0.
    auto pixels = IconSurface(FHandle);
    return pixels ? pixels->width : 0;
}

int TIcon::Height() const {
    auto pixels = IconSurface(FHandle);
    return pixels ? pixels->height : 0;
}

void TIcon::SetHandle(HICON Value) {
    // The same handle is ignored; destroying it here would free the very value being set.
    if (Value == FHandle) return;
    if (FHandle) DestroyIcon(FHandle);
    FHandle = Value;
    Changed();
}

void TIcon::LoadFromFile(const std::string& FileName) {
    Surface pixels;
    // A zero-width surface counts as a failure. The throw leaves the current handle in place.
    if (!pellumo::win32::Driver().loadPicture(FileName, pixels) || pixels.width == 0)
        throw EInvalidGraphic("Invalid icon: " + FileName);
    SetHandle(CreateIconFromSurface(pixels));
}

void TIcon::SaveToStream(TStream* Stream) const {
    auto pixels = IconSurface(FHandle);
    // An empty icon writes no bytes, which LoadFromStream reads back as an empty icon.
    if (!pixels || pixels->width <= 0) return;
    // Pictures wider or taller than kLargestIcon are refused because DecodeImage would reject them
    // on reading.
    if (pixels->width > kLargestIcon || pixels->height > kLargestIcon)
        throw EInvalidGraphic("Icon image is too large to keep");
    const std::vector<uint8_t> file = EncodeIconFile(*pixels);
    Stream->WriteBuffer(file.data(), static_cast<int>(file.size()));
}

void TIcon::LoadFromStream(TStream* Stream) {
    // Only the bytes from the current position to the end are taken.
    const int64_t size = Stream->Size() - Stream->Position();
    if (size <= 0) {
        SetHandle(nullptr);
        return;
    }
    // More than the largest icon file we take (all its images at most that
    // large) is not read at all.
    if (size > 64 * static_cast<int64_t>(kLargestIcon) * kLargestIcon) NotAnIcon();
    std::vector<uint8_t> file(static_cast<size_t>(size));
    Stream->ReadBuffer(file.data(), static_cast<int>(size));
    Surface pixels;
    DecodeIconFile(file, pixels);
    // Decoding throws before SetHandle, so a bad file leaves the icon unchanged.
    SetHandle(CreateIconFromSurface(pixels));
}

void TIcon::DefineProperties(TFiler* Filer) {
    const auto* ancestor = dynamic_cast<const TIcon*>(Filer->Ancestor());
    // A non-empty icon differs from a missing, non-icon or empty ancestor; against another
    // picture, width and all pixel values are compared. An empty icon never writes Data.
    bool differs = !Empty();
    if (differs && ancestor && !ancestor->Empty()) {
        auto mine = IconSurface(FHandle), theirs = IconSurface(ancestor->FHandle);
        differs = !mine || !theirs || mine->width != theirs->width || mine->pixels != theirs->pixels;
    }
    Filer->DefineBinaryProperty("Data", [this](TStream* S) { LoadFromStream(S); },
                                [this](TStream* S) { SaveToStream(S); }, differs);
}

// Drawn over what is there: transparent pixels leave the canvas as it is.
void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect) {
    auto pixels = IconSurface(FHandle);
    if (!pixels || !ACanvas || Rect.Width() <= 0 || Rect.Height() <= 0) return;
    for (int y = 0; y < Rect.Height(); ++y) {
        // Nearest-pixel scaling: drawn 32 wide, a 16-wide icon gives x = 5 → sx = 5 * 16 / 32 = 2.
        const int sy = y * pixels->height / Rect.Height();
        for (int x = 0; x < Rect.Width(); ++x) {
            const int sx = x * pixels->width / Rect.Width();
            const uint32_t argb = pixels->pixels[static_cast<size_t>(sy) * pixels->width + sx];
            // There is no blending: pixels with alpha 0x80 or more are drawn fully opaque, and the
            // rest are skipped.
            if ((argb >> 24) >= 0x80) ACanvas->SetPixel(Rect.Left + x, Rect.Top + y, static_cast<TColor>(ColorRefOf(argb)));
        }
    }
}

}  // namespace vcl
