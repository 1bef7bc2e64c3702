#include "vcl/Icons.h"

#include "win32/driver/QtTray.h"
#include "win32/icon.h"

using namespace pellumo::win32;

namespace vcl {

TIcon::~TIcon() {
    if (FHandle) DestroyIcon(FHandle);
}

// Another icon, or nil for none; reports even when the picture is the same.
void TIcon::Assign(TPersistent* Source) {
    auto* icon = dynamic_cast<TIcon*>(Source);
    if (Source && !icon) {
        TGraphic::Assign(Source);
        return;
    }
    if (icon == this) return;
    HICON copy = icon && icon->FHandle ? CopyIcon(icon->FHandle) : nullptr;
    if (FHandle) DestroyIcon(FHandle);
    FHandle = copy;
    Changed();
}

int TIcon::Width() const {
    auto pixels = IconSurface(FHandle);
    return pixels ? pixels->width : 0;
}

int TIcon::Height() const {
    auto pixels = IconSurface(FHandle);
    return pixels ? pixels->height : 0;
}

void TIcon::SetHandle(HICON Value) {
    if (Value == FHandle) return;
    if (FHandle) DestroyIcon(FHandle);
    FHandle = Value;
    Changed();
}

void TIcon::LoadFromFile(const std::string& FileName) {
    Surface pixels;
    if (!LoadIconPicture(FileName, pixels) || pixels.width == 0) throw EInvalidGraphic("Invalid icon: " + FileName);
    SetHandle(CreateIconFromSurface(pixels));
}

// Drawn over what is there: transparent pixels leave the canvas as it is.
void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect) {
    auto pixels = IconSurface(FHandle);
    if (!pixels || !ACanvas || Rect.Width() <= 0 || Rect.Height() <= 0) return;
    for (int y = 0; y < Rect.Height(); ++y) {
        const int sy = y * pixels->height / Rect.Height();
        for (int x = 0; x < Rect.Width(); ++x) {
            const int sx = x * pixels->width / Rect.Width();
            const uint32_t argb = pixels->pixels[static_cast<size_t>(sy) * pixels->width + sx];
            if ((argb >> 24) >= 0x80) ACanvas->SetPixel(Rect.Left + x, Rect.Top + y, static_cast<TColor>(ColorRefOf(argb)));
        }
    }
}

}  // namespace vcl
