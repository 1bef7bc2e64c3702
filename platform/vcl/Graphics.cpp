/*
 * Resolves colours, keeps fonts and brushes with change notification and form persistence, and
 * draws canvases, bitmaps and pictures onto the pixel surface behind a DC. Each canvas operation
 * finds its surface by looking up its DC handle. It shifts coordinates by the canvas origin,
 * narrows them to the DC's clip and the canvas's own clip, and writes pixels. It then calls
 * Changed, which marks the DC drawn, may invalidate its window and fires OnChange. A bitmap's
 * canvas forwards that to the bitmap, dropping any opacity read from file, and a picture forwards
 * its bitmap's changes to its own OnChange.
 */
#include "vcl/Graphics.h"

#include "win32/driver/Driver.h"
#include "vcl/Icons.h"

#include "vcl/Streams.h"
#include "win32/gdi.h"
#include "win32/window.h"

#include <algorithm>
#include <iterator>

using namespace pellumo::win32;

namespace vcl {

// With the high bit clear the value is already a COLORREF and keeps its low 24 bits. With it set,
// the low byte indexes the table below. For example, clBtnFace (0x8000000F) gives index 15, button
// face.
COLORREF ColorToRGB(TColor Color) {
    if (!(static_cast<uint32_t>(Color) & 0x80000000u)) return static_cast<COLORREF>(Color) & 0xFFFFFF;
    // The classic light Windows theme, by system colour index.
    static constexpr COLORREF system[] = {
        RGB(212, 208, 200),  // 0 scroll bar
        RGB(58, 110, 165),   // 1 desktop
        RGB(10, 36, 106),    // 2 active caption
        RGB(128, 128, 128),  // 3 inactive caption
        RGB(212, 208, 200),  // 4 menu
        RGB(255, 255, 255),  // 5 window
        RGB(0, 0, 0),        // 6 window frame
        RGB(0, 0, 0),        // 7 menu text
        RGB(0, 0, 0),        // 8 window text
        RGB(255, 255, 255),  // 9 caption text
        RGB(212, 208, 200),  // 10 active border
        RGB(212, 208, 200),  // 11 inactive border
        RGB(128, 128, 128),  // 12 application work space
        RGB(49, 106, 197),   // 13 highlight
        RGB(255, 255, 255),  // 14 highlight text
        RGB(212, 208, 200),  // 15 button face
        RGB(128, 128, 128),  // 16 button shadow
        RGB(128, 128, 128),  // 17 grey text
        RGB(0, 0, 0),        // 18 button text
        RGB(212, 208, 200),  // 19 inactive caption text
        RGB(255, 255, 255),  // 20 button highlight
        RGB(64, 64, 64),     // 21 3D dark shadow
        RGB(212, 208, 200),  // 22 3D light
        RGB(0, 0, 0),        // 23 tooltip text
        RGB(255, 255, 225),  // 24 tooltip background
    };
    // Only the low byte is the index. An index past the table's last entry (24) resolves to black.
    const uint32_t index = static_cast<uint32_t>(Color) & 0xFF;
    return index < std::size(system) ? system[index] : RGB(0, 0, 0);
}

// ---- TFont, TBrush ------------------------------------------------------------

void TFont::Assign(TPersistent* Source) {
    // Copies every field, Charset included, then fires one Changed instead of one per setter. Any
    // other source falls through to the base class.
    if (auto* f = dynamic_cast<TFont*>(Source)) {
        FName = f->FName;
        FHeight = f->FHeight;
        FColor = f->FColor;
        FStyle = f->FStyle;
        Charset = f->Charset;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// Each property gets a reader, a writer and a flag for whether it is written. Charset is written
// only when not DEFAULT_CHARSET, and Style only when non-empty. Set members are named by
// styleNames, whose order matches TFontStyle, so index i casts straight to its enumerator.
void TFont::DefineProperties(TFiler* Filer) {
    static constexpr const char* styleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
    Filer->DefineProperty("Charset", [this](TReader* R) { Charset = static_cast<BYTE>(R->ReadInteger()); },
                          [this](TWriter* W) { W->WriteInteger(Charset); }, Charset != DEFAULT_CHARSET);
    Filer->DefineProperty("Color", [this](TReader* R) { SetColor(R->ReadInteger()); },
                          [this](TWriter* W) { W->WriteInteger(FColor); }, true);
    Filer->DefineProperty("Height", [this](TReader* R) { SetHeight(R->ReadInteger()); },
                          [this](TWriter* W) { W->WriteInteger(FHeight); }, true);
    Filer->DefineProperty("Name", [this](TReader* R) { SetName(R->ReadString()); },
                          [this](TWriter* W) { W->WriteString(FName); }, true);
    Filer->DefineProperty(
        "Style",
        [this](TReader* R) {
            TFontStyles style;
            // Names that match no style are ignored. Reading goes through the setters, so OnChange
            // fires once per property read.
            for (const std::string& m : R->ReadSet()) {
                for (int i = 0; i < 4; ++i)
                    if (m == styleNames[i]) style.Include(static_cast<TFontStyle>(i));
            }
            SetStyle(style);
        },
        [this](TWriter* W) {
            std::vector<std::string> members;
            for (int i = 0; i < 4; ++i)
                if (FStyle.Contains(static_cast<TFontStyle>(i))) members.push_back(styleNames[i]);
            W->WriteSet(members);
        },
        !FStyle.Empty());
}

void TFont::Changed() {
    if (OnChange) OnChange(this);
}
void TFont::SetName(const std::string& Value) { FName = Value; Changed(); }
void TFont::SetHeight(int Value) { FHeight = Value; Changed(); }
void TFont::SetColor(TColor Value) { FColor = Value; Changed(); }
void TFont::SetStyle(TFontStyles Value) { FStyle = Value; Changed(); }

void TBrush::Assign(TPersistent* Source) {
    if (auto* b = dynamic_cast<TBrush*>(Source)) {
        FColor = b->FColor;
        FStyle = b->FStyle;
        if (OnChange) OnChange(this);
        return;
    }
    TPersistent::Assign(Source);
}
// Setting a colour also makes the brush solid again, so a bsClear brush starts painting after
// SetColor.
void TBrush::SetColor(TColor Value) {
    FColor = Value;
    FStyle = TBrushStyle::bsSolid;
    if (OnChange) OnChange(this);
}
void TBrush::SetStyle(TBrushStyle Value) {
    FStyle = Value;
    if (OnChange) OnChange(this);
}

// ---- TCanvas --------------------------------------------------------------------

namespace {

// Maps the font to the driver's font description. The colour is passed separately by callers.
FontSpec SpecOf(const TFont& font) {
    FontSpec spec;
    spec.name = font.Name();
    spec.height = font.Height();
    spec.bold = font.Style().Contains(fsBold);
    spec.italic = font.Style().Contains(fsItalic);
    spec.underline = font.Style().Contains(fsUnderline);
    spec.strikeOut = font.Style().Contains(fsStrikeOut);
    return spec;
}

// Rectangles that do not overlap give an inverted result (right < left or bottom < top). The pixel
// loops in CopyRect then run zero times.
RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

}  // namespace

TCanvas::TCanvas() : FFont(std::make_unique<TFont>()), FBrush(std::make_unique<TBrush>()) {}
TCanvas::~TCanvas() = default;

void TCanvas::SetHandle(HDC Value) { FHandle = Value; }

// Each call copies the current font, text colour and brush into the DC's record, so a raw GDI call
// made after a font change sees it. The handle is returned even when the lookup finds no record.
HDC TCanvas::Handle() const {
    if (!FHandle) return nullptr;
    if (auto dc = LookupDC(FHandle)) {
        dc->fontSpec = SpecOf(*FFont);
        dc->textColor = ColorToRGB(FFont->Color());
        dc->bkMode = FBrush->Style() == TBrushStyle::bsClear ? TRANSPARENT : OPAQUE;
        dc->bkColor = ColorToRGB(FBrush->Color());
    }
    return FHandle;
}

std::shared_ptr<Surface> TCanvas::Target() const {
    auto dc = LookupDC(FHandle);
    return dc ? dc->target : nullptr;
}

// Shifts by the origin. For example, origin (10, 5) turns Rect(0, 0, 20, 10) into {10, 5, 30, 15}.
RECT TCanvas::ToDevice(const TRect& r) const {
    return RECT{r.Left + FOrigin.X, r.Top + FOrigin.Y, r.Right + FOrigin.X, r.Bottom + FOrigin.Y};
}

// The clip is converted with the origin in force at this call, so SetOrigin must come first. A
// null Clip removes the canvas's own clip.
void TCanvas::SetClip(const TRect* Clip) {
    FHasClip = Clip != nullptr;
    if (Clip) FClip = ToDevice(*Clip);
}

// Returns nullptr when neither the DC nor the canvas clips, otherwise the intersection of
// whichever clips exist. The result lives in a per-thread static, so the pointer is valid only
// until the next call on the same thread.
const RECT* TCanvas::DeviceClip() const {
    static thread_local RECT combined;
    auto dc = LookupDC(FHandle);
    const bool dcClip = dc && dc->hasClip;
    if (!dcClip && !FHasClip) return nullptr;
    if (dcClip && FHasClip) combined = Intersect(dc->clip, FClip);
    else combined = dcClip ? dc->clip : FClip;
    return &combined;
}

// Invalidation covers the whole client area. It happens only for a window DC without its own clip
// and only on the GUI thread.
void TCanvas::Changed() {
    if (auto dc = LookupDC(FHandle)) {
        dc->drawn = true;
        // Drawing on a window outside WM_PAINT shows at once.
        if (dc->window && !dc->hasClip && IsGuiThread()) {
            RECT all;
            if (GetClientRect(dc->window, &all)) Driver().invalidate(dc->window, all);
        }
    }
    if (OnChange) OnChange(this);
}

// A clear brush fills nothing and does not call Changed.
void TCanvas::FillRect(const TRect& Rect) {
    auto target = Target();
    if (!target || FBrush->Style() == TBrushStyle::bsClear) return;
    RECT r = ToDevice(Rect);
    if (const RECT* clip = DeviceClip()) r = Intersect(r, *clip);
    FillSurface(*target, r, ColorToRGB(FBrush->Color()));
    Changed();
}

// The text's background is painted only with a solid brush. Clipping is the combined device clip
// alone.
void TCanvas::TextOut(int X, int Y, const std::string& Text) {
    auto target = Target();
    if (!target) return;
    Driver().textOut(*target, X + FOrigin.X, Y + FOrigin.Y, Text, SpecOf(*FFont), ColorToRGB(FFont->Color()),
                     FBrush->Style() == TBrushStyle::bsSolid, ColorToRGB(FBrush->Color()), DeviceClip());
    Changed();
}

// Rect narrows the clip further. With a solid brush the whole clipped rectangle is filled first,
// so the text itself is then drawn without a background.
void TCanvas::TextRect(const TRect& Rect, int X, int Y, const std::string& Text) {
    auto target = Target();
    if (!target) return;
    RECT clip = ToDevice(Rect);
    if (const RECT* outer = DeviceClip()) clip = Intersect(clip, *outer);
    if (FBrush->Style() == TBrushStyle::bsSolid) FillSurface(*target, clip, ColorToRGB(FBrush->Color()));
    Driver().textOut(*target, X + FOrigin.X, Y + FOrigin.Y, Text, SpecOf(*FFont), ColorToRGB(FFont->Color()), false, 0,
                     &clip);
    Changed();
}

SIZE TCanvas::TextExtent(const std::string& Text) { return Driver().textExtent(SpecOf(*FFont), Text); }
int TCanvas::TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
int TCanvas::TextHeight(const std::string& Text) { return TextExtent(Text).cy; }

// Scales by nearest pixel with integer division. With a 20-wide Dest and a 10-wide SourceRect,
// destination column 7 reads source column 7*10/20 = 3. Empty rectangles, or a missing target or
// source, draw nothing.
void TCanvas::CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect) {
    auto target = Target();
    auto from = Source ? Source->Target() : nullptr;
    if (!target || !from || Dest.Width() <= 0 || Dest.Height() <= 0 || SourceRect.Width() <= 0 ||
        SourceRect.Height() <= 0)
        return;
    const RECT d = ToDevice(Dest);
    const RECT s = Source->ToDevice(SourceRect);
    RECT visible = RECT{0, 0, target->width, target->height};
    if (const RECT* clip = DeviceClip()) visible = Intersect(visible, *clip);
    visible = Intersect(visible, d);
    // When copying within one surface, a snapshot keeps reads from seeing pixels this loop has
    // already overwritten.
    const Surface snapshot = target == from ? *from : Surface{};
    const Surface& src = target == from ? snapshot : *from;
    for (int y = visible.top; y < visible.bottom; ++y) {
        // The product is taken in long long so that large offsets times sizes cannot overflow int.
        const int sy = s.top + static_cast<int>((static_cast<long long>(y - d.top) * (s.bottom - s.top)) / (d.bottom - d.top));
        if (sy < 0 || sy >= src.height) continue;
        for (int x = visible.left; x < visible.right; ++x) {
            const int sx = s.left + static_cast<int>((static_cast<long long>(x - d.left) * (s.right - s.left)) / (d.right - d.left));
            if (sx < 0 || sx >= src.width) continue;
            // Source pixels outside the source surface are skipped, leaving the destination pixel
            // unchanged.
            target->row(y)[x] = src.pixels[static_cast<size_t>(sy) * src.width + sx];
        }
    }
    Changed();
}

// Draws at the graphic's own size, with its top-left at X, Y.
void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    Graphic->Draw(this, Rect(X, Y, X + Graphic->Width(), Y + Graphic->Height()));
}

// Returns -1 when there is no surface or the shifted point lies outside it.
TColor TCanvas::Pixels(int X, int Y) {
    auto target = Target();
    const int x = X + FOrigin.X, y = Y + FOrigin.Y;
    if (!target || !target->contains(x, y)) return -1;
    return static_cast<TColor>(ColorRefOf(target->row(y)[x]));
}

void TCanvas::SetPixel(int X, int Y, TColor Color) {
    auto target = Target();
    const int x = X + FOrigin.X, y = Y + FOrigin.Y;
    if (!target || !target->contains(x, y)) return;
    target->row(y)[x] = ArgbOf(ColorToRGB(Color));
    Changed();
}

// ---- TBitmap --------------------------------------------------------------------

TBitmap::TBitmap() : FSurface(std::make_shared<pellumo::win32::Surface>()), FHandle(CreateBitmapOnSurface(FSurface)) {}

// The canvas goes first because it refers to the memory DC. The DC is deleted before the bitmap
// handle that is selected into it.
TBitmap::~TBitmap() {
    FCanvas.reset();
    if (FCanvasDC) DeleteDC(FCanvasDC);
    DeleteObject(FHandle);
}

// The pixels are copied into this bitmap's own surface, so the two bitmaps do not share pixels
// afterwards. A null source empties the bitmap.
void TBitmap::Assign(TPersistent* Source) {
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        if (b == this) return;
        *FSurface = *b->FSurface;
        FPixelFormat = b->FPixelFormat;
        FAlpha = b->FAlpha;
        Changed();
        return;
    }
    if (!Source) {
        Dormant();
        return;
    }
    TGraphic::Assign(Source);
}

