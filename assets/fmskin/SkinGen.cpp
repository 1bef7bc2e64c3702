// fmskingen OUTPUT_DIR
// Draws the FM radio's skin and icons and writes them as PNG files named
// after the window's hidden pictures, with the window's outline as
// "Mask.Data". Also writes preview.png (the radio as it first shows, cut to
// its outline), sheet.png (the four looks, three times enlarged) and
// pieces.png (the small pictures, six times enlarged) for
// people to look at; these three are not built into the program.
#include "SkinArt.h"
#include "SkinLayout.h"
#include "SkinShape.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

using namespace fmskin;

namespace {

// Set once in main before any writer runs; save and writeMask build every path from it.
QString outDir;
// Set by any failed write; writing carries on, and main turns it into exit status 1.
bool failed = false;

void save(const QImage& image, const char* name)
{
    const QString path = outDir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "fmskingen: cannot write %s\n", qPrintable(path));
        failed = true;
    }
}

QImage cut(const QImage& skin, const QRect& r)
{
    return skin.copy(r);
}

// A failed open and a short write both count as failure.
void writeMask()
{
    QFile file(outDir + QStringLiteral("/Mask.Data"));
    if (!file.open(QIODevice::WriteOnly) || file.write(shapeMaskData()) != shapeMaskData().size()) {
        std::fprintf(stderr, "fmskingen: cannot write %s\n", qPrintable(file.fileName()));
        failed = true;
    }
}

// The disabled skin is drawn with the number keypad; the other three show the memo keypad.
void writeSkins()
{
    save(drawSkin(Look::Normal, Keypad::Memo, false), "ImageOriginal");
    save(drawSkin(Look::Hover, Keypad::Memo, false), "ImageMouseMoveOver");
    save(drawSkin(Look::Pressed, Keypad::Memo, false), "ImageMouseDown");
    save(drawSkin(Look::Disabled, Keypad::Num, false), "ImageDisable");
}

// Each picture holds only the KeypadPanel rectangle of a full skin; three looks per keypad, no
// disabled one.
void writeKeypads()
{
    save(cut(drawSkin(Look::Normal, Keypad::Memo, false), KeypadPanel), "ImageMemoNormal");
    save(cut(drawSkin(Look::Hover, Keypad::Memo, false), KeypadPanel), "ImageMemoMouseOver");
    save(cut(drawSkin(Look::Pressed, Keypad::Memo, false), KeypadPanel), "ImageMemoMouseDown");
    save(cut(drawSkin(Look::Normal, Keypad::Num, false), KeypadPanel), "ImageNumNormal");
    save(cut(drawSkin(Look::Hover, Keypad::Num, false), KeypadPanel), "ImageNumMouseOver");
    save(cut(drawSkin(Look::Pressed, Keypad::Num, false), KeypadPanel), "ImageNumMouseDown");
}

void writeIcons()
{
    save(drawStateIcon(StateIcon::Receive), "ImageReceiveStatus");
    save(drawStateIcon(StateIcon::Record), "ImageRecordStatus");
    save(drawStateIcon(StateIcon::Search), "ImageSearchStatus");
    save(drawModeIcon(ModeIcon::Memo), "ImageMemoStatus");
    save(drawModeIcon(ModeIcon::Num), "ImageNumStatus");
    save(drawModeIcon(ModeIcon::SetMemo), "ImageSetMemoStatus");
}

