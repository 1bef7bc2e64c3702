#include "fm/engine/CaptureInfo.h"

#include "dshow/Text.h"
#include "fm/engine/MainInfo.h"
#include "fm/engine/MainView.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win32/textcodec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <sys/stat.h>

using namespace dspack;
using pellumo::dshow::LowerAscii;
using pellumo::dshow::Utf8ToWide;
using pellumo::dshow::WideToUtf8;

TFMCaptureInfo* FMCaptureInfo = nullptr;

namespace {

// A modal message box with the application's title, as the class library shows one.
void ShowMessage(const char* text) { MessageBoxA(nullptr, text, vcl::Application->Title().c_str(), MB_OK); }

// Why a call failed, in the system's words.
std::string ReasonOf(HRESULT hr) {
    if (((static_cast<uint32_t>(hr) >> 16) & 0x1FFF) == 7) return vcl::SysErrorMessage(static_cast<uint32_t>(hr) & 0xFFFF);
    char text[32];
    std::snprintf(text, sizeof text, "error 0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::string AudioPath() { return TheMainInfo ? TheMainInfo->FAudioPath : std::string(); }

bool Contains(const std::wstring& name, const char* part) {
    return LowerAscii(WideToUtf8(name)).find(LowerAscii(part)) != std::string::npos;
}

// The record folder with its parents, when it is missing: the default one is
// the music folder, which a new account here often lacks. A folder that
// cannot be made is left for the file writer to fail on.
void ForceRecordFolder(const std::string& folder) {
    if (folder.empty() || vcl::DirectoryExists(folder)) return;
    for (size_t end = folder.find('/', 1); end != std::string::npos; end = folder.find('/', end + 1))
        ::mkdir(folder.substr(0, end).c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
}

// Why the record folder's name can name no folder here, or "" when it can. A
// NUL byte ends a name for the file system: the folder would be the part
// before it, another folder than the one the user chose (often its parent,
// the name's start glued to the file's). Bytes that are no UTF-8 (a UTF-8 or
// UTF-16 registry file can hold such a name, which no character spells) do
// not survive the File Writer's wide name: it would write elsewhere.
std::string FolderNameRefusal(const std::string& folder) {
    if (folder.find('\0') != std::string::npos) return ReasonOf(E_INVALIDARG);
    if (!pellumo::win32::text::ValidUtf8(folder)) return std::strerror(EILSEQ);
    return std::string();
}

// Why the folder a recording goes to cannot take it (a file or a loop of
// links in its path, a folder that cannot be searched), in the system's
// words; "" when it is a folder. Told here, as the File Writer's result
// names no such cause.
std::string FolderRefusal(const std::string& file) {
    const std::string folder = vcl::ExtractFilePath(file);
    if (folder.empty()) return std::string();
    struct stat found {};
    if (::stat(folder.c_str(), &found) != 0) return std::strerror(errno);
    return S_ISDIR(found.st_mode) ? std::string() : std::strerror(ENOTDIR);
}

// The first device of the category whose friendly name holds every part; -1 when none.
int FindDevice(const TSysDevEnum& devices, std::initializer_list<const char*> parts) {
    for (int i = 0; i < devices.CountFilters(); ++i) {
        const std::wstring name = devices.Filters(i).FriendlyName;
        bool all = true;
        for (const char* part : parts) all = all && Contains(name, part);
        if (all) return i;
    }
    return -1;
}

template <class T, class Source>
ComPtr<T> Query(Source& source, REFIID riid) {
    ComPtr<T> result;
    if (FAILED(source.QueryInterface(riid, result.OutVoid()))) result.Reset();
    return result;
}

ComPtr<IBaseFilter> BaseOf(TFilter* filter) { return Query<IBaseFilter>(*filter, IID_IBaseFilter); }

// The first pin of the filter with this direction (and, when given, a name
// holding the text, case-insensitively); nil when none.
IPin* FirstPin(const TPinList& pins, PIN_DIRECTION dir, const char* namePart = nullptr) {
    for (int i = 0; i < pins.Count(); ++i) {
        const PIN_INFO info = pins.PinInfo(i);
        if (info.dir != dir) continue;
        if (namePart && !Contains(info.achName, namePart)) continue;
        return pins.Items(i);
    }
    return nullptr;
}

// The recording's name from the local time: 2004_03_05@14_07_09.
std::string RecordingName() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return std::to_string(t.tm_year + 1900) + "_" + TwoDigits(t.tm_mon + 1) + "_" + TwoDigits(t.tm_mday) + "@" +
           TwoDigits(t.tm_hour) + "_" + TwoDigits(t.tm_min) + "_" + TwoDigits(t.tm_sec);
}

}  // namespace

// ---- construction -------------------------------------------------------------------

TFMCaptureInfo::TFMCaptureInfo(vcl::TComponent* AOwner) {
    FFrequency = static_cast<uint32_t>(FMinFrequency);
    FGraph = new TFilterGraph(AOwner);
    FGraph->SetGraphEdit(false);
    FGraph->SetMode(gmCapture);
    auto makeFilter = [AOwner](const char* name) {
        TFilter* filter = new TFilter(AOwner);
        filter->SetName(name);
        return filter;
    };
    FTVAudioFilter = makeFilter("TVAudio");
    FCrossbarFilter = makeFilter("Crossbar");
    FNullRendererFilter = makeFilter("NullRenderer");
    FTVTunerFilter = makeFilter("TVTuner");
    FCaptureFilter = makeFilter("Capture");
    FWavDestFilter = makeFilter("WavDest");
    FGraph->OnGraphErrorAbort = [this](vcl::TObject*, HRESULT Result) { GraphErrorAbort(Result); };
}

TFMCaptureInfo::~TFMCaptureInfo() {
    FTunerProps.Reset();
    FTuner.Reset();
    FFileSink.Reset();
    FFileWriter.Reset();
    if (FGraph) FGraph->ClearGraph();
    delete FTVAudioFilter;
    delete FCrossbarFilter;
    delete FNullRendererFilter;
    delete FTVTunerFilter;
    delete FCaptureFilter;
    delete FWavDestFilter;
    delete FGraph;
}

// ---- the FM graph -----------------------------------------------------------------------

bool TFMCaptureInfo::FindDevices() {
    FGraph->SetActive(true);

    struct Wanted {
        const GUID& category;
        std::initializer_list<const char*> parts;
    };
    const Wanted wanted[4] = {
        {CLSID_VideoInputDeviceCategory, {"Pellumo Malvora", "Video Capture"}},
        {AM_KSCATEGORY_TVTUNER, {"Pellumo Malvora TVTuner"}},
        {AM_KSCATEGORY_CROSSBAR, {"Pellumo Malvora Crossbar"}},
        {AM_KSCATEGORY_TVAUDIO, {"Pellumo Malvora TVAudio"}},
    };
    ComPtr<IMoniker> monikers[6];
    for (int k = 0; k < 4; ++k) {
        TSysDevEnum devices(wanted[k].category);
        const int index = FindDevice(devices, wanted[k].parts);
        if (index < 0) return false;
        monikers[k] = devices.GetMoniker(index);
    }

    // One scan of the legacy filters finds both system filters; a later name
    // of one kind counts only while the other kind is still missing.
    TSysDevEnum legacy(CLSID_LegacyAmFilterCategory);
    int nullRenderer = -1, wavDest = -1;
    for (int i = 0; i < legacy.CountFilters() && (nullRenderer < 0 || wavDest < 0); ++i) {
        const std::wstring name = legacy.Filters(i).FriendlyName;
        if (Contains(name, "Null Renderer")) nullRenderer = i;
        else if (Contains(name, "WAV Dest")) wavDest = i;
    }
    if (nullRenderer < 0 || wavDest < 0) return false;
    monikers[4] = legacy.GetMoniker(nullRenderer);
    monikers[5] = legacy.GetMoniker(wavDest);

    TFilter* const order[6] = {FCaptureFilter, FTVTunerFilter, FCrossbarFilter,
                               FTVAudioFilter, FNullRendererFilter, FWavDestFilter};
    for (int k = 0; k < 6; ++k) {
        order[k]->BaseFilter()->SetMoniker(monikers[k].Get());
        order[k]->SetFilterGraph(FGraph);
    }
    return true;
}

bool TFMCaptureInfo::RenderFM() {
    if (FRecording) return false;
    auto graph = Query<IGraphBuilder>(*FGraph, IID_IGraphBuilder);
    auto builder = Query<ICaptureGraphBuilder2>(*FGraph, IID_ICaptureGraphBuilder2);
    auto capture = BaseOf(FCaptureFilter);
    auto tuner = BaseOf(FTVTunerFilter);
    if (!graph || !builder || !capture || !tuner) {
        // Without bound devices nothing can be rendered.
        ShowMessage("Cannot Render, maybe some program use same interface...");
        return false;
    }

    // The capture filter's second pin carries the audio; a filter with fewer
    // pins, or an input pin there, has nothing to render.
    TPinList capturePins(capture.Get());
    if (capturePins.Count() > 1 && capturePins.PinInfo(1).dir == PINDIR_OUTPUT &&
        FAILED(graph->Render(capturePins.Items(1)))) {
        ShowMessage("Cannot Render, maybe some program use same interface...");
        return false;
    }
    TPinList tunerPins(tuner.Get());
    for (int i = 0; i < tunerPins.Count(); ++i) {
        if (FAILED(graph->Render(tunerPins.Items(i)))) {
            ShowMessage("Cannot Render, maybe some program use same interface...");
            return false;
        }
    }

    ComPtr<IAMCrossbar> crossbar;
    if (SUCCEEDED(builder->FindInterface(&LOOK_UPSTREAM_ONLY, &GUID_NULL, capture.Get(), IID_IAMCrossbar,
                                         crossbar.OutVoid())) &&
        crossbar && crossbar->CanRoute(1, 6) == S_OK && FAILED(crossbar->Route(1, 6))) {
        ShowMessage("Cannot set FM routing path...");
        return false;
    }

    if (builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, capture.Get(), IID_IAMTVTuner,
                               FTuner.OutVoid()) != S_OK &&
        builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, capture.Get(), IID_IAMTVTuner,
                               FTuner.OutVoid()) != S_OK) {
        FTuner.Reset();
        ShowMessage("Cannot find tuner interface...");
        return false;
    }
    LONG modes = 0;
    if (FAILED(FTuner->GetAvailableModes(&modes)) || !(modes & AMTUNER_MODE_FM_RADIO)) {
        ShowMessage("Cannot support FM mode...");
        return false;
    }
    if (FAILED(FTuner->put_Mode(AMTUNER_MODE_FM_RADIO))) {
        ShowMessage("Cannot set to FM mode...");
        return false;
    }
    LONG minHz = FMinFrequency, maxHz = FMaxFrequency;
    if (FAILED(FTuner->ChannelMinMax(&minHz, &maxHz))) {
        ShowMessage("Cannot get FM parameter...");
        return false;
    }
    FMinFrequency = minHz;
    FMaxFrequency = maxHz;
    if (FAILED(FTVTunerFilter->QueryInterface(IID_IKsPropertySet, FTunerProps.OutVoid()))) {
        FTunerProps.Reset();
        ShowMessage("Cannot set to FM property...");
        return false;
    }