int TBitmap::Width() const { return FSurface->width; }
int TBitmap::Height() const { return FSurface->height; }

// Negative sizes become 0. An unchanged size returns without clearing the opacity or firing
// Changed.
void TBitmap::SetSize(int AWidth, int AHeight) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth == Width() && AHeight == Height()) return;
    FAlpha.clear();
    FSurface->resize(AWidth, AHeight, 0xFFFFFFFFu);
    Changed();
}

// pfDevice is stored as 32 bits per pixel. The surface is not resized and Changed is not fired.
void TBitmap::SetPixelFormat(TPixelFormat Value) {
    FPixelFormat = Value;
    FSurface->bitsPerPixel = Value == TPixelFormat::pf8bit ? 8 : Value == TPixelFormat::pf24bit ? 24 : 32;
}

// The canvas is created on first use, on a memory DC with this bitmap's handle selected into it,
// so canvas drawing lands on FSurface.
TCanvas* TBitmap::Canvas() {
    if (!FCanvas) {
        FCanvasDC = CreateCompatibleDC(nullptr);
        SelectObject(FCanvasDC, FHandle);
        FCanvas = std::make_unique<TCanvas>();
        FCanvas->SetHandle(FCanvasDC);
        FCanvas->OnChange = [this](TObject*) {
            FAlpha.clear();  // drawn on: no longer the picture as read
            Changed();
        };
    }
    return FCanvas.get();
}

