// TFilterGraph, TBaseFilter and TFilter.
#include "dshow/DSPack.h"
#include "dshow/FilterGraph.h"
#include "dshow/Text.h"
#include "win32/window.h"

#include <algorithm>

using pellumo::dshow::CaptureGraphBuilder;
using pellumo::dshow::FilterGraphManager;

namespace dspack {

// ---- TFilterGraph ---------------------------------------------------------------------

TFilterGraph::TFilterGraph(vcl::TComponent* AOwner) : FOwner(AOwner) {}

// Cleared first, so an error-abort task already queued for the GUI thread sees false and skips
// this object; the task's own copy of the shared_ptr keeps the flag readable.
TFilterGraph::~TFilterGraph() {
    *FAlive = false;
    SetActive(false);
    // Set directly, not through SetFilterGraph, so no Detach runs and a later ~TFilter of a
    // surviving component does not reach back into this graph.
    for (TFilter* filter : std::vector<TFilter*>(FFilters)) filter->FGraph = nullptr;
}

// Activation creates the manager (and in gmCapture the builder) before any filter joins, since
// TFilter::Join returns early while FGraph is null.
void TFilterGraph::SetActive(bool value) {
    if (value == Active()) return;
    if (value) {
        FGraph = new FilterGraphManager();
        // The event is raised on the streaming thread and handled on the GUI thread.
        FGraph->SetErrorAbortHandler([this, alive = FAlive](HRESULT result) {
            pellumo::win32::RunOnGuiThread([this, alive, result] {
                if (*alive && OnGraphErrorAbort) OnGraphErrorAbort(this, result);
            });
        });
        if (FMode == gmCapture) {
            FBuilder = ComPtr<ICaptureGraphBuilder2>::Attach(new CaptureGraphBuilder());
            FBuilder->SetFiltergraph(FGraph);
        }
        for (TFilter* filter : FFilters) filter->Join();
    } else {
        // An empty keep list, so every filter goes; components stay in FFilters and rejoin at the
        // next activation.
        FGraph->Clear({});
        for (TFilter* filter : FFilters) filter->FFilter.Reset();
        FBuilder.Reset();
        // FGraph is nulled before Release, so Active() is already false.
        std::exchange(FGraph, nullptr)->Release();
    }
}

// The output is cleared first, so every later failure leaves nil. ICaptureGraphBuilder2 is
// answered only after a gmCapture activation; every other IID goes to the manager.
HRESULT TFilterGraph::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!FGraph) return E_NOINTERFACE;
    if (riid == IID_ICaptureGraphBuilder2) {
        if (!FBuilder) return E_NOINTERFACE;
        return FBuilder->QueryInterface(riid, ppv);
    }
    return FGraph->QueryInterface(riid, ppv);
}

// Any success code counts here, while Pause and Stop count only S_OK.
bool TFilterGraph::Play() { return FGraph && SUCCEEDED(FGraph->Run()); }

bool TFilterGraph::Pause() { return FGraph && FGraph->Pause() == S_OK; }

bool TFilterGraph::Stop() { return FGraph && FGraph->Stop() == S_OK; }

void TFilterGraph::ClearGraph() {
    if (!FGraph) return;
    std::vector<IBaseFilter*> keep;
    for (TFilter* filter : FFilters)
        if (filter->Filter()) keep.push_back(filter->Filter());
    FGraph->Clear(keep);
}

HRESULT TFilterGraph::RenderFile(const std::wstring& fileName) {
    if (!FGraph) return E_UNEXPECTED;
    return FGraph->RenderFile(fileName.c_str(), nullptr);
}

// Seeking units are 100 ns, so 50000000 becomes 5000 ms; an inactive graph or a failing call gives
// 0.
int TFilterGraph::Duration() {
    LONGLONG value = 0;
    return FGraph && SUCCEEDED(FGraph->GetDuration(&value)) ? static_cast<int>(value / 10000) : 0;
}

int TFilterGraph::Position() {
    LONGLONG value = 0;
    return FGraph && SUCCEEDED(FGraph->GetCurrentPosition(&value)) ? static_cast<int>(value / 10000) : 0;
}

void TFilterGraph::SetPosition(int milliseconds) {
    if (!FGraph) return;
    // Widened before multiplying: 300000 ms is 3000000000 units, beyond a 32-bit int.
    LONGLONG value = static_cast<LONGLONG>(milliseconds) * 10000;
    FGraph->SetPositions(&value, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

int TFilterGraph::StopPosition() {
    LONGLONG value = 0;
    return FGraph && SUCCEEDED(FGraph->GetStopPosition(&value)) ? static_cast<int>(value / 10000) : 0;
}

// The result of GetState is not checked; the State_Stopped default makes a failed call read as
// gsStopped.
TGraphState TFilterGraph::State() {
    if (!FGraph) return gsUninitialized;
    OAFilterState state = State_Stopped;
    FGraph->GetState(0, &state);
    return state == State_Running ? gsPlaying : state == State_Paused ? gsPaused : gsStopped;
}

void TFilterGraph::Attach(TFilter* filter) {
    FFilters.push_back(filter);
    filter->Join();
}

void TFilterGraph::Detach(TFilter* filter) {
    filter->Leave();
    FFilters.erase(std::remove(FFilters.begin(), FFilters.end(), filter), FFilters.end());
}

// ---- TBaseFilter ------------------------------------------------------------------------

void TBaseFilter::SetMoniker(IMoniker* moniker) {
    FMoniker = moniker;
    // Leave comes first because Join does nothing while a filter is held; on an inactive graph the
    // moniker is just stored for the next activation.
    if (FOwner->FGraph && FOwner->FGraph->Active()) {
        FOwner->Leave();
        FOwner->Join();
    }
}

// ---- TFilter ----------------------------------------------------------------------------

TFilter::TFilter(vcl::TComponent* AOwner) : FOwner(AOwner) {}

TFilter::~TFilter() { SetFilterGraph(nullptr); }

void TFilter::SetFilterGraph(TFilterGraph* graph) {
    if (graph == FGraph) return;
    if (FGraph) FGraph->Detach(this);
    FGraph = graph;
    if (FGraph) FGraph->Attach(this);
}

void TFilter::Join() {
    // The held-filter check keeps a repeated Join from adding the same filter twice.
    if (!FGraph || !FGraph->FGraph || FFilter || !FBaseFilter.Moniker()) return;
    if (FAILED(FBaseFilter.Moniker()->BindToObject(nullptr, nullptr, IID_IBaseFilter, FFilter.OutVoid()))) return;
    // A renamed duplicate is a success code, so the filter is kept; on a real failure it is
    // dropped, so the component never holds a filter outside the graph.
    if (FAILED(FGraph->FGraph->AddFilter(FFilter.Get(), pellumo::dshow::Utf8ToWide(FName).c_str()))) FFilter.Reset();
}

void TFilter::Leave() {
    if (FFilter && FGraph && FGraph->FGraph) FGraph->FGraph->Evict(FFilter.Get());
    FFilter.Reset();
}

HRESULT TFilter::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!FFilter) return E_NOINTERFACE;
    return FFilter->QueryInterface(riid, ppv);
}

}  // namespace dspack