    if (static_cast<int64_t>(FFrequency) > FMaxFrequency || static_cast<int64_t>(FFrequency) < FMinFrequency) {
        FFrequency = static_cast<uint32_t>(FMinFrequency);
    }
    SetFrequency(FFrequency);
    return true;
}

bool TFMCaptureInfo::StartFM() { return RenderFM() && FGraph->Play(); }

bool TFMCaptureInfo::Stop() { return FGraph->Stop(); }

void TFMCaptureInfo::SetSuspended(bool Value) {
    if (Value == FSuspended) return;
    const bool done = Value ? FGraph->Stop() : FGraph->Play();
    if (done) FSuspended = Value;
}

void TFMCaptureInfo::SetFileName(const std::string& Name) { FFileName = Name; }

// ---- tuning ---------------------------------------------------------------------------------

bool TFMCaptureInfo::SetFrequency(uint32_t Hz) {
    if (FRecording || !FTunerProps) return false;

    KSPROPERTY_TUNER_FREQUENCY_S Frequency;
    KSPROPERTY_TUNER_STATUS_S Status;
    std::memset(&Frequency, 0, sizeof Frequency);
    std::memset(&Status, 0, sizeof Status);
    Frequency.Frequency = Hz;
    Frequency.TuningFlags = KS_TUNER_TUNING_EXACT;
    Frequency.Channel = 0;

    // The instance data is the record behind its header; the property data the whole record.
    auto setFrequency = [&] {
        return FTunerProps->Set(PROPSETID_TUNER, KSPROPERTY_TUNER_FREQUENCY,
                                reinterpret_cast<BYTE*>(&Frequency) + sizeof(KSPROPERTY),
                                sizeof Frequency - sizeof(KSPROPERTY), &Frequency, sizeof Frequency);
    };
    auto readStatus = [&] {
        DWORD returned = 0;
        FTunerProps->Get(PROPSETID_TUNER, KSPROPERTY_TUNER_STATUS,
                         reinterpret_cast<BYTE*>(&Status) + sizeof(KSPROPERTY), sizeof Status - sizeof(KSPROPERTY),
                         &Status, sizeof Status, &returned);
        return Status.PLLOffset;
    };

    if (FAILED(setFrequency())) {
        ShowMessage("Cannot set to FM frequency...");
        return false;
    }
    Sleep(250);
    const ULONG P1 = readStatus();
    Sleep(100);
    Frequency.Channel = 1;
    if (FAILED(setFrequency())) {
        ShowMessage("Cannot set to FM frequency...");
        return false;
    }
    Sleep(250);
    const ULONG P2 = readStatus();

    FLocked = P1 < 3 && P2 == 0;
    FFrequency = Hz;
    return true;
}

