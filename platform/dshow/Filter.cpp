// The common part of every filter: reference counting, interface queries,
// pins and their enumeration.
#include "dshow/Filters.h"
#include "dshow/FilterGraph.h"
#include "dshow/Text.h"

#include <cwchar>

namespace pellumo::dshow {

// Maps an interface ID to a readable name by a linear scan of the table, so fault checks in
// QueryInterface and FindInterface can single out one interface; any ID not in the table is
// reported as "other".
const char* IidName(REFIID riid) {
    static const struct {
        const IID* iid;
        const char* name;
    } names[] = {{&IID_IUnknown, "IUnknown"},
                 {&IID_IBaseFilter, "IBaseFilter"},
                 {&IID_IPin, "IPin"},
                 {&IID_IAMTVTuner, "IAMTVTuner"},
                 {&IID_IAMCrossbar, "IAMCrossbar"},
                 {&IID_IKsPropertySet, "IKsPropertySet"},
                 {&IID_IFileSinkFilter, "IFileSinkFilter"},
                 {&IID_IFileSinkFilter2, "IFileSinkFilter2"},
                 {&IID_IGraphBuilder, "IGraphBuilder"},
                 {&IID_IMediaControl, "IMediaControl"},
                 {&IID_IMediaSeeking, "IMediaSeeking"},
                 {&IID_ICaptureGraphBuilder2, "ICaptureGraphBuilder2"}};
    for (const auto& entry : names)
        if (*entry.iid == riid) return entry.name;
    return "other";
}

namespace {

// Copies at most 127 characters and always writes the terminator, so the name fits the
// 128-character arrays of PIN_INFO and FILTER_INFO. A 200-character name arrives as its first 127
// characters.
void CopyName(WCHAR* target, const std::wstring& name) {
    const size_t count = name.size() < 127 ? name.size() : 127;
    std::wmemcpy(target, name.data(), count);
    target[count] = L'\0';
}

// Walks the filter's pins vector by position, and FNext is the index of the next pin to hand out.
// Each call reads the vector's current size, so pins added after the enumerator was made are also
// seen.
class PinEnumerator final : public TComObject<IEnumPins, IID_IEnumPins> {
public:
    explicit PinEnumerator(SimFilter* filter) : FFilter(filter) {}
    HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override {
        // Following the COM rule, fetched may be null only when exactly one pin is asked for.
        if (!pins || (count > 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        while (n < count && FNext < FFilter->pins.size()) {
            pins[n] = FFilter->pins[FNext++].get();
            // The caller owns each returned pin. Because a pin forwards AddRef to its filter, this
            // actually adds a reference to the filter.
            pins[n]->AddRef();
            ++n;
        }
        if (fetched) *fetched = n;
        // A short batch gives S_FALSE. Example: with 3 pins and FNext at 2, Next(2, ...) returns
        // one pin, sets fetched to 1 and answers S_FALSE.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        // The index moves even past the end. Example: with 2 pins, Skip(3) leaves FNext at 3 and
        // answers S_FALSE, and a later Next returns no pins until Reset.
        FNext += count;
        return FNext <= FFilter->pins.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        FNext = 0;
        return S_OK;
    }

private:
    ComPtr<SimFilter> FFilter;
    size_t FNext = 0;
};

}  // namespace

// ---- pins -------------------------------------------------------------------------------

HRESULT SimPin::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPin) {
        *ppv = static_cast<IPin*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// A pin lives as long as its filter.
ULONG SimPin::AddRef() { return filter->AddRef(); }
// Forwarding means the pin has no count of its own. Dropping the last reference through a pin
// deletes the filter, and the filter's vector takes this pin with it.
ULONG SimPin::Release() { return filter->Release(); }

HRESULT SimPin::ConnectedTo(IPin** pin) {
    if (!pin) return E_POINTER;
    *pin = nullptr;
    // The check runs after *pin is cleared, so even a configured failure leaves the caller's
    // pointer null. The filter kind and pin index let a fault target one pin.
    const HRESULT fault = CurrentCard()->Check("connectedto", {filter->Kind(), index});
    if (FAILED(fault)) return fault;
    // The caller receives its own reference to the peer.
    if (!peer) return VFW_E_NOT_CONNECTED;
    *pin = peer;
    peer->AddRef();
    return fault;
}

// Only this pin's end is cleared. The peer still points here until it is disconnected as well, as
// with any DirectShow pin.
HRESULT SimPin::Disconnect() {
    const HRESULT fault = CurrentCard()->Check("disconnect", {filter->Kind(), index});
    if (FAILED(fault)) return fault;
    if (filter->state != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!peer) return S_FALSE;
    peer = nullptr;
    return fault;
}

HRESULT SimPin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    // The caller owns the added filter reference and must release it.
    info->pFilter = filter;
    filter->AddRef();
    info->dir = dir;
    CopyName(info->achName, name);
    return S_OK;
}

HRESULT SimPin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction) return E_POINTER;
    *direction = dir;
    return S_OK;
}

// ---- filters --------------------------------------------------------------------------

