// The filter graph manager: filters and their connections, rendering, the
// run/pause/stop states with a streaming thread of its own, and seeking.
#pragma once

#include "dshow/Filters.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pellumo::dshow {

SimPin* AsSimPin(IPin* pin);
SimFilter* AsSimFilter(IBaseFilter* filter);

class FilterGraphManager final : public IGraphBuilder, public IMediaControl, public IMediaSeeking {
public:
    FilterGraphManager() = default;
    ~FilterGraphManager();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override;
    HRESULT RemoveFilter(IBaseFilter* filter) override;
    HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) override;
    HRESULT Connect(IPin* output, IPin* input) override;
    HRESULT Render(IPin* output) override;
    HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) override;

    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(LONG milliseconds, OAFilterState* state) override;

    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetStopPosition(LONGLONG* stop) override;
    HRESULT GetCurrentPosition(LONGLONG* current) override;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;

    // Stops, breaks every connection and removes every filter not in keep.
    void Clear(const std::vector<IBaseFilter*>& keep);
    std::vector<SimFilter*> Filters();
    // Takes a filter out whatever the state (a stopped graph first); no configured failure applies.
    void Evict(IBaseFilter* filter);

    // A filter that cannot go on (a write the disk refused) reports it here,
    // from its streaming thread, as the graph's error-abort event.
    void ErrorAbort(HRESULT result);
    void SetErrorAbortHandler(std::function<void(HRESULT)> handler);

private:
    HRESULT AddInternal(SimFilter* filter, const std::wstring& name);
    void RemoveInternal(SimFilter* filter);
    HRESULT RenderOutput(SimPin* output, bool topLevel);
    HRESULT PrepareAll();
    void UnprepareAll();
    void StartStreaming();
    void StopStreaming();
    void StreamLoop(std::vector<SimFilter*> sources);
    WavSource* Seekable();

    std::atomic<ULONG> FRefCount{1};
    std::recursive_mutex FLock;
    std::vector<SimFilter*> FFilters;  // each holds a reference
    std::vector<SimFilter*> FPrepared;  // downstream first
    FILTER_STATE FState = State_Stopped;

    std::thread FStreamer;
    std::mutex FWakeLock;
    std::condition_variable FWake;
    bool FStopRequested = false;

    std::mutex FEventLock;
    std::function<void(HRESULT)> FOnErrorAbort;
};

class CaptureGraphBuilder final : public ICaptureGraphBuilder2 {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT SetFiltergraph(IGraphBuilder* graph) override;
    HRESULT GetFiltergraph(IGraphBuilder** graph) override;
    HRESULT FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID riid,
                          void** ppv) override;

private:
    std::atomic<ULONG> FRefCount{1};
    ComPtr<IGraphBuilder> FGraph;
};

}  // namespace pellumo::dshow
