// The filters of the stand-in: a common base with pins and reference
// counting, the card's four devices, and the system filters (Null Renderer,
// WAV Dest, File Writer, the WAV file source and the audio renderer).
#pragma once

#include "audio/PcmOutput.h"
#include "dshow/Card.h"
#include "dshow/WavFile.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pellumo::dshow {

using Clock = std::chrono::steady_clock;

struct AudioFormat {
    unsigned rate = 44100;
    unsigned channels = 2;
};

class SimFilter;
class FilterGraphManager;

// Name of an interface identifier, for "fail ... iid=NAME" lines.
const char* IidName(REFIID riid);

class SimPin final : public IPin {
public:
    SimPin(SimFilter* filter, int index, PIN_DIRECTION dir, MediaKind kind, std::wstring name, bool capture)
        : filter(filter), index(index), dir(dir), kind(kind), name(std::move(name)), capture(capture) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT ConnectedTo(IPin** pin) override;
    HRESULT Disconnect() override;
    HRESULT QueryPinInfo(PIN_INFO* info) override;
    HRESULT QueryDirection(PIN_DIRECTION* direction) override;

    // Both sides point at each other: samples flow.
    bool Linked() const { return peer && peer->peer == this; }

    SimFilter* const filter;
    const int index;
    const PIN_DIRECTION dir;
    const MediaKind kind;
    const std::wstring name;
    const bool capture;      // in PIN_CATEGORY_CAPTURE
    SimPin* peer = nullptr;  // changed only while the graph is stopped
};

class SimFilter : public IBaseFilter {
public:
    SimFilter(const char* kind, std::shared_ptr<Card> card) : card(std::move(card)), FKind(kind) {}
    virtual ~SimFilter() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) override;
    HRESULT EnumPins(IEnumPins** pins) override;
    HRESULT QueryFilterInfo(FILTER_INFO* info) override;

    const char* Kind() const { return FKind; }
    // An interface of this filter, for the platform's own use: no configured failure applies.
    HRESULT QueryDirect(REFIID riid, void** ppv);
    SimPin* AddPin(PIN_DIRECTION dir, MediaKind kind, const std::wstring& name, bool capture = false);
    void AddPins(const std::vector<PinSpec>& specs, bool captureOutputs = false);
    SimPin* FirstPin(PIN_DIRECTION dir) const;

    // Place in the card's chain of analog connections (tuner, TV audio, crossbar, capture); -1 outside it.
    virtual int Stage() const { return -1; }
    // Whether an input pin takes a stream of this kind.
    virtual bool Accepts(const SimPin* input, MediaKind kind) const { return input->kind == kind; }
    // Takes any kind of stream (the Null Renderer); tried after the filters that take the kind itself.
    virtual bool TakesAnything() const { return false; }

    // Streaming, driven by the graph: stopped -> paused (Prepare), paused -> running
    // (StartStreaming), back (StopStreaming, Unprepare). Interrupt ends a blocking write at once.
    virtual HRESULT Prepare() { return S_OK; }
    virtual void StartStreaming(Clock::time_point) {}
    virtual void Interrupt() {}
    virtual void StopStreaming() {}
    virtual void Unprepare() {}
    virtual bool IsSource() const { return false; }
    virtual void Pump(Clock::time_point) {}
    virtual void Receive(SimPin*, const int16_t*, size_t, const AudioFormat&) {}
    // No more frames will come on this input while the stream runs on.
    virtual void EndOfStream(SimPin*) {}
    // Frames received since streaming started that have been heard; none
    // for a filter that plays nothing.
    virtual std::optional<uint64_t> PlayedSinceStart() { return std::nullopt; }
    virtual AudioFormat FormatOf(const SimPin*) const { return {}; }
    void Deliver(SimPin* output, const int16_t* frames, size_t count, const AudioFormat& format);
    void DeliverEndOfStream(SimPin* output);

    std::shared_ptr<Card> card;
    std::vector<std::unique_ptr<SimPin>> pins;
    FilterGraphManager* graph = nullptr;  // set while in a graph; the graph holds the reference
    std::wstring name;
    std::atomic<int> state{State_Stopped};

protected:
    // The filter's own interfaces beyond IBaseFilter, without a reference.
    virtual void* QueryOwn(REFIID) { return nullptr; }

