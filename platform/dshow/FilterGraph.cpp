// The filter graph manager, the capture graph builder and object creation.
#include "dshow/FilterGraph.h"
#include "dshow/Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace pellumo::dshow {

// dynamic_cast gives null for pins and filters not made by this code. Callers turn that null into
// E_INVALIDARG, E_POINTER or VFW_E_NOT_FOUND.
SimPin* AsSimPin(IPin* pin) { return dynamic_cast<SimPin*>(pin); }
SimFilter* AsSimFilter(IBaseFilter* filter) { return dynamic_cast<SimFilter*>(filter); }

namespace {

bool IsAnalog(MediaKind kind) { return kind == MediaKind::AnalogVideo || kind == MediaKind::AnalogAudio; }

// A configured success code is answered in place of S_OK once the work is done.
HRESULT Outcome(HRESULT fault, HRESULT result) { return fault != S_OK && SUCCEEDED(result) ? fault : result; }

// Every connection is set on both ends at once, and that is why RemoveInternal and Clear clear
// both ends.
void Link(SimPin* output, SimPin* input) {
    output->peer = input;
    input->peer = output;
}

// Sound goes out a device period at a time: a shorter tick would only wake
// the process more often for the same sound.
constexpr auto kStreamTick = std::chrono::milliseconds(audio::PcmOutput::kPeriodMs);

}  // namespace

// ---- lifetime and interfaces --------------------------------------------------------------

FilterGraphManager::~FilterGraphManager() {
    // The streaming thread is joined before filters are unprepared. Links and back-pointers are
    // cut before the graph drops its references, so a filter that outlives the graph does not
    // point into it.
    StopStreaming();
    UnprepareAll();
    for (SimFilter* filter : FFilters) {
        for (auto& pin : filter->pins) pin->peer = nullptr;
        filter->graph = nullptr;
        filter->Release();
    }
}

HRESULT FilterGraphManager::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // IGraphBuilder derives from IFilterGraph, so one pointer answers all three IDs.
    if (riid == IID_IUnknown || riid == IID_IFilterGraph || riid == IID_IGraphBuilder) {
        *ppv = static_cast<IGraphBuilder*>(this);
    } else if (riid == IID_IMediaControl) {
        *ppv = static_cast<IMediaControl*>(this);
    } else if (riid == IID_IMediaSeeking) {
        *ppv = static_cast<IMediaSeeking*>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG FilterGraphManager::AddRef() { return ++FRefCount; }

ULONG FilterGraphManager::Release() {
    const ULONG count = --FRefCount;
    if (count == 0) delete this;
    return count;
}

std::vector<SimFilter*> FilterGraphManager::Filters() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // Returns a copy taken under the lock, so callers can iterate over it while the graph changes.
    return FFilters;
}

// ---- filters ------------------------------------------------------------------------------

HRESULT FilterGraphManager::AddInternal(SimFilter* filter, const std::wstring& requested) {
    // A null or empty name becomes "Filter". Longer names are cut to 127 characters so they fit
    // FILTER_INFO. Callers hold FLock.
    std::wstring name = requested.empty() ? std::wstring(L"Filter") : requested.substr(0, 127);
    auto taken = [&](const std::wstring& candidate) {
        return std::any_of(FFilters.begin(), FFilters.end(), [&](SimFilter* f) { return f->name == candidate; });
    };
    HRESULT result = S_OK;
    if (taken(name)) {
        // Made unique the way the graph manager does: a number after the name.
        const std::wstring base = name.substr(0, 120);
        // Example: if "Tuner" is taken, the loop tries "Tuner 0001", then "Tuner 0002", and so on.
        // The base is cut to 120 characters so the five-character suffix keeps the result within
        // 127.
        for (int n = 1; taken(name); ++n) {
            wchar_t suffix[8];
            std::swprintf(suffix, 8, L" %04d", n);
            name = base + suffix;
        }
        // A renamed filter is still added, and the success code VFW_S_DUPLICATE_NAME tells the
        // caller that its name changed.
        result = VFW_S_DUPLICATE_NAME;
    }
    // This is the graph's own reference, which RemoveInternal or the destructor drops.
    filter->AddRef();
    filter->graph = this;
    filter->name = name;
    FFilters.push_back(filter);
    return result;
}

