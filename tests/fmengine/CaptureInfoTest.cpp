// The FM graph on the simulated card: finding the devices, rendering with its
// messages and what stays after each failure, tuning and the PLL judgement.
#include "EngineFixture.h"

using namespace dspack;

namespace {

using CaptureInfoTest = EngineTest;

// True when each of the six filter components reports the given graph; with nullptr it checks that
// none is attached.
bool AllAttached(const TFMCaptureInfo& c, TFilterGraph* graph) {
    for (TFilter* f : {c.FCaptureFilter, c.FTVTunerFilter, c.FCrossbarFilter, c.FTVAudioFilter,
                       c.FNullRendererFilter, c.FWavDestFilter})
        if (f->FilterGraph() != graph) return false;
    return true;
}

TEST_F(CaptureInfoTest, FindDevicesTakesTheCardsDevicesByName) {
    struct Case {
        const char* what;
        std::string card;
        bool found;
        // Places in enumeration order of the devices bound when found.
        int capture = 0, nullRenderer = 0, wavDest = 1;
    };
    const std::string tuner = "device tuner Pellumo Malvora TVTuner\n";
    const std::string rest = "device crossbar Pellumo Malvora Crossbar\ndevice tvaudio Pellumo Malvora TVAudio\n";
    const std::string capture = "device capture Pellumo Malvora Video Capture\n";
    const std::string legacy = "device legacy Null Renderer\ndevice legacy WAV Dest\n";
    // Matching ignores case. The first capture device whose name fits is taken. With the legacy
    // order WAV Dest, Smart Tee, Null Renderer, the indexes are 2 and 0. With several renderers,
    // the plain Null Renderer (0) and WAV Dest (2) are taken.
    const Case cases[] = {
        {"the standard card", capture + tuner + rest + legacy, true},
        {"names in another case", "device capture PELLUMO MALVORA video capture\n" + tuner + rest + legacy, true},
        {"a capture name without both parts first",
         "device capture Pellumo Malvora Audio Capture\n" + capture + tuner + rest + legacy, true, 1},
        {"two capture devices of the card", capture + "device capture Pellumo Malvora Video Capture 2\n" + tuner +
                                                rest + legacy,
         true, 0},
        {"no capture device of the card", "device capture Pellumo Malvora Audio Capture\n" + tuner + rest + legacy,
         false},
        {"no tuner", capture + rest + legacy, false},
        {"no null renderer", capture + tuner + rest + "device legacy WAV Dest\n", false},
        {"no WAV Dest", capture + tuner + rest + "device legacy Null Renderer\n", false},
        {"system filters the other way round",
         capture + tuner + rest + "device legacy WAV Dest\ndevice legacy Smart Tee\ndevice legacy Null Renderer\n",
         true, 0, 2, 0},
        {"several null renderers",
         capture + tuner + rest +
             "device legacy Null Renderer\ndevice legacy Fast Null Renderer\ndevice legacy WAV Dest\n"
             "device legacy Other WAV Dest\n",
         true, 0, 1, 2},
    };
    // True when the filter's moniker equals the device at that index in the category's
    // enumeration; a filter without a moniker counts as unbound.
    auto boundTo = [](TFilter* filter, REFGUID category, int index) {
        TSysDevEnum devices(category);
        IMoniker* bound = filter->BaseFilter()->Moniker();
        return bound && bound->IsEqual(devices.GetMoniker(index).Get()) == S_OK;
    };
    for (const Case& c : cases) {
        UseCard(c.card);
        CreateEngine();
        EXPECT_EQ(FMCaptureInfo->FindDevices(), c.found) << c.what;
        // The graph is active whether or not the search succeeds.
        EXPECT_TRUE(FMCaptureInfo->FGraph->Active()) << c.what;
        if (c.found) {
            EXPECT_TRUE(AllAttached(*FMCaptureInfo, FMCaptureInfo->FGraph)) << c.what;
            EXPECT_TRUE(boundTo(FMCaptureInfo->FCaptureFilter, CLSID_VideoInputDeviceCategory, c.capture)) << c.what;
            EXPECT_TRUE(boundTo(FMCaptureInfo->FNullRendererFilter, CLSID_LegacyAmFilterCategory, c.nullRenderer))
                    << c.what;
            EXPECT_TRUE(boundTo(FMCaptureInfo->FWavDestFilter, CLSID_LegacyAmFilterCategory, c.wavDest)) << c.what;
        } else {
            // A missing category ends the search: no filter component gets a device.
            EXPECT_TRUE(AllAttached(*FMCaptureInfo, nullptr)) << c.what;
        }
        DestroyEngine();
    }
    // No case showed a message box.
    EXPECT_TRUE(TakeBoxTexts().empty());
}

TEST_F(CaptureInfoTest, NoCardInstalledFindsNothing) {
    // The card "none" offers no devices, so nothing gets attached.
    setenv("PELLUMO_CARD", "none", 1);
    pellumo::dshow::ReloadCard();
    CreateEngine();
    EXPECT_FALSE(FMCaptureInfo->FindDevices());
    EXPECT_TRUE(AllAttached(*FMCaptureInfo, nullptr));
}

TEST_F(CaptureInfoTest, StartFMPlaysTheRadioOnTheCardsBand) {
    UseStandardCard("");
    BringUpRadio();
    // The card's band is 87.5 to 108 MHz, and tuning starts at 88 MHz.
    EXPECT_EQ(FMCaptureInfo->FMinFrequency, 87500000);
    EXPECT_EQ(FMCaptureInfo->FMaxFrequency, 108000000);
    EXPECT_EQ(FMCaptureInfo->FFrequency, 88000000u);
    EXPECT_TRUE(FMCaptureInfo->FTuner);
    EXPECT_TRUE(FMCaptureInfo->FTunerProps);
    EXPECT_EQ(FMCaptureInfo->FGraph->State(), gsPlaying);
    EXPECT_TRUE(TakeBoxTexts().empty());
}

TEST_F(CaptureInfoTest, RenderFMShowsWhatFailedAndKeepsWhatWasDone) {
    struct Case {
        const char* fault;
        const char* message;
        int32_t bandMin;  // the band keeps its limits until the tuner reports them
        bool tuner;       // the tuner interface was found
    };
    // Each fault line makes one step fail, and the expected message appears once. The lower limit
    // becomes 87.5 MHz only in the last case, whose failure comes after the band was read; from
    // the mode query on, the tuner interface has been found.
    const Case cases[] = {
        {"fail render E_FAIL filter=tuner pin=1", "Cannot Render, maybe some program use same interface...", 88000000,
         false},
        {"fail render E_FAIL filter=capture pin=1", "Cannot Render, maybe some program use same interface...",
         88000000, false},
        {"fail route E_FAIL", "Cannot set FM routing path...", 88000000, false},
        {"fail findinterface E_NOINTERFACE iid=IAMTVTuner", "Cannot find tuner interface...", 88000000, false},
        {"fail getavailablemodes E_FAIL", "Cannot support FM mode...", 88000000, true},
        {"modes 0x1", "Cannot support FM mode...", 88000000, true},
        {"fail put_mode E_FAIL", "Cannot set to FM mode...", 88000000, true},
        {"fail channelminmax E_FAIL", "Cannot get FM parameter...", 88000000, true},
        {"fail queryinterface E_NOINTERFACE filter=tuner iid=IKsPropertySet", "Cannot set to FM property...",
         87500000, true},
    };
    for (const Case& c : cases) {
        UseStandardCard(std::string(c.fault) + "\n");
        CreateEngine();
        ASSERT_TRUE(FMCaptureInfo->FindDevices()) << c.fault;
        EXPECT_FALSE(FMCaptureInfo->StartFM()) << c.fault;
        EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{c.message}) << c.fault;
        // The graph is not played, and nothing can be tuned.
        EXPECT_NE(FMCaptureInfo->FGraph->State(), gsPlaying) << c.fault;
        EXPECT_FALSE(FMCaptureInfo->FTunerProps) << c.fault;
        EXPECT_EQ(static_cast<bool>(FMCaptureInfo->FTuner), c.tuner) << c.fault;
        // Without the property set, SetFrequency fails.
        EXPECT_FALSE(FMCaptureInfo->SetFrequency(99900000)) << c.fault;
        EXPECT_EQ(FMCaptureInfo->FMinFrequency, c.bandMin) << c.fault;
        EXPECT_EQ(FMCaptureInfo->FMaxFrequency, 108000000) << c.fault;
        DestroyEngine();
    }
    EXPECT_TRUE(TakeBoxTexts().empty());
}

