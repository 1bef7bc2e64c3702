// The FM window's mask on a real X server: the desktop shows through the
// cut corners and the rightmost column of a 400 x 120 form.
#include "tests/support/ProgramHarness.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pellumo::programs;

namespace {

bool Green(const QImage& shot, int x, int y) { return shot.pixel(x, y) == qRgb(0, 200, 0); }

QImage Shot(const std::string& file) {
    if (RunCommand({PELLUMO_SHOT, file}) != 0) return QImage();
    return QImage(QString::fromStdString(file));
}

}  // namespace

TEST(ShapeOnScreen, TheFmMaskCutsTheCornersAndTheLastColumn) {
    PrivateWorld world;
    XvfbScreen screen;
    ASSERT_TRUE(screen.Ready());
    Program demo(SHAPE_DEMO, {FM_MASK});
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(WaitUntil([&] { return XWindowGeometry("Shape Demo", &x, &y, &w, &h); }));
    const std::string file = world.Folder() + "/shot.png";
    QImage shot;
    // Wait for the first paint: the middle of the form in its colour.
    ASSERT_TRUE(WaitUntil([&] {
        shot = Shot(file);
        return !shot.isNull() && Green(shot, x + 200, y + 60);
    }));
    struct Point {
        int x, y;
        bool inside;
    };
    const Point points[] = {
        {0, 0, false},   {5, 0, false},    {6, 0, true},     {0, 5, false},    {0, 6, true},   {0, 114, true},
        {0, 115, false}, {4, 119, false},  {5, 119, true},   {398, 60, true},  {397, 2, true}, {398, 2, false}, {397, 118, false},
        {399, 0, false}, {399, 60, false}, {399, 119, false}, {200, 60, true},
    };
    for (const Point& p : points)
        EXPECT_EQ(Green(shot, x + p.x, y + p.y), p.inside) << p.x << "," << p.y;
    for (int row = 0; row < 120; ++row) EXPECT_FALSE(Green(shot, x + 399, y + row)) << "column 399, row " << row;
}
