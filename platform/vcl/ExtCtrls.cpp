/*
 * Implements three controls. TImage draws its owned picture at its origin, centred or stretched,
 * and repaints or resizes itself whenever the picture reports a change. TShape fills its bounds
 * with its brush, outlines them with its pen, and repaints when either changes. TTimer runs its
 * OnTimer handler through a system timer: each live timer id is recorded in one map guarded by one
 * lock, the static callback finds the object through it, and every property change rebuilds that
 * entry.
 */
#include "vcl/ExtCtrls.h"

#include <mutex>
#include <unordered_map>

namespace vcl {

// ---- TImage ------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
    FWidth = 105;
    FHeight = 105;
    FPicture->OnChange = [this](TObject* Sender) { PictureChanged(Sender); };
}

TImage::~TImage() = default;

TCanvas* TImage::Canvas() {
    TBitmap* bitmap = FPicture->Bitmap();
    // An empty picture is sized to the control first, so a new image (105 by 105) still gives a
    // canvas to draw on.
    if (bitmap->Empty()) bitmap->SetSize(FWidth, FHeight);
    return bitmap->Canvas();
}

void TImage::SetAutoSize(bool Value) {
    FAutoSize = Value;
    PictureChanged(this);
}

void TImage::PictureChanged(TObject*) {
    // A picture with no width or height leaves the bounds as they are; the position never changes.
    if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
        SetBounds(FLeft, FTop, FPicture->Width(), FPicture->Height());
    Invalidate();
}

void TImage::Paint() {
    TGraphic* graphic = FPicture->Graphic();
    if (!graphic || graphic->Empty()) return;
    TRect dest = Rect(0, 0, graphic->Width(), graphic->Height());
    if (Stretch) {
        dest = ClientRect();
    } else if (Center) {
        // Integer halves: a 50-wide picture in a 105-wide image gives x = 27, so dest spans 27 to
        // 77.
        const int x = (FWidth - graphic->Width()) / 2, y = (FHeight - graphic->Height()) / 2;
        dest = Rect(x, y, x + graphic->Width(), y + graphic->Height());
    }
    // A transparent image shows what lies under it through the picture's
    // transparent parts (an icon is always drawn so).
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic); bitmap && Transparent)
        bitmap->DrawTransparent(TGraphicControl::Canvas(), dest);
    else
        graphic->Draw(TGraphicControl::Canvas(), dest);
}

// ---- TShape ------------------------------------------------------------------------

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {
    SetBounds(0, 0, 65, 65);
    FBrush->OnChange = [this](TObject*) { Invalidate(); };
    FPen->OnChange = [this](TObject*) { Invalidate(); };
}

TShape::~TShape() = default;

void TShape::Paint() {
    TCanvas* canvas = TGraphicControl::Canvas();
    if (FWidth <= 0 || FHeight <= 0) return;
    // Other brush styles leave the inside unpainted.
    if (FBrush->Style() == TBrushStyle::bsSolid) {
        canvas->Brush()->SetColor(FBrush->Color());
        canvas->FillRect(Rect(0, 0, FWidth, FHeight));
    }
    // The outline: four 1-pixel bands in the pen's colour.
    canvas->Brush()->SetColor(FPen->Color());
    canvas->FillRect(Rect(0, 0, FWidth, 1));
    canvas->FillRect(Rect(0, FHeight - 1, FWidth, FHeight));
    canvas->FillRect(Rect(0, 0, 1, FHeight));
    canvas->FillRect(Rect(FWidth - 1, 0, FWidth, FHeight));
}

// ---- TTimer ------------------------------------------------------------------------

namespace {

std::mutex timersLock;
std::unordered_map<uintptr_t, TTimer*> timers;

}  // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

// Disabling first makes UpdateTimer kill the timer and drop its map entry, so the callback can no
// longer reach a destroyed object.
TTimer::~TTimer() {
    FEnabled = false;
    UpdateTimer();
}

void TTimer::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(UINT Value) {
    if (Value == FInterval) return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
    FOnTimer = std::move(Value);
    UpdateTimer();
}

// The timer runs while it is enabled, has an interval and a handler; every
// change starts the interval afresh.
void TTimer::UpdateTimer() {
    if (FTimerId) {
        KillTimer(nullptr, FTimerId);
        std::lock_guard<std::mutex> guard(timersLock);
        timers.erase(FTimerId);
        FTimerId = 0;
    }
    // Changing the interval from 1000 to 500 kills the old id above and starts a new 500 ms timer
    // here.
    if (!FEnabled || FInterval == 0 || !FOnTimer) return;
    FTimerId = SetTimer(nullptr, 0, FInterval, TimerProc);
    if (!FTimerId) throw EOutOfResources("Not enough timers available");
    std::lock_guard<std::mutex> guard(timersLock);
    timers[FTimerId] = this;
}

void TTimer::TimerProc(HWND, UINT, uintptr_t id, DWORD) {
    TTimer* timer;
    {
        std::lock_guard<std::mutex> guard(timersLock);
        auto it = timers.find(id);
        if (it == timers.end()) return;
        timer = it->second;
    }
    TNotifyEvent handler = timer->FOnTimer;
    if (handler) handler(timer);
}

}  // namespace vcl
