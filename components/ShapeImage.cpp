/*
 * Keeps a form's skin mask and applies it to the form. TShapeRegion owns one HRGN, deletes the old
 * handle whenever it takes a new one, and stores it as a 4-byte little-endian length followed by
 * that many RGNDATA bytes. TShapeImage sizes its parent form to each new bitmap and hands the
 * form's window a copy of the mask in ApplyMask, after loading or on SetMask. It moves the form on
 * a left drag, using the press point that MouseDown records.
 */
#include "components/ShapeImage.h"

#include "vcl/Forms.h"

#include <cstdint>
#include <vector>

using namespace vcl;

namespace components {

// ---- TShapeRegion -----------------------------------------------------------------

TShapeRegion::TShapeRegion(TShapeImage* AOwner) : FOwner(AOwner) {}

TShapeRegion::~TShapeRegion() {
    if (FRegion) DeleteObject(FRegion);
}

void TShapeRegion::SetRegionData(const void* Data, int Size) {
    if (FRegion) DeleteObject(FRegion);
    FRegion = nullptr;
    if (Data == nullptr || Size <= 0) return;
    FRegion = ExtCreateRegion(nullptr, static_cast<DWORD>(Size), static_cast<const RGNDATA*>(Data));
}

void TShapeRegion::SetRegion(HRGN Region) {
    // Passing the mask's own handle must return here: otherwise it would be deleted below before
    // it could be copied.
    if (Region && Region == FRegion) return;
    if (FRegion) DeleteObject(FRegion);
    FRegion = nullptr;
    if (!Region) return;
    // Asking with a zero size returns the byte count the region needs, so the second call can fill
    // a buffer of exactly that size.
    const DWORD size = GetRegionData(Region, 0, nullptr);
    if (size == 0) return;
    std::vector<char> buffer(size);
    if (GetRegionData(Region, size, reinterpret_cast<RGNDATA*>(buffer.data())) == 0) return;
    FRegion = ExtCreateRegion(nullptr, size, reinterpret_cast<const RGNDATA*>(buffer.data()));
}

namespace {

bool ReadLength(std::istream& stream, int32_t& n) {
    unsigned char b[4];
    if (!stream.read(reinterpret_cast<char*>(b), 4)) return false;
    // The bytes 20 00 00 00 give 32. A top byte of 0x80 or more gives a negative length, which
    // ReadData treats as no mask.
    n = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

// Reads up to n bytes, growing the buffer only as the bytes arrive, so that
// a damaged length cannot ask for memory the data does not have.
std::vector<char> ReadUpTo(std::istream& stream, int32_t n) {
    std::vector<char> data;
    constexpr size_t Chunk = 64 * 1024;
    // With n = 100000 this reads 65536 bytes, then 34464. A short read trims the buffer to what
    // arrived and ends the loop.
    while (data.size() < static_cast<size_t>(n)) {
        const size_t want = std::min(Chunk, static_cast<size_t>(n) - data.size());
        const size_t had = data.size();
        data.resize(had + want);
        stream.read(data.data() + had, static_cast<std::streamsize>(want));
        data.resize(had + static_cast<size_t>(stream.gcount()));
        if (static_cast<size_t>(stream.gcount()) < want) break;
    }
    return data;
}

}  // namespace

void TShapeRegion::ReadData(std::istream& Stream) {
    int32_t n = 0;
    if (!ReadLength(Stream, n) || n <= 0) {
        SetRegion(nullptr);
        return;
    }
    const std::vector<char> data = ReadUpTo(Stream, n);
    // Truncated data leaves the mask empty rather than building a region from part of a block.
    if (data.size() < static_cast<size_t>(n)) {
        SetRegion(nullptr);
        return;
    }
    SetRegionData(data.data(), n);
}

void TShapeRegion::WriteData(std::ostream& Stream) const {
    const DWORD n = FRegion ? GetRegionData(FRegion, 0, nullptr) : 0;
    std::vector<char> data(n);
    // If the second query does not return the full size, a length of 0 is written, and reading it
    // back gives an empty mask.
    const bool fetched = n > 0 && GetRegionData(FRegion, n, reinterpret_cast<RGNDATA*>(data.data())) == n;
    const uint32_t stored = fetched ? n : 0;
    const char length[4] = {static_cast<char>(stored & 0xFF), static_cast<char>((stored >> 8) & 0xFF),
                            static_cast<char>((stored >> 16) & 0xFF), static_cast<char>((stored >> 24) & 0xFF)};
    Stream.write(length, 4);
    if (stored > 0) Stream.write(data.data(), static_cast<std::streamsize>(stored));
}

// ---- TShapeImage ------------------------------------------------------------------

TShapeImage::TShapeImage(TComponent* AOwner) : TImage(AOwner) {
    SetAlign(TAlign::alClient);
    SetAutoSize(true);
    FMask = std::make_unique<TShapeRegion>(this);
    Picture()->OnChange = [this](TObject* Sender) { PictureChange(Sender); };
    FMoveable = true;
}

TShapeImage::~TShapeImage() = default;

void TShapeImage::Loaded() {
    TImage::Loaded();
    ApplyMask();
}

void TShapeImage::ApplyMask() {
    if (ComponentState().Contains(TComponentStateItem::csDesigning)) return;
    if (!FParent) return;
    // Stays null when there is no mask, so SetWindowRgn makes the window rectangular again.
    HRGN copy = nullptr;
    if (FMask->Region()) {
        // CombineRgn needs an existing target handle, so an empty region is created first and then
        // overwritten with RGN_COPY.
        copy = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(copy, FMask->Region(), nullptr, RGN_COPY);
    }
    // The window owns the region it is given; the mask keeps its own.
    SetWindowRgn(FParent->Handle(), copy, TRUE);
}

void TShapeImage::SetMask(TShapeRegion* Value) {
    // Only another object's region is copied; the mask is reapplied in every case.
    if (Value && Value != FMask.get()) FMask->SetRegion(Value->Region());
    ApplyMask();
}

void TShapeImage::SetParent(TWinControl* AParent) {
    TImage::SetParent(AParent);
    if (!AParent) return;
    // Only a form can be a parent: the window whose shape the mask sets must be a borderless form,
    // or the frame would show around the shape.
    auto* form = dynamic_cast<TForm*>(AParent);
    if (!form) throw Exception("Please Drop ShapeImage on a Form");
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->Scaled = false;
}

// Skins are bitmaps: the form's client area takes the bitmap's size. The
// image is not repainted here; whoever draws on the picture repaints it.
void TShapeImage::PictureChange(TObject*) {
    TBitmap* bitmap = Picture()->Bitmap();
    // An empty bitmap or a missing parent leaves the form's size as it is.
    if (bitmap->Empty() || !FParent) return;
    FParent->SetClientWidth(bitmap->Width());
    FParent->SetClientHeight(bitmap->Height());
}

void TShapeImage::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TImage::MouseDown(Button, Shift, X, Y);
    FDownX = X;
    FDownY = Y;
}

// The image fills its form, so while the form follows the mouse the press
// point stays at the same image coordinates: the deltas are taken from it.
void TShapeImage::MouseMove(TShiftState Shift, int X, int Y) {
    TImage::MouseMove(Shift, X, Y);
    // The shift state must be exactly the left button, so a drag with Ctrl or Shift held does not
    // move the form.
    if (!FMoveable || !(Shift == TShiftState{ssLeft}) || !FParent) return;
    // Pressing at (10,10) and moving to (15,12) moves the form by 5 and 2. The cursor is then back
    // over image point (10,10).
    FParent->SetLeft(FParent->Left() + (X - FDownX));
    FParent->SetTop(FParent->Top() + (Y - FDownY));
    // Sent rather than posted, so the form repaints at its new place before the next mouse message
    // is handled.
    SendMessageA(FParent->Handle(), WM_PAINT, 0, 0);
}

}  // namespace components