// ---- recording ------------------------------------------------------------------------------

bool FindRecordingPath(const std::string& Folder, const std::string& Name, std::string& Path, int32_t& Index) {
    for (Index = 0; Index <= kMaxFileIndex; ++Index) {
        Path = Folder + Name + (Index == 0 ? "" : "_" + std::to_string(Index)) + ".wav";
        // Whatever is there keeps its name, also a link to nothing, which the
        // writer would otherwise follow.
        struct stat found {};
        if (::lstat(Path.c_str(), &found) != 0) return true;
    }
    Index = kMaxFileIndex;
    return false;
}

bool TFMCaptureInfo::PrepareRecording() {
    if (FRecording) return false;
    auto graph = Query<IGraphBuilder>(*FGraph, IID_IGraphBuilder);
    if (!graph) return false;

    // A name that names no folder makes nothing anywhere.
    if (const std::string why = FolderNameRefusal(AudioPath()); !why.empty()) {
        ShowMessage(("Cannot record to " + pellumo::dshow::EscapeControls(AudioPath()) + ": " + why + "...").c_str());
        return false;
    }
    ForceRecordFolder(AudioPath());
    if (!FindRecordingPath(AudioPath(), RecordingName(), FFileName, FFileIndex)) {
        ShowMessage(("Cannot record to " + FFileName + ": " + ReasonOf(HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)) +
                     "...").c_str());
        return false;
    }
    if (const std::string why = FolderRefusal(FFileName); !why.empty()) {
        ShowMessage(("Cannot record to " + FFileName + ": " + why + "...").c_str());
        return false;
    }

    // The previous File Writer goes, also one left by a recording that failed
    // to start, so that the new one can take its name.
    if (FFileWriter) {
        graph->RemoveFilter(FFileWriter.Get());
        FFileWriter.Reset();
        FFileSink.Reset();
    }
    if (FAILED(CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IFileSinkFilter2, FFileSink.OutVoid()))) {
        FFileSink.Reset();
        ShowMessage("Cannot write file...");
        return false;
    }
    if (FAILED(FFileSink->QueryInterface(IID_IBaseFilter, FFileWriter.OutVoid()))) {
        FFileWriter.Reset();
        ShowMessage("Cannot find write file interface...");
        return false;
    }
    if (FAILED(graph->AddFilter(FFileWriter.Get(), L"File Writer"))) {
        ShowMessage("Cannot add write file interface...");
        return false;
    }
    FFileSink->SetMode(0);
    if (FAILED(FFileSink->SetFileName(Utf8ToWide(FFileName).c_str(), nullptr))) {
        ShowMessage("Cannot set output filename...");
        return false;
    }

    bool result = true;
    auto capture = BaseOf(FCaptureFilter);
    auto wavDest = BaseOf(FWavDestFilter);
    if (!FWriterAdded) {
        // The first recording of the run joins the capture audio to WAV Dest for good.
        ComPtr<IPin> audioPin;
        if (capture) {
            TPinList capturePins(capture.Get());
            audioPin = FirstPin(capturePins, PINDIR_OUTPUT, "Audio");
        }
        if (audioPin) {
            ComPtr<IPin> peer;
            if (audioPin->ConnectedTo(peer.Out()) == S_OK && FAILED(audioPin->Disconnect())) {
                ShowMessage("Cannot disconnect audio pin...");
                result = false;
            }
        }
        ComPtr<IPin> input;
        if (wavDest) {
            TPinList wavPins(wavDest.Get());
            input = FirstPin(wavPins, PINDIR_INPUT);
        }
        if (!audioPin || !input || FAILED(graph->Connect(audioPin.Get(), input.Get()))) {
            ShowMessage("Cannot connect capture and wave output pin...");
            result = false;
        }
    }
    ComPtr<IPin> output;
    if (wavDest) {
        TPinList wavPins(wavDest.Get());
        output = FirstPin(wavPins, PINDIR_OUTPUT);
    }
    if (!output || FAILED(graph->Render(output.Get()))) {
        ShowMessage("Cannot re-capture wave file...");
        result = false;
    }
    FWriterAdded = true;
    return result;
}

