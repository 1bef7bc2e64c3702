// The mask's stored form, the window shape it gives, and dragging the form
// by its picture.
#include "TestComponents.h"

#include "components/ShapeImage.h"
#include "vcl/Forms.h"
#include "vcl/Panels.h"
#include "win32/region.h"
#include "win32/window.h"

#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

using namespace components;
using namespace vcl;
using namespace pellumo::win32;

namespace {

// The ten rectangles whose union is bounded by (0,0)-(399,120); the top and bottom rows are
// narrower than the middle, so the corners fall outside the shape.
const std::vector<RECT> FmRects = {
    {6, 0, 395, 1},   {4, 1, 397, 2},     {3, 2, 398, 3},     {2, 3, 399, 4},     {1, 4, 399, 6},
    {0, 6, 399, 115}, {1, 115, 399, 117}, {2, 117, 398, 118}, {3, 118, 397, 119}, {5, 119, 395, 120},
};

// Appends v as four bytes, low byte first; the cast to uint32_t keeps a negative value as its
// two's-complement bits, so -5 comes out as FB FF FF FF.
void PutLong(std::string& s, int32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

// N, then the RGNDATA block: header with bounds, then the rectangles.
std::string MaskData(const std::vector<RECT>& rects, RECT bounds) {
    std::string s;
    // N counts the 32-byte header and 16 bytes per rectangle, but not its own four bytes: ten
    // rectangles give 192, and 196 bytes in all.
    PutLong(s, static_cast<int32_t>(32 + 16 * rects.size()));
    // RGNDATAHEADER fields in order: dwSize 32, iType 1 (rectangles), nCount, then nRgnSize as the
    // rectangles' byte count.
    for (int32_t v : {32, 1, static_cast<int32_t>(rects.size()), static_cast<int32_t>(16 * rects.size())}) PutLong(s, v);
    for (int32_t v : {bounds.left, bounds.top, bounds.right, bounds.bottom}) PutLong(s, v);
    for (const RECT& r : rects)
        for (int32_t v : {r.left, r.top, r.right, r.bottom}) PutLong(s, v);
    return s;
}

std::string FmMask() { return MaskData(FmRects, RECT{0, 0, 399, 120}); }

// Serialises through the mask's own WriteData, so a comparison covers the exact stored bytes.
std::string Written(const TShapeRegion& mask) {
    std::ostringstream out;
    mask.WriteData(out);
    return out.str();
}

void Read(TShapeRegion& mask, const std::string& bytes) {
    std::istringstream in(bytes);
    mask.ReadData(in);
}

// Formats rectangles as " (l,t,r,b)" so mismatches print readably and whole lists compare as
// strings.
std::string RectsText(const std::vector<RECT>& rects) {
    std::string s;
    for (const RECT& r : rects)
        s += " (" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + ")";
    return s;
}

class TSkinForm : public TForm {
public:
    // The image is made in the constructor, so every test's form already holds a TShapeImage
    // before its window exists.
    explicit TSkinForm(TComponent* AOwner) : TForm(AOwner) {
        SetBounds(100, 200, 300, 200);
        Image = new TShapeImage(this);
        Image->SetParent(this);
    }
    // Counts WM_PAINT before passing it on, so the drag test can tell whether a repaint ran during
    // the move itself.
    void Dispatch(TMessage& Message) override {
        if (Message.Msg == WM_PAINT) ++Paints;
        TForm::Dispatch(Message);
    }
    TShapeImage* Image;
    int Paints = 0;
};

struct ShapeImage : ::testing::Test {
    void SetUp() override {
        // Handle() makes the window exist up front; the log taken right after is dropped, so each
        // test's TakeLines sees only what the test itself caused.
        Form = Create<TSkinForm>(Application);
        Form->Handle();
        recorder->takeLog();
    }
    void TearDown() override { TObject::Free(Form); }
    TSkinForm* Form = nullptr;
};

}  // namespace

TEST(ShapeRegion, TheFmWindowsMaskReadsAsTenRectanglesAndWritesBackTheSameBytes) {
    const std::string stored = FmMask();
    // 196 = 4 for N + 32 header + 10 × 16 rectangle bytes.
    ASSERT_EQ(stored.size(), 196u);
    // The skin compiled into the radio carries the same outline.
    QFile resource(QStringLiteral(":/fm/Mask.Data"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    EXPECT_EQ(resource.readAll().toStdString(), stored);

    TShapeRegion mask(nullptr);
    Read(mask, stored);
    ASSERT_NE(mask.Region(), nullptr);
    EXPECT_EQ(RectsText(RegionRects(mask.Region())), RectsText(FmRects));
    RECT box;
    GetRgnBox(mask.Region(), &box);
    EXPECT_EQ(RectsText({box}), " (0,0,399,120)");
    // GDI rectangles exclude their right edge, so x = 399 lies outside even the widest band
    // {0,6,399,115}.
    EXPECT_FALSE(PtInRegion(mask.Region(), 0, 0));
    EXPECT_FALSE(PtInRegion(mask.Region(), 399, 60));
    EXPECT_EQ(Written(mask), stored);
}

TEST(ShapeRegion, NoRegionIsFourZeroBytesAndReadsBackAsNone) {
    TShapeRegion mask(nullptr);
    EXPECT_EQ(Written(mask), std::string(4, '\0'));
    // A real mask is read first, so the four zero bytes must clear an existing region rather than
    // merely leave none.
    Read(mask, FmMask());
    Read(mask, std::string(4, '\0'));
    EXPECT_EQ(mask.Region(), nullptr);
}

// Damaged property bytes leave no mask (a rectangular window), never a crash
// nor a read beyond the property.
TEST(ShapeRegion, DamagedDataIsRefusedSafely) {
    const std::string fm = FmMask();
    std::string hugeLength;
    PutLong(hugeLength, 0x7FFFFFFF);
    std::string lyingCount = fm;
    // Offset 12 is the low byte of nCount: 4 bytes of N, then 4 of dwSize and 4 of iType.
    lyingCount[12] = 11;  // nCount 11 with room for 10
    std::string negative;
    PutLong(negative, -5);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"length beyond the bytes", fm.substr(0, 100)},
        {"huge length", hugeLength + fm.substr(4)},
        {"negative length", negative + fm.substr(4)},
        {"count beyond the block", lyingCount},
        {"short length", std::string(2, '\x10')},
        {"no bytes", std::string()},
    };
    for (const auto& [name, bytes] : cases) {
        TShapeRegion mask(nullptr);
        // Starting from a valid mask shows that a refused read drops the old region instead of
        // keeping it.
        Read(mask, fm);
        Read(mask, bytes);
        EXPECT_EQ(mask.Region(), nullptr) << name;
        EXPECT_EQ(Written(mask), std::string(4, '\0')) << name;
    }
}

TEST(ShapeRegion, SetRegionKeepsACopyAndLeavesTheCallersHandle) {
    HRGN mine = CreateRectRgn(1, 2, 30, 40);
    TShapeRegion mask(nullptr);
    // The copy is checked by deleting the caller's handle and then still reading the mask's
    // rectangles.
    mask.SetRegion(mine);
    ASSERT_NE(mask.Region(), nullptr);
    EXPECT_NE(mask.Region(), mine);
    EXPECT_TRUE(DeleteObject(mine));
    EXPECT_EQ(RectsText(RegionRects(mask.Region())), " (1,2,30,40)");
}

TEST_F(ShapeImage, LoadedShapesTheFormsWindowWithACopyOfTheMask) {
    Read(*Form->Image->GetMask(), FmMask());
    Form->Image->Loaded();
    // The window's region line names the handle followed by the mask's rectangles in stored order.
    EXPECT_EQ(TakeLines("region"), std::vector<std::string>{"region " + HwndText(Form->Handle()) + RectsText(FmRects)});
    // The mask keeps its own region after the window took its copy.
    EXPECT_EQ(RegionRects(Form->Image->GetMask()->Region()).size(), 10u);

    Read(*Form->Image->GetMask(), std::string(4, '\0'));
    // ApplyMask with no region reports " none", meaning the window goes back to rectangular.
    Form->Image->ApplyMask();
    EXPECT_EQ(TakeLines("region"), std::vector<std::string>{"region " + HwndText(Form->Handle()) + " none"});
}

TEST_F(ShapeImage, OnlyAFormTakesTheImage) {
    // With a TShapeImage placed by the constructor, the form is expected to be borderless and
    // unscaled.
    EXPECT_EQ(Form->BorderStyle(), TFormBorderStyle::bsNone);
    EXPECT_FALSE(Form->Scaled);
    auto* panel = new TPanel(Form);
    panel->SetParent(Form);
    auto* image = new TShapeImage(Form);
    try {
        image->SetParent(panel);
        ADD_FAILURE() << "a panel was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Please Drop ShapeImage on a Form");
    }
    // Removing the parent is allowed; only a parent that isn't a form is refused.
    EXPECT_NO_THROW(image->SetParent(nullptr));
}