// Volume and mute pieces are cut from memo-keypad skins; only the muted flag separates MuteOff
// from MuteOn. The bars are drawn alone.
void writeVolumeAndMute()
{
    save(cut(drawSkin(Look::Normal, Keypad::Memo, false), VolumeButtonsPlace), "ImageVolumeNormal");
    save(cut(drawSkin(Look::Hover, Keypad::Memo, false), VolumeButtonsPlace), "ImageVolumeMoveOver");
    save(cut(drawSkin(Look::Pressed, Keypad::Memo, false), VolumeButtonsPlace), "ImageVolumeDown");
    save(drawVolumeBar(false), "ImageVolumeEmpty");
    save(drawVolumeBar(true), "ImageVolumeFull");
    save(cut(drawSkin(Look::Normal, Keypad::Memo, false), MutePlace), "ImageMuteOffNormal");
    save(cut(drawSkin(Look::Hover, Keypad::Memo, false), MutePlace), "ImageMuteOffMoveOver");
    save(cut(drawSkin(Look::Pressed, Keypad::Memo, false), MutePlace), "ImageMuteOffDown");
    save(cut(drawSkin(Look::Normal, Keypad::Memo, true), MutePlace), "ImageMuteOnNormal");
    save(cut(drawSkin(Look::Hover, Keypad::Memo, true), MutePlace), "ImageMuteOnMoveOver");
    save(cut(drawSkin(Look::Pressed, Keypad::Memo, true), MutePlace), "ImageMuteOnDown");
}

void writeAppIcons()
{
    save(drawAppIcon(32), "icon");
    save(drawAppIcon(16), "icon16");
    save(drawAboutIcon(), "AboutIcon");
}

// The radio as the window first shows it: number keypad, receive icon,
// a half-full volume bar, "FM" and a frequency; cut to the outline.
QImage composePreview(const QImage& base)
{
    // Converting to ARGB32 gives an alpha channel for the transparent corners set at the end.
    QImage shot = base.convertToFormat(QImage::Format_ARGB32);
    QPainter p(&shot);
    // Pasting the number keypad over the memo-keypad skin gives the first-shown state without a
    // second base skin.
    p.drawImage(KeypadPanel.topLeft(), cut(drawSkin(Look::Normal, Keypad::Num, false), KeypadPanel));
    // Only the 11 x 11 top-left of the mode icon is drawn, the size of ModeIconPlace.
    p.drawImage(ModeIconPlace.topLeft(), drawModeIcon(ModeIcon::Num), QRect(0, 0, 11, 11));

    QImage bar = drawVolumeBar(false);
    {
        QPainter b(&bar);
        // Four steps of 6 pixels up from 43 give top 19; rows 19 to 41 of the full bar replace the
        // empty bar's, so the lower part looks filled.
        const int top = 43 - 4 * 6;
        b.drawImage(QRect(0, top, 16, 42 - top), drawVolumeBar(true), QRect(0, top, 16, 42 - top));
    }
    // Only 16 x 42 of the 17 x 43 bar is pasted, at the VolumeBarPlace origin; the skin keeps its
    // own last column and row.
    p.drawImage(QRect(273, 22, 16, 42), bar, QRect(0, 0, 16, 42));

    QFont fm(QStringLiteral("Arial"));
    fm.setPointSize(8);
    p.setFont(fm);
    p.setPen(Qt::black);
    p.drawText(FMLabelPlace, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("FM"));
    QFont freq(QStringLiteral("Arial"));
    freq.setPixelSize(24);
    freq.setBold(true);
    freq.setItalic(true);
    p.setFont(freq);
    p.drawText(FrequencyPlace, Qt::AlignRight | Qt::AlignTop, QStringLiteral("103.3"));
    p.setFont(fm);
    p.setPen(Qt::red);
    p.drawText(MarqueePlace, Qt::AlignCenter, QStringLiteral("Searching"));
    p.end();

    // Clearing every pixel outside the outline rectangles gives the preview the same corners as
    // the window mask.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (!insideShape(x, y))
                shot.setPixelColor(x, y, Qt::transparent);
    return shot;
}

