// The faces Windows programs name, drawn in installed faces of the same
// metrics, at the heights GDI gives them at 96 dots per inch. Text on
// surfaces and the native controls both take their fonts from here.
#include "win32/driver/QtToolkit.h"
#include "win32/driver/Surface.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace pellumo::win32 {
namespace {

// Chosen by measuring the average character widths against the Windows
// faces. A face that comes from a file outside the font configuration
// (Wine's Tahoma counterpart) is registered from that file; without it the
// fallback is drawn.
struct FaceMapping {
    const char* windowsFace;
    const char* installedFace;
    const char* file;
    const char* fallback;
};

constexpr FaceMapping kFaces[] = {
    {"MS Sans Serif", "Liberation Sans", nullptr, nullptr},
    {"Microsoft Sans Serif", "Liberation Sans", nullptr, nullptr},
    {"Tahoma", "Tahoma", "/usr/share/wine/fonts/tahoma.ttf", "Liberation Sans"},
    {"Arial", "Liberation Sans", nullptr, nullptr},
    {"Times New Roman", "Liberation Serif", nullptr, nullptr},
    {"Courier New", "Liberation Mono", nullptr, nullptr},
};

// The face of a bold Tahoma has a file of its own.
constexpr const char* kExtraFiles[] = {"/usr/share/wine/fonts/tahomabd.ttf"};

bool Registered(const FaceMapping& m) {
    static bool loaded = [] {
        for (const FaceMapping& f : kFaces)
            if (f.file) QFontDatabase::addApplicationFont(QString::fromLatin1(f.file));
        for (const char* file : kExtraFiles) QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        return true;
    }();
    (void)loaded;
    return !m.file || QFontDatabase::hasFamily(QString::fromLatin1(m.installedFace));
}

}  // namespace

std::string InstalledFace(const std::string& windowsFace) {
    for (const FaceMapping& m : kFaces)
        if (strcasecmp(m.windowsFace, windowsFace.c_str()) == 0) return Registered(m) ? m.installedFace : m.fallback;
    return windowsFace;
}

QFont WindowsFont(const FontSpec& spec) {
    EnsureQtApplication();
    QFont font(QString::fromStdString(InstalledFace(spec.name)));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    // Advances as the face's design gives them, so text is as wide as the
    // Windows face's; hinted in height only, so strokes stay crisp.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    // Heights beyond any screen (a damaged form or a caller's garbage) are
    // held to what the engine can draw.
    constexpr int kLargest = 2048;
    if (spec.height < 0) {
        font.setPixelSize(spec.height < -kLargest ? kLargest : -spec.height);
    } else if (spec.height > 0) {
        // A positive height is the cell (ascent + descent): the em is that
        // part of it which the face's proportions give.
        font.setPixelSize(100);
        const QFontMetricsF metrics(font);
        const double cellPerEm = (metrics.ascent() + metrics.descent()) / 100.0;
        const double em = std::min(spec.height, kLargest) / (cellPerEm > 0 ? cellPerEm : 1.0);
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
    } else {
        // Height 0 is the face's default size: 8 points.
        font.setPixelSize(11);
    }
    // Windows' standard font smoothing leaves small text unsmoothed: whole
    // pixels, as its faces' tables ask for up to 16 pixels an em.
    // Such text is placed on whole pixels, so its advances must be whole
    // pixels too (hinted, as GDI's are): design advances rounded glyph by
    // glyph left uneven gaps inside words.
    if (font.pixelSize() <= 16) {
        font.setStyleStrategy(QFont::NoAntialias);
        font.setHintingPreference(QFont::PreferFullHinting);
    }
    return font;
}

int CellHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    return static_cast<int>(std::ceil(metrics.ascent() + metrics.descent()));
}

}  // namespace pellumo::win32
