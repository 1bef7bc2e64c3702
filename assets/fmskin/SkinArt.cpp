/*
 * Draws the radio window's skin and its small images with Qt. drawSkin builds the whole face in
 * one look: paintBody fills the gradient and the pixel rim that follows insideShape, then the
 * fixed panels are painted under a clip of innerRegion so they stop short of that rim, and then
 * every button is painted under its own buttonRect clip. lookOf picks each button's look, so a
 * disabled skin greys only the transport keys and the keypad keys. The display icons and the
 * volume bar are painted on displayPatch, whose flat DisplayColour matches the inside that
 * paintDisplay leaves, so copies pasted onto the display blend into it.
 */
#include "SkinArt.h"

#include "SkinLayout.h"
#include "SkinShape.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QRadialGradient>

namespace fmskin {

namespace {

// The flat colour inside the display. drawVolumeBar and the icons paint on patches of this colour,
// so they match the display background.
const QColor DisplayColour(DisplayRed, DisplayGreen, DisplayBlue);
const QColor Ink(16, 46, 102);         // dark blue print on the display
const QColor Accent(88, 184, 255);     // hover and pressed rims
const QColor BodyTop(62, 69, 79);
const QColor BodyBottom(33, 37, 43);
const QColor Rim(10, 12, 15);

// Pixel sizes keep text the same size whatever the screen's dots per inch. Bold is on unless asked
// otherwise.
QFont uiFont(int pixelSize, bool bold = true, bool italic = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Keeps uiFont's size, weight, hinting and antialiasing and changes only the family.
QFont narrowFont(int pixelSize, bool bold = true)
{
    QFont f = uiFont(pixelSize, bold);
    f.setFamily(QStringLiteral("Liberation Sans Narrow"));
    return f;
}

// ---- keys ----------------------------------------------------------------

enum class KeyKind { Graphite, Blue, Red };

// top and bottom are the ends of the vertical fill gradient. A highlight with zero alpha tells
// paintKey to skip the inner top line.
struct KeyColours {
    QColor top, bottom, border, highlight;
};

// Blue and Red have no Disabled colours: those cases break out and end at the final fallback, the
// Graphite Disabled colours. The recursion ends there because Graphite returns a value for all
// four looks.
KeyColours keyColours(KeyKind kind, Look look)
{
    switch (kind) {
    case KeyKind::Graphite:
        switch (look) {
        case Look::Normal: return {QColor(88, 97, 110), QColor(56, 62, 71), QColor(17, 19, 23), QColor(140, 150, 164, 150)};
        case Look::Hover: return {QColor(108, 120, 136), QColor(70, 79, 91), Accent, QColor(170, 210, 255, 170)};
        case Look::Pressed: return {QColor(26, 78, 150), QColor(44, 112, 200), QColor(150, 210, 255), QColor(0, 0, 0, 0)};
        case Look::Disabled: return {QColor(52, 56, 62), QColor(48, 52, 58), QColor(34, 37, 42), QColor(0, 0, 0, 0)};
        }
        break;
    case KeyKind::Blue:
        switch (look) {
        case Look::Normal: return {QColor(54, 112, 196), QColor(30, 76, 148), QColor(14, 44, 96), QColor(150, 200, 255, 140)};
        case Look::Hover: return {QColor(84, 146, 232), QColor(46, 102, 186), QColor(8, 30, 72), QColor(200, 230, 255, 190)};
        case Look::Pressed: return {QColor(20, 54, 110), QColor(34, 78, 146), QColor(8, 30, 72), QColor(0, 0, 0, 0)};
        case Look::Disabled: break;
        }
        break;
    case KeyKind::Red:
        switch (look) {
        case Look::Normal: return {QColor(222, 86, 72), QColor(170, 46, 38), QColor(96, 18, 14), QColor(255, 190, 180, 150)};
        case Look::Hover: return {QColor(246, 116, 100), QColor(198, 64, 52), QColor(80, 12, 8), QColor(255, 220, 210, 190)};
        case Look::Pressed: return {QColor(128, 30, 24), QColor(168, 48, 40), QColor(80, 12, 8), QColor(0, 0, 0, 0)};
        case Look::Disabled: break;
        }
        break;
    }
    return keyColours(KeyKind::Graphite, Look::Disabled);
}

// The last return is reached only for a value outside the four looks.
QColor labelColour(Look look)
{
    switch (look) {
    case Look::Normal: return QColor(236, 240, 245);
    case Look::Hover: return QColor(255, 255, 255);
    case Look::Pressed: return QColor(255, 255, 255);
    case Look::Disabled: return QColor(100, 106, 115);
    }
    return Qt::white;
}

// A rounded key filling r; the caller has clipped to the button's area.
void paintKey(QPainter& p, const QRectF& r, Look look, qreal radius, KeyKind kind = KeyKind::Graphite)
{
    // Pressed and Disabled keys have transparent highlights, so they lose the top line and look
    // flat.
    const KeyColours c = keyColours(kind, look);
    // Inset by half a pixel so the 1-pixel border lies on whole pixels instead of smearing over
    // two.
    const QRectF body = r.adjusted(0.5, 0.5, -0.5, -0.5);

    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, c.top);
    fill.setColorAt(1, c.bottom);
    p.setPen(QPen(c.border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(body, radius, radius);

    if (c.highlight.alpha() > 0) {
        // A light line along the inner top edge gives the key its lift.
        p.setPen(QPen(c.highlight, 1));
        const qreal y = body.top() + 1;
        // The line runs between the corner radii, so it stays off the rounded corners.
        p.drawLine(QPointF(body.left() + radius, y), QPointF(body.right() - radius, y));
    }
}

// Everything inside a key moves one pixel down while it is pressed.
QPointF pressShift(Look look)
{
    // Glyphs and labels add this so they move down with the key. The traffic marks use half of it.
    return look == Look::Pressed ? QPointF(0, 1) : QPointF(0, 0);
}

void drawCentredText(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QColor& colour)
{
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

// ---- transport glyphs ----------------------------------------------------

void triangle(QPainter& p, QPointF tip, qreal w, qreal h, bool right)
{
    // The tip is the point and the base is w away on the opposite side, h tall. Example: tip (10,
    // 5), w = 7, h = 7, right = true gives a base at x = 3 from y = 1.5 to 8.5.
    const qreal back = right ? tip.x() - w : tip.x() + w;
    QPolygonF t;
    t << tip << QPointF(back, tip.y() - h / 2) << QPointF(back, tip.y() + h / 2);
    p.drawPolygon(t);
}

enum class Glyph { SkipBack, DoubleBack, DoubleForward, SkipForward, Record, Play, Stop };

void drawGlyph(QPainter& p, const QRectF& r, Glyph glyph, Look look)
{
    // The centre already includes the press shift, so every glyph below moves with the key.
    const QPointF c = r.center() + pressShift(look);
    QColor ink = labelColour(look);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    switch (glyph) {
    case Glyph::SkipBack:
        p.drawRect(QRectF(c.x() - 5, c.y() - 3.5, 1.6, 7));
        // The bar sits left of the triangle's tip, so the glyph reads as a bar followed by a
        // left-pointing triangle.
        triangle(p, QPointF(c.x() - 3.2, c.y()), 7, 7, false);
        break;
    case Glyph::SkipForward:
        triangle(p, QPointF(c.x() + 3.2, c.y()), 7, 7, true);
        p.drawRect(QRectF(c.x() + 3.4, c.y() - 3.5, 1.6, 7));
        break;
    case Glyph::DoubleBack:
        // Two triangles 5.5 wide whose tips sit 5.5 apart span c.x - 5.5 to c.x + 5.5, so the pair
        // is centred. DoubleForward mirrors this.
        triangle(p, QPointF(c.x() - 5.5, c.y()), 5.5, 7, false);
        triangle(p, QPointF(c.x(), c.y()), 5.5, 7, false);
        break;
    case Glyph::DoubleForward:
        triangle(p, QPointF(c.x(), c.y()), 5.5, 7, true);
        triangle(p, QPointF(c.x() + 5.5, c.y()), 5.5, 7, true);
        break;
    case Glyph::Record: {
        // Record and Play keep their own colours instead of the label ink. Pressed and Normal
        // share the last colour.
        QColor red = look == Look::Disabled ? QColor(110, 72, 72)
                   : look == Look::Hover    ? QColor(255, 92, 80)
                                            : QColor(235, 58, 48);
        p.setBrush(red);
        p.drawEllipse(c, 3.8, 3.8);
        break;
    }
    case Glyph::Play: {
        QColor green = look == Look::Disabled ? QColor(80, 104, 86)
                     : look == Look::Hover    ? QColor(130, 245, 150)
                                              : QColor(96, 220, 120);
        p.setBrush(green);
        triangle(p, QPointF(c.x() + 4, c.y()), 7.5, 8, true);
        break;
    }
    // Stop uses the label ink set above.
    case Glyph::Stop:
        p.drawRoundedRect(QRectF(c.x() - 3.5, c.y() - 3.5, 7, 7), 1, 1);
        break;
    }
}

// ---- body ----------------------------------------------------------------

void paintBody(QImage& skin)
{
    {
        // The painter lives only in this block, so painting has ended before the loop below edits
        // pixels directly.
        QPainter p(&skin);
        QLinearGradient g(0, 0, 0, SkinHeight);
        g.setColorAt(0, BodyTop);
        g.setColorAt(1, BodyBottom);
        p.fillRect(skin.rect(), g);
    }
    // The rim follows the window's outline pixel by pixel: dark on the
    // outline, a light bevel just inside it on the upper half and a dark one
    // on the lower half.
    auto outside = [](int x, int y) { return !insideShape(x, y); };
    auto onOutline = [&](int x, int y) {
        return !outside(x, y) && (outside(x - 1, y) || outside(x + 1, y) || outside(x, y - 1) || outside(x, y + 1));
    };
    // The bevel's base colour is read from this copy, so it is always the body gradient under the
    // pixel.
    QImage copy = skin.copy();
    for (int y = 0; y < SkinHeight; ++y) {
        for (int x = 0; x < SkinWidth; ++x) {
            if (outside(x, y)) {
                skin.setPixelColor(x, y, Rim);
            } else if (onOutline(x, y)) {
                skin.setPixelColor(x, y, Rim);
            } else if (onOutline(x - 1, y) || onOutline(x + 1, y) || onOutline(x, y - 1) || onOutline(x, y + 1)) {
                const QColor base = copy.pixelColor(x, y);
                skin.setPixelColor(x, y, y < SkinHeight / 2 ? base.lighter(150) : base.darker(140));
            }
        }
    }
}

void paintTitle(QPainter& p)
{
    p.setFont(uiFont(9, true));
    p.setPen(QColor(150, 160, 174));
    p.drawText(QRectF(42, 2, 200, 13), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("PELLUMO  FM RADIO"));
}

void paintBrand(QPainter& p)
{
    p.setFont(uiFont(19, true, true));
    p.setPen(QColor(236, 240, 246));
    p.drawText(QRectF(10, 20, 100, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pellumo"));

    p.setFont(uiFont(8, true));
    p.setPen(Accent);
    p.drawText(QRectF(11, 43, 100, 10), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("FM STEREO TUNER"));

    // A small speaker grille between the brand and the buttons.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 23, 27));
    // Two rows of 24 dots spaced 4 pixels apart, the second row shifted 2 pixels to stagger the
    // holes. The first row runs from x 13.5 to 105.5.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 24; ++col)
            p.drawEllipse(QPointF(13.5 + col * 4 + (row % 2) * 2, 58.5 + row * 4), 1.1, 1.1);
}

// ---- display -------------------------------------------------------------

const QRect DisplayFrame(118, 18, 191, 71);  // x 118..308, y 18..88

// A dark rounded surround one pixel larger than DisplayFrame, a flat inside, then one light line
// along the top and one down the left edge.
void paintDisplay(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(12, 20, 34));
    p.drawRoundedRect(QRectF(DisplayFrame).adjusted(-1, -1, 1, 1), 5, 5);
    // Antialiasing is off so the inside stays a single exact colour with hard edges. It is
    // switched back on at the end for the painters that follow.
    p.setRenderHint(QPainter::Antialiasing, false);
    // The inside is one flat colour: the window draws text and pieces onto
    // it with the same colour as background.
    p.setBrush(DisplayColour);
    // The pen is still NoPen, so the inside, x 119 to 307 and y 19 to 87, is filled with no
    // outline.
    p.drawRect(DisplayFrame.adjusted(1, 1, -1, -1));
    p.setPen(QColor(104, 156, 226));
    p.drawLine(DisplayFrame.left() + 2, DisplayFrame.top() + 1, DisplayFrame.right() - 2, DisplayFrame.top() + 1);
    p.drawLine(DisplayFrame.left() + 1, DisplayFrame.top() + 2, DisplayFrame.left() + 1, DisplayFrame.bottom() - 2);
    p.setRenderHint(QPainter::Antialiasing, true);
}

// A tuning scale across the free upper left of the display.
void paintScale(QPainter& p)
{
    // The scale spans 80 pixels. The six labels are spaced 16 pixels apart, at 126, 142 and so on
    // up to 206.
    const qreal x0 = 126, x1 = 206;
    p.setFont(narrowFont(9, true));
    p.setPen(Ink);
    const int marks[] = {88, 92, 96, 100, 104, 108};
    for (int i = 0; i < 6; ++i) {
        const qreal x = x0 + (x1 - x0) * i / 5.0;
        p.drawText(QRectF(x - 9, 22, 18, 10), Qt::AlignCenter, QString::number(marks[i]));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    // Twenty-one ticks 4 pixels apart. Every fourth one (i = 0, 4, ..., 20) is 5 pixels long and
    // falls exactly under a label, at 126, 142 and so on up to 206. The others are 3 pixels long.
    for (int i = 0; i <= 20; ++i) {
        // Rounding with +0.5 puts each tick on a whole pixel column, since antialiasing is off.
        const int x = int(x0 + (x1 - x0) * i / 20.0 + 0.5);
        const int len = i % 4 == 0 ? 5 : 3;
        p.drawLine(x, 34, x, 34 + len - 1);
    }
    p.drawLine(int(x0), 40, int(x1), 40);
    p.setRenderHint(QPainter::Antialiasing, true);

    p.setFont(uiFont(8, true));
    p.drawText(QRectF(124, 44, 60, 10), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("MHz"));
}

// ---- buttons -------------------------------------------------------------

void clipTo(QPainter& p, int button)
{
    // Keeps a button's painting inside its own rectangle, so a key cannot spill onto its
    // neighbours.
    p.setClipRect(buttonRect(button));
}

void paintTrafficMark(QPainter& p, int button, Look look)
{
    const QRectF r = buttonRect(button);
    // Button 5 is the red close mark with a cross. The other mark (button 4, from paintButtons) is
    // amber with a dash.
    const bool close = button == 5;
    QColor fill = close ? QColor(238, 86, 76) : QColor(242, 184, 48);
    if (look == Look::Hover)
        fill = fill.lighter(118);
    else if (look == Look::Pressed)
        fill = fill.darker(135);
    const QPointF c = r.center();
    p.setPen(QPen(fill.darker(170), 1));
    p.setBrush(fill);
    p.drawEllipse(c, 4.0, 4.0);

    QColor mark = close ? QColor(90, 10, 6) : QColor(96, 58, 0);
    // The mark is faded in the Normal look and shows fully on hover or press.
    if (look == Look::Normal)
        mark.setAlpha(170);
    p.setPen(QPen(mark, 1.3, Qt::SolidLine, Qt::RoundCap));
    const QPointF m = c + pressShift(look) * 0.5;
    if (close) {
        p.drawLine(m + QPointF(-1.8, -1.8), m + QPointF(1.8, 1.8));
        p.drawLine(m + QPointF(-1.8, 1.8), m + QPointF(1.8, -1.8));
    } else {
        p.drawLine(m + QPointF(-2.2, 0), m + QPointF(2.2, 0));
    }
}

void powerIcon(QPainter& p, QPointF c, const QColor& colour)
{
    p.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. Starting at
    // 125° and sweeping 290° ends at 55°, leaving a 70° gap centred on the top for the vertical
    // stroke.
    p.drawArc(QRectF(c.x() - 3.6, c.y() - 3.4, 7.2, 7.2), 125 * 16, 290 * 16);
    p.drawLine(c + QPointF(0, -4.2), c + QPointF(0, -0.4));
}

void gearIcon(QPainter& p, QPointF c, const QColor& colour)
{
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::FlatCap));
    // Four lines turned 45° apart give eight spoke ends. The filled disc then covers their
    // middles, so only the teeth stick out.
    for (int i = 0; i < 4; ++i) {
        p.save();
        p.translate(c);
        p.rotate(45 * i);
        p.drawLine(QPointF(-4.3, 0), QPointF(4.3, 0));
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, 3.0, 3.0);
    // The hole always takes the Normal graphite key's bottom colour, whatever the look.
    p.setBrush(keyColours(KeyKind::Graphite, Look::Normal).bottom);
    p.drawEllipse(c, 1.2, 1.2);
}

// A filled circle with a dark stem and a dot above it, forming an "i".
void infoIcon(QPainter& p, QPointF c, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, 4.2, 4.2);
    p.setBrush(QColor(40, 70, 120));
    p.drawRect(QRectF(c.x() - 0.7, c.y() - 0.6, 1.4, 3.2));
    p.drawEllipse(QPointF(c.x(), c.y() - 2.2), 0.8, 0.8);
}

// Handles buttons 1 to 3. A radius of half the height makes a pill shape. The icon sits 10 pixels
// from the left and the label starts 19 pixels in.
void paintPanelButton(QPainter& p, int button, Look look)
{
    const QRectF r = buttonRect(button);
    paintKey(p, r, look, r.height() / 2.0);
    const QPointF shift = pressShift(look);
    const QPointF iconCentre(r.left() + 10, r.center().y() + 0.5);
    const QColor ink = labelColour(look);
    QString label;
    switch (button) {
    case 1:
        powerIcon(p, iconCentre + shift, look == Look::Hover ? QColor(255, 120, 108) : QColor(240, 90, 78));
        label = QStringLiteral("Power");
        break;
    case 2:
        gearIcon(p, iconCentre + shift, ink);
        label = QStringLiteral("Setup");
        break;
    // Every other button number gets the About icon and label.
    default:
        infoIcon(p, iconCentre + shift, look == Look::Pressed ? ink : QColor(130, 200, 255));
        label = QStringLiteral("About");
        break;
    }
    p.setFont(uiFont(10, true));
    p.setPen(ink);
    p.drawText(QRectF(r.left() + 19, r.top(), r.width() - 21, r.height()).translated(shift),
               Qt::AlignLeft | Qt::AlignVCenter, label);
}

void paintTransportButton(QPainter& p, int button, Look look)
{
    // Narrowed by a pixel on each side, so neighbouring transport keys show a gap between them.
    const QRectF r = QRectF(buttonRect(button)).adjusted(1, 0, -1, 0);
    paintKey(p, r, look, 3);
    switch (button) {
    case 6: drawGlyph(p, r, Glyph::SkipBack, look); break;
    case 7: drawGlyph(p, r, Glyph::SkipForward, look); break;
    case 8: drawGlyph(p, r, Glyph::DoubleBack, look); break;
    case 9: drawGlyph(p, r, Glyph::DoubleForward, look); break;
    case 10: drawGlyph(p, r, Glyph::Record, look); break;
    case 11: drawGlyph(p, r, Glyph::Play, look); break;
    case 12: drawGlyph(p, r, Glyph::Stop, look); break;
    // Reached by button 13, the last one paintButtons sends here.
    default:
        drawCentredText(p, r.translated(pressShift(look) + QPointF(0, 0.5)), QStringLiteral("MEMO"), narrowFont(9, true),
                        labelColour(look));
        break;
    }
}

// Button 18 is one pill key labelled MEMO on the left and 123 on the right.
void paintKeypadSwitch(QPainter& p, Look look)
{
    const QRectF r = buttonRect(18);
    paintKey(p, r, look, r.height() / 2.0);
    const QRectF text = r.translated(pressShift(look) + QPointF(0, 0.5));
    const QColor ink = labelColour(look);
    p.setFont(narrowFont(9, true));
    p.setPen(ink);
    p.drawText(text.adjusted(7, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("MEMO"));
    p.drawText(text.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("123"));
    // A two-way arrow between the two keypads' names.
    const QPointF c = text.center() + QPointF(3, 0);
    p.setPen(QPen(Accent, 1.2, Qt::SolidLine, Qt::RoundCap));
    // The upper stroke gets an arrowhead on its right end and the lower stroke one on its left
    // end, forming a two-way arrow.
    p.drawLine(c + QPointF(-4, -1.5), c + QPointF(3, -1.5));
    p.drawLine(c + QPointF(3, -1.5), c + QPointF(1, -3.5));
    p.drawLine(c + QPointF(-4, 1.5), c + QPointF(3, 1.5));
    p.drawLine(c + QPointF(-4, 1.5), c + QPointF(-2, 3.5));
}

QString keyLabel(int button, Keypad keypad)
{
    // Example: button 23 gives 4, so "4" on the number keypad and "M4" on the memo keypad. Button
    // 19 gives 0.
    const int digit = button == 19 ? 0 : button - 19;  // 20..28 -> 1..9
    if (button == 29)
        return keypad == Keypad::Num ? QStringLiteral(".") : QString();
    if (button == 30)
        return QString();  // Enter is drawn as an arrow; blank on the memo keypad
    return keypad == Keypad::Num ? QString::number(digit) : QStringLiteral("M%1").arg(digit);
}

void enterArrow(QPainter& p, QPointF c, const QColor& colour)
{
    p.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    // The stroke goes down the right side and then left along the bottom. The arrowhead below has
    // its tip at -5.5 and its base at -1.9, so it overlaps the stroke's end at -3.5.
    path.moveTo(c + QPointF(4, -4));
    path.lineTo(c + QPointF(4, 1));
    path.lineTo(c + QPointF(-3.5, 1));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    triangle(p, c + QPointF(-5.5, 1), 3.6, 6, false);
}

// On the number keypad, button 30 gets the Enter arrow and button 29 a drawn dot instead of text.
// Every other case goes through keyLabel, with a larger font for digits than for M labels.
void paintKeypadKey(QPainter& p, int button, Look look, Keypad keypad)
{
    const QRectF r = buttonRect(button);
    paintKey(p, r, look, 3);
    const QColor ink = labelColour(look);
    const QPointF shift = pressShift(look);
    if (keypad == Keypad::Num && button == 30) {
        enterArrow(p, r.center() + shift + QPointF(0.5, 0), ink);
        return;
    }
    if (keypad == Keypad::Num && button == 29) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(r.center() + shift + QPointF(0, 2.5), 1.5, 1.5);
        return;
    }
    const QString label = keyLabel(button, keypad);
    const QFont font = keypad == Keypad::Num ? uiFont(12, true) : uiFont(10, true);
    drawCentredText(p, r.translated(shift + QPointF(0, 0.5)), label, font, ink);
}

void paintKeypadPanel(QPainter& p)
{
    // The half-pixel inset puts the 1-pixel outlines on whole pixels.
    const QRectF r = QRectF(KeypadPanel).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(78, 86, 98), 1));
    p.setBrush(QColor(22, 25, 30));
    p.drawRoundedRect(r, 5, 5);
    p.setPen(QPen(Rim, 1));
    p.setBrush(Qt::NoBrush);
    // The dark outline is one pixel shorter at the bottom and is drawn over the lighter one, which
    // then shows only along the bottom edge. paintTransportGroove uses the same layering.
    p.drawRoundedRect(r.adjusted(0, 0, 0, -1), 5, 5);
}

void paintTransportGroove(QPainter& p)
{
    const QRectF r(104.5, 93.5, 212, 21);
    p.setPen(QPen(QColor(74, 82, 94), 1));
    p.setBrush(QColor(24, 27, 32));
    p.drawRoundedRect(r, 6, 6);
    p.setPen(QPen(Rim, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0, 0, 0, -1), 6, 6);
}

void paintVolumeButtons(QPainter& p, Look look)
{
    // One key spans both volume buttons. Each pass clips to one button and paints the whole key,
    // so each button shows its half of a shared key, both in the same look.
    const QRectF whole = QRectF(VolumeButtonsPlace);
    for (int button : {15, 16}) {
        p.save();
        clipTo(p, button);
        paintKey(p, whole, look, 5, KeyKind::Blue);
        const QColor ink = look == Look::Pressed ? QColor(190, 225, 255) : Qt::white;
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        const QRectF r = buttonRect(button);
        const QPointF c = r.center() + pressShift(look);
        QPolygonF t;
        // Button 15 gets an upward triangle and button 16 a downward one.
        if (button == 15)
            t << c + QPointF(0, -2.5) << c + QPointF(-3.5, 2) << c + QPointF(3.5, 2);
        else
            t << c + QPointF(0, 2.5) << c + QPointF(-3.5, -2) << c + QPointF(3.5, -2);
        p.drawPolygon(t);
        // The seam between the two halves.
        p.setPen(QPen(QColor(10, 34, 76), 1));
        // Drawn in both passes; each clip keeps only the part over its own button.
        p.drawLine(QPointF(whole.left() + 1, 52.5), QPointF(whole.right() - 1, 52.5));
        p.restore();
    }
}

void speakerIcon(QPainter& p, QPointF c, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPolygonF s;
    s << c + QPointF(-5, -1.6) << c + QPointF(-3, -1.6) << c + QPointF(0, -4.5) << c + QPointF(0, 4.5)
      << c + QPointF(-3, 1.6) << c + QPointF(-5, 1.6);
    p.drawPolygon(s);
}

void paintMute(QPainter& p, Look look, bool muted)
{
    const QRectF r = QRectF(MutePlace);
    // Red while muted, blue otherwise. Muted shows a cross beside the speaker; otherwise two arcs
    // facing right, spanning -50° to 50° and -45° to 45°.
    paintKey(p, r, look, 3, muted ? KeyKind::Red : KeyKind::Blue);
    const QPointF c = r.center() + pressShift(look) + QPointF(0, 0);
    const QColor ink = look == Look::Pressed ? QColor(220, 235, 255) : Qt::white;
    speakerIcon(p, c + QPointF(0, 0), ink);
    p.setBrush(Qt::NoBrush);
    if (muted) {
        p.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(1.8, -2), c + QPointF(5.2, 2));
        p.drawLine(c + QPointF(1.8, 2), c + QPointF(5.2, -2));
    } else {
        p.setPen(QPen(ink, 1.1, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(c.x() - 2.5, c.y() - 3, 6, 6), -50 * 16, 100 * 16);
        p.drawArc(QRectF(c.x() - 3.5, c.y() - 5, 10, 10), -45 * 16, 90 * 16);
    }
}

bool greyable(int button)
{
    // Buttons 6 to 13 are the transport keys, plus the keypad keys from FirstKey to LastKey.
    return (button >= 6 && button <= 13) || (button >= FirstKey && button <= LastKey);
}

// The look a button takes in a skin drawn in `look`.
Look lookOf(int button, Look look)
{
    // In a Disabled skin, every other button stays Normal.
    if (look == Look::Disabled && !greyable(button))
        return Look::Normal;
    return look;
}

void paintButtons(QPainter& p, Look look, Keypad keypad, bool muted)
{
    // save and restore around each button drop that button's clip before the next one. Button 14
    // always gets the empty volume bar.
    for (int button = 1; button <= ButtonCount; ++button) {
        const Look own = lookOf(button, look);
        p.save();
        clipTo(p, button);
        if (button <= 3)
            paintPanelButton(p, button, own);
        else if (button <= 5)
            paintTrafficMark(p, button, own);
        else if (button <= 13)
            paintTransportButton(p, button, own);
        else if (button == 14)
            p.drawImage(VolumeBarPlace.topLeft(), drawVolumeBar(false));
        else if (button == 17)
            paintMute(p, own, muted);
        else if (button == 18)
            paintKeypadSwitch(p, own);
        else if (button >= FirstKey)
            paintKeypadKey(p, button, own, keypad);
        p.restore();
    }
    // The volume buttons are painted after the loop, both with the look button 15 would get.
    paintVolumeButtons(p, lookOf(15, look));
}

// The shape less the two pixels of its rim.
QRegion innerRegion()
{
    // A pixel counts only if its whole 5 x 5 neighbourhood is inside the shape, which keeps the
    // region two pixels clear of the outline.
    auto deepInside = [](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (!insideShape(x + dx, y + dy))
                    return false;
        return true;
    };
    QRegion region;
    for (int y = 0; y < SkinHeight; ++y) {
        int start = -1;
        // x runs to SkinWidth inclusive, so a run that reaches the right edge is still closed and
        // added. Example: if deepInside holds for x 5 to 298 on a row, the rectangle is (5, y,
        // 294, 1).
        for (int x = 0; x <= SkinWidth; ++x) {
            const bool in = x < SkinWidth && deepInside(x, y);
            if (in && start < 0)
                start = x;
            if (!in && start >= 0) {
                region += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return region;
}

// ---- small icons ---------------------------------------------------------

QImage displayPatch(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(DisplayColour);
    return img;
}

}  // namespace

QImage drawVolumeBar(bool full)
{
    QImage bar = displayPatch(VolumeBarPlace.width(), VolumeBarPlace.height());
    QPainter p(&bar);
    // Step k of eleven fills rows 43 - 4k to 45 - 4k (the top step rows 0
    // and 1); the row below each step stays clear, so the bar reads as
    // segments, and each step is a little wider than the one below it.
    for (int k = 1; k <= 11; ++k) {
        // Example: k = 1 fills rows 39 to 41 and is 6 wide (x 10 to 15). k = 10 fills rows 3 to 5
        // and is 15 wide. k = 11 fills rows 0 and 1 and is 16 wide. Every step ends at x = 15.
        const int top = k == 11 ? 0 : 43 - 4 * k;
        const int rows = k == 11 ? 2 : 3;
        const int width = 5 + k;
        const QRect seg(16 - width, top, width, rows);
        QColor colour;
        // Empty bars are pale blue all the way up. A full bar is dark blue for steps 1 to 8 and
        // orange for 9 to 11.
        if (!full)
            colour = QColor(106, 160, 232);
        else if (k <= 8)
            colour = QColor(18, 60, 136);
        else
            colour = QColor(226, 86, 40);
        p.fillRect(seg, colour);
    }
    return bar;
}

QImage drawStateIcon(StateIcon icon)
{
    // The patch is 14 wide, but every icon is drawn around (5.5, 5.5). drawSkin copies only its
    // left 11 x 11 part.
    QImage img = displayPatch(14, 11);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(5.5, 5.5);
    switch (icon) {
    case StateIcon::Receive:
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        p.drawEllipse(c, 1.6, 1.6);
        p.setPen(QPen(Ink, 1.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Each radius draws one arc on the right (-45° to 45°) and one on the left (135° to 225°),
        // so the waves spread both ways from the dot.
        for (qreal radius : {3.2, 5.0}) {
            const QRectF arc(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
            p.drawArc(arc, -45 * 16, 90 * 16);
            p.drawArc(arc, 135 * 16, 90 * 16);
        }
        break;
    case StateIcon::Record:
        p.setPen(QPen(QColor(120, 10, 6), 1));
        p.setBrush(QColor(228, 40, 30));
        p.drawEllipse(c, 4.3, 4.3);
        break;
    case StateIcon::Search:
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 4.5), 3.0, 3.0);
        p.setPen(QPen(Ink, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6.8, 6.8), QPointF(9.6, 9.6));
        break;
    }
    return img;
}

QImage drawModeIcon(ModeIcon icon)
{
    // Only SetMemo gets a 14-pixel-wide patch. The tile below is still 11 x 11, so SetMemo keeps
    // three extra columns of display colour on the right.
    QImage img = displayPatch(icon == ModeIcon::SetMemo ? 14 : 11, 11);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (icon == ModeIcon::Num) {
        // A keypad: three by three keys.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                p.fillRect(col * 4, row * 4, 3, 3, Ink);
        return img;
    }
    // Memo: a dark "M" tile; set-memo: the same tile in red, the store colour.
    const QColor tile = icon == ModeIcon::Memo ? Ink : QColor(214, 44, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(0, 0, 11, 11), 2.2, 2.2);
    p.setFont(uiFont(9, true));
    p.setPen(Qt::white);
    // The text rectangle is half a pixel taller than the tile, which moves the centred "M" down by
    // a quarter pixel.
    p.drawText(QRectF(0, 0, 11, 11.5), Qt::AlignCenter, QStringLiteral("M"));
    return img;
}

// The order matters: the body and rim come first, then the fixed panels clipped to innerRegion,
// and then clipping is turned off because paintButtons sets a clip per button.
QImage drawSkin(Look look, Keypad keypad, bool muted)
{
    QImage skin(SkinWidth, SkinHeight, QImage::Format_RGB32);
    paintBody(skin);

    QPainter p(&skin);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The outline's rim stays as drawn: nothing below paints past it.
    p.setClipRegion(innerRegion());

    paintTitle(p);
    paintBrand(p);
    paintDisplay(p);
    paintScale(p);
    paintTransportGroove(p);
    paintKeypadPanel(p);
    p.setClipping(false);

    // Only the 11 x 11 part of each icon is copied into its place.
    p.drawImage(StateIconPlace.topLeft(), drawStateIcon(StateIcon::Receive), QRect(0, 0, 11, 11));
    p.drawImage(ModeIconPlace.topLeft(), drawModeIcon(ModeIcon::Memo), QRect(0, 0, 11, 11));
    paintButtons(p, look, keypad, muted);
    return skin;
}

QImage drawAppIcon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is laid out on a 32-unit grid, and this scaling fits it to any requested
    // size.
    p.scale(size / 32.0, size / 32.0);

    // Antenna, body, display, speaker and a knob.
    p.setPen(QPen(QColor(150, 160, 174), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 9), QPointF(27, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 220, 232));
    p.drawEllipse(QPointF(27, 2.2), 1.4, 1.4);

    QLinearGradient body(0, 8, 0, 30);
    body.setColorAt(0, BodyTop.lighter(120));
    body.setColorAt(1, BodyBottom);
    p.setPen(QPen(Rim, 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1.5, 8.5, 29, 21), 4, 4);

    p.setPen(Qt::NoPen);
    p.setBrush(DisplayColour);
    p.drawRoundedRect(QRectF(4, 11, 24, 8), 1.5, 1.5);
    p.setBrush(Ink);
    for (int i = 0; i < 6; ++i)
        p.drawRect(QRectF(6 + i * 3.6, 16, 0.9, 2));
    p.setBrush(QColor(235, 58, 48));
    // A red needle across the display's tick marks.
    p.drawRect(QRectF(17.2, 12, 1.2, 6));

    p.setBrush(QColor(20, 23, 27));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawEllipse(QPointF(6.5 + col * 3, 22.5 + row * 3.2), 1.0, 1.0);
    QRadialGradient knob(QPointF(23.5, 23.5), 4);
    knob.setColorAt(0, QColor(200, 208, 220));
    knob.setColorAt(1, QColor(96, 106, 120));
    p.setBrush(knob);
    p.drawEllipse(QPointF(23.5, 24), 3.6, 3.6);
    return img;
}

QImage drawAboutIcon()
{
    // The about icon is drawn only at 32 x 32 pixels.
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, QColor(84, 146, 232));
    g.setColorAt(1, QColor(24, 68, 140));
    p.setPen(QPen(QColor(12, 36, 80), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 7, 7);
    p.setFont(uiFont(15, true, true));
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 31, 31), Qt::AlignCenter, QStringLiteral("FM"));
    return img;
}

}  // namespace fmskin
