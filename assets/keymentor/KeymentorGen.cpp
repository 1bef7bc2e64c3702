// keymentorgen PICTURE_DIR PROGRAM_DIR
// Draws Keymentor's pictures into PICTURE_DIR (compiled into the program as
// form data): the remote control seen from above, unlit, lit and once per
// application with the keys it does not list dimmed, its outline as
// "PanelMask.Data", the two tutorial bubbles with their outlines, the icon
// and the About box's OK glyph; preview.png is for people to look at. Writes the key text files and
// the tutorial pages, which the program reads from its own folder, into
// PROGRAM_DIR.
#include "KeyTexts.h"
#include "keymentor/RemoteKeyTable.h"

#include <QDir>
#include <QFontMetrics>
#include <QRadialGradient>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <vector>

using namespace keymentor;
using kmassets::KeyTexts;

namespace {

constexpr int PanelWidth = 220;
constexpr int PanelHeight = 572;
const QRect Body(12, 7, 195, 557);  // bounds 12,7 to 207,564
constexpr int BubbleWidth = 800;
constexpr int BubbleHeight = 357;

bool failed = false;

void fail(const QString& what)
{
    std::fprintf(stderr, "keymentorgen: %s\n", qPrintable(what));
    failed = true;
}

void save(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG")) fail(QStringLiteral("cannot write ") + path);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) fail(QStringLiteral("cannot write ") + path);
}

// ---- window outlines -------------------------------------------------------------------

void putInt32(QByteArray& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) out.append(static_cast<char>((u >> shift) & 0xFF));
}

// The opaque pixels of Shape as a stored window shape: N, then a Win32
// RGNDATA block of bands (rows with the same runs merged), left to right.
QByteArray maskData(const QImage& Shape)
{
    struct Run { int Left, Right; };
    std::vector<int> rects;
    std::vector<Run> previous;
    int bandTop = 0;
    auto flush = [&](int bottom) {
        for (const Run& r : previous) rects.insert(rects.end(), {r.Left, bandTop, r.Right, bottom});
    };
    for (int y = 0; y <= Shape.height(); ++y) {
        std::vector<Run> runs;
        if (y < Shape.height()) {
            for (int x = 0; x < Shape.width();) {
                if (qAlpha(Shape.pixel(x, y)) == 0) { ++x; continue; }
                int end = x;
                while (end < Shape.width() && qAlpha(Shape.pixel(end, y)) != 0) ++end;
                runs.push_back({x, end});
                x = end;
            }
        }
        const bool same = runs.size() == previous.size() &&
                          std::equal(runs.begin(), runs.end(), previous.begin(),
                                     [](const Run& a, const Run& b) { return a.Left == b.Left && a.Right == b.Right; });
        if (!same) {
            flush(y);
            previous = runs;
            bandTop = y;
        }
    }
    const int count = static_cast<int>(rects.size() / 4);
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (int i = 0; i < count; ++i) {
        left = std::min(left, rects[i * 4]);
        top = std::min(top, rects[i * 4 + 1]);
        right = std::max(right, rects[i * 4 + 2]);
        bottom = std::max(bottom, rects[i * 4 + 3]);
    }
    QByteArray out;
    putInt32(out, 32 + 16 * count);  // N
    putInt32(out, 32);               // dwSize
    putInt32(out, 1);                // iType: RDH_RECTANGLES
    putInt32(out, count);            // nCount
    putInt32(out, 16 * count);       // nRgnSize
    for (int v : {left, top, right, bottom}) putInt32(out, v);
    for (int v : rects) putInt32(out, v);
    return out;
}

// ---- the remote control ----------------------------------------------------------------

QRect keyRect(int position)
{
    const TRemoteKeyRow& k = RemoteKeyRows[position - 1];
    return QRect(k.Left, k.Top, k.Right - k.Left, k.Bottom - k.Top);
}

QPainterPath bodyPath()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(Body), 40, 40);
    return path;
}

