// The DirectShow names the suite calls: filter-graph, pin, capture-builder,
// crossbar, tuner, kernel-streaming property and file-sink interfaces, with
// HRESULT values as on Windows. Identifiers (IIDs, CLSIDs, categories, media
// types) are this platform's own values.
#pragma once

#include "com/Unknwn.h"

// ---- HRESULTs ------------------------------------------------------------------
inline constexpr HRESULT VFW_E_INVALIDMEDIATYPE = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204);
inline constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207);
inline constexpr HRESULT VFW_E_INVALID_DIRECTION = static_cast<HRESULT>(0x80040208);
inline constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209);
inline constexpr HRESULT VFW_E_NO_INTERFACE = static_cast<HRESULT>(0x80040215);
inline constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216);
inline constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217);
inline constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218);
inline constexpr HRESULT VFW_E_NOT_STOPPED = static_cast<HRESULT>(0x80040224);
inline constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227);
inline constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022F);
inline constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = static_cast<HRESULT>(0x80040240);
inline constexpr HRESULT VFW_E_NOT_IN_GRAPH = static_cast<HRESULT>(0x8004025F);
inline constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265);
// VFW_S_ values have the high bit clear, so SUCCEEDED is true for them: TFilter::Join keeps a
// filter whose AddFilter returned this.
inline constexpr HRESULT VFW_S_DUPLICATE_NAME = static_cast<HRESULT>(0x0004022D);
// Also a success code, so a caller testing SUCCEEDED alone accepts a partly rendered file;
// TFilterGraph::RenderFile passes it on unchanged.
inline constexpr HRESULT VFW_S_PARTIAL_RENDER = static_cast<HRESULT>(0x00040242);
inline constexpr HRESULT E_PROP_ID_UNSUPPORTED = static_cast<HRESULT>(0x80070490);
inline constexpr HRESULT E_PROP_SET_UNSUPPORTED = static_cast<HRESULT>(0x80070492);

// ---- identifiers -----------------------------------------------------------------
inline constexpr IID IID_IPin = PellumoGuid(0x010);
// IIDs are matched by value in the QueryInterface methods, e.g. TFilterGraph::QueryInterface sends
// IID_ICaptureGraphBuilder2 to the builder and every other IID to the manager.
inline constexpr IID IID_IEnumPins = PellumoGuid(0x011);
inline constexpr IID IID_IBaseFilter = PellumoGuid(0x012);
inline constexpr IID IID_IFilterGraph = PellumoGuid(0x013);
inline constexpr IID IID_IGraphBuilder = PellumoGuid(0x014);
inline constexpr IID IID_IMediaControl = PellumoGuid(0x015);
inline constexpr IID IID_IMediaSeeking = PellumoGuid(0x016);
inline constexpr IID IID_ICaptureGraphBuilder2 = PellumoGuid(0x017);
inline constexpr IID IID_IAMCrossbar = PellumoGuid(0x018);
inline constexpr IID IID_IAMTVTuner = PellumoGuid(0x019);
inline constexpr IID IID_IKsPropertySet = PellumoGuid(0x01A);
inline constexpr IID IID_IFileSinkFilter = PellumoGuid(0x01B);
inline constexpr IID IID_IFileSinkFilter2 = PellumoGuid(0x01C);
inline constexpr IID IID_IMoniker = PellumoGuid(0x01D);

// Class IDs for CoCreateInstance below; CLSID_FileWriter also marks the File Writer's node in
// TSysDevEnum's legacy list.
inline constexpr CLSID CLSID_FilterGraph = PellumoGuid(0x100);
inline constexpr CLSID CLSID_CaptureGraphBuilder2 = PellumoGuid(0x101);
inline constexpr CLSID CLSID_FileWriter = PellumoGuid(0x102);

// Device categories.
inline constexpr CLSID CLSID_VideoInputDeviceCategory = PellumoGuid(0x200);
// With CLSID_VideoInputDeviceCategory above, these are the five categories TSysDevEnum recognises;
// any other GUID yields an empty list.
inline constexpr CLSID AM_KSCATEGORY_TVTUNER = PellumoGuid(0x201);
inline constexpr CLSID AM_KSCATEGORY_CROSSBAR = PellumoGuid(0x202);
inline constexpr CLSID AM_KSCATEGORY_TVAUDIO = PellumoGuid(0x203);
inline constexpr CLSID CLSID_LegacyAmFilterCategory = PellumoGuid(0x204);