// Copies through the bitmap's own canvas, creating it if needed, scaled to Rect.
void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (!ACanvas || Empty()) return;
    ACanvas->CopyRect(Rect, Canvas(), vcl::Rect(0, 0, Width(), Height()));
}

// The file is read into a local surface first, so a failed read throws and leaves the bitmap as it
// was.
void TBitmap::LoadFromFile(const std::string& FileName) {
    pellumo::win32::Surface loaded;
    if (!Driver().loadImage(FileName, loaded)) throw EInvalidGraphic("Cannot load the picture " + FileName);
    *FSurface = std::move(loaded);
    FPixelFormat = FSurface->bitsPerPixel == 8 ? TPixelFormat::pf8bit
                   : FSurface->bitsPerPixel == 24 ? TPixelFormat::pf24bit : TPixelFormat::pf32bit;
    FAlpha.clear();
    // Changed fires before the opacity is filled in below.
    Changed();
    // The bitmap's own pixels are opaque; a picture with transparency keeps
    // it here for DrawTransparent.
    pellumo::win32::Surface withAlpha;
    // Opacity is kept only for 32-bit pictures whose second read matches the bitmap's size.
    // Otherwise FAlpha stays empty and the bitmap counts as opaque.
    if (FSurface->bitsPerPixel != 32 || !Driver().loadPicture(FileName, withAlpha) ||
        withAlpha.width != Width() || withAlpha.height != Height())
        return;
    FAlpha.reserve(withAlpha.pixels.size());
    for (uint32_t argb : withAlpha.pixels) FAlpha.push_back(static_cast<uint8_t>(argb >> 24));
}