QImage bodyShape()
{
    QImage shape(PanelWidth, PanelHeight, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(bodyPath(), Qt::black);
    return shape;
}

enum class Look { Unlit, Lit, Dimmed };

QFont labelFont(int pixels, bool bold = true)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// The key's face colour: most keys are slate, a few carry their own colour.
QColor faceColour(int position)
{
    switch (position) {
    case 1: return QColor(0xB0, 0x28, 0x28);             // power
    case 24: return QColor(0xC0, 0x3A, 0x3A);            // red
    case 25: return QColor(0x3A, 0x9A, 0x48);            // green
    case 28: return QColor(0xC8, 0xA8, 0x30);            // yellow
    case 29: return QColor(0x38, 0x62, 0xB8);            // blue
    case 14: case 16: case 18: case 20: return QColor(0x50, 0x5A, 0x6A);  // arrows
    case 17: return QColor(0x60, 0x6C, 0x80);
    default: return QColor(0x5E, 0x64, 0x70);
    }
}

QPolygonF triangle(QPointF a, QPointF b, QPointF c) { return QPolygonF({a, b, c}); }

// The symbol of a key without a printed label, centred in r.
void drawSymbol(QPainter& p, int position, const QRectF& r, const QColor& ink)
{
    const QPointF c = r.center();
    const qreal s = std::min(r.width(), r.height()) * 0.28;
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    auto right = [&](qreal x, qreal size) { p.drawPolygon(triangle({x - size, c.y() - size}, {x - size, c.y() + size}, {x + size, c.y()})); };
    auto left = [&](qreal x, qreal size) { p.drawPolygon(triangle({x + size, c.y() - size}, {x + size, c.y() + size}, {x - size, c.y()})); };
    switch (position) {
    case 1: {  // power: an open ring with a bar
        QPen pen(ink, 3, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF ring(c.x() - 9, c.y() - 8, 18, 18);
        p.drawArc(ring, 120 * 16, -240 * 16);
        p.drawLine(QPointF(c.x(), c.y() - 11), QPointF(c.x(), c.y() - 1));
        break;
    }
    case 5: p.setBrush(QColor(0xE8, 0x30, 0x30)); p.drawEllipse(c, s, s); break;  // record
    case 6: p.drawRect(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s)); break;        // stop
    case 7: right(c.x(), s); break;                                                 // play
    case 8:                                                                         // pause
        p.drawRect(QRectF(c.x() - s, c.y() - s, s * 0.7, 2 * s));
        p.drawRect(QRectF(c.x() + s * 0.3, c.y() - s, s * 0.7, 2 * s));
        break;
    case 9: p.drawRect(QRectF(c.x() - 2 * s, c.y() - s, 2, 2 * s)); left(c.x() - 0.6 * s, s); left(c.x() + s, s); break;
    case 10: right(c.x() - s, s); right(c.x() + 0.6 * s, s); p.drawRect(QRectF(c.x() + 2 * s - 2, c.y() - s, 2, 2 * s)); break;
    case 11: left(c.x() - 0.5 * s, s); left(c.x() + s, s); break;
    case 12: right(c.x() - s, s); right(c.x() + 0.5 * s, s); break;
    case 14: p.drawPolygon(triangle({c.x() - 8, c.y() + 4}, {c.x() + 8, c.y() + 4}, {c.x(), c.y() - 6})); break;
    case 20: p.drawPolygon(triangle({c.x() - 8, c.y() - 4}, {c.x() + 8, c.y() - 4}, {c.x(), c.y() + 6})); break;
    case 16: p.drawPolygon(triangle({c.x() + 4, c.y() - 8}, {c.x() + 4, c.y() + 8}, {c.x() - 6, c.y()})); break;
    case 18: p.drawPolygon(triangle({c.x() - 4, c.y() - 8}, {c.x() - 4, c.y() + 8}, {c.x() + 6, c.y()})); break;
    default: break;
    }
}

void drawKey(QPainter& p, int position, Look look)
{
    const QRectF r = QRectF(keyRect(position)).adjusted(0.5, 0.5, -0.5, -0.5);
    if (position == 21) {  // never a key: the window of the infrared sender
        // Its rectangle reaches under the green key (position 25) and close
        // to the outline: the window sits in the free corner above and to
        // the right of that key.
        const QRectF green = QRectF(keyRect(25));
        const QRectF free(green.right() + 2, r.top(), r.right() - green.right() - 2, green.top() - 1 - r.top());
        const qreal side = std::min(free.width(), free.height());
        const QRectF window(free.center().x() - side / 2, free.center().y() - side / 2, side, side);
        QRadialGradient glass(window.center(), side / 2);
        glass.setColorAt(0, QColor(0x70, 0x20, 0x28));
        glass.setColorAt(1, QColor(0x24, 0x08, 0x0C));
        p.setPen(QPen(QColor(0x14, 0x16, 0x1A), 1));
        p.setBrush(glass);
        p.drawEllipse(window);
        return;
    }
    const bool round = position == 1 || position == 16 || position == 18;
    QColor face = faceColour(position);
    QColor ink(0xF4, 0xF4, 0xF4);
    if (look == Look::Lit) {
        face = position == 1 ? QColor(0xFF, 0x70, 0x50) : QColor(0xFF, 0xC0, 0x30);
        ink = QColor(0x30, 0x20, 0x00);
    } else if (look == Look::Dimmed) {
        face = QColor(0x34, 0x37, 0x3D);
        ink = QColor(0x6A, 0x6E, 0x76);
    }
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0, face.lighter(135));
    shade.setColorAt(1, face.darker(125));
    p.setPen(QPen(look == Look::Lit ? QColor(0xFF, 0xF0, 0xA0) : QColor(0x14, 0x16, 0x1A), 1));
    p.setBrush(shade);
    if (round)
        p.drawEllipse(r);
    else
        p.drawRoundedRect(r, 5, 5);

    const char* label = KeyTexts[position - 1].Label;
    if (label && *label) {
        p.setPen(ink);
        // The largest size up to 13 pixels that fits the key's width.
        const QString text = QString::fromLatin1(label);
        int size = 13;
        while (size > 6 && QFontMetrics(labelFont(size)).horizontalAdvance(text) > r.width() - 4) --size;
        p.setFont(labelFont(size));
        p.drawText(r, Qt::AlignCenter, text);
    } else {
        drawSymbol(p, position, r, ink);
    }
}