HRESULT SimFilter::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The interface's readable name goes into the check. QueryDirect below is the same lookup
    // without this check.
    const HRESULT fault = CurrentCard()->Check("queryinterface", {FKind, -1, -1, -1, IidName(riid)});
    if (FAILED(fault)) return fault;
    return QueryDirect(riid, ppv);
}

// Answers IUnknown and IBaseFilter itself and hands every other ID to the subclass's QueryOwn,
// where a null result means E_NOINTERFACE. Exactly one reference is added, and only on success.
HRESULT SimFilter::QueryDirect(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    void* own = nullptr;
    if (riid == IID_IUnknown || riid == IID_IBaseFilter) {
        own = static_cast<IBaseFilter*>(this);
    } else {
        own = QueryOwn(riid);
    }
    if (!own) return E_NOINTERFACE;
    AddRef();
    *ppv = own;
    return S_OK;
}

ULONG SimFilter::AddRef() { return ++FRefCount; }

// Pins forward their counts here, so this count includes references held through pins. Reaching
// zero deletes the filter and all its pins.
ULONG SimFilter::Release() {
    const ULONG count = --FRefCount;
    if (count == 0) delete this;
    return count;
}

HRESULT SimFilter::GetState(DWORD, FILTER_STATE* filterState) {
    if (!filterState) return E_POINTER;
    *filterState = static_cast<FILTER_STATE>(state.load());
    return S_OK;
}

HRESULT SimFilter::EnumPins(IEnumPins** enumerator) {
    if (!enumerator) return E_POINTER;
    *enumerator = new PinEnumerator(this);
    return S_OK;
}

HRESULT SimFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (!info) return E_POINTER;
    CopyName(info->achName, name);
    // The graph is null while the filter belongs to no graph. Otherwise the caller receives its
    // own graph reference.
    info->pGraph = graph ? static_cast<IFilterGraph*>(graph) : nullptr;
    if (info->pGraph) info->pGraph->AddRef();
    return S_OK;
}

SimPin* SimFilter::AddPin(PIN_DIRECTION dir, MediaKind kind, const std::wstring& pinName, bool capture) {
    // A pin's index is its position in pins. Checks and fault descriptions use that index to name
    // the pin, and the filter keeps ownership of the returned pointer.
    pins.push_back(std::make_unique<SimPin>(this, static_cast<int>(pins.size()), dir, kind, pinName, capture));
    return pins.back().get();
}

void SimFilter::AddPins(const std::vector<PinSpec>& specs, bool captureOutputs) {
    for (const PinSpec& spec : specs) {
        const bool digital = spec.kind != MediaKind::AnalogVideo && spec.kind != MediaKind::AnalogAudio;
        // A pin is flagged as capture only when captureOutputs is set and it is a non-analog
        // output. An AnalogVideo output never is, but a Video output is.
        AddPin(spec.dir, spec.kind, spec.name, captureOutputs && spec.dir == PINDIR_OUTPUT && digital);
    }
}

// Returns the earliest-added pin of that direction, or null if there is none.
SimPin* SimFilter::FirstPin(PIN_DIRECTION dir) const {
    for (const auto& pin : pins)
        if (pin->dir == dir) return pin.get();
    return nullptr;
}

void SimFilter::Deliver(SimPin* output, const int16_t* frames, size_t count, const AudioFormat& format) {
    // Receive runs on the downstream filter synchronously, on the caller's thread. Frames sent
    // from an unlinked output are dropped.
    if (output->Linked()) output->peer->filter->Receive(output->peer, frames, count, format);
}

void SimFilter::DeliverEndOfStream(SimPin* output) {
    if (output->Linked()) output->peer->filter->EndOfStream(output->peer);
}

ComPtr<IBaseFilter> CreateDeviceFilter(const std::shared_ptr<Card>& card, DeviceCategory category,
                                       const std::wstring& friendlyName) {
    SimFilter* filter = nullptr;
    // Each card category gets its filter bound to the card. Every other category is resolved by
    // the friendly name.
    switch (category) {
    case DeviceCategory::Capture: filter = new CaptureFilter(card); break;
    case DeviceCategory::Tuner: filter = new TunerFilter(card); break;
    case DeviceCategory::Crossbar: filter = new CrossbarFilter(card); break;
    case DeviceCategory::TVAudio: filter = new TVAudioFilter(card); break;
    default: {
        // The legacy category: the system filter the name stands for.
        const std::string name = LowerAscii(WideToUtf8(friendlyName));
        // Matching uses a lowercased substring, and the first match wins. For example, "Null
        // Renderer" becomes "null renderer" and yields a NullRenderer. A name that matches nothing
        // gets a PlainFilter.
        if (name.find("null renderer") != std::string::npos) {
            filter = new NullRenderer();
        } else if (name.find("wav dest") != std::string::npos) {
            filter = new WavDest();
        } else if (name.find("file writer") != std::string::npos) {
            filter = new FileWriter();
        } else {
            filter = new PlainFilter();
        }
    }
    }
    // Attach adopts the new filter's reference instead of adding another.
    return ComPtr<IBaseFilter>::Attach(filter);
}

}  // namespace pellumo::dshow