HRESULT FilterGraphManager::AddFilter(IBaseFilter* filter, LPCWSTR name) {
    SimFilter* sim = filter ? AsSimFilter(filter) : nullptr;
    // The fault check runs before any argument check and receives the filter's kind, or null.
    const HRESULT fault = CurrentCard()->Check("addfilter", {sim ? sim->Kind() : nullptr});
    if (FAILED(fault)) return fault;
    if (!filter) return E_POINTER;
    // The call refuses filters not made by this code, and filters that already sit in any graph.
    if (!sim || sim->graph) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return Outcome(fault, AddInternal(sim, name ? std::wstring(name) : std::wstring()));
}

// As a precondition, the filter must be in FFilters, because the find result is erased unchecked.
// It is also dropped from FPrepared so that UnprepareAll never touches it. Release comes last
// because it may delete the filter.
void FilterGraphManager::RemoveInternal(SimFilter* filter) {
    // Both ends of every connection that touches the filter go, half-made ones included.
    for (SimFilter* other : FFilters)
        for (auto& pin : other->pins)
            if (pin->peer && pin->peer->filter == filter) pin->peer = nullptr;
    for (auto& pin : filter->pins) pin->peer = nullptr;
    FFilters.erase(std::find(FFilters.begin(), FFilters.end(), filter));
    FPrepared.erase(std::remove(FPrepared.begin(), FPrepared.end(), filter), FPrepared.end());
    filter->graph = nullptr;
    filter->Release();
}

HRESULT FilterGraphManager::RemoveFilter(IBaseFilter* filter) {
    SimFilter* sim = filter ? AsSimFilter(filter) : nullptr;
    const HRESULT fault = CurrentCard()->Check("removefilter", {sim ? sim->Kind() : nullptr});
    if (FAILED(fault)) return fault;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (!sim || std::find(FFilters.begin(), FFilters.end(), sim) == FFilters.end()) return VFW_E_NOT_FOUND;
    // Removal is only allowed while stopped. Evict is the variant that stops the graph first.
    if (FState != State_Stopped) return VFW_E_NOT_STOPPED;
    RemoveInternal(sim);
    return fault;
}