const char* AppTitles[5] = {"TESSIVAR", "TESSIVAR", "OSTAVIO", "CARDULO", "MELBRIN"};

// The remote with every key in the given look; App (1..4) dims the keys it
// does not list when Dim is set.
QImage drawRemote(Look look, int app, bool dim)
{
    QImage image(PanelWidth, PanelHeight, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x20, 0x20));  // cut away by the outline
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    QLinearGradient metal(Body.topLeft(), Body.topRight());
    metal.setColorAt(0, QColor(0x2C, 0x31, 0x3A));
    metal.setColorAt(0.5, QColor(0x3E, 0x44, 0x50));
    metal.setColorAt(1, QColor(0x22, 0x26, 0x2D));
    p.fillPath(bodyPath(), metal);
    p.setPen(QPen(QColor(0x80, 0x88, 0x96), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bodyPath());

    // The maker's name between the power key and the top row, the
    // application's name above the display.
    p.setPen(QColor(0xB8, 0xC0, 0xCC));
    p.setFont(labelFont(10));
    p.drawText(QRect(70, 18, 120, 18), Qt::AlignCenter, QStringLiteral("NORVIK"));
    p.setPen(QColor(0xFF, 0xC0, 0x30));
    p.setFont(labelFont(13));
    p.drawText(QRect(24, 452, 169, 22), Qt::AlignCenter, QString::fromLatin1(AppTitles[app]));

    // The display behind the marquee, and the cross pad's ring.
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 2));
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(22, 478, 173, 45), 4, 4);
    p.setPen(QPen(QColor(0x2A, 0x2E, 0x36), 3));
    p.setBrush(QColor(0x30, 0x35, 0x3E));
    p.drawEllipse(QPointF(110, 188), 72, 56);

    for (int position = 1; position <= RemoteKeyCount; ++position) {
        const TRemoteKeyRow& k = RemoteKeyRows[position - 1];
        Look keyLook = look;
        if (k.Disabled) keyLook = Look::Unlit;
        else if (dim && !(k.Apps & (1u << app))) keyLook = Look::Dimmed;
        drawKey(p, position, keyLook);
    }
    p.end();

    // Outside the outline the picture is plain, so that the parts the
    // window cuts away never show on a rectangular screenshot either.
    const QImage shape = bodyShape();
    for (int y = 0; y < PanelHeight; ++y)
        for (int x = 0; x < PanelWidth; ++x)
            if (qAlpha(shape.pixel(x, y)) == 0) image.setPixel(x, y, qRgb(0x20, 0x20, 0x20));
    return image;
}

QImage drawIcon()
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x80, 0x88, 0x96), 1.5));
    p.setBrush(QColor(0x34, 0x3A, 0x44));
    p.drawRoundedRect(QRectF(9, 1, 14, 30), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD0, 0x30, 0x30));
    p.drawEllipse(QPointF(13, 6), 2, 2);
    p.setBrush(QColor(0xFF, 0xC0, 0x30));
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 2; ++col) p.drawRect(QRectF(12 + col * 5, 11 + row * 4, 3, 2));
    return icon;
}