// Pin categories, search directions and media types.
inline constexpr GUID PIN_CATEGORY_CAPTURE = PellumoGuid(0x300);
inline constexpr GUID PIN_CATEGORY_PREVIEW = PellumoGuid(0x301);
inline constexpr GUID PIN_CATEGORY_ANALOGVIDEOIN = PellumoGuid(0x302);
inline constexpr GUID LOOK_UPSTREAM_ONLY = PellumoGuid(0x310);
inline constexpr GUID LOOK_DOWNSTREAM_ONLY = PellumoGuid(0x311);
// Media types match AM_MEDIA_TYPE::majortype and the type argument of
// ICaptureGraphBuilder2::FindInterface.
inline constexpr GUID MEDIATYPE_Video = PellumoGuid(0x320);
inline constexpr GUID MEDIATYPE_Audio = PellumoGuid(0x321);
inline constexpr GUID MEDIATYPE_Interleaved = PellumoGuid(0x322);
inline constexpr GUID MEDIATYPE_Stream = PellumoGuid(0x323);
inline constexpr GUID MEDIATYPE_AnalogVideo = PellumoGuid(0x324);
inline constexpr GUID MEDIATYPE_AnalogAudio = PellumoGuid(0x325);

// Goes in KSPROPERTY::Set of the tuner records below.
inline constexpr GUID PROPSETID_TUNER = PellumoGuid(0x400);

// ---- types -----------------------------------------------------------------------
typedef LONGLONG REFERENCE_TIME;  // 100 ns units
// Holds a FILTER_STATE value; TFilterGraph::State maps State_Running and State_Paused and reads
// anything else as stopped.
typedef LONG OAFilterState;

// Input is 0, so a zero-initialised PIN_INFO already reads as an input pin.
enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

struct IBaseFilter;
struct IFilterGraph;

struct PIN_INFO {
    IBaseFilter* pFilter;  // holds a reference the caller releases
    PIN_DIRECTION dir;
    WCHAR achName[128];
};

struct FILTER_INFO {
    WCHAR achName[128];
    IFilterGraph* pGraph;  // holds a reference the caller releases
};

// Describes a stream's format; cbFormat is the byte count of the block at pbFormat.
struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat;
};

// ---- interfaces ------------------------------------------------------------------
struct IPin : IUnknown {
    // S_OK and the peer (with a reference), or VFW_E_NOT_CONNECTED and nil.
    virtual HRESULT ConnectedTo(IPin** pin) = 0;
    // Breaks this side of the connection only; S_FALSE when not connected.
    virtual HRESULT Disconnect() = 0;
    // pFilter comes back with a reference (see PIN_INFO), which TPinList::PinInfo releases at
    // once.
    virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION* dir) = 0;

protected:
    // Protected and non-virtual: an interface pointer cannot be deleted, so objects go only
    // through Release; each interface below repeats this.
    ~IPin() = default;
};

struct IEnumPins : IUnknown {
    // Returns up to count pins, each with a reference the caller releases; fetched may be nil only
    // when count is 1, and S_OK means all count pins were returned.
    virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    // Restarts the enumeration from the first pin.
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumPins() = default;
};

struct IBaseFilter : IUnknown {
    // The filter's own state, waiting up to the given milliseconds for a transition to finish.
    virtual HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) = 0;
    virtual HRESULT EnumPins(IEnumPins** pins) = 0;
    virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;

protected:
    ~IBaseFilter() = default;
};

struct IFilterGraph : IUnknown {
    // A name already in the graph is made unique and VFW_S_DUPLICATE_NAME returned.
    virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
    // On success the filter comes with a reference the caller releases.
    virtual HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) = 0;

protected:
    ~IFilterGraph() = default;
};

// Derives from IFilterGraph, so an IGraphBuilder pointer also offers AddFilter, RemoveFilter and
// FindFilterByName.
struct IGraphBuilder : IFilterGraph {
    virtual HRESULT Connect(IPin* output, IPin* input) = 0;
    virtual HRESULT Render(IPin* output) = 0;
    // TFilterGraph::RenderFile passes a nil play list.
    virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) = 0;

protected:
    ~IGraphBuilder() = default;
};

struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    // TFilterGraph::State passes 0 ms, so it never waits for a transition.
    virtual HRESULT GetState(LONG milliseconds, OAFilterState* state) = 0;

protected:
    ~IMediaControl() = default;
};

// Flags for SetPositions: each position has its own flags, and NoPositioning leaves that one
// unchanged, as TFilterGraph::SetPosition does with the stop position.
inline constexpr DWORD AM_SEEKING_NoPositioning = 0;
inline constexpr DWORD AM_SEEKING_AbsolutePositioning = 1;
inline constexpr DWORD AM_SEEKING_RelativePositioning = 2;
// 3 covers both low bits, so flags & 3 picks out which of the values 0, 1 and 2 was given.
inline constexpr DWORD AM_SEEKING_PositioningBitsMask = 3;

