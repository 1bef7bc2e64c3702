// The FM graph built the way the radio builds it, for the tests and the
// recorder helper: devices found by name, pins rendered, crossbar routed,
// tuner in FM mode, and the recording path of WAV Dest and File Writer.
#pragma once

#include "dshow/DSPack.h"
#include "dshow/DSUtil.h"
#include "dshow/Card.h"
#include "dshow/Text.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fmtest {

using namespace dspack;

// Writes a card file into dir and makes it the card of this process.
inline void UseCard(const std::string& dir, const std::string& text) {
    // The ofstream is a temporary, so it is flushed and closed at the end of this statement,
    // before ReloadCard reads the file. Each call overwrites the same file name in dir.
    const std::string path = dir + "/card.txt";
    std::ofstream(path) << text;
    setenv("PELLUMO_CARD", path.c_str(), 1);
    pellumo::dshow::ReloadCard();
}

// Removes PELLUMO_CARD and reloads, so later enumerations no longer see any card file set earlier.
inline void UseBuiltInCard() {
    unsetenv("PELLUMO_CARD");
    pellumo::dshow::ReloadCard();
}

// The six devices of the built-in card, for card files that change something else.
inline const char* kDevices =
    "device capture Pellumo Malvora Video Capture\n"
    "device tuner Pellumo Malvora TVTuner\n"
    "device crossbar Pellumo Malvora Crossbar\n"
    "device tvaudio Pellumo Malvora TVAudio\n"
    "device legacy Null Renderer\n"
    "device legacy WAV Dest\n";

inline bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// Takes the first device whose friendly name contains part, stores its moniker and returns its
// index. On a miss it returns -1 and leaves the moniker as it was. For example, "Video Capture"
// matches both "Pellumo Malvora Video Capture" and "…Capture 2", and whichever is enumerated first
// wins.
inline int FindDevice(REFGUID category, const std::wstring& part, ComPtr<IMoniker>& moniker) {
    TSysDevEnum devices(category);
    for (int i = 0; i < devices.CountFilters(); ++i) {
        if (Contains(devices.Filters(i).FriendlyName, part)) {
            moniker = devices.GetMoniker(i);
            return i;
        }
    }
    return -1;
}

// The calls must come in order. Bind fills the filters and builder. Render sets tvTuner and props.
// Tune needs props. PrepareRecording needs builder and the bound capture and WAV Dest filters, and
// fills fileSink and fileWriter.
struct FmGraph {
    TFilterGraph graph;
    TFilter capture, tuner, crossbar, tvaudio, nullRenderer, wavDest;
    ComPtr<IGraphBuilder> builder;
    ComPtr<IAMTVTuner> tvTuner;
    ComPtr<IKsPropertySet> props;
    ComPtr<IBaseFilter> fileWriter;
    ComPtr<IFileSinkFilter2> fileSink;

    FmGraph() {
        // Capture mode is set before Bind activates the graph.
        graph.SetMode(gmCapture);
        capture.SetName("Capture");
        tuner.SetName("TVTuner");
        crossbar.SetName("Crossbar");
        tvaudio.SetName("TVAudio");
        nullRenderer.SetName("NullRenderer");
        wavDest.SetName("WavDest");
    }
    // The interface pointers are released before ClearGraph tears down the graph and its filters.
    ~FmGraph() {
        props.Reset();
        tvTuner.Reset();
        fileSink.Reset();
        fileWriter.Reset();
        builder.Reset();
        graph.ClearGraph();
    }

    // Returns false, leaving the filters untouched, if any of the six devices is missing. The
    // moniker array order must match the filters array below. The builder query's result is not
    // checked.
    bool Bind() {
        graph.SetActive(true);
        ComPtr<IMoniker> m[6];
        if (FindDevice(CLSID_VideoInputDeviceCategory, L"Video Capture", m[0]) < 0 ||
            FindDevice(AM_KSCATEGORY_TVTUNER, L"Pellumo Malvora TVTuner", m[1]) < 0 ||
            FindDevice(AM_KSCATEGORY_CROSSBAR, L"Pellumo Malvora Crossbar", m[2]) < 0 ||
            FindDevice(AM_KSCATEGORY_TVAUDIO, L"Pellumo Malvora TVAudio", m[3]) < 0 ||
            FindDevice(CLSID_LegacyAmFilterCategory, L"Null Renderer", m[4]) < 0 ||
            FindDevice(CLSID_LegacyAmFilterCategory, L"WAV Dest", m[5]) < 0)
            return false;
        TFilter* filters[6] = {&capture, &tuner, &crossbar, &tvaudio, &nullRenderer, &wavDest};
        for (int i = 0; i < 6; ++i) {
            filters[i]->BaseFilter()->SetMoniker(m[i].Get());
            filters[i]->SetFilterGraph(&graph);
        }
        graph.QueryInterface(IID_IGraphBuilder, builder.OutVoid());
        return true;
    }

    // The returned pointer is not owned by the caller. It must not be released and is valid only
    // while the filter stays in the graph.
    IBaseFilter* Base(TFilter& f) {
        ComPtr<IBaseFilter> base;
        f.QueryInterface(IID_IBaseFilter, base.OutVoid());
        return base.Get();  // the graph keeps it alive
    }

