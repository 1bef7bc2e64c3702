// The window core with the null driver alone: this program links the core
// without the Qt driver or any Qt library, so each desktop call below runs
// no Qt code, and its answers are those of a machine without a display.
#include "tests/support/TestWorld.h"
#include "win32/ShellApi.h"
#include "win32/Windows.h"
#include "win32/driver/Driver.h"
#include "win32/icon.h"
#include "win32/window.h"

#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>

using namespace pellumo::win32;

namespace {

std::unique_ptr<pellumo::testing::TestWorld> world;

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A memory DC on a 40 x 30 bitmap filled with fill.
struct BitmapDC {
    explicit BitmapDC(COLORREF fill, int width = 40, int height = 30) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, width, height);
        SelectObject(dc, bitmap);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) SetPixel(dc, x, y, fill);
    }
    ~BitmapDC() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    HDC dc;
    HBITMAP bitmap;
};

TEST(NullDriver, NoQtIsInTheProcess) {
    EXPECT_FALSE(HasDisplayDriver());
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "qVersion"), nullptr);
}

// Even with a display named, the null driver opens none: the box is a line
// (in the log, else on stderr) answered with the default button.
TEST(NullDriver, MessageBoxesAnswerTheirDefaultButton) {
    ::setenv("DISPLAY", ":0", 1);
    struct Case {
        UINT type;
        int answer;
    } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL | MB_ICONQUESTION, IDOK}, {MB_YESNO | MB_ICONWARNING, IDYES}};
    for (const Case& c : cases) EXPECT_EQ(MessageBoxA(nullptr, "Logged", "Box", c.type), c.answer) << c.type;
    EXPECT_EQ(FileText(world->MessageBoxLog()), "Box\tLogged\nBox\tLogged\nBox\tLogged\n");

    const std::string log = ::getenv("PELLUMO_MESSAGEBOX_LOG");
    ::unsetenv("PELLUMO_MESSAGEBOX_LOG");
    ::testing::internal::CaptureStderr();
    const int answer = MessageBoxA(nullptr, "No display here", "Headless", MB_YESNO);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ::setenv("PELLUMO_MESSAGEBOX_LOG", log.c_str(), 1);
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(said, "Headless: No display here\n");
}

// There is no notification area, whatever PELLUMO_TRAY asks for: the shell
// refuses the icon, and then knows nothing to change or delete.
TEST(NullDriver, TheShellRefusesNotificationIcons) {
    ::setenv("PELLUMO_TRAY", "yes", 1);
    WindowSpec spec;
    spec.className = "NullDriverTest";
    spec.rect = RECT{0, 0, 10, 10};
    const HWND wnd = CreateWindowFromSpec(spec);
    ASSERT_NE(wnd, nullptr);
    Surface pixels;
    pixels.resize(16, 16, 0xFF336699);
    const HICON icon = CreateIconFromSurface(pixels);

    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.Wnd = wnd;
    data.uID = 1;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = WM_USER + 1;
    data.hIcon = icon;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &data));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &data));

    // The icon itself is the core's: its pixels are kept as given.
    const auto kept = IconSurface(icon);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->width, 16);
    EXPECT_EQ(kept->pixels[0], 0xFF336699u);
    DestroyIcon(icon);
    DestroyWindow(wnd);
}

TEST(NullDriver, EveryKeyIsUp) {
    for (int vk : {int(VK_SHIFT), int(VK_CONTROL), int(VK_MENU), int('A')}) EXPECT_EQ(GetKeyState(vk), 0) << vk;
}

// Text is measured in fixed cells (half as wide as high) and draws no
// glyphs; an opaque background still fills the text's cells.
TEST(NullDriver, TextIsMeasuredInFixedCellsAndDrawsNoGlyphs) {
    BitmapDC target(RGB(255, 255, 255));
    LOGFONTA font{};
    font.lfHeight = -12;
    const HFONT hfont = CreateFontIndirectA(&font);
    SelectObject(target.dc, hfont);

    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(target.dc, "abcd", 4, &size));
    EXPECT_EQ(size.cx, 24);
    EXPECT_EQ(size.cy, 12);

    RECT bounds{5, 5, 5, 5};
    EXPECT_EQ(DrawTextA(target.dc, "ab\nabc", -1, &bounds, DT_CALCRECT), 24);
    EXPECT_EQ(bounds.right, 5 + 18);
    EXPECT_EQ(bounds.bottom, 5 + 24);

    SetTextColor(target.dc, RGB(0, 0, 0));
    SetBkMode(target.dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(target.dc, 0, 0, "WWWW", 4));
    RECT drawn{0, 14, 40, 30};
    DrawTextA(target.dc, "WWWW", -1, &drawn, DT_LEFT);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(GetPixel(target.dc, x, y), RGB(255, 255, 255)) << x << "," << y;

    SetBkMode(target.dc, OPAQUE);
    SetBkColor(target.dc, RGB(0, 0, 255));
    ASSERT_TRUE(TextOutA(target.dc, 2, 3, "ab", 2));
    EXPECT_EQ(GetPixel(target.dc, 2, 3), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(target.dc, 13, 14), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(target.dc, 14, 14), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(target.dc, 13, 15), RGB(255, 255, 255));
    DeleteObject(hfont);
}

// Pixels between bitmaps are the core's own work, the same with any driver.
TEST(NullDriver, BitmapsCopyTheirPixels) {
    BitmapDC source(RGB(10, 20, 30), 8, 8);
    SetPixel(source.dc, 3, 4, RGB(200, 100, 50));
    BitmapDC target(RGB(0, 0, 0));
    ASSERT_TRUE(BitBlt(target.dc, 10, 10, 8, 8, source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(target.dc, 13, 14), RGB(200, 100, 50));
    EXPECT_EQ(GetPixel(target.dc, 10, 10), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(target.dc, 18, 18), RGB(0, 0, 0));
}

// No picture file can be read without the driver's image readers, not even
// a sound one (a 1 x 1 Windows bitmap): a plain refusal, the target empty.
TEST(NullDriver, PictureFilesAreRefused) {
    const std::string path = world->Folder() + "/picture.bmp";
    const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,              // file header
                                 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,  // info header
                                 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0x33, 0x66, 0x99, 0};  // one blue-grey pixel, its row padded
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
    for (auto load : {&DisplayDriver::loadImage, &DisplayDriver::loadPicture}) {
        Surface target;
        EXPECT_FALSE((Driver().*load)(path, target));
        EXPECT_EQ(target.width, 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    world = std::make_unique<pellumo::testing::TestWorld>("null-driver-test");
    InitGuiThread();
    const int rc = RUN_ALL_TESTS();
    world.reset();
    return rc;
}
