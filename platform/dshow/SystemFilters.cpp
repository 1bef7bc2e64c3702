// The system's filters: Null Renderer, WAV Dest, File Writer, the WAV file
// source of RenderFile and the audio renderer.
#include "dshow/Filters.h"
#include "dshow/Text.h"

#include "dshow/FilterGraph.h"
#include "win32/window.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace pellumo::dshow {

// ---- Null Renderer ----------------------------------------------------------------------

NullRenderer::NullRenderer() : SimFilter("nullrenderer", nullptr) { AddPin(PINDIR_INPUT, MediaKind::Video, L"In"); }

bool NullRenderer::Accepts(const SimPin*, MediaKind kind) const {
    return kind == MediaKind::Video || kind == MediaKind::Audio || kind == MediaKind::Interleaved;
}

// ---- WAV Dest ---------------------------------------------------------------------------

namespace {
// Largest data size a RIFF header can state.
constexpr uint64_t kMaxWavData = 0xFFFFFFFFull - 36;

// The files being recorded, for a forced end of the program: its signal
// handler finishes their headers before the process dies. Only lock-free
// atomics, as a signal handler may read nothing else. A slot is free, held
// by a recording, or taken by the forced end, which keeps it to the end.
enum SlotState : int { kSlotFree, kSlotFilling, kSlotRecording, kSlotFinishing };
struct RecordingSlot {
    std::atomic<int> state{kSlotFree};
    std::atomic<int> file{-1};
    std::atomic<unsigned> rate{0}, channels{0};
    std::atomic<uint64_t> dataBytes{0};
    std::atomic<int> writing{0};  // a write of samples or header under way
};
constexpr int kRecordingSlots = 4;
RecordingSlot recordingSlots[kRecordingSlots];
std::atomic<bool> forcedEnd{false};

// Inside the signal handler: no new write begins; one under way on another
// thread is given a moment (a write of samples is short); then each
// header states the samples the file holds.
void FinishRecordingsAtForcedEnd() {
    forcedEnd = true;
    for (RecordingSlot& slot : recordingSlots) {
        int expected = kSlotRecording;
        if (!slot.state.compare_exchange_strong(expected, kSlotFinishing)) continue;
        for (int i = 0; i < 200 && slot.writing != 0; ++i) {
            const timespec pause{0, 1000000};
            ::nanosleep(&pause, nullptr);
        }
        const int file = slot.file;
        const unsigned channels = slot.channels;
        uint64_t data = slot.dataBytes;
        // Still writing: this very thread was stopped inside the write, whose
        // bytes the file already has; its length tells them, in whole frames.
        struct stat info {};
        if (slot.writing != 0 && ::fstat(file, &info) == 0 && info.st_size >= 44 && channels > 0) {
            const uint64_t block = static_cast<uint64_t>(channels) * 2;
            data = std::min<uint64_t>((static_cast<uint64_t>(info.st_size) - 44) / block * block, kMaxWavData);
        }
        uint8_t header[44];
        MakeWavHeader(slot.rate, channels, 16, static_cast<uint32_t>(data), header);
        [[maybe_unused]] const ssize_t n = ::pwrite(file, header, sizeof header, 0);
    }
}

// Counts a write into a shown slot, unless a forced end has begun.
class SlotWrite {
public:
    explicit SlotWrite(int Slot) : FSlot(Slot >= 0 ? &recordingSlots[Slot] : nullptr) {
        if (FSlot) ++FSlot->writing;
    }
    ~SlotWrite() {
        if (FSlot) --FSlot->writing;
    }
    SlotWrite(const SlotWrite&) = delete;
    SlotWrite& operator=(const SlotWrite&) = delete;
    bool Refused() const { return FSlot && forcedEnd; }
    void Wrote(uint64_t DataBytes) {
        if (FSlot) FSlot->dataBytes = DataBytes;
    }

private:
    RecordingSlot* FSlot;
};
}  // namespace