    // The radio's render steps; returns the first failure.
    HRESULT Render() {
        // Capture pin 1 is rendered only if it exists and is an output pin.
        TPinList capturePins(Base(capture));
        if (capturePins.Count() > 1 && capturePins.PinInfo(1).dir == PINDIR_OUTPUT) {
            HRESULT hr = builder->Render(capturePins.Items(1));
            if (FAILED(hr)) return hr;
        }
        TPinList tunerPins(Base(tuner));
        // Every tuner pin is rendered in turn; the first failure stops the rest.
        for (int i = 0; i < tunerPins.Count(); ++i) {
            HRESULT hr = builder->Render(tunerPins.Items(i));
            if (FAILED(hr)) return hr;
        }
        ComPtr<ICaptureGraphBuilder2> capture2;
        graph.QueryInterface(IID_ICaptureGraphBuilder2, capture2.OutVoid());
        ComPtr<IAMCrossbar> xbar;
        // The crossbar is searched upstream of the capture filter, and output 1 is routed to input
        // 6. A failed search or any CanRoute answer other than S_OK skips routing silently; only a
        // Route failure is returned.
        if (SUCCEEDED(capture2->FindInterface(&LOOK_UPSTREAM_ONLY, &GUID_NULL, Base(capture), IID_IAMCrossbar,
                                              xbar.OutVoid())) &&
            xbar->CanRoute(1, 6) == S_OK) {
            HRESULT hr = xbar->Route(1, 6);
            if (FAILED(hr)) return hr;
        }
        // The tuner is looked for on the interleaved capture pin first and then on the video pin.
        // Any result other than S_OK is returned, including success codes.
        HRESULT hr = capture2->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, Base(capture),
                                             IID_IAMTVTuner, tvTuner.OutVoid());
        if (hr != S_OK)
            hr = capture2->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, Base(capture), IID_IAMTVTuner,
                                         tvTuner.OutVoid());
        if (hr != S_OK) return hr;
        LONG modes = 0;
        // Only the HRESULT of this call matters; the modes value is not looked at.
        if (FAILED(hr = tvTuner->GetAvailableModes(&modes))) return hr;
        if (FAILED(hr = tvTuner->put_Mode(AMTUNER_MODE_FM_RADIO))) return hr;
        LONG low = 0, high = 0;
        if (FAILED(hr = tvTuner->ChannelMinMax(&low, &high))) return hr;
        // The property set obtained here is what Tune needs. Its HRESULT becomes Render's result.
        return tuner.QueryInterface(IID_IKsPropertySet, props.OutVoid());
    }

    // One tuning as the radio does it, without its pauses.
    HRESULT Tune(ULONG hz, ULONG& first, ULONG& second) {
        // Each Set passes the data after the KSPROPERTY header as instance data and the whole
        // struct as property data. The first tuning uses channel 0 and the second channel 1. The
        // status Get results are ignored, so a failed read leaves the earlier value, which is zero
        // the first time.
        KSPROPERTY_TUNER_FREQUENCY_S frequency{};
        KSPROPERTY_TUNER_STATUS_S status{};
        frequency.Frequency = hz;
        frequency.TuningFlags = KS_TUNER_TUNING_EXACT;
        auto* freqData = reinterpret_cast<BYTE*>(&frequency);
        auto* statusData = reinterpret_cast<BYTE*>(&status);
        HRESULT hr = props->Set(PROPSETID_TUNER, KSPROPERTY_TUNER_FREQUENCY, freqData + sizeof(KSPROPERTY),
                                sizeof frequency - sizeof(KSPROPERTY), freqData, sizeof frequency);
        if (FAILED(hr)) return hr;
        DWORD returned = 0;
        props->Get(PROPSETID_TUNER, KSPROPERTY_TUNER_STATUS, statusData + sizeof(KSPROPERTY),
                   sizeof status - sizeof(KSPROPERTY), statusData, sizeof status, &returned);
        first = status.PLLOffset;
        frequency.Channel = 1;
        hr = props->Set(PROPSETID_TUNER, KSPROPERTY_TUNER_FREQUENCY, freqData + sizeof(KSPROPERTY),
                        sizeof frequency - sizeof(KSPROPERTY), freqData, sizeof frequency);
        if (FAILED(hr)) return hr;
        props->Get(PROPSETID_TUNER, KSPROPERTY_TUNER_STATUS, statusData + sizeof(KSPROPERTY),
                   sizeof status - sizeof(KSPROPERTY), statusData, sizeof status, &returned);
        second = status.PLLOffset;
        return S_OK;
    }

    // The recording path, first recording of a run; the graph must be stopped.
    HRESULT PrepareRecording(const std::string& path) {
        // Returns the first failing step. The SetMode result is not checked.
        HRESULT hr = CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                      IID_IFileSinkFilter2, fileSink.OutVoid());
        if (FAILED(hr)) return hr;
        if (FAILED(hr = fileSink->QueryInterface(IID_IBaseFilter, fileWriter.OutVoid()))) return hr;
        if (FAILED(hr = builder->AddFilter(fileWriter.Get(), L"File Writer"))) return hr;
        fileSink->SetMode(0);
        if (FAILED(hr = fileSink->SetFileName(pellumo::dshow::Utf8ToWide(path).c_str(), nullptr))) return hr;
        TPinList capturePins(Base(capture));
        IPin* audio = nullptr;
        // Takes the first capture output pin whose name contains "Audio". If there is none,
        // VFW_E_NOT_FOUND is returned.
        for (int i = 0; i < capturePins.Count() && !audio; ++i) {
            PIN_INFO info = capturePins.PinInfo(i);
            if (info.dir == PINDIR_OUTPUT && Contains(info.achName, L"Audio")) audio = capturePins.Items(i);
        }
        TPinList destPins(Base(wavDest));
        if (!audio) return VFW_E_NOT_FOUND;
        // The audio pin goes to WAV Dest input 0. WAV Dest output 1 is then rendered, which in
        // this graph should reach the File Writer added above.
        if (FAILED(hr = builder->Connect(audio, destPins.Items(0)))) return hr;
        return builder->Render(destPins.Items(1));
    }
};

}  // namespace fmtest