// The name must match exactly, case included, and the caller receives a reference.
HRESULT FilterGraphManager::FindFilterByName(LPCWSTR name, IBaseFilter** filter) {
    if (!name || !filter) return E_POINTER;
    *filter = nullptr;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    for (SimFilter* f : FFilters) {
        if (f->name == name) {
            *filter = f;
            f->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

void FilterGraphManager::Clear(const std::vector<IBaseFilter*>& keep) {
    // Stop runs its own fault check and may fail. That is why the same teardown is repeated
    // unconditionally under the lock.
    Stop();
    std::lock_guard<std::recursive_mutex> guard(FLock);
    StopStreaming();
    UnprepareAll();
    FState = State_Stopped;
    for (SimFilter* filter : FFilters)
        for (auto& pin : filter->pins) pin->peer = nullptr;
    // The loop iterates over a copy because RemoveInternal erases from FFilters. Kept filters,
    // matched by pointer, stay in the graph but lose all their links.
    for (SimFilter* filter : std::vector<SimFilter*>(FFilters)) {
        const bool kept = std::any_of(keep.begin(), keep.end(),
                                      [&](IBaseFilter* k) { return k && AsSimFilter(k) == filter; });
        if (!kept) RemoveInternal(filter);
    }
}

void FilterGraphManager::Evict(IBaseFilter* filter) {
    SimFilter* sim = filter ? AsSimFilter(filter) : nullptr;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (!sim || std::find(FFilters.begin(), FFilters.end(), sim) == FFilters.end()) return;
    // Unlike RemoveFilter, this call never refuses and has no fault check. A graph that is running
    // or paused is stopped first.
    if (FState != State_Stopped) {
        StopStreaming();
        UnprepareAll();
        FState = State_Stopped;
    }
    RemoveInternal(sim);
}

// ---- connections --------------------------------------------------------------------------

HRESULT FilterGraphManager::Connect(IPin* output, IPin* input) {
    SimPin* out = output ? AsSimPin(output) : nullptr;
    SimPin* in = input ? AsSimPin(input) : nullptr;
    const HRESULT fault =
        CurrentCard()->Check("connect", {out ? out->filter->Kind() : nullptr, out ? out->index : -1});
    if (FAILED(fault)) return fault;
    if (!output || !input) return E_POINTER;
    if (!out || !in) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (out->filter->graph != this || in->filter->graph != this) return VFW_E_NOT_IN_GRAPH;
    if (out->dir != PINDIR_OUTPUT || in->dir != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
    if (FState != State_Stopped) return VFW_E_NOT_STOPPED;
    if (out->peer || in->peer) return VFW_E_ALREADY_CONNECTED;
    // Only a direct connection is made. Nothing is inserted between the pins, so the input filter
    // must accept the output's kind itself.
    if (!in->filter->Accepts(in, out->kind)) return VFW_E_CANNOT_CONNECT;
    Link(out, in);
    return fault;
}

HRESULT FilterGraphManager::RenderOutput(SimPin* output, bool topLevel) {
    SimPin* target = nullptr;
    // Picks the free accepting input on the filter with the lowest Stage above the output's stage.
    // Example: from stage 1, candidates at stages 3 and 2 both fit, and stage 2 wins. Equal or
    // lower stages are never chosen, so a chain only moves downstream.
    if (IsAnalog(output->kind)) {
        // The card's analog lines run tuner -> TV audio -> crossbar -> capture: the nearest stage down wins.
        int best = INT_MAX;
        for (SimFilter* filter : FFilters) {
            if (filter->Stage() <= output->filter->Stage() || filter->Stage() >= best) continue;
            for (auto& pin : filter->pins) {
                if (pin->dir == PINDIR_INPUT && !pin->peer && filter->Accepts(pin.get(), output->kind)) {
                    target = pin.get();
                    best = filter->Stage();
                    // Only the first free accepting input of that filter is taken.
                    break;
                }
            }
        }
    } else {
        // Filters in the graph that take the kind itself, then those that take anything.
        for (int pass = 0; pass < 2 && !target; ++pass) {
            for (SimFilter* filter : FFilters) {
                if (filter == output->filter || filter->TakesAnything() != (pass == 1)) continue;
                for (auto& pin : filter->pins)
                    if (!target && pin->dir == PINDIR_INPUT && !pin->peer && filter->Accepts(pin.get(), output->kind))
                        target = pin.get();
            }
        }
        if (!target && topLevel && output->kind == MediaKind::Audio) {
            // Only a top-level audio render adds a renderer. The graph's reference from
            // AddInternal keeps it alive after this Release. Its name may still gain a numbered
            // suffix.
            auto* renderer = new AudioRenderer();
            AddInternal(renderer, L"Default DirectSound Device");
            renderer->Release();
            target = renderer->FirstPin(PINDIR_INPUT);
        }
    }
    if (!target) return VFW_E_CANNOT_RENDER;
    Link(output, target);
    bool partial = false;
    // Rendering continues recursively through the target's free analog outputs. A failed stage
    // further down keeps the links already made and turns the result into VFW_S_PARTIAL_RENDER;
    // for example, tuner to TV audio succeeds but no crossbar is found.
    if (IsAnalog(output->kind)) {
        for (auto& pin : target->filter->pins)
            if (pin->dir == PINDIR_OUTPUT && !pin->peer && IsAnalog(pin->kind) && FAILED(RenderOutput(pin.get(), false)))
                partial = true;
    }
    return partial ? VFW_S_PARTIAL_RENDER : S_OK;
}

HRESULT FilterGraphManager::Render(IPin* output) {
    SimPin* out = output ? AsSimPin(output) : nullptr;
    const HRESULT fault = CurrentCard()->Check("render", {out ? out->filter->Kind() : nullptr, out ? out->index : -1});
    if (FAILED(fault)) return fault;
    if (!output) return E_POINTER;
    if (!out) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (out->filter->graph != this) return VFW_E_NOT_IN_GRAPH;
    if (out->dir != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
    if (FState != State_Stopped) return VFW_E_NOT_STOPPED;
    if (out->peer) return VFW_E_ALREADY_CONNECTED;
    return Outcome(fault, RenderOutput(out, true));
}

HRESULT FilterGraphManager::RenderFile(LPCWSTR file, LPCWSTR) {
    // The second argument, the playlist, is ignored.
    const HRESULT fault = CurrentCard()->Check("renderfile");
    if (FAILED(fault)) return fault;
    if (!file) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FState != State_Stopped) return VFW_E_NOT_STOPPED;
    const std::string path = WideToUtf8(file);
    // Non-blocking, so that a named pipe cannot hang the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A missing file maps to ERROR_FILE_NOT_FOUND, and every other open error goes through
    // HResultFromErrno.
    if (fd < 0) return errno == ENOENT ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : HResultFromErrno(errno);
    struct stat info {};
    // Only regular files pass. Directories, pipes and devices give VFW_E_UNKNOWN_FILE_TYPE.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return VFW_E_UNKNOWN_FILE_TYPE;
    }
    WavInfo wav;
    const HRESULT parsed = ParseWav(
        [fd](uint64_t offset, void* buffer, size_t size) {
            // A read counts only if it returns the full size, so a short read fails the parse.
            return ::pread(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
        },
        static_cast<uint64_t>(info.st_size), wav);
    if (FAILED(parsed)) {
        ::close(fd);
        return parsed;
    }
    // From here on, the descriptor belongs to the WavSource, and this function no longer closes
    // it.
    auto* source = new WavSource(fd, wav, file);
    AddInternal(source, file);
    source->Release();
    // The source's single output is pins[0]. It is rendered as top level, so audio with no sink
    // gets a default renderer.
    const HRESULT rendered = RenderOutput(source->pins[0].get(), true);
    if (FAILED(rendered)) {
        // After the Release above, the graph held the only reference known here, so removal may
        // delete the source.
        RemoveInternal(source);
        return rendered;
    }
    return Outcome(fault, S_OK);
}

// ---- states and streaming -------------------------------------------------------------------

HRESULT FilterGraphManager::PrepareAll() {
    // Downstream first, so that a writer is open before its feeder writes a header.
    std::vector<SimFilter*> order;
    std::vector<SimFilter*> left = FFilters;
    while (!left.empty()) {
        // Picks a filter none of whose linked outputs lead to a filter still waiting. Example: for
        // source → writer, the writer is picked first and the source next. If no filter qualifies,
        // the first one left is taken so the loop always ends.
        auto ready = std::find_if(left.begin(), left.end(), [&](SimFilter* f) {
            for (auto& pin : f->pins)
                if (pin->dir == PINDIR_OUTPUT && pin->Linked() &&
                    std::find(left.begin(), left.end(), pin->peer->filter) != left.end())
                    return false;
            return true;
        });
        if (ready == left.end()) ready = left.begin();
        order.push_back(*ready);
        left.erase(ready);
    }
    FPrepared.clear();
    for (SimFilter* filter : order) {
        const HRESULT hr = filter->Prepare();
        if (FAILED(hr)) {
            // Filters that were already prepared are unprepared in reverse order, and the failure
            // is returned.
            UnprepareAll();
            return hr;
        }
        filter->state = State_Paused;
        FPrepared.push_back(filter);
    }
    return S_OK;
}

void FilterGraphManager::UnprepareAll() {
    // Upstream first: the last header is written before the file closes.
    for (auto it = FPrepared.rbegin(); it != FPrepared.rend(); ++it) {
        (*it)->Unprepare();
        (*it)->state = State_Stopped;
    }
    // The list is emptied, so a second call does nothing.
    FPrepared.clear();
}

void FilterGraphManager::StartStreaming() {
    std::vector<SimFilter*> sources;
    // All filters share one start time. Only sources are pumped by the thread, and it receives its
    // own copy of the list.
    const auto now = Clock::now();
    for (SimFilter* filter : FFilters) {
        filter->StartStreaming(now);
        filter->state = State_Running;
        if (filter->IsSource()) sources.push_back(filter);
    }
    // The flag is reset before the thread starts, so a stop request left from the previous run
    // cannot end the new loop at once.
    FStopRequested = false;
    FStreamer = std::thread(&FilterGraphManager::StreamLoop, this, sources);
}

void FilterGraphManager::StopStreaming() {
    // With no thread running, nothing happens. In particular, filters' StopStreaming is not
    // called.
    if (!FStreamer.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(FWakeLock);
        // The flag is set under FWakeLock, so the waiting predicate cannot miss it between its
        // check and its wait.
        FStopRequested = true;
    }
    FWake.notify_all();
    // Interrupt reaches every filter before the join, while the thread may still be inside Pump.
    for (SimFilter* filter : FFilters) filter->Interrupt();
    FStreamer.join();
    // Renderers first: a source then learns what they played in the end.
    for (bool sources : {false, true}) {
        for (SimFilter* filter : FFilters) {
            if (filter->IsSource() != sources) continue;
            filter->StopStreaming();
            // Running filters become Paused and stay prepared. Stop unprepares them afterwards.
            if (filter->state == State_Running) filter->state = State_Paused;
        }
    }
}

void FilterGraphManager::StreamLoop(std::vector<SimFilter*> sources) {
    auto next = Clock::now();
    std::unique_lock<std::mutex> guard(FWakeLock);
    while (!FStopRequested) {
        // Advancing next by a fixed tick keeps a steady schedule, however long pumping takes.
        next += kStreamTick;
        // The wait ends early only on a stop request. The lock is released around Pump so
        // StopStreaming can set the flag without waiting for a pump to finish.
        if (FWake.wait_until(guard, next, [this] { return FStopRequested; })) break;
        guard.unlock();
        const auto now = Clock::now();
        for (SimFilter* source : sources) source->Pump(now);
        // Behind by far (a stalled machine): carry on from now rather than rush.
        if (now - next > 2 * kStreamTick) next = now;
        guard.lock();
    }
}

HRESULT FilterGraphManager::Run() {
    const HRESULT fault = CurrentCard()->Check("run");
    if (FAILED(fault)) return fault;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // Running again is a no-op. From Paused, only streaming starts. From Stopped, filters are
    // prepared first, and a failure leaves the graph stopped.
    if (FState == State_Running) return fault;
    if (FState == State_Stopped) {
        const HRESULT prepared = PrepareAll();
        if (FAILED(prepared)) return prepared;
    }
    StartStreaming();
    FState = State_Running;
    return fault;
}

HRESULT FilterGraphManager::Pause() {
    const HRESULT fault = CurrentCard()->Check("pause");
    if (FAILED(fault)) return fault;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FState == State_Stopped) {
        const HRESULT prepared = PrepareAll();
        if (FAILED(prepared)) return prepared;
    } else if (FState == State_Running) {
        // Streaming stops, but filters stay prepared, so a later Run only restarts streaming.
        StopStreaming();
    }
    FState = State_Paused;
    return fault;
}

HRESULT FilterGraphManager::Stop() {
    const HRESULT fault = CurrentCard()->Check("stop");
    if (FAILED(fault)) return fault;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    StopStreaming();
    UnprepareAll();
    FState = State_Stopped;
    return fault;
}

void FilterGraphManager::ErrorAbort(HRESULT result) {
    std::function<void(HRESULT)> handler;
    {
        std::lock_guard<std::mutex> guard(FEventLock);
        // The handler is copied under the lock and called outside it, so it can replace itself or
        // call into the graph without deadlocking on FEventLock.
        handler = FOnErrorAbort;
    }
    if (handler) handler(result);
}

void FilterGraphManager::SetErrorAbortHandler(std::function<void(HRESULT)> handler) {
    std::lock_guard<std::mutex> guard(FEventLock);
    FOnErrorAbort = std::move(handler);
}

// The timeout is ignored, because state changes here finish before the call returns.
HRESULT FilterGraphManager::GetState(LONG, OAFilterState* state) {
    if (!state) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    *state = FState;
    return S_OK;
}

// ---- seeking ----------------------------------------------------------------------------------

WavSource* FilterGraphManager::Seekable() {
    // The first WavSource in graph order answers all seeking calls. A graph with none answers
    // E_NOTIMPL.
    for (SimFilter* filter : FFilters)
        if (auto* source = dynamic_cast<WavSource*>(filter)) return source;
    return nullptr;
}

HRESULT FilterGraphManager::GetDuration(LONGLONG* duration) {
    if (!duration) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    WavSource* source = Seekable();
    if (!source) return E_NOTIMPL;
    *duration = source->Duration();
    return S_OK;
}

HRESULT FilterGraphManager::GetStopPosition(LONGLONG* stop) {
    if (!stop) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    WavSource* source = Seekable();
    if (!source) return E_NOTIMPL;
    *stop = source->StopPosition();
    return S_OK;
}

HRESULT FilterGraphManager::GetCurrentPosition(LONGLONG* current) {
    if (!current) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    WavSource* source = Seekable();
    if (!source) return E_NOTIMPL;
    *current = source->Position();
    return S_OK;
}

HRESULT FilterGraphManager::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    WavSource* source = Seekable();
    if (!source) return E_NOTIMPL;
    // A seek while running flushes the stream: what the renderer still held
    // of the old place is not heard after the new one.
    const bool running = FStreamer.joinable();
    if (running) StopStreaming();
    const HRESULT hr = source->SetPositions(current, currentFlags, stop, stopFlags);
    // Restarting gives every filter a fresh start time from the new position.
    if (running) StartStreaming();
    return hr;
}

// ---- capture graph builder ------------------------------------------------------------------

HRESULT CaptureGraphBuilder::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ICaptureGraphBuilder2) {
        *ppv = static_cast<ICaptureGraphBuilder2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CaptureGraphBuilder::AddRef() { return ++FRefCount; }

ULONG CaptureGraphBuilder::Release() {
    const ULONG count = --FRefCount;
    if (count == 0) delete this;
    return count;
}

HRESULT CaptureGraphBuilder::SetFiltergraph(IGraphBuilder* graph) {
    if (!graph) return E_POINTER;
    // Only one graph may ever be set. A second call fails even if it passes the same graph.
    if (FGraph) return E_UNEXPECTED;
    FGraph = graph;
    return S_OK;
}

HRESULT CaptureGraphBuilder::GetFiltergraph(IGraphBuilder** graph) {
    if (!graph) return E_POINTER;
    *graph = FGraph.Get();
    if (!*graph) return E_UNEXPECTED;
    // The caller receives its own reference.
    FGraph->AddRef();
    return S_OK;
}

HRESULT CaptureGraphBuilder::FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID riid,
                                           void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // One fault check covers the whole search. The per-filter lookups below use QueryDirect, which
    // skips it.
    const HRESULT fault = CurrentCard()->Check("findinterface", {nullptr, -1, -1, -1, IidName(riid)});
    if (FAILED(fault)) return fault;
    SimFilter* start = filter ? AsSimFilter(filter) : nullptr;
    if (!start) return E_POINTER;

    const bool upOnly = category && *category == LOOK_UPSTREAM_ONLY;
    const bool downOnly = category && *category == LOOK_DOWNSTREAM_ONLY;
    // Any category other than null, GUID_NULL or the two direction GUIDs counts as a pin category.
    const bool pinCategory = category && !upOnly && !downOnly && *category != GUID_NULL;
    if (pinCategory) {
        // The filter must have an output pin of that category (and media type).
        static const struct {
            const GUID* guid;
            MediaKind kind;
        } kinds[] = {{&MEDIATYPE_Video, MediaKind::Video},
                     {&MEDIATYPE_Audio, MediaKind::Audio},
                     {&MEDIATYPE_Interleaved, MediaKind::Interleaved},
                     {&MEDIATYPE_Stream, MediaKind::Stream},
                     {&MEDIATYPE_AnalogVideo, MediaKind::AnalogVideo},
                     {&MEDIATYPE_AnalogAudio, MediaKind::AnalogAudio}};
        bool found = false;
        for (auto& pin : start->pins) {
            // Only PIN_CATEGORY_CAPTURE can match, and only on outputs flagged as capture. Any
            // other category fails with E_FAIL.
            if (pin->dir != PINDIR_OUTPUT || !(*category == PIN_CATEGORY_CAPTURE && pin->capture)) continue;
            bool typeMatches = !type || *type == GUID_NULL;
            for (const auto& k : kinds)
                if (type && *type == *k.guid && pin->kind == k.kind) typeMatches = true;
            found = found || typeMatches;
        }
        if (!found) return E_FAIL;
    }

    auto tryFilter = [&](SimFilter* f) { return SUCCEEDED(f->QueryDirect(riid, ppv)); };
    // The search is breadth-first, so nearer filters are tried first. The seen set stops revisits,
    // and the start filter is skipped because it is tried separately.
    auto walk = [&](PIN_DIRECTION through) {
        std::set<SimFilter*> seen{start};
        std::deque<SimFilter*> queue{start};
        while (!queue.empty()) {
            SimFilter* f = queue.front();
            queue.pop_front();
            if (f != start && tryFilter(f)) return true;
            for (auto& pin : f->pins)
                if (pin->dir == through && pin->Linked() && seen.insert(pin->peer->filter).second)
                    queue.push_back(pin->peer->filter);
        }
        return false;
    };
    bool found = false;
    // The search order is the start filter, then everything upstream, then everything downstream.
    // A direction GUID skips the start filter and the opposite side.
    if (!upOnly && !downOnly) found = tryFilter(start);
    if (!found && !downOnly) found = walk(PINDIR_INPUT);
    if (!found && !upOnly) found = walk(PINDIR_OUTPUT);
    return found ? fault : E_NOINTERFACE;
}

}  // namespace pellumo::dshow