WavDest::WavDest() : SimFilter("wavdest", nullptr) {
    AddPin(PINDIR_INPUT, MediaKind::Audio, L"In");
    AddPin(PINDIR_OUTPUT, MediaKind::Stream, L"Out");
}

HRESULT WavDest::Prepare() {
    FSink = nullptr;
    SimPin* output = FirstPin(PINDIR_OUTPUT);
    SimPin* input = FirstPin(PINDIR_INPUT);
    if (output && output->Linked()) FSink = dynamic_cast<FileWriter*>(output->peer->filter);
    FFormat = input && input->Linked() ? input->peer->filter->FormatOf(input->peer) : AudioFormat{};
    // A graph stopped and run again while it records into the same file (the radio suspended
    // meanwhile) goes on after what it wrote, rather than write over it from the start.
    const bool goesOn = FSink && FLastSink.Get() == FSink && FLastPath == FSink->Path() && !FSink->Overwrites() &&
                        FLastFormat.rate == FFormat.rate && FLastFormat.channels == FFormat.channels &&
                        FSink->Size() >= 44 + FDataBytes;
    if (!goesOn) FDataBytes = 0;
    FLastSink = FSink;
    FLastPath = FSink ? FSink->Path() : std::string();
    FLastFormat = FFormat;
    FWriteFailed = false;
    if (FSink) WriteHeader();
    if (FSink && !FWriteFailed) ShowToForcedEnd();
    return S_OK;
}

void WavDest::ShowToForcedEnd() {
    HideFromForcedEnd();
    static std::once_flag registered;
    std::call_once(registered, [] { pellumo::win32::AtForcedEnd(FinishRecordingsAtForcedEnd); });
    for (int i = 0; i < kRecordingSlots; ++i) {
        RecordingSlot& slot = recordingSlots[i];
        int expected = kSlotFree;
        if (!slot.state.compare_exchange_strong(expected, kSlotFilling)) continue;
        slot.file = FSink->Descriptor();
        slot.rate = FFormat.rate;
        slot.channels = FFormat.channels;
        slot.dataBytes = FDataBytes;
        slot.state = kSlotRecording;
        FForcedEndSlot = i;
        return;
    }
}

// Before the file closes. A forced end that took the slot finishes the file
// and ends the process: this thread then waits for that end.
void WavDest::HideFromForcedEnd() {
    if (FForcedEndSlot < 0) return;
    RecordingSlot& slot = recordingSlots[FForcedEndSlot];
    int expected = kSlotRecording;
    while (!slot.state.compare_exchange_weak(expected, kSlotFree)) {
        expected = kSlotRecording;
        std::this_thread::yield();
    }
    FForcedEndSlot = -1;
}

void WavDest::WriteHeader() {
    SlotWrite write(FForcedEndSlot);
    if (write.Refused()) return;
    uint8_t header[44];
    MakeWavHeader(FFormat.rate, FFormat.channels, 16, static_cast<uint32_t>(FDataBytes), header);
    if (!FSink->WriteAt(0, header, sizeof header)) {
        EndAtWriteFailure(0);
        return;
    }
    FSinceHeader = 0;
}

void WavDest::EndAtWriteFailure(uint64_t Attempted) {
    if (FWriteFailed) return;
    FWriteFailed = true;
    // What reached the file of the refused write counts, in whole frames.
    const uint64_t size = FSink->Size();
    const uint64_t block = static_cast<uint64_t>(FFormat.channels) * 2;
    FDataBytes = size > 44 ? std::min(FDataBytes + Attempted, (size - 44) / block * block) : 0;
    // The header is rewritten in place, over bytes the file already has; a
    // file without room for a whole header is no WAV file and goes.
    uint8_t header[44];
    MakeWavHeader(FFormat.rate, FFormat.channels, 16, static_cast<uint32_t>(FDataBytes), header);
    if (size >= sizeof header) FSink->WriteAt(0, header, sizeof header);
    else FSink->RemoveCreatedFile();
    if (graph) graph->ErrorAbort(FSink->WriteError());
    HideFromForcedEnd();
}

