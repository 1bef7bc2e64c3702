// Text on surfaces through Qt's font engine.
#include "win32/driver/QtToolkit.h"
#include "win32/driver/Surface.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cstring>

namespace pellumo::win32::raster {

SIZE textExtent(const FontSpec& font, const std::string& text) {
    const QFont f = WindowsFont(font);
    return SIZE{QFontMetrics(f).horizontalAdvance(QString::fromStdString(text)), CellHeight(f)};
}

void textOut(Surface& target, int x, int y, const std::string& text, const FontSpec& spec, COLORREF color, bool opaque,
             COLORREF background, const RECT* clip) {
    if (target.width <= 0 || target.height <= 0) return;
    QImage image(reinterpret_cast<uchar*>(target.pixels.data()), target.width, target.height, target.width * 4,
                 QImage::Format_RGB32);
    QPainter painter(&image);
    if (clip) painter.setClipRect(QRect(clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top));
    const QFont font = WindowsFont(spec);
    const QFontMetrics metrics(font);
    const QString s = QString::fromStdString(text);
    if (opaque)
        painter.fillRect(x, y, metrics.horizontalAdvance(s), CellHeight(font),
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