// The About box's OK button glyph: a green check mark on a key colour that
// the button leaves out (its bottom-left pixel). Drawn without smoothing, so
// that no edge pixel mixes the mark with the key colour.
QImage drawOkGlyph()
{
    const QColor key(0xFF, 0x00, 0xFF);
    QImage glyph(18, 18, QImage::Format_RGB32);
    glyph.fill(key);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPoint mark[] = {QPoint(3, 9), QPoint(7, 13), QPoint(15, 4)};
    p.setPen(QPen(QColor(0x00, 0x60, 0x00), 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPolyline(mark, 3);
    p.setPen(QPen(QColor(0x20, 0xB0, 0x20), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPolyline(mark, 3);
    p.end();
    return glyph;
}

// ---- the tutorial bubbles --------------------------------------------------------------

// The bubble's outline: a rounded rectangle at the left that holds the
// page, and a tail from its right side to the top-right corner (Below) or
// the bottom-right corner (above the key).
QPainterPath bubblePath(bool below)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(4, 4, 546, 349), 26, 26);
    QPolygonF tail;
    if (below)
        tail << QPointF(540, 60) << QPointF(540, 150) << QPointF(800, 0) << QPointF(795.5, 0);
    else
        tail << QPointF(540, 297) << QPointF(540, 207) << QPointF(800, 357) << QPointF(795.5, 357);
    QPainterPath tailPath;
    tailPath.addPolygon(tail);
    tailPath.closeSubpath();
    return path.united(tailPath);
}

QImage bubbleShape(bool below)
{
    QImage shape(BubbleWidth, BubbleHeight, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(bubblePath(below), Qt::black);
    p.end();
    // The tail's tip: columns 796 to 798 of the corner row.
    const int row = below ? 0 : BubbleHeight - 1;
    for (int x = 796; x <= 798; ++x) shape.setPixel(x, row, qRgba(0, 0, 0, 255));
    for (int y = 0; y < BubbleHeight; ++y) shape.setPixel(799, y, qRgba(0, 0, 0, 0));
    return shape;
}

QImage drawBubble(bool below, const QRect& page)
{
    QImage image(BubbleWidth, BubbleHeight, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x20, 0x20));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient paper(0, 0, 0, BubbleHeight);
    paper.setColorAt(0, QColor(0xFF, 0xF6, 0xD8));
    paper.setColorAt(1, QColor(0xF2, 0xDE, 0xA4));
    p.fillPath(bubblePath(below), paper);
    p.setPen(QPen(QColor(0x8A, 0x66, 0x1E), 4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bubblePath(below));
    // A white sheet where the page goes.
    p.setPen(QPen(QColor(0xC8, 0xB0, 0x70), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(page).adjusted(-2, -2, 2, 2));
    p.end();
    const QImage shape = bubbleShape(below);
    for (int y = 0; y < BubbleHeight; ++y)
        for (int x = 0; x < BubbleWidth; ++x)
            if (qAlpha(shape.pixel(x, y)) == 0) image.setPixel(x, y, qRgb(0x20, 0x20, 0x20));
    return image;
}

// ---- key texts and tutorial pages -------------------------------------------------------

const char* AppFiles[4] = {"Tessivar", "Ostavio", "Cardulo", "Melbrin"};
const char* AppKinds[4] = {"video recorder", "disc player", "audio ripper", "radio"};

// A name for a key that the application does not list: any application's.
QString anyName(int position)
{
    for (const auto& use : KeyTexts[position - 1].Use)
        if (use.Name) return QString::fromUtf8(use.Name);
    return QString::fromLatin1(KeyTexts[position - 1].Label);
}

void checkTable()
{
    for (int position = 1; position <= RemoteKeyCount; ++position)
        for (int app = 1; app <= 4; ++app) {
            const bool listed = RemoteKeyRows[position - 1].Apps & (1u << app);
            const bool described = KeyTexts[position - 1].Use[app - 1].Name != nullptr;
            if (listed != described)
                fail(QStringLiteral("key %1 of %2: listed and described differ").arg(position).arg(AppFiles[app - 1]));
        }
}

// One line per position, CR LF after each: "name#text".
void writeKeyTexts(const QString& dir, int app)
{
    QByteArray out;
    for (int position = 1; position <= RemoteKeyCount; ++position) {
        const auto& use = KeyTexts[position - 1].Use[app - 1];
        QString line;
        if (use.Name)
            line = QString::fromUtf8(use.Name) + QLatin1Char('#') + QString::fromUtf8(use.Text);
        else if (RemoteKeyRows[position - 1].Disabled)
            line = anyName(position) + QStringLiteral("#This key is not used.");
        else
            line = anyName(position) + QStringLiteral("#This key does nothing in the ") +
                   QString::fromLatin1(AppKinds[app - 1]) + QLatin1Char('.');
        out += line.toUtf8() + "\r\n";
    }
    writeFile(dir + QLatin1Char('/') + QString::fromLatin1(AppFiles[app - 1]) + QStringLiteral(".log"), out);
}

void writeTutorial(const QString& dir, int app, const QImage& lit)
{
    const QString folder = dir + QStringLiteral("/tutorial/") + QString::fromLatin1(AppFiles[app - 1]);
    if (!QDir().mkpath(folder)) fail(QStringLiteral("cannot make ") + folder);
    for (int position = 1; position <= RemoteKeyCount; ++position) {
        const auto& use = KeyTexts[position - 1].Use[app - 1];
        if (!use.Name) continue;
        const QRect key = keyRect(position).adjusted(-3, -3, 3, 3).intersected(lit.rect());
        const QImage picture = lit.copy(key).scaled(key.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString image = QStringLiteral("key%1.png").arg(position);
        save(picture, folder + QLatin1Char('/') + image);
        const QString name = QString::fromUtf8(use.Name).toHtmlEscaped();
        const QString text = QString::fromUtf8(use.Text).toHtmlEscaped();
        const QString page =
            QStringLiteral("<html>\n<head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                           "<body bgcolor=\"#ffffff\">\n"
                           "<h2><font color=\"#8a661e\">%1</font></h2>\n"
                           "<table><tr><td valign=\"top\"><img src=\"%2\" alt=\"%1\"></td>\n"
                           "<td valign=\"top\"><p>%3</p>\n<p><i>%4: the %5.</i></p></td></tr></table>\n"
                           "</body>\n</html>\n")
                .arg(name, image, text, QString::fromLatin1(AppFiles[app - 1]), QString::fromLatin1(AppKinds[app - 1]));
        writeFile(folder + QStringLiteral("/%1.htm").arg(position), page.toUtf8());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: keymentorgen PICTURE_DIR PROGRAM_DIR\n");
        return 2;
    }
    const QString pictures = QString::fromLocal8Bit(argv[1]);
    const QString program = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(pictures);
    QDir().mkpath(program);
    checkTable();

    const QImage unlit = drawRemote(Look::Unlit, 1, false);
    const QImage lit = drawRemote(Look::Lit, 1, false);
    save(unlit, pictures + QStringLiteral("/imageTessivar.png"));
    save(lit, pictures + QStringLiteral("/imageTunerDown.png"));
    save(drawRemote(Look::Unlit, 2, true), pictures + QStringLiteral("/ImageOstavio.png"));
    save(drawRemote(Look::Unlit, 3, true), pictures + QStringLiteral("/imageCardulo.png"));
    save(drawRemote(Look::Unlit, 4, true), pictures + QStringLiteral("/ImageMelbrin.png"));
    writeFile(pictures + QStringLiteral("/PanelMask.Data"), maskData(bodyShape()));

    save(drawBubble(true, QRect(22, 22, 499, 310)), pictures + QStringLiteral("/ShowHint.png"));
    writeFile(pictures + QStringLiteral("/ShowHintMask.Data"), maskData(bubbleShape(true)));
    save(drawBubble(false, QRect(24, 16, 499, 316)), pictures + QStringLiteral("/ShowHint2.png"));
    writeFile(pictures + QStringLiteral("/ShowHint2Mask.Data"), maskData(bubbleShape(false)));
    save(drawIcon(), pictures + QStringLiteral("/icon.png"));
    save(drawOkGlyph(), pictures + QStringLiteral("/btnOKGlyph.png"));

    // For people: the Cardulo picture beside the lit one.
    QImage preview(PanelWidth * 2 + 10, PanelHeight, QImage::Format_RGB32);
    preview.fill(Qt::white);
    QPainter p(&preview);
    p.drawImage(0, 0, drawRemote(Look::Unlit, 3, true));
    p.drawImage(PanelWidth + 10, 0, lit);
    p.end();
    save(preview, pictures + QStringLiteral("/preview.png"));

    for (int app = 1; app <= 4; ++app) {
        writeKeyTexts(program, app);
        writeTutorial(program, app, lit);
    }
    writeFile(pictures + QStringLiteral("/data.stamp"), QByteArray("done\n"));
    return failed ? 1 : 0;
}