void writePreviews()
{
    const QImage preview = composePreview(drawSkin(Look::Normal, Keypad::Memo, false));
    save(preview, "preview");

    // The first look is the finished preview, so the sheet's top row shows labels and cut corners.
    const QImage looks[] = {preview, drawSkin(Look::Hover, Keypad::Memo, false),
                            drawSkin(Look::Pressed, Keypad::Memo, false), drawSkin(Look::Disabled, Keypad::Num, false)};
    const int scale = 3;
    // Each look takes SkinHeight + 4 rows, a 12-pixel gap once scaled: 4 × 124 × 3 = 1488 tall,
    // 1200 wide.
    QImage sheet(SkinWidth * scale, (SkinHeight + 4) * 4 * scale, QImage::Format_ARGB32);
    sheet.fill(QColor(230, 232, 236));
    QPainter p(&sheet);
    for (int i = 0; i < 4; ++i)
        p.drawImage(QRect(0, i * (SkinHeight + 4) * scale, SkinWidth * scale, SkinHeight * scale), looks[i]);
    p.end();
    save(sheet, "sheet");

    // The small pieces side by side, six times enlarged.
    const QImage pieces[] = {
        cut(drawSkin(Look::Normal, Keypad::Memo, false), MutePlace),
        cut(drawSkin(Look::Hover, Keypad::Memo, false), MutePlace),
        cut(drawSkin(Look::Pressed, Keypad::Memo, false), MutePlace),
        cut(drawSkin(Look::Normal, Keypad::Memo, true), MutePlace),
        cut(drawSkin(Look::Hover, Keypad::Memo, true), MutePlace),
        cut(drawSkin(Look::Pressed, Keypad::Memo, true), MutePlace),
        cut(drawSkin(Look::Normal, Keypad::Memo, false), VolumeButtonsPlace),
        cut(drawSkin(Look::Hover, Keypad::Memo, false), VolumeButtonsPlace),
        cut(drawSkin(Look::Pressed, Keypad::Memo, false), VolumeButtonsPlace),
        drawVolumeBar(false), drawVolumeBar(true),
        drawStateIcon(StateIcon::Receive), drawStateIcon(StateIcon::Record), drawStateIcon(StateIcon::Search),
        drawModeIcon(ModeIcon::Memo), drawModeIcon(ModeIcon::Num), drawModeIcon(ModeIcon::SetMemo),
        drawAppIcon(32), drawAppIcon(16), drawAboutIcon()};
    const int big = 6;
    // A 4-pixel left margin, then each piece's enlarged width plus a 6-pixel gap.
    int width = 4;
    for (const QImage& piece : pieces)
        width += piece.width() * big + 6;
    // Room for pieces up to 60 pixels tall (360 enlarged); the tallest, the 59-pixel volume
    // buttons, takes 354. Pieces are top-aligned at row 4.
    QImage strip(width, 60 * big + 8, QImage::Format_ARGB32);
    strip.fill(QColor(230, 232, 236));
    QPainter s(&strip);
    int x = 4;
    for (const QImage& piece : pieces) {
        s.drawImage(QRect(x, 4, piece.width() * big, piece.height() * big), piece);
        x += piece.width() * big + 6;
    }
    s.end();
    save(strip, "pieces");
}

}  // namespace

int main(int argc, char** argv)
{
    // Drawing text needs the font database, not a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable must be set before QGuiApplication is built, because that is when the
    // platform plugin is chosen.
    QGuiApplication app(argc, argv);
    // A wrong argument count exits with 2, apart from the 1 used for write failures.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fmskingen OUTPUT_DIR\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "fmskingen: cannot create %s\n", argv[1]);
        return 1;
    }
    // QFontInfo reports the family actually matched; a substitute only triggers a warning and
    // generation goes on.
    const QFontInfo font(QFont(QStringLiteral("Liberation Sans")));
    if (!font.family().contains(QStringLiteral("Liberation")))
        std::fprintf(stderr, "fmskingen: warning: Liberation Sans not found, labels use %s\n",
                     qPrintable(font.family()));

    // Each writer draws its own skins, so none depends on another; all need outDir set.
    writeSkins();
    writeKeypads();
    writeIcons();
    writeVolumeAndMute();
    writeAppIcons();
    writeMask();
    writePreviews();
    // Exit status 1 if any save or mask write failed, with whatever was written left in place.
    return failed ? 1 : 0;
}
