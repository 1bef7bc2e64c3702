// Text on surfaces through Qt's font engine.
#include "win32/driver/QtToolkit.h"
#include "win32/driver/Surface.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cstring>

namespace pellumo::win32::raster {
namespace {

QFont ToQFont(const FontSpec& spec) {
    EnsureQtApplication();
    QFont font(QString::fromStdString(spec.name));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    if (spec.height < 0) {
        font.setPixelSize(-spec.height);
    } else if (spec.height > 0) {
        // A positive height is the cell (ascent + descent): scale the
        // character height until the cell fits.
        font.setPixelSize(spec.height);
        const int cell = QFontMetrics(font).height();
        if (cell > 0) font.setPixelSize(std::max(1, spec.height * spec.height / cell));
    } else {
        font.setPixelSize(13);
    }
    return font;
}

}  // namespace

SIZE textExtent(const FontSpec& font, const std::string& text) {
    const QFontMetrics metrics(ToQFont(font));
    return SIZE{metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

void textOut(Surface& target, int x, int y, const std::string& text, const FontSpec& spec, COLORREF color, bool opaque,
             COLORREF background, const RECT* clip) {
    if (target.width <= 0 || target.height <= 0) return;
    QImage image(reinterpret_cast<uchar*>(target.pixels.data()), target.width, target.height, target.width * 4,
                 QImage::Format_RGB32);
    QPainter painter(&image);
    if (clip) painter.setClipRect(QRect(clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top));
    const QFont font = ToQFont(spec);
    const QFontMetrics metrics(font);
    const QString s = QString::fromStdString(text);
    if (opaque)
        painter.fillRect(x, y, metrics.horizontalAdvance(s), metrics.height(),
                         QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
    painter.setFont(font);
    painter.setPen(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    painter.drawText(x, y + metrics.ascent(), s);
}

bool loadImage(const std::string& path, Surface& target) {
    EnsureQtApplication();
    QImage image;
    if (!image.load(QString::fromStdString(path))) return false;
    const bool indexed = image.format() == QImage::Format_Indexed8;
    std::vector<COLORREF> palette;
    if (indexed)
        for (QRgb c : image.colorTable()) palette.push_back(RGB(qRed(c), qGreen(c), qBlue(c)));
    const int depth = indexed ? 8 : image.hasAlphaChannel() ? 32 : 24;
    image = image.convertToFormat(QImage::Format_RGB32);
    target.resize(0, 0);
    target.resize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(target.row(y), image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
    target.bitsPerPixel = depth;
    target.palette = palette;
    return true;
}

}  // namespace pellumo::win32::raster