void WavDest::Receive(SimPin*, const int16_t* frames, size_t count, const AudioFormat& format) {
    if (!FSink || FWriteFailed || format.channels != FFormat.channels) return;
    uint64_t bytes = static_cast<uint64_t>(count) * format.channels * 2;
    if (FDataBytes + bytes > kMaxWavData) bytes = (kMaxWavData - FDataBytes) / (format.channels * 2) * (format.channels * 2);
    if (bytes == 0) return;
    SlotWrite write(FForcedEndSlot);
    if (write.Refused()) return;
    if (!FSink->WriteAt(44 + FDataBytes, frames, static_cast<size_t>(bytes))) {
        EndAtWriteFailure(bytes);
        return;
    }
    FDataBytes += bytes;
    write.Wrote(FDataBytes);
    FSinceHeader += bytes;
    // Twice a second the header catches up, so a killed program leaves a playable file.
    if (FSinceHeader >= static_cast<uint64_t>(FFormat.rate) * FFormat.channels) WriteHeader();
}

void WavDest::Unprepare() {
    if (FSink && !FWriteFailed) WriteHeader();
    HideFromForcedEnd();
    FSink = nullptr;
}

// ---- File Writer ------------------------------------------------------------------------

FileWriter::FileWriter() : SimFilter("filewriter", nullptr) { AddPin(PINDIR_INPUT, MediaKind::Stream, L"in"); }

void* FileWriter::QueryOwn(REFIID riid) {
    if (riid == IID_IFileSinkFilter || riid == IID_IFileSinkFilter2) return static_cast<IFileSinkFilter2*>(this);
    return nullptr;
}

HRESULT FileWriter::SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE*) {
    const HRESULT fault = CurrentCard()->Check("setfilename", {"filewriter"});
    if (FAILED(fault)) return fault;
    if (!fileName) return E_POINTER;
    if (state != State_Stopped) return VFW_E_WRONG_STATE;
    const std::string path = WideToUtf8(fileName);
    if (path.empty()) return E_INVALIDARG;
    FPath = path;
    return fault;
}

HRESULT FileWriter::SetMode(DWORD flags) {
    const HRESULT fault = CurrentCard()->Check("setmode", {"filewriter"});
    if (FAILED(fault)) return fault;
    if (flags & ~AM_FILE_OVERWRITE) return E_INVALIDARG;
    FMode = flags;
    return fault;
}

HRESULT FileWriter::GetMode(DWORD* flags) {
    if (!flags) return E_POINTER;
    *flags = FMode;
    return S_OK;
}

HRESULT FileWriter::Prepare() {
    // With nothing connected there is nothing to write, and no file is touched.
    SimPin* input = FirstPin(PINDIR_INPUT);
    if (!input || !input->Linked()) return S_OK;
    if (FPath.empty()) return E_UNEXPECTED;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | ((FMode & AM_FILE_OVERWRITE) ? O_TRUNC : 0);
    // A file beyond the size limit is a failed write, as on Windows, not
    // the end of the program by SIGXFSZ.
    static std::once_flag sizeSignal;
    std::call_once(sizeSignal, [] { ::signal(SIGXFSZ, SIG_IGN); });
    FFile = ::open(FPath.c_str(), flags | O_EXCL, 0644);
    FCreated = FFile >= 0;
    if (FFile < 0 && errno == EEXIST) FFile = ::open(FPath.c_str(), flags, 0644);
    if (FFile < 0) return HResultFromErrno(errno);
    FWriteError = S_OK;
    return S_OK;
}