private:
    const char* FKind;
    std::atomic<ULONG> FRefCount{1};
};

#define PELLUMO_SIMFILTER_UNKNOWN                                                                      \
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return SimFilter::QueryInterface(riid, ppv); } \
    ULONG AddRef() override { return SimFilter::AddRef(); }                                            \
    ULONG Release() override { return SimFilter::Release(); }

// ---- the card's devices ---------------------------------------------------------------

class CaptureFilter final : public SimFilter {
public:
    CaptureFilter(std::shared_ptr<Card> card);
    int Stage() const override { return 3; }
    HRESULT Prepare() override;
    void StartStreaming(Clock::time_point now) override;
    void Interrupt() override;
    void StopStreaming() override;
    void Unprepare() override;
    bool IsSource() const override { return true; }
    void Pump(Clock::time_point now) override;

private:
    std::unique_ptr<audio::PcmOutput> FSpeaker;  // the card's own line to the sound card
    Clock::time_point FStreamStart;
    uint64_t FProduced = 0;
    uint64_t FProgrammeStart = 0;
    uint32_t FNoise = 0x1234567;
    std::vector<int16_t> FBuffer;
};

class TunerFilter final : public SimFilter, public IAMTVTuner, public IKsPropertySet {
public:
    TunerFilter(std::shared_ptr<Card> card);
    PELLUMO_SIMFILTER_UNKNOWN
    int Stage() const override { return 0; }

    HRESULT GetAvailableModes(LONG* modes) override;
    HRESULT put_Mode(AMTunerModeType mode) override;
    HRESULT get_Mode(AMTunerModeType* mode) override;
    HRESULT ChannelMinMax(LONG* channelMin, LONG* channelMax) override;

    HRESULT Set(REFGUID propSet, DWORD id, LPVOID instanceData, DWORD instanceLength, LPVOID propertyData,
                DWORD dataLength) override;
    HRESULT Get(REFGUID propSet, DWORD id, LPVOID instanceData, DWORD instanceLength, LPVOID propertyData,
                DWORD dataLength, DWORD* bytesReturned) override;
    HRESULT QuerySupported(REFGUID propSet, DWORD id, DWORD* typeSupport) override;

protected:
    void* QueryOwn(REFIID riid) override;
};

class CrossbarFilter final : public SimFilter, public IAMCrossbar {
public:
    CrossbarFilter(std::shared_ptr<Card> card);
    PELLUMO_SIMFILTER_UNKNOWN
    int Stage() const override { return 2; }

    HRESULT get_PinCounts(LONG* outputCount, LONG* inputCount) override;
    HRESULT CanRoute(LONG outputIndex, LONG inputIndex) override;
    HRESULT Route(LONG outputIndex, LONG inputIndex) override;
    HRESULT get_IsRoutedTo(LONG outputIndex, LONG* inputIndex) override;

protected:
    void* QueryOwn(REFIID riid) override;

private:
    bool Allowed(LONG outputIndex, LONG inputIndex) const;
    LONG FOutputs = 0;
    LONG FInputs = 0;
    std::vector<LONG> FRoutedTo;
};

class TVAudioFilter final : public SimFilter {
public:
    TVAudioFilter(std::shared_ptr<Card> card);
    int Stage() const override { return 1; }
};

// ---- system filters -------------------------------------------------------------------

class NullRenderer final : public SimFilter {
public:
    NullRenderer();
    bool Accepts(const SimPin*, MediaKind kind) const override;
    bool TakesAnything() const override { return true; }
};

// A filter of the legacy category the suite has no use for.
class PlainFilter final : public SimFilter {
public:
    PlainFilter() : SimFilter("legacy", nullptr) {}
};

class FileWriter;

