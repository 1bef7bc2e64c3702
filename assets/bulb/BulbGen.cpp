// bulbgen OUTPUT_DIR
// Draws the assistant's hint bulb: "BULBGLYPHS256.bmp", an 80 x 28 picture
// of 8 bits per pixel with a 256-entry colour table holding four 20 x 28
// looks side by side (normal, disabled, down, hot) on the key colour of its
// bottom-left pixel, all four with one outline; and "OABULBICON.png", the
// 32 x 32 tips icon.
#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int GlyphW = 20, GlyphH = 28, Looks = 4;
enum Colour : uint8_t { Key = 0, Outline, Glass, Shine, Screw, ScrewDark, Filament };

struct Look {
    uint32_t outline, glass, shine, screw, screwDark, filament;
};

// normal, disabled, down, hot
const Look LookColours[Looks] = {
    {0x5A4A10, 0xF4D84A, 0xFFF8D0, 0xA8A8B0, 0x70707A, 0xC07010},
    {0x808080, 0xD4D4D4, 0xF0F0F0, 0xB8B8B8, 0x909090, 0xA0A0A0},
    {0x4A3A08, 0xE0A828, 0xF8E0A0, 0x909098, 0x5C5C66, 0x904808},
    {0x6A5A10, 0xFFF070, 0xFFFFFF, 0xB8B8C0, 0x7C7C86, 0xFF9020},
};

// One glyph's colour classes; the same for every look, so one outline serves all.
std::vector<uint8_t> DrawGlyph() {
    std::vector<uint8_t> px(GlyphW * GlyphH, Key);
    auto put = [&](int x, int y, uint8_t c) {
        if (x >= 0 && x < GlyphW && y >= 0 && y < GlyphH) px[y * GlyphW + x] = c;
    };
    const double cx = 9.5, cy = 9.5, r = 8.6;
    for (int y = 0; y < GlyphH; ++y) {
        for (int x = 0; x < GlyphW; ++x) {
            const double d = std::hypot(x + 0.5 - (cx + 0.5), y + 0.5 - (cy + 0.5));
            if (d <= r) put(x, y, d > r - 1.2 ? Outline : Glass);
        }
    }
    // The neck narrows into the screw base.
    for (int y = 16; y <= 18; ++y)
        for (int x = 6; x <= 13; ++x) put(x, y, x == 6 || x == 13 ? Outline : Glass);
    for (int y = 19; y <= 24; ++y)
        for (int x = 6; x <= 13; ++x) put(x, y, x == 6 || x == 13 ? Outline : (y % 2 ? ScrewDark : Screw));
    for (int x = 8; x <= 11; ++x) put(x, 25, Outline);
    for (int x = 9; x <= 10; ++x) put(x, 26, Outline);
    // Shine and filament.
    for (int y = 4; y <= 7; ++y) put(5, y, Shine);
    put(6, 3, Shine);
    put(6, 4, Shine);
    for (int x = 7; x <= 12; ++x) put(x, 11 + (x % 2), Filament);
    put(7, 13, Filament), put(7, 14, Filament), put(12, 13, Filament), put(12, 14, Filament);
    return px;
}

void Put16(std::ofstream& f, uint16_t v) { f.put(char(v & 0xFF)), f.put(char(v >> 8)); }
void Put32(std::ofstream& f, uint32_t v) {
    for (int i = 0; i < 4; ++i) f.put(char((v >> (8 * i)) & 0xFF));
}

bool WriteStrip(const std::string& path, const std::vector<uint8_t>& glyph) {
    const int W = GlyphW * Looks, H = GlyphH, stride = (W + 3) / 4 * 4;
    const uint32_t offBits = 14 + 40 + 256 * 4, size = offBits + stride * H;
    std::ofstream f(path, std::ios::binary);
    f.put('B'), f.put('M');
    Put32(f, size), Put32(f, 0), Put32(f, offBits);
    Put32(f, 40), Put32(f, W), Put32(f, H), Put16(f, 1), Put16(f, 8);
    Put32(f, 0), Put32(f, stride * H), Put32(f, 2835), Put32(f, 2835), Put32(f, 256), Put32(f, 0);
    // Entry 0 is the key colour; the looks' colours follow, six each.
    std::vector<uint32_t> table(256, 0);
    table[0] = 0xFF00FF;
    for (int l = 0; l < Looks; ++l) {
        const Look& c = LookColours[l];
        const uint32_t colours[6] = {c.outline, c.glass, c.shine, c.screw, c.screwDark, c.filament};
        for (int i = 0; i < 6; ++i) table[1 + l * 6 + i] = colours[i];
    }
    for (uint32_t rgb : table) Put32(f, rgb);  // blue, green, red, reserved
    for (int y = H - 1; y >= 0; --y) {
        for (int x = 0; x < stride; ++x) {
            uint8_t index = 0;
            if (x < W) {
                const uint8_t c = glyph[y * GlyphW + x % GlyphW];
                index = c == Key ? 0 : static_cast<uint8_t>(1 + (x / GlyphW) * 6 + (c - 1));
            }
            f.put(char(index));
        }
    }
    return bool(f);
}

bool WriteIcon(const std::string& path, const std::vector<uint8_t>& glyph) {
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    const Look& c = LookColours[0];
    const uint32_t colours[6] = {c.outline, c.glass, c.shine, c.screw, c.screwDark, c.filament};
    // The glyph grown by 8/7 and centred: 20 x 28 becomes 22 x 32.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 22; ++x) {
            const uint8_t k = glyph[(y * 7 / 8) * GlyphW + (x * 7 / 8)];
            if (k != Key) icon.setPixel(x + 5, y, 0xFF000000u | colours[k - 1]);
        }
    }
    return icon.save(QString::fromStdString(path), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bulbgen OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<uint8_t> glyph = DrawGlyph();
    if (!WriteStrip(dir + "/BULBGLYPHS256.bmp", glyph) || !WriteIcon(dir + "/OABULBICON.png", glyph)) {
        std::fprintf(stderr, "bulbgen: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