// Rect is in the target canvas's coordinates, and Pixels and SetPixel add that canvas's origin.
// Pixels are sampled by nearest neighbour. For example, a 4-wide bitmap drawn 8 wide maps column 5
// to 5*4/8 = 2.
void TBitmap::DrawTransparent(TCanvas* ACanvas, const TRect& Rect) {
    if (!ACanvas || Empty() || Rect.Width() <= 0 || Rect.Height() <= 0) return;
    const pellumo::win32::Surface& source = *FSurface;
    const bool alpha = FAlpha.size() == source.pixels.size();
    // The key colour is the bottom-left pixel: row Height() - 1, column 0.
    const uint32_t keyed = source.pixels[static_cast<size_t>(Height() - 1) * Width()] & 0xFFFFFFu;
    for (int y = 0; y < Rect.Height(); ++y) {
        const int sy = y * Height() / Rect.Height();
        for (int x = 0; x < Rect.Width(); ++x) {
            const size_t at = static_cast<size_t>(sy) * Width() + x * Width() / Rect.Width();
            const uint32_t rgb = source.pixels[at] & 0xFFFFFFu;
            // Per-pixel opacity is used when it covers every pixel. Otherwise a pixel matching the
            // key is fully transparent and every other pixel is opaque.
            const int opacity = alpha ? FAlpha[at] : rgb == keyed ? 0 : 255;
            if (opacity == 0) continue;
            const int dx = Rect.Left + x, dy = Rect.Top + y;
            COLORREF colour = pellumo::win32::ColorRefOf(rgb);
            if (opacity < 255) {
                const COLORREF under = static_cast<COLORREF>(ACanvas->Pixels(dx, dy));
                // Rounds to nearest. For example, opacity 128 with 255 over 0 gives (32640 + 127)
                // / 255 = 128.
                auto mix = [&](int over, int below) { return (over * opacity + below * (255 - opacity) + 127) / 255; };
                colour = RGB(mix(GetRValue(colour), GetRValue(under)), mix(GetGValue(colour), GetGValue(under)),
                             mix(GetBValue(colour), GetBValue(under)));
            }
            ACanvas->SetPixel(dx, dy, static_cast<TColor>(colour));
        }
    }
}