class WavDest final : public SimFilter {
public:
    WavDest();
    HRESULT Prepare() override;
    void Receive(SimPin* input, const int16_t* frames, size_t count, const AudioFormat& format) override;
    void Unprepare() override;

private:
    void WriteHeader();
    // A write the sink refused: the file keeps what it holds, with its header.
    void EndAtWriteFailure(uint64_t Attempted);
    // The file being written, known to a forced end of the program (a
    // second Ctrl-C), which finishes its header before the process dies.
    void ShowToForcedEnd();
    void HideFromForcedEnd();
    FileWriter* FSink = nullptr;
    int FForcedEndSlot = -1;
    bool FWriteFailed = false;
    AudioFormat FFormat;
    uint64_t FDataBytes = 0;
    uint64_t FSinceHeader = 0;
    // The writer and file of the last run, to go on with them when the graph runs again.
    ComPtr<SimFilter> FLastSink;
    std::string FLastPath;
    AudioFormat FLastFormat;
};

class FileWriter final : public SimFilter, public IFileSinkFilter2 {
public:
    FileWriter();
    PELLUMO_SIMFILTER_UNKNOWN
    HRESULT SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;
    HRESULT SetMode(DWORD flags) override;
    HRESULT GetMode(DWORD* flags) override;
    HRESULT Prepare() override;
    void Unprepare() override;
    bool Open() const { return FFile >= 0; }
    // The open file's descriptor, -1 when none is open.
    int Descriptor() const { return FFile; }
    const std::string& Path() const { return FPath; }
    bool Overwrites() const { return (FMode & AM_FILE_OVERWRITE) != 0; }
    // Bytes in the open file; 0 when none is open.
    uint64_t Size() const;
    // False when the file refused the bytes (a full disk); WriteError then says why.
    bool WriteAt(uint64_t offset, const void* data, size_t size);
    HRESULT WriteError() const { return FWriteError; }
    // Removes the file this run created, while the path still names it.
    void RemoveCreatedFile();

protected:
    void* QueryOwn(REFIID riid) override;

private:
    std::string FPath;
    DWORD FMode = 0;
    int FFile = -1;
    bool FCreated = false;  // the open file did not exist before this run
    HRESULT FWriteError = S_OK;
};

// Reads a PCM WAV file from disk as it plays. Its position is what the
// renderer has played: a stop or pause winds back what was read but not heard.
class WavSource final : public SimFilter {
public:
    WavSource(int file, const WavInfo& info, const std::wstring& path);
    ~WavSource() override;
    bool IsSource() const override { return true; }
    void StartStreaming(Clock::time_point now) override;
    void StopStreaming() override;
    void Pump(Clock::time_point now) override;
    AudioFormat FormatOf(const SimPin*) const override { return {FInfo.rate, FInfo.channels}; }

    REFERENCE_TIME Duration() const;
    REFERENCE_TIME Position() const;
    REFERENCE_TIME StopPosition() const;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags);

private:
    // Frames heard since streaming started, while a renderer downstream tells.
    std::optional<uint64_t> HeardLocked() const;
    size_t Read(uint64_t position, size_t count);

    int FFile;
    WavInfo FInfo;
    mutable std::mutex FLock;
    uint64_t FPosition = 0;  // frames read
    uint64_t FStop;          // frames
    bool FStreaming = false;
    uint64_t FStreamBase = 0;  // FPosition when streaming started
    bool FEnded = false;       // the renderer was told the stream ends
    Clock::time_point FStreamStart;
    uint64_t FPaced = 0;
    std::vector<uint8_t> FRaw;
    std::vector<int16_t> FBuffer;
};

class AudioRenderer final : public SimFilter {
public:
    AudioRenderer();
    HRESULT Prepare() override;
    void StartStreaming(Clock::time_point now) override;
    void Receive(SimPin* input, const int16_t* frames, size_t count, const AudioFormat& format) override;
    void EndOfStream(SimPin* input) override;
    std::optional<uint64_t> PlayedSinceStart() override;
    void Interrupt() override;
    void StopStreaming() override;
    void Unprepare() override;

private:
    std::unique_ptr<audio::PcmOutput> FOutput;
    uint64_t FPlayedAtStart = 0;
};

// The filter a device moniker of the card stands for.
ComPtr<IBaseFilter> CreateDeviceFilter(const std::shared_ptr<Card>& card, DeviceCategory category,
                                       const std::wstring& friendlyName);

// The card's sound at a frequency: a station's programme, noise between stations.
void SynthesizeRadio(const CardModel& model, uint32_t frequency, uint64_t startFrame, int16_t* out, size_t frames,
                     uint32_t& noiseSeed);

}  // namespace pellumo::dshow
