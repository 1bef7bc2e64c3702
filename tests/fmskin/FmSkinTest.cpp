// The FM skin as the main window copies it: every picture at its size, the
// outline's stored bytes, and pieces that line up with the skin so that
// copying a button's rectangle never shows a seam or bleeds into another.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

namespace {

// Converting to ARGB32 puts every picture in one pixel format, so the pixel and whole-image
// comparisons below compare colours rather than how each PNG happened to be stored.
QImage picture(const char* name)
{
    QImage image(QStringLiteral(":/fm/%1.png").arg(QLatin1String(name)));
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The window's button rectangles: left, top, right, bottom, right and
// bottom exclusive.
const int Buttons[31][4] = {
    {0, 0, 0, 0},         {5, 70, 112, 83},    {5, 85, 100, 98},    {5, 101, 97, 113},  {25, 4, 34, 13},
    {12, 4, 21, 13},      {108, 96, 132, 112}, {182, 96, 206, 112}, {132, 96, 156, 112}, {157, 96, 181, 112},
    {207, 96, 231, 112},  {232, 96, 256, 112}, {257, 96, 282, 112}, {285, 96, 314, 112}, {273, 22, 290, 65},
    {292, 22, 303, 52},   {292, 52, 303, 81},  {273, 66, 290, 81},  {320, 95, 390, 110}, {345, 72, 365, 87},
    {320, 12, 340, 27},   {345, 12, 365, 27},  {370, 12, 390, 27},  {320, 32, 340, 47},  {345, 32, 365, 47},
    {370, 32, 390, 47},   {320, 52, 340, 67},  {345, 52, 365, 67},  {370, 52, 390, 67},  {320, 72, 340, 87},
    {370, 72, 390, 87},
};

// Turns a table row into a QRect by width and height, so the exclusive edges stay outside: button
// 1, {5, 70, 112, 83}, becomes QRect(5, 70, 107, 13), whose right() is 111 and bottom() is 82. Row
// 0 is all zeros and gives an empty rectangle.
QRect area(int n)
{
    return QRect(Buttons[n][0], Buttons[n][1], Buttons[n][2] - Buttons[n][0], Buttons[n][3] - Buttons[n][1]);
}

// Only rows 1 to 30 are real buttons; row 0 is skipped.
bool inAnyButton(int x, int y)
{
    for (int n = 1; n <= 30; ++n)
        if (area(n).contains(x, y))
            return true;
    return false;
}

// QRect's top..bottom and left..right are inclusive, which matches the table's exclusive edges.
// The loop returns false at the first differing pixel, and an empty rectangle counts as the same.
bool sameInside(const QImage& a, const QImage& b, const QRect& r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// A COLORREF holds blue, green and red from high byte to low, so 0xFFBC84 is red 0x84 (132), green
// 0xBC (188) and blue 0xFF (255).
const QRgb DisplayBlue = qRgb(132, 188, 255);  // COLORREF 0xFFBC84

TEST(FmSkin, EveryPictureHasItsSize)
{
    const struct {
        const char* name;
        int width, height;
    } table[] = {
        {"ImageOriginal", 400, 120},     {"ImageMouseMoveOver", 400, 120}, {"ImageMouseDown", 400, 120},
        {"ImageDisable", 400, 120},      {"ImageMemoNormal", 75, 80},      {"ImageMemoMouseOver", 75, 80},
        {"ImageMemoMouseDown", 75, 80},  {"ImageNumNormal", 75, 80},       {"ImageNumMouseOver", 75, 80},
        {"ImageNumMouseDown", 75, 80},   {"ImageReceiveStatus", 14, 11},   {"ImageRecordStatus", 14, 11},
        {"ImageSearchStatus", 14, 11},   {"ImageMemoStatus", 11, 11},      {"ImageNumStatus", 11, 11},
        {"ImageSetMemoStatus", 14, 11},  {"ImageVolumeNormal", 11, 59},    {"ImageVolumeMoveOver", 11, 59},
        {"ImageVolumeDown", 11, 59},     {"ImageVolumeEmpty", 17, 43},     {"ImageVolumeFull", 17, 43},
        {"ImageMuteOffNormal", 17, 15},  {"ImageMuteOffMoveOver", 17, 15}, {"ImageMuteOffDown", 17, 15},
        {"ImageMuteOnNormal", 17, 15},   {"ImageMuteOnMoveOver", 17, 15},  {"ImageMuteOnDown", 17, 15},
        {"icon", 32, 32},                {"icon16", 16, 16},               {"AboutIcon", 32, 32},
    };
    for (const auto& row : table) {
        const QImage image = picture(row.name);
        // Asserting rather than expecting stops at the first missing picture, so the size check
        // never runs on a null image.
        ASSERT_FALSE(image.isNull()) << row.name;
        EXPECT_EQ(image.size(), QSize(row.width, row.height)) << row.name;
    }
}

TEST(FmSkin, MaskDataIsTheTenRectangleRegionStream)
{
    QFile file(QStringLiteral(":/fm/Mask.Data"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // 196 bytes are 49 little-endian 32-bit values: the leading 192 counts the bytes after it,
    // which are a 32-byte header and ten 16-byte rectangles (4 + 32 + 160 = 196).
    ASSERT_EQ(data.size(), 196);

    const std::vector<int32_t> expected = {
        192,                                   // N
        32, 1, 10, 160, 0, 0, 399, 120,        // header: size, rectangles, count, bytes, bounds
        6, 0, 395, 1,    4, 1, 397, 2,    3, 2, 398, 3,     2, 3, 399, 4,     1, 4, 399, 6,
        0, 6, 399, 115,  1, 115, 399, 117, 2, 117, 398, 118, 3, 118, 397, 119, 5, 119, 395, 120,
    };
    // Checks the expected table itself, so a value dropped from it shows up here instead of as a
    // shifted comparison.
    ASSERT_EQ(expected.size() * 4, 196u);
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + 4 * i;
        // Reads unsigned bytes and assembles them low byte first, so the check does not depend on
        // the host's byte order or on char being signed.
        const int32_t value = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        EXPECT_EQ(value, expected[i]) << "at byte " << 4 * i;
    }
}

// A look may differ from the normal skin only inside buttons 1 to 30; any other difference would
// show when the window copies a button's rectangle from that look onto the normal one.
TEST(FmSkin, TheFourLooksDifferOnlyInsideTheButtons)
{
    const QImage normal = picture("ImageOriginal");
    const QImage looks[] = {picture("ImageMouseMoveOver"), picture("ImageMouseDown"), picture("ImageDisable")};
    for (const QImage& look : looks) {
        int differing = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 400; ++x)
                if (!inAnyButton(x, y) && look.pixel(x, y) != normal.pixel(x, y))
                    ++differing;
        EXPECT_EQ(differing, 0);
    }
}

TEST(FmSkin, EveryButtonShowsItsHoverPressedAndGreyedLook)
{
    const QImage normal = picture("ImageOriginal");
    const QImage hover = picture("ImageMouseMoveOver");
    const QImage down = picture("ImageMouseDown");
    const QImage grey = picture("ImageDisable");
    // The buttons drawn from the whole-skin pictures.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18}) {
        EXPECT_FALSE(sameInside(normal, hover, area(n))) << "hover of button " << n;
        EXPECT_FALSE(sameInside(normal, down, area(n))) << "pressed button " << n;
        EXPECT_FALSE(sameInside(hover, down, area(n))) << "hover and pressed of button " << n;
    }
    for (int n = 6; n <= 13; ++n)
        EXPECT_FALSE(sameInside(normal, grey, area(n))) << "greyed button " << n;
}

TEST(FmSkin, KeypadPicturesLineUpWithTheSkin)
{
    // The panel is the 75 by 80 size of the keypad pictures, placed where buttons 19 to 30 sit on
    // the skin.
    const QRect panel(318, 10, 75, 80);
    const QImage normal = picture("ImageOriginal");
    const QImage memo[] = {picture("ImageMemoNormal"), picture("ImageMemoMouseOver"), picture("ImageMemoMouseDown")};
    const QImage num[] = {picture("ImageNumNormal"), picture("ImageNumMouseOver"), picture("ImageNumMouseDown")};

    // The start picture shows the memo keypad; the greyed skin the number keys.
    EXPECT_EQ(normal.copy(panel), memo[0]);
    EXPECT_EQ(picture("ImageMouseMoveOver").copy(panel), memo[1]);
    EXPECT_EQ(picture("ImageMouseDown").copy(panel), memo[2]);

    // Moves each key into the panel's coordinates: key 19, {345, 72, 365, 87}, becomes x 27 to 46
    // and y 62 to 76.
    auto inKey = [](int x, int y) {
        for (int n = 19; n <= 30; ++n)
            if (area(n).translated(-318, -10).contains(x, y))
                return true;
        return false;
    };
    for (const QImage* keypad : {memo, num}) {
        for (int look = 0; look < 3; ++look) {
            for (int y = 0; y < 80; ++y) {
                for (int x = 0; x < 75; ++x) {
                    if (!inKey(x, y)) {
                        // Outside the keys, all six keypad pictures must match the memo picture at
                        // rest. ASSERT ends the test at the first mismatched pixel.
                        ASSERT_EQ(keypad[look].pixel(x, y), memo[0].pixel(x, y)) << x << "," << y;
                    }
                }
            }
        }
    }

    const QImage grey = picture("ImageDisable").copy(panel);
    for (int n = 19; n <= 30; ++n) {
        const QRect key = area(n).translated(-318, -10);
        for (const QImage* keypad : {memo, num}) {
            EXPECT_FALSE(sameInside(keypad[0], keypad[1], key)) << "hover of key " << n;
            EXPECT_FALSE(sameInside(keypad[0], keypad[2], key)) << "pressed key " << n;
        }
        EXPECT_FALSE(sameInside(memo[0], num[0], key)) << "labels of key " << n;
        // Inside each key, the number keypad at rest must differ from the panel cut from the
        // greyed skin.
        EXPECT_FALSE(sameInside(num[0], grey, key)) << "greyed key " << n;
    }
}

TEST(FmSkin, VolumeAndMutePiecesMatchTheSkinAndChangeByLook)
{
    const QImage normal = picture("ImageOriginal");
    // These rectangles are buttons 15 and 16 together (x 292 to 302, y 22 to 80), button 17, and
    // button 14.
    EXPECT_EQ(normal.copy(292, 22, 11, 59), picture("ImageVolumeNormal"));
    EXPECT_EQ(normal.copy(273, 66, 17, 15), picture("ImageMuteOffNormal"));
    EXPECT_EQ(normal.copy(273, 22, 17, 43), picture("ImageVolumeEmpty"));

    const char* looks[][3] = {{"ImageVolumeNormal", "ImageVolumeMoveOver", "ImageVolumeDown"},
                              {"ImageMuteOffNormal", "ImageMuteOffMoveOver", "ImageMuteOffDown"},
                              {"ImageMuteOnNormal", "ImageMuteOnMoveOver", "ImageMuteOnDown"}};
    for (const auto& set : looks) {
        const QImage n = picture(set[0]), h = picture(set[1]), d = picture(set[2]);
        // Only the volume pictures are 59 high. They are split where button 15 ends: 30 rows for
        // it and 29 for button 16. The 15-row mute pictures are checked whole.
        const int rows = n.height() == 59 ? 2 : 1;  // the volume picture holds two buttons
        for (int half = 0; half < rows; ++half) {
            const QRect r = rows == 2 ? (half == 0 ? QRect(0, 0, 11, 30) : QRect(0, 30, 11, 29)) : n.rect();
            EXPECT_FALSE(sameInside(n, h, r)) << set[1] << " part " << half;
            EXPECT_FALSE(sameInside(n, d, r)) << set[2] << " part " << half;
        }
    }
    EXPECT_NE(picture("ImageMuteOffNormal"), picture("ImageMuteOnNormal"));
}

// Each of the eleven volume steps fills more of the bar, drawn as the
// window composes it: the empty bar, then the full one from row 43 - 4 L.
TEST(FmSkin, EveryVolumeStepShows)
{
    const QImage empty = picture("ImageVolumeEmpty");
    const QImage full = picture("ImageVolumeFull");
    auto compose = [&](int level) {
        // Only 16 by 42 of the 17 by 43 pictures is composed. Row 42 and column 16 stay out.
        QImage bar = empty.copy(0, 0, 16, 42);
        // Each step adds four rows from the full bar: level 1 starts at row 39 and level 10 at row
        // 3. Level 11 starts at 0, because 43 - 44 would be negative. For level 0 the top is 43,
        // so nothing is copied and the bar stays empty.
        const int top = level == 11 ? 0 : 43 - 4 * level;
        for (int y = top; y < 42; ++y)
            for (int x = 0; x < 16; ++x)
                bar.setPixel(x, y, full.pixel(x, y));
        return bar;
    };
    for (int level = 1; level <= 11; ++level)
        EXPECT_NE(compose(level), compose(level - 1)) << "step " << level;
}

TEST(FmSkin, DisplayAreaIsTheLightBlue)
{
    const QImage normal = picture("ImageOriginal");
    // Where the window writes the frequency, "FM" and the marquee with the
    // same colour as background.
    for (const QRect& r : {QRect(193, 55, 70, 28), QRect(179, 56, 14, 14), QRect(215, 37, 58, 22)})
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ASSERT_EQ(normal.pixel(x, y), DisplayBlue) << x << "," << y;
    // The small pieces that sit on the display have its colour around them.
    for (const char* name : {"ImageReceiveStatus", "ImageRecordStatus", "ImageSearchStatus", "ImageSetMemoStatus"})
        EXPECT_EQ(picture(name).pixel(13, 5), DisplayBlue) << name;
    // Checks (0, 42), the bottom-left corner, which lies in the row and column that the bar
    // composition above leaves out.
    EXPECT_EQ(picture("ImageVolumeEmpty").pixel(0, 42), DisplayBlue);
}

}  // namespace