// ---- TPicture ------------------------------------------------------------------

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// An icon, when present, takes precedence over the bitmap.
TGraphic* TPicture::Graphic() const {
    if (FIcon) return FIcon.get();
    return FBitmap.get();
}

// Asking for the bitmap drops any icon without firing Changed. A new bitmap forwards its changes
// to the picture.
TBitmap* TPicture::Bitmap() {
    FIcon.reset();
    if (!FBitmap) {
        FBitmap = std::make_unique<TBitmap>();
        FBitmap->OnChange = [this](TObject*) { Changed(); };
    }
    return FBitmap.get();
}

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

// Copying another picture's icon goes through the icon branch below. Copying its bitmap goes
// through Bitmap(). A picture holding neither empties this one's bitmap.
void TPicture::Assign(TPersistent* Source) {
    if (auto* p = dynamic_cast<TPicture*>(Source)) {
        if (p->FIcon) {
            Assign(p->FIcon.get());
            return;
        }
        if (p->FBitmap) Bitmap()->Assign(p->FBitmap.get());
        else if (FBitmap) FBitmap->Dormant();
        return;
    }
    if (auto* icon = dynamic_cast<TIcon*>(Source)) {
        // The copy is made before the bitmap is released, so an icon that fails to copy leaves the
        // picture as it was.
        auto copy = std::make_unique<TIcon>();
        copy->Assign(icon);
        FBitmap.reset();
        FIcon = std::move(copy);
        Changed();
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        Bitmap()->Assign(b);
        return;
    }
    // A null source drops the icon, firing Changed only if there was one, and empties the bitmap
    // while keeping its object.
    if (!Source) {
        if (FIcon) {
            FIcon.reset();
            Changed();
        }
        if (FBitmap) FBitmap->Dormant();
        return;
    }
    TPersistent::Assign(Source);
}

// Loading always goes to the bitmap, so any icon is dropped first.
void TPicture::LoadFromFile(const std::string& FileName) { Bitmap()->LoadFromFile(FileName); }

}  // namespace vcl