bool TFMCaptureInfo::StartRecord() {
    FRecording = false;
    if (!PrepareRecording()) return false;
    // The graph's play; when the file cannot be made (a folder that cannot
    // be written), the user is told why.
    auto control = Query<IMediaControl>(*FGraph, IID_IMediaControl);
    const HRESULT hr = control ? control->Run() : E_NOINTERFACE;
    FRecording = SUCCEEDED(hr);
    if (!FRecording) ShowMessage(("Cannot record to " + FFileName + ": " + ReasonOf(hr) + "...").c_str());
    return FRecording;
}

void TFMCaptureInfo::GraphErrorAbort(HRESULT Result) {
    if (!FRecording) return;
    StopRecord();
    if (FRecording) return;
    if (MainView) MainView->RecordingEnded();
    if (Result == HRESULT_FROM_WIN32(ERROR_DISK_FULL)) ShowMessage("The disk is full, the recording has stopped...");
    else ShowMessage(("The recording has stopped: " + ReasonOf(Result) + "...").c_str());
}

bool TFMCaptureInfo::StopRecord() {
    if (!FGraph->Stop()) return false;
    FRecording = false;
    return ResumePreview();
}

bool TFMCaptureInfo::ResumePreview() { return DetachWavOutput() && FGraph->Play(); }

bool TFMCaptureInfo::DetachWavOutput() {
    if (FRecording) return false;
    auto wavDest = BaseOf(FWavDestFilter);
    if (!wavDest) return true;
    TPinList wavPins(wavDest.Get());
    IPin* output = FirstPin(wavPins, PINDIR_OUTPUT);
    if (output && FAILED(output->Disconnect())) {
        ShowMessage("Cannot resume preview...");
        return false;
    }
    return true;
}
