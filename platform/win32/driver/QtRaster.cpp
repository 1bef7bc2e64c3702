// Text on surfaces through Qt's font engine.
#include "win32/driver/QtToolkit.h"
#include "win32/driver/QtRaster.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace pellumo::win32 {
namespace {

// One line of laid-out text: [start, end) of the plain text.
struct TextLine {
    int start = 0;
    int end = 0;
    int width = 0;
};

// The text without its prefix marks: "&x" shows x (underlined when it is
// the last mark of its line), "&&" one "&"; a lone "&" at the end shows
// nothing. marks gets the positions of the
// underlined characters in the result.
QString StripPrefix(const QString& text, std::vector<int>& marks) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            plain += text[i];
            continue;
        }
        if (++i >= text.size()) break;
        if (text[i] != QLatin1Char('&')) marks.push_back(static_cast<int>(plain.size()));
        plain += text[i];
    }
    return plain;
}

class Layout {
public:
    Layout(const QFont& font, const QString& text) : FMetrics(font), FExact(font), FText(text) {}

    int Advance(int from, int to) const {
        return to > from ? FMetrics.horizontalAdvance(FText.mid(from, to - from)) : 0;
    }

    // A paragraph [from, to) on one line.
    void Whole(int from, int to) { Add(from, to); }

    // A paragraph [from, to) broken at spaces into lines no wider than
    // maxWidth where its words allow; a word wider than that stands on a
    // line of its own, unbroken. The spaces at a break belong to no line.
    // Each word is measured once while breaking and each line once when it
    // is done, so the cost grows with the text, not with its square.
    void Broken(int from, int to, int maxWidth) {
        const auto space = [&](int i) { return FText[i] == QLatin1Char(' '); };
        int start = from, end = from;
        double width = 0;
        bool empty = true;
        int i = from;
        while (i < to) {
            const int spaces = i;
            while (i < to && space(i)) ++i;
            const int word = i;
            while (i < to && !space(i)) ++i;
            if (word == i) break;  // spaces at the paragraph's end
            const double spaceWidth = Exact(spaces, word);
            const double wordWidth = Exact(word, i);
            if (empty) {
                width = spaceWidth + wordWidth;
                empty = false;
            } else if (width + spaceWidth + wordWidth <= maxWidth + 0.5) {
                width += spaceWidth + wordWidth;
            } else {
                Add(start, end);
                start = word;
                width = wordWidth;
            }
            end = i;
        }
        Add(start, end);
    }

    std::vector<TextLine> lines;

private:
    double Exact(int from, int to) const {
        return to > from ? FExact.horizontalAdvance(FText.mid(from, to - from)) : 0;
    }
    void Add(int from, int to) { lines.push_back(TextLine{from, to, Advance(from, to)}); }

    QFontMetrics FMetrics;
    QFontMetricsF FExact;
    const QString& FText;
};

// Where a paragraph starting at i ends, and where the next one starts
// (after CR LF, LF or CR).
int ParagraphEnd(const QString& text, int i, int& next) {
    const int n = static_cast<int>(text.size());
    while (i < n && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n')) ++i;
    next = i;
    if (next < n && text[next] == QLatin1Char('\r')) ++next;
    if (next < n && text[next] == QLatin1Char('\n') && (next == i || text[i] == QLatin1Char('\r'))) ++next;
    return i;
}

}  // namespace

int LayOutText(QPainter* painter, const QFont& font, const QString& text, RECT& rect, UINT format,
               const QColor* background) {
    const int lineHeight = CellHeight(font);
    const bool single = format & DT_SINGLELINE;
    // Nothing to show: no width, and a line's height only on a single line.
    if (text.isEmpty()) {
        if (format & DT_CALCRECT) {
            rect.right = rect.left;
            rect.bottom = rect.top + (single ? lineHeight : 0);
        }
        return lineHeight;
    }
    std::vector<int> marks;
    const QString plain = (format & DT_NOPREFIX) ? text : StripPrefix(text, marks);
    Layout layout(font, plain);
    const int n = static_cast<int>(plain.size());
    // A caller's rectangle may span more than an int can hold.
    const int room = static_cast<int>(std::clamp<long long>(static_cast<long long>(rect.right) - rect.left, -1, INT_MAX));
    if (single) {
        layout.Whole(0, n);
    } else {
        int next = 0;
        for (int start = 0;;) {
            const int end = ParagraphEnd(plain, start, next);
            if (format & DT_WORDBREAK) layout.Broken(start, end, room);
            else layout.Whole(start, end);
            if (next >= n) break;
            start = next;
        }
    }
    const int height = static_cast<int>(layout.lines.size()) * lineHeight;
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& line : layout.lines) widest = std::max(widest, line.width);
        rect.right = rect.left + widest;
        rect.bottom = rect.top + height;
        return height;
    }
    if (!painter) return height;

    painter->save();
    if (!(format & DT_NOCLIP))
        painter->setClipRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                             painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter->setFont(font);
    const QFontMetrics metrics(font);
    int y = rect.top;
    if (single && (format & DT_VCENTER)) y = rect.top + (rect.bottom - rect.top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM)) y = rect.bottom - lineHeight;
    const QRect visible = painter->hasClipping() ? painter->clipBoundingRect().toAlignedRect() : QRect();
    size_t mark = 0;
    for (const TextLine& line : layout.lines) {
        int x = rect.left;
        if (format & DT_CENTER) x = rect.left + (rect.right - rect.left - line.width) / 2;
        else if (format & DT_RIGHT) x = rect.right - line.width;
        while (mark < marks.size() && marks[mark] < line.start) ++mark;
        // Lines outside the clip cost nothing but their measuring.
        if (visible.isNull() || (y + lineHeight > visible.top() && y < visible.bottom() + 1)) {
            if (background) painter->fillRect(x, y, line.width, lineHeight, *background);
            painter->drawText(x, y + metrics.ascent(), plain.mid(line.start, line.end - line.start));
            // One access key a line, the last marked, as GDI underlines it.
            size_t last = mark;
            while (last + 1 < marks.size() && marks[last + 1] < line.end) ++last;
            if (last < marks.size() && marks[last] >= line.start && marks[last] < line.end) {
                const int ux = x + layout.Advance(line.start, marks[last]);
                const int uw = layout.Advance(marks[last], marks[last] + 1);
                painter->fillRect(ux, y + metrics.ascent() + 1, std::max(1, uw), 1, painter->pen().color());
            }
        }
        y += lineHeight;
    }
    painter->restore();
    return height;
}

}  // namespace pellumo::win32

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

int drawText(Surface* target, const std::string& text, const FontSpec& spec, RECT& rect, UINT format,
             COLORREF color, bool opaque, COLORREF background, const RECT* clip) {
    const QFont font = WindowsFont(spec);
    const QString s = QString::fromStdString(text);
    if ((format & DT_CALCRECT) || !target || target->width <= 0 || target->height <= 0)
        return LayOutText(nullptr, font, s, rect, format);
    QImage image(reinterpret_cast<uchar*>(target->pixels.data()), target->width, target->height, target->width * 4,
                 QImage::Format_RGB32);
    QPainter painter(&image);
    if (clip) painter.setClipRect(QRect(clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top));
    painter.setPen(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    const QColor back(GetRValue(background), GetGValue(background), GetBValue(background));
    return LayOutText(&painter, font, s, rect, format, opaque ? &back : nullptr);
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
