/*
 * Polls a TFilterGraph on a timer owned by the bar, updating the range, the thumb and OnTimer, and
 * seeks the graph when the user drags the thumb.
 */
#include "dshow/DSTrackBar.h"

#include <algorithm>

namespace dspack {

TDSTrackBar::TDSTrackBar(vcl::TComponent* AOwner) : vcl::TTrackBar(AOwner), FTimer(new vcl::TTimer(this)) {
    FTimer->SetInterval(1000);
    FTimer->SetEnabled(FEnabled);
    FTimer->SetOnTimer([this](vcl::TObject* Sender) { TimerTimer(Sender); });
}

TDSTrackBar::~TDSTrackBar() = default;

UINT TDSTrackBar::TimerInterval() const { return FTimer->Interval(); }

void TDSTrackBar::SetTimerInterval(UINT Value) { FTimer->SetInterval(Value); }

void TDSTrackBar::SetEnabled(bool Value) {
    vcl::TTrackBar::SetEnabled(Value);
    // Keeps polling in step with the control's enabled state.
    FTimer->SetEnabled(Value);
}

void TDSTrackBar::TimerTimer(vcl::TObject*) {
    if (!FFilterGraph || !FFilterGraph->Active()) return;
    // Clamped so the uint32_t casts for OnTimer cannot wrap negative readings.
    const int current = std::max(FFilterGraph->Position(), 0);
    const int stop = std::max(FFilterGraph->StopPosition(), 0);
    SetMax(stop);
    // Skipped while the user drags, so the timer does not fight the thumb.
    if (!Tracking()) SetPosition(current);
    if (OnTimer) OnTimer(this, static_cast<uint32_t>(current), static_cast<uint32_t>(stop));
}

// The user moved the thumb: the graph goes there.
void TDSTrackBar::Tracked() {
    if (FFilterGraph && FFilterGraph->Active()) FFilterGraph->SetPosition(Position());
}

}  // namespace dspack