TEST_F(CaptureInfoTest, ATunerPinRenderedBeforeAFailureStaysConnected) {
    UseStandardCard("fail render E_FAIL filter=tuner pin=1\n");
    CreateEngine();
    ASSERT_TRUE(FMCaptureInfo->FindDevices());
    // Pin 0 of the tuner was rendered before pin 1 failed, and it stays connected.
    EXPECT_FALSE(FMCaptureInfo->RenderFM());
    ComPtr<IBaseFilter> tuner;
    ASSERT_EQ(FMCaptureInfo->FTVTunerFilter->QueryInterface(IID_IBaseFilter, tuner.OutVoid()), S_OK);
    TPinList pins(tuner.Get());
    ComPtr<IPin> peer;
    EXPECT_EQ(pins.Items(0)->ConnectedTo(peer.Out()), S_OK);
    EXPECT_NE(pins.Items(1)->ConnectedTo(peer.Out()), S_OK);
}

TEST_F(CaptureInfoTest, RenderFMGoesOnWithoutRouteOrAudioOutputAtTheSecondPin) {
    struct Case {
        const char* what;
        const char* lines;
    };
    // Each case lets RenderFM succeed without showing any box.
    const Case cases[] = {
        {"no route from input 6", "route 0 0\nroute 1 5\n"},
        {"CanRoute answers S_FALSE", "fail canroute S_FALSE\n"},
        {"the capture filter's second pin is an input",
         "pin capture in analogvideo Analog Video In\npin capture in analogaudio Analog Audio In\n"
         "pin capture out video Capture\npin capture out audio Audio\n"},
    };
    for (const Case& c : cases) {
        UseStandardCard(c.lines);
        CreateEngine();
        ASSERT_TRUE(FMCaptureInfo->FindDevices()) << c.what;
        EXPECT_TRUE(FMCaptureInfo->RenderFM()) << c.what;
        EXPECT_TRUE(TakeBoxTexts().empty()) << c.what;
        DestroyEngine();
    }
}

