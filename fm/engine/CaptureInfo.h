// TFMCaptureInfo: the FM graph of the tuner card. It finds the card's
// capture, tuner, crossbar and TV-audio filters and the system's null
// renderer and WAV Dest, renders the FM audio, routes the crossbar, puts the
// tuner into FM mode, tunes, and records to WAV files while the radio plays.
// One instance: FMCaptureInfo.
#pragma once

#include "dshow/DSPack.h"
#include "dshow/DSUtil.h"
#include "vcl/Classes.h"

#include <cstdint>
#include <string>

class TFMCaptureInfo : public vcl::TPersistent {
public:
    explicit TFMCaptureInfo(vcl::TComponent* AOwner);
    ~TFMCaptureInfo() override;

    bool FindDevices();
    bool RenderFM();
    bool StartFM();
    bool Stop();
    void SetSuspended(bool Value);
    void SetFileName(const std::string& Name);

    bool SetFrequency(uint32_t Hz);

    bool PrepareRecording();
    bool StartRecord();
    bool StopRecord();
    bool ResumePreview();
    bool DetachWavOutput();
    // The graph gave up while it ran: a recording whose file can take no more ends here.
    void GraphErrorAbort(HRESULT Result);

    // Each interface holds one reference, released when replaced or at the end.
    ComPtr<IBaseFilter> FFileWriter;
    ComPtr<IFileSinkFilter2> FFileSink;
    ComPtr<IAMTVTuner> FTuner;
    ComPtr<IKsPropertySet> FTunerProps;  // nil: tuning is refused
    bool FRecording = false;
    bool FLocked = false;
    bool FWriterAdded = false;
    std::string FFileName;
    int32_t FFileIndex = 0;
    bool FSuspended = false;
    uint32_t FFrequency;
    int32_t FMinFrequency = 88000000;
    int32_t FMaxFrequency = 108000000;
    dspack::TFilterGraph* FGraph = nullptr;
    dspack::TFilter* FTVAudioFilter = nullptr;
    dspack::TFilter* FCrossbarFilter = nullptr;
    dspack::TFilter* FNullRendererFilter = nullptr;
    dspack::TFilter* FTVTunerFilter = nullptr;
    dspack::TFilter* FCaptureFilter = nullptr;
    dspack::TFilter* FWavDestFilter = nullptr;
};

extern TFMCaptureInfo* FMCaptureInfo;

// Suffixes a recording's name may take before its folder counts as full.
inline constexpr int32_t kMaxFileIndex = 999;

// The path of a new recording named Name in Folder: Folder + Name + ".wav",
// or with "_1", "_2" and so on before ".wav" while the path names anything
// that exists (a file, a folder, a link); Index is the suffix used, 0 for
// none. False, with Path the last one tried, when every suffix up to
// kMaxFileIndex is taken.
bool FindRecordingPath(const std::string& Folder, const std::string& Name, std::string& Path, int32_t& Index);