struct IMediaSeeking : IUnknown {
    // All four work in REFERENCE_TIME units of 100 ns, e.g. 10000000 for one second; TFilterGraph
    // divides by 10000 for milliseconds.
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;
    virtual HRESULT GetStopPosition(LONGLONG* stop) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
    // Either pointer may be nil when its flags are AM_SEEKING_NoPositioning, as in
    // TFilterGraph::SetPosition.
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;

protected:
    ~IMediaSeeking() = default;
};

struct ICaptureGraphBuilder2 : IUnknown {
    // TFilterGraph calls this right after creating the builder in gmCapture, before any filter
    // joins.
    virtual HRESULT SetFiltergraph(IGraphBuilder* graph) = 0;
    // Returns the graph given to SetFiltergraph, with a reference the caller releases.
    virtual HRESULT GetFiltergraph(IGraphBuilder** graph) = 0;
    // category: a pin category, LOOK_UPSTREAM_ONLY, LOOK_DOWNSTREAM_ONLY or nil.
    virtual HRESULT FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID riid,
                                  void** ppv) = 0;

protected:
    ~ICaptureGraphBuilder2() = default;
};

struct IAMCrossbar : IUnknown {
    // Output count comes first, then input; Route, CanRoute and get_IsRoutedTo also take the
    // output index first.
    virtual HRESULT get_PinCounts(LONG* outputCount, LONG* inputCount) = 0;
    // S_OK when the route is possible, S_FALSE when not.
    virtual HRESULT CanRoute(LONG outputIndex, LONG inputIndex) = 0;
    virtual HRESULT Route(LONG outputIndex, LONG inputIndex) = 0;
    // Gives the single input index routed to the given output.
    virtual HRESULT get_IsRoutedTo(LONG outputIndex, LONG* inputIndex) = 0;

protected:
    ~IAMCrossbar() = default;
};

// Bit flags, except DEFAULT which is 0; GetAvailableModes ORs them, e.g. TV and FM radio give 0x3,
// while put_Mode takes a single value.
enum AMTunerModeType {
    AMTUNER_MODE_DEFAULT = 0,
    AMTUNER_MODE_TV = 0x1,
    AMTUNER_MODE_FM_RADIO = 0x2,
    AMTUNER_MODE_AM_RADIO = 0x4,
    AMTUNER_MODE_DSS = 0x8,
};

struct IAMTVTuner : IUnknown {
    virtual HRESULT GetAvailableModes(LONG* modes) = 0;
    virtual HRESULT put_Mode(AMTunerModeType mode) = 0;
    virtual HRESULT get_Mode(AMTunerModeType* mode) = 0;
    // In FM radio mode: the band limits in Hz.
    virtual HRESULT ChannelMinMax(LONG* channelMin, LONG* channelMax) = 0;

protected:
    ~IAMTVTuner() = default;
};

// Bits of QuerySupported's typeSupport; both together give 3.
inline constexpr DWORD KSPROPERTY_SUPPORT_GET = 1;
inline constexpr DWORD KSPROPERTY_SUPPORT_SET = 2;

// Set, Get and QuerySupported address a property by its set GUID and id, such as PROPSETID_TUNER
// with KSPROPERTY_TUNER_FREQUENCY.
struct IKsPropertySet : IUnknown {
    virtual HRESULT Set(REFGUID propSet, DWORD id, LPVOID instanceData, DWORD instanceLength, LPVOID propertyData,
                        DWORD dataLength) = 0;
    // bytesReturned receives how many bytes were written to propertyData.
    virtual HRESULT Get(REFGUID propSet, DWORD id, LPVOID instanceData, DWORD instanceLength, LPVOID propertyData,
                        DWORD dataLength, DWORD* bytesReturned) = 0;
    virtual HRESULT QuerySupported(REFGUID propSet, DWORD id, DWORD* typeSupport) = 0;

protected:
    ~IKsPropertySet() = default;
};

inline constexpr DWORD AM_FILE_OVERWRITE = 0x1;

struct IFileSinkFilter : IUnknown {
    // Names the file a sink filter writes, such as the File Writer created through
    // CoCreateInstance.
    virtual HRESULT SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) = 0;

protected:
    ~IFileSinkFilter() = default;
};

