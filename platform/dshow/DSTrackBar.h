// TDSTrackBar: a track bar bound to a filter graph. While enabled it reads
// the graph's current and stop positions every TimerInterval, moves its thumb
// and reports both positions in milliseconds through OnTimer; moving the
// thumb seeks the graph.
#pragma once

#include "dshow/DSPack.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"

#include <cstdint>
#include <functional>

namespace dspack {

using TTimerEvent = std::function<void(vcl::TObject* Sender, uint32_t CurrentPos, uint32_t StopPos)>;

class TDSTrackBar : public vcl::TTrackBar {
public:
    explicit TDSTrackBar(vcl::TComponent* AOwner);
    ~TDSTrackBar() override;

    TFilterGraph* FilterGraph() const { return FFilterGraph; }
    void SetFilterGraph(TFilterGraph* Value) { FFilterGraph = Value; }
    UINT TimerInterval() const;
    void SetTimerInterval(UINT Value);
    void SetEnabled(bool Value) override;

    TTimerEvent OnTimer;

    // One tick of the position timer: reads the graph, moves the thumb
    // (not while the user holds it) and runs OnTimer.
    void TimerTimer(vcl::TObject* Sender);

protected:
    void Tracked() override;

private:
    TFilterGraph* FFilterGraph = nullptr;
    vcl::TTimer* FTimer;
};

}  // namespace dspack