TEST_F(CaptureInfoTest, ACaptureFilterWithOnePinHasNoSecondPinToRender) {
    UseStandardCard("pin capture out video Capture\n");
    CreateEngine();
    ASSERT_TRUE(FMCaptureInfo->FindDevices());
    // Whatever RenderFM returns here, it must not show the render message.
    FMCaptureInfo->RenderFM();
    for (const std::string& text : TakeBoxTexts())
        EXPECT_NE(text, "Cannot Render, maybe some program use same interface...");
}

TEST_F(CaptureInfoTest, RenderFMBringsAFrequencyOutsideTheBandToItsLowerLimit) {
    UseStandardCard("band 88 108\n");
    CreateEngine();
    // The band is 88 to 108 MHz, so 87.5 MHz is raised to 88 MHz.
    FMCaptureInfo->FFrequency = 87500000;
    ASSERT_TRUE(FMCaptureInfo->FindDevices());
    ASSERT_TRUE(FMCaptureInfo->RenderFM());
    EXPECT_EQ(FMCaptureInfo->FFrequency, 88000000u);
}

TEST_F(CaptureInfoTest, RenderFMIsRefusedWhileRecording) {
    UseStandardCard("");
    CreateEngine();
    ASSERT_TRUE(FMCaptureInfo->FindDevices());
    FMCaptureInfo->FRecording = true;
    // While recording, rendering is refused before the tuner is looked up, and no box is shown.
    EXPECT_FALSE(FMCaptureInfo->RenderFM());
    EXPECT_FALSE(FMCaptureInfo->FTuner);
    FMCaptureInfo->FRecording = false;
    EXPECT_TRUE(TakeBoxTexts().empty());
}