TEST_F(ShapeImage, ThePictureSizesTheFormsClientArea) {
    Form->Image->Picture()->Bitmap()->SetSize(220, 572);
    EXPECT_EQ(Form->ClientWidth(), 220);
    EXPECT_EQ(Form->ClientHeight(), 572);
    EXPECT_EQ(Form->Image->Width(), 220);
    Form->Image->Picture()->Bitmap()->SetSize(0, 0);  // empty: the form keeps its size
    EXPECT_EQ(Form->ClientWidth(), 220);
}

TEST_F(ShapeImage, DraggingMovesTheFormOnlyWithTheLeftButtonAlone) {
    struct Case {
        const char* name;
        WPARAM keys;
        bool moveable;
        int dx, dy;
    };
    // Only a plain left-button move with moveable set shifts the form: press at (50,40), move to
    // (57,37) gives dx 7 and dy -3.
    const Case cases[] = {
        {"left button", MK_LBUTTON, true, 7, -3},
        {"ctrl held", MK_LBUTTON | MK_CONTROL, true, 0, 0},
        {"shift held", MK_LBUTTON | MK_SHIFT, true, 0, 0},
        {"right button also down", MK_LBUTTON | MK_RBUTTON, true, 0, 0},
        {"not moveable", MK_LBUTTON, false, 0, 0},
    };
    HWND w = Form->Handle();
    for (const Case& c : cases) {
        // Bounds are reset each round so a case that moved the form doesn't shift the next case's
        // expected position.
        Form->SetBounds(100, 200, 300, 200);
        Form->Image->SetMoveable(c.moveable);
        Form->Paints = 0;
        DisplayInput(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 40));
        DisplayInput(w, WM_MOUSEMOVE, c.keys, MAKELPARAM(57, 37));
        DisplayInput(w, WM_LBUTTONUP, 0, MAKELPARAM(57, 37));
        Application->ProcessMessages();
        EXPECT_EQ(Form->Left(), 100 + c.dx) << c.name;
        EXPECT_EQ(Form->Top(), 200 + c.dy) << c.name;
        RECT r;
        GetWindowRect(w, &r);
        EXPECT_EQ(r.left, 100 + c.dx) << c.name;
        // The drag repaints at once, not when the queue gets to it.
        EXPECT_EQ(Form->Paints, c.dx ? 1 : 0) << c.name;
    }
}

// The right press at (20,10) sets the origin even while not moveable; moving to (25,12) shifts by
// (5,2), giving 105 and 202.
TEST_F(ShapeImage, APressWhileNotMoveableStillSetsTheDragOrigin) {
    HWND w = Form->Handle();
    Form->Image->SetMoveable(false);
    DisplayInput(w, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 10));
    DisplayInput(w, WM_RBUTTONUP, 0, MAKELPARAM(20, 10));
    Form->Image->SetMoveable(true);
    DisplayInput(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(25, 12));
    Application->ProcessMessages();
    EXPECT_EQ(Form->Left(), 105);
    EXPECT_EQ(Form->Top(), 202);
}