// ---- object creation ------------------------------------------------------------------------

using namespace pellumo::dshow;

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (clsid == CLSID_FileWriter) {
        // Only the file writer has a fault check here, and it runs before the context and
        // aggregation checks.
        const HRESULT fault = CurrentCard()->Check("cocreateinstance", {"filewriter"});
        if (FAILED(fault)) return fault;
    }
    // Only in-process contexts are served.
    if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (clsid == CLSID_FileWriter) {
        ComPtr<SimFilter> writer = ComPtr<SimFilter>::Attach(new FileWriter());
        // QueryDirect adds the caller's reference, and the ComPtr drops its own on return. If the
        // interface ID is unknown, the writer is freed.
        return writer->QueryDirect(riid, ppv);
    }
    if (clsid == CLSID_FilterGraph) {
        auto* graph = new FilterGraphManager();
        const HRESULT hr = graph->QueryInterface(riid, ppv);
        // The object is released once after the query, so it survives only through the caller's
        // reference. A failed query frees it. The builder below follows the same pattern.
        graph->Release();
        return hr;
    }
    if (clsid == CLSID_CaptureGraphBuilder2) {
        auto* builder = new CaptureGraphBuilder();
        const HRESULT hr = builder->QueryInterface(riid, ppv);
        builder->Release();
        return hr;
    }
    return REGDB_E_CLASSNOTREG;
}