TEST_F(CaptureInfoTest, TheLockIsJudgedFromTheTwoStatusReadings) {
    // Each reading line gives the card's two status values for a frequency; the expected lock for
    // each case follows from them.
    UseStandardCard(
            "reading 100.0 2 0\nreading 100.1 3 0\nreading 100.2 0 1\nreading 100.3 0 0\n"
            "fail getstatus E_FAIL freq=100.4\nreading 100.4 9 9\n"
            "fail getstatus E_FAIL freq=100.5 channel=1\nreading 100.5 2 0\n");
    BringUpRadio();
    struct Case {
        uint32_t hz;
        bool locked;
    } const cases[] = {{100000000, true}, {100100000, false}, {100200000, false},
                       {100300000, true},
                       {100400000, true},    // failed reads leave the zeroed record
                       {100500000, false}};  // a failed second read repeats the first
    for (const Case& c : cases) {
        ASSERT_TRUE(FMCaptureInfo->SetFrequency(c.hz)) << c.hz;
        EXPECT_EQ(FMCaptureInfo->FLocked, c.locked) << c.hz;
        EXPECT_EQ(FMCaptureInfo->FFrequency, c.hz);
    }
    EXPECT_TRUE(TakeBoxTexts().empty());
}

TEST_F(CaptureInfoTest, ARejectedSettingKeepsTheTunedFrequency) {
    UseStandardCard(
            "reading 99.0 0 0\nfail setfrequency E_FAIL channel=1 freq=101.0\n");
    BringUpRadio();
    // 99 MHz locks, and TakeBoxTexts then clears any earlier boxes.
    ASSERT_TRUE(FMCaptureInfo->SetFrequency(99000000));
    ASSERT_TRUE(FMCaptureInfo->FLocked);
    TakeBoxTexts();
    // The set call fails at 101 MHz: one box appears, and both frequency and lock keep their
    // values from 99 MHz.
    EXPECT_FALSE(FMCaptureInfo->SetFrequency(101000000));
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{"Cannot set to FM frequency..."});
    EXPECT_EQ(FMCaptureInfo->FFrequency, 99000000u);
    EXPECT_TRUE(FMCaptureInfo->FLocked);
}

TEST_F(CaptureInfoTest, TuningIsRefusedWhileRecordingAndBeforeRendering) {
    UseStandardCard("");
    CreateEngine();
    ASSERT_TRUE(FMCaptureInfo->FindDevices());
    // Before StartFM there is no property set; while recording, tuning is refused and the
    // frequency stays at 88 MHz.
    EXPECT_FALSE(FMCaptureInfo->SetFrequency(99900000));  // no property set yet
    ASSERT_TRUE(FMCaptureInfo->StartFM());
    FMCaptureInfo->FRecording = true;
    EXPECT_FALSE(FMCaptureInfo->SetFrequency(99900000));
    EXPECT_EQ(FMCaptureInfo->FFrequency, 88000000u);
    FMCaptureInfo->FRecording = false;
    EXPECT_TRUE(TakeBoxTexts().empty());
}

TEST_F(CaptureInfoTest, SuspendingStopsAndResumesOnce) {
    UseStandardCard("");
    BringUpRadio();
    FMCaptureInfo->SetSuspended(true);
    EXPECT_TRUE(FMCaptureInfo->FSuspended);
    EXPECT_EQ(FMCaptureInfo->FGraph->State(), gsStopped);
    // A second suspend changes nothing, and resuming plays the graph again.
    FMCaptureInfo->SetSuspended(true);
    EXPECT_EQ(FMCaptureInfo->FGraph->State(), gsStopped);
    FMCaptureInfo->SetSuspended(false);
    EXPECT_FALSE(FMCaptureInfo->FSuspended);
    EXPECT_EQ(FMCaptureInfo->FGraph->State(), gsPlaying);
}

TEST_F(CaptureInfoTest, AFailedSuspendKeepsTheOldStateForTheNextTry) {
    // Only the first Stop call fails: FSuspended stays false, so the second try stops the graph
    // and sets it.
    UseStandardCard("fail stop E_FAIL call=1\n");
    BringUpRadio();
    FMCaptureInfo->SetSuspended(true);
    EXPECT_FALSE(FMCaptureInfo->FSuspended);
    FMCaptureInfo->SetSuspended(true);
    EXPECT_TRUE(FMCaptureInfo->FSuspended);
}

}  // namespace