struct IFileSinkFilter2 : IFileSinkFilter {
    // AM_FILE_OVERWRITE truncates an existing file; without it the file is written over in place.
    virtual HRESULT SetMode(DWORD flags) = 0;
    // Reports the flags last given to SetMode.
    virtual HRESULT GetMode(DWORD* flags) = 0;

protected:
    ~IFileSinkFilter2() = default;
};

// TFilter::Join binds one for IID_IBaseFilter and keeps nothing when the bind fails.
struct IMoniker : IUnknown {
    // bindContext and toLeft are accepted and ignored.
    virtual HRESULT BindToObject(void* bindContext, IMoniker* toLeft, REFIID riid, void** ppv) = 0;
    // S_OK when both name the same device (also from two enumerations), S_FALSE when not.
    virtual HRESULT IsEqual(IMoniker* other) = 0;

protected:
    ~IMoniker() = default;
};

// ---- kernel-streaming tuner property set ---------------------------------------------
inline constexpr DWORD KSPROPERTY_TYPE_GET = 0x1;
// GET and SET bits for KSPROPERTY::Flags, telling the direction of a request.
inline constexpr DWORD KSPROPERTY_TYPE_SET = 0x2;
// Property ids for KSPROPERTY::Id: FREQUENCY goes with KSPROPERTY_TUNER_FREQUENCY_S and STATUS
// with KSPROPERTY_TUNER_STATUS_S.
inline constexpr ULONG KSPROPERTY_TUNER_FREQUENCY = 4;
inline constexpr ULONG KSPROPERTY_TUNER_STATUS = 6;
// A TuningFlags value in KSPROPERTY_TUNER_FREQUENCY_S.
inline constexpr ULONG KS_TUNER_TUNING_EXACT = 1;

// The header of every property record; 8-byte aligned as the driver interface has it.
struct alignas(8) KSPROPERTY {
    // A 16-byte GUID plus two 4-byte ULONGs make 24 bytes, already a multiple of 8, as the asserts
    // below check.
    GUID Set;
    ULONG Id;
    ULONG Flags;
};

// Seven ULONGs after the 24-byte header make 52 bytes; the header's 8-byte alignment rounds the
// struct up to 56.
struct KSPROPERTY_TUNER_FREQUENCY_S {
    KSPROPERTY Property;
    ULONG Frequency;
    ULONG LastFrequency;
    ULONG TuningFlags;
    ULONG VideoSubChannel;
    ULONG AudioSubChannel;
    ULONG Channel;
    ULONG Country;
};

// Four ULONGs after the header make 40 bytes, a multiple of 8, so there is no tail padding.
struct KSPROPERTY_TUNER_STATUS_S {
    KSPROPERTY Property;
    ULONG CurrentFrequency;
    ULONG PLLOffset;
    ULONG SignalStrength;
    ULONG Busy;
};

// These asserts stop the build if a compiler lays out a record differently from the driver
// interface the records are exchanged with.
static_assert(sizeof(KSPROPERTY) == 24);
static_assert(alignof(KSPROPERTY) == 8);
static_assert(sizeof(KSPROPERTY_TUNER_FREQUENCY_S) == 56, "28 bytes of members padded to the header's alignment");
// Members follow the header at 24 and then every 4 bytes, with no gaps.
static_assert(offsetof(KSPROPERTY_TUNER_FREQUENCY_S, Frequency) == 24);
static_assert(offsetof(KSPROPERTY_TUNER_FREQUENCY_S, LastFrequency) == 28);
static_assert(offsetof(KSPROPERTY_TUNER_FREQUENCY_S, TuningFlags) == 32);
static_assert(offsetof(KSPROPERTY_TUNER_FREQUENCY_S, VideoSubChannel) == 36);
static_assert(offsetof(KSPROPERTY_TUNER_FREQUENCY_S, AudioSubChannel) == 40);
static_assert(offsetof(KSPROPERTY_TUNER_FREQUENCY_S, Channel) == 44);
static_assert(offsetof(KSPROPERTY_TUNER_FREQUENCY_S, Country) == 48);
static_assert(sizeof(KSPROPERTY_TUNER_STATUS_S) == 40);
static_assert(offsetof(KSPROPERTY_TUNER_STATUS_S, CurrentFrequency) == 24);
static_assert(offsetof(KSPROPERTY_TUNER_STATUS_S, PLLOffset) == 28);
static_assert(offsetof(KSPROPERTY_TUNER_STATUS_S, SignalStrength) == 32);
static_assert(offsetof(KSPROPERTY_TUNER_STATUS_S, Busy) == 36);

// ---- object creation -----------------------------------------------------------------
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;

// Creates the File Writer, the filter graph manager and the capture graph builder.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);