void FileWriter::RemoveCreatedFile() {
    if (FFile < 0 || !FCreated) return;
    struct stat open {}, named {};
    if (::fstat(FFile, &open) == 0 && ::stat(FPath.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
        open.st_ino == named.st_ino)
        ::unlink(FPath.c_str());
    FCreated = false;
}

uint64_t FileWriter::Size() const {
    struct stat info {};
    return FFile >= 0 && ::fstat(FFile, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

void FileWriter::Unprepare() {
    if (FFile >= 0) ::close(FFile);
    FFile = -1;
    FCreated = false;
}

bool FileWriter::WriteAt(uint64_t offset, const void* data, size_t size) {
    // Plain positioned writes: the bytes are the kernel's at once, whatever becomes of this process.
    const char* bytes = static_cast<const char*>(data);
    if (FFile < 0) return false;
    while (size > 0) {
        const ssize_t written = ::pwrite(FFile, bytes, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // Nothing written without an error is a full disk as well.
            FWriteError = HResultFromErrno(written < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += written;
        offset += static_cast<uint64_t>(written);
        size -= static_cast<size_t>(written);
    }
    return true;
}

// ---- WAV file source --------------------------------------------------------------------

WavSource::WavSource(int file, const WavInfo& info, const std::wstring& path)
    : SimFilter("source", nullptr), FFile(file), FInfo(info), FStop(info.dataBytes / info.blockAlign) {
    name = path;
    AddPin(PINDIR_OUTPUT, MediaKind::Audio, L"Output");
}

WavSource::~WavSource() { ::close(FFile); }

REFERENCE_TIME WavSource::Duration() const {
    return static_cast<REFERENCE_TIME>(FInfo.dataBytes / FInfo.blockAlign * 10000000 / FInfo.rate);
}

REFERENCE_TIME WavSource::Position() const {
    std::lock_guard<std::mutex> guard(FLock);
    const std::optional<uint64_t> heard = HeardLocked();
    const uint64_t position = heard ? FStreamBase + *heard : FPosition;
    return static_cast<REFERENCE_TIME>(position * 10000000 / FInfo.rate);
}

std::optional<uint64_t> WavSource::HeardLocked() const {
    SimPin* output = pins[0].get();
    if (!FStreaming || !output->Linked()) return std::nullopt;
    const std::optional<uint64_t> played = output->peer->filter->PlayedSinceStart();
    if (!played) return std::nullopt;
    return std::min(*played, FPosition - FStreamBase);
}

REFERENCE_TIME WavSource::StopPosition() const {
    std::lock_guard<std::mutex> guard(FLock);
    return static_cast<REFERENCE_TIME>(FStop * 10000000 / FInfo.rate);
}

HRESULT WavSource::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    const uint64_t total = FInfo.dataBytes / FInfo.blockAlign;
    std::lock_guard<std::mutex> guard(FLock);
    auto apply = [&](LONGLONG* value, DWORD flags, uint64_t& frames) -> HRESULT {
        const DWORD how = flags & AM_SEEKING_PositioningBitsMask;
        if (how == AM_SEEKING_NoPositioning) return S_OK;
        if (!value) return E_POINTER;
        LONGLONG target = *value;
        if (how == AM_SEEKING_RelativePositioning) {
            target += static_cast<LONGLONG>(frames * 10000000 / FInfo.rate);
        } else if (how != AM_SEEKING_AbsolutePositioning) {
            return E_INVALIDARG;
        }
        if (target < 0) target = 0;
        uint64_t f = static_cast<uint64_t>(target) / 10000 * FInfo.rate / 1000;
        frames = f > total ? total : f;
        return S_OK;
    };
    HRESULT hr = apply(current, currentFlags, FPosition);
    if (SUCCEEDED(hr)) hr = apply(stop, stopFlags, FStop);
    return hr;
}

void WavSource::StartStreaming(Clock::time_point now) {
    std::lock_guard<std::mutex> guard(FLock);
    FStreamStart = now;
    FPaced = 0;
    FStreaming = true;
    FStreamBase = FPosition;
    FEnded = false;
}

void WavSource::StopStreaming() {
    // The renderer has thrown away what it held: what it did not play is read again next time.
    std::lock_guard<std::mutex> guard(FLock);
    if (const std::optional<uint64_t> heard = HeardLocked()) FPosition = FStreamBase + *heard;
    FStreaming = false;
}

void WavSource::Pump(Clock::time_point now) {
    size_t count;
    uint64_t position;
    {
        std::lock_guard<std::mutex> guard(FLock);
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - FStreamStart).count();
        const uint64_t due = static_cast<uint64_t>(elapsed) * FInfo.rate / 1000000;
        if (due <= FPaced) return;
        uint64_t want = due - FPaced;
        if (want > FInfo.rate) want = FInfo.rate;
        FPaced = due;
        const uint64_t left = FStop > FPosition ? FStop - FPosition : 0;
        count = static_cast<size_t>(want < left ? want : left);
        position = FPosition;
        FPosition += count;
    }
    const size_t read = count == 0 ? 0 : Read(position, count);
    if (read > 0) Deliver(pins[0].get(), FBuffer.data(), read, FormatOf(nullptr));
    bool ends;
    {
        std::lock_guard<std::mutex> guard(FLock);
        // A file cut short while playing ends early, where its bytes end.
        if (read < count) FPosition = position + read;
        ends = (read < count || FPosition >= FStop) && !FEnded;
        FEnded = FEnded || ends;
    }
    if (ends) DeliverEndOfStream(pins[0].get());
}

// Frames from the file into FBuffer as 16-bit samples; how many it holds.
size_t WavSource::Read(uint64_t position, size_t count) {
    FRaw.resize(count * FInfo.blockAlign);
    const ssize_t got = ::pread(FFile, FRaw.data(), FRaw.size(),
                                static_cast<off_t>(FInfo.dataOffset + position * FInfo.blockAlign));
    if (got <= 0) return 0;
    count = static_cast<size_t>(got) / FInfo.blockAlign;
    const size_t samples = count * FInfo.channels;
    FBuffer.resize(samples);
    const unsigned bytesPerSample = FInfo.bits / 8;
    for (size_t i = 0; i < samples; ++i) {
        const uint8_t* p = FRaw.data() + i * bytesPerSample;
        int16_t v;
        switch (bytesPerSample) {
        case 1: v = static_cast<int16_t>((p[0] - 128) << 8); break;
        case 2: v = static_cast<int16_t>(p[0] | p[1] << 8); break;
        default: v = static_cast<int16_t>(p[bytesPerSample - 2] | p[bytesPerSample - 1] << 8); break;
        }
        FBuffer[i] = v;
    }
    return count;
}

// ---- audio renderer ---------------------------------------------------------------------

AudioRenderer::AudioRenderer() : SimFilter("renderer", nullptr) {
    AddPin(PINDIR_INPUT, MediaKind::Audio, L"Audio Input pin (rendered)");
}

HRESULT AudioRenderer::Prepare() {
    SimPin* input = FirstPin(PINDIR_INPUT);
    if (!input || !input->Linked()) return S_OK;
    const AudioFormat format = input->peer->filter->FormatOf(input->peer);
    FOutput = std::make_unique<audio::PcmOutput>(format.rate, format.channels);
    return S_OK;
}

void AudioRenderer::StartStreaming(Clock::time_point) {
    if (FOutput) FPlayedAtStart = FOutput->played();
}

void AudioRenderer::Receive(SimPin*, const int16_t* frames, size_t count, const AudioFormat&) {
    if (FOutput) FOutput->write(frames, count);
}

void AudioRenderer::EndOfStream(SimPin*) {
    if (FOutput) FOutput->start();
}

std::optional<uint64_t> AudioRenderer::PlayedSinceStart() {
    if (!FOutput) return std::nullopt;
    return FOutput->played() - FPlayedAtStart;
}

void AudioRenderer::Interrupt() {
    if (FOutput) FOutput->drop();
}

void AudioRenderer::StopStreaming() {
    if (FOutput) FOutput->drop();
}

void AudioRenderer::Unprepare() { FOutput.reset(); }

}  // namespace pellumo::dshow
