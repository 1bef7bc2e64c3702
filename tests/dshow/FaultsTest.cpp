// Every call the radio checks can be made to fail from the card file, with
// the HRESULT the file names.
#include "TestEnv.h"

#include <functional>

namespace {

// Each stage includes the ones before it: Tuning first renders, and Recording first renders and
// tunes.
enum Stage { Rendering, Tuning, Recording };

struct FaultCase {
    const char* line;
    Stage stage;
    HRESULT expected;
};

// Returns the first failing HRESULT, or the result of the last step reached. E_UNEXPECTED stands
// for a Bind that could not find all six devices. The tuning is at 100000000 Hz, which the
// freq=100.0 selector matches and freq=101.0 does not.
HRESULT RunUpTo(fmtest::FmGraph& fm, Stage stage, const std::string& file) {
    if (!fm.Bind()) return E_UNEXPECTED;
    HRESULT hr = fm.Render();
    if (stage == Rendering || FAILED(hr)) return hr;
    ULONG first = 0, second = 0;
    // Only the HRESULT matters here; the two PLL offsets are not checked.
    hr = fm.Tune(100000000, first, second);
    if (stage == Tuning || FAILED(hr)) return hr;
    return fm.PrepareRecording(file);
}

}  // namespace

// Each card is the six built-in devices plus a single fail line, and the call must return exactly
// the HRESULT that line names. Selectors narrow which call fails: filter, pin, iid, channel, freq,
// and call=N for the Nth call. Tune sets the frequency twice, so call=2 fails and call=3 is never
// reached.
TEST_F(DshowTest, ConfiguredFailuresAnswerTheirHResult) {
    const FaultCase cases[] = {
        {"fail Render 0x80040218 filter=capture pin=1", Rendering, VFW_E_CANNOT_RENDER},
        {"fail Render 0x80040218 filter=tuner pin=1", Rendering, VFW_E_CANNOT_RENDER},
        {"fail Route 0x80004005", Rendering, E_FAIL},
        {"fail FindInterface 0x80004002 iid=IAMTVTuner", Rendering, E_NOINTERFACE},
        {"fail GetAvailableModes 0x8000FFFF", Rendering, E_UNEXPECTED},
        {"fail put_Mode 0x80004005", Rendering, E_FAIL},
        {"fail ChannelMinMax 0x80070057", Rendering, E_INVALIDARG},
        {"fail QueryInterface 0x80004002 filter=tuner iid=IKsPropertySet", Rendering, E_NOINTERFACE},
        {"fail SetFrequency 0x80004005 channel=1", Tuning, E_FAIL},
        {"fail SetFrequency 0x80004005 freq=100.0", Tuning, E_FAIL},
        {"fail SetFrequency 0x80004005 call=2", Tuning, E_FAIL},
        {"fail CoCreateInstance 0x80040154", Recording, REGDB_E_CLASSNOTREG},
        {"fail QueryInterface 0x80004002 filter=filewriter iid=IBaseFilter", Recording, E_NOINTERFACE},
        {"fail AddFilter 0x80004005 filter=filewriter", Recording, E_FAIL},
        {"fail SetFileName 0x80070005", Recording, static_cast<HRESULT>(0x80070005)},
        {"fail Connect 0x80040217", Recording, VFW_E_CANNOT_CONNECT},
        {"fail Render 0x80040218 filter=wavdest", Recording, VFW_E_CANNOT_RENDER},
        // Selectors that do not match leave the call alone.
        {"fail SetFrequency 0x80004005 freq=101.0", Tuning, S_OK},
        {"fail SetFrequency 0x80004005 call=3", Tuning, S_OK},
        {"fail Render 0x80040218 filter=tuner pin=5", Rendering, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Card(std::string(fmtest::kDevices) + c.line + "\n");
        fmtest::FmGraph fm;
        // A new FmGraph is made for each case so its filters bind to the card just loaded.
        EXPECT_EQ(RunUpTo(fm, c.stage, Path("rec.wav")), c.expected);
    }
}

// The Set first selects channel 1, so the channel=1 fault then fails the status Get. The status
// buffer was pre-filled with 77 and must keep it. The offset 24 is sizeof(KSPROPERTY); 56 and 40
// are the full frequency and status structs, and 32 and 16 are those sizes minus the header.
TEST_F(DshowTest, FailedStatusReadLeavesTheRecordAsItWas) {
    Card(std::string(fmtest::kDevices) + "station 100.0 tone\nfail GetStatus 0x80004005 channel=1\n");
    fmtest::FmGraph fm;
    ASSERT_TRUE(fm.Bind());
    ASSERT_EQ(fm.Render(), S_OK);
    KSPROPERTY_TUNER_STATUS_S status{};
    status.PLLOffset = 77;
    auto* data = reinterpret_cast<BYTE*>(&status);
    KSPROPERTY_TUNER_FREQUENCY_S frequency{};
    frequency.Frequency = 100000000;
    frequency.Channel = 1;
    auto* freqData = reinterpret_cast<BYTE*>(&frequency);
    ASSERT_EQ(fm.props->Set(PROPSETID_TUNER, KSPROPERTY_TUNER_FREQUENCY, freqData + 24, 32, freqData, 56), S_OK);
    EXPECT_EQ(fm.props->Get(PROPSETID_TUNER, KSPROPERTY_TUNER_STATUS, data + 24, 16, data, 40, nullptr), E_FAIL);
    EXPECT_EQ(status.PLLOffset, 77u);
}

// FmGraph::Render only routes when CanRoute returns exactly S_OK. An S_FALSE therefore skips Route
// without any failure being reported.
TEST_F(DshowTest, CrossbarThatCannotRouteIsLeftAlone) {
    Card(std::string(fmtest::kDevices) + "fail CanRoute S_FALSE\n");
    fmtest::FmGraph fm;
    ASSERT_TRUE(fm.Bind());
    ASSERT_EQ(fm.Render(), S_OK);
    ComPtr<IAMCrossbar> crossbar;
    ASSERT_EQ(fm.crossbar.QueryInterface(IID_IAMCrossbar, crossbar.OutVoid()), S_OK);
    LONG input = -2;
    // The variable starts at -2 so that a call which wrote nothing would show.
    crossbar->get_IsRoutedTo(1, &input);
    EXPECT_EQ(input, 3);  // still the tuner's audio, not the FM input 6
}

// call=1 makes only the first Run and the first Stop fail. Pause returns S_FALSE while still
// changing state. The ConnectedTo and Disconnect faults apply only to the named filter and pin.
TEST_F(DshowTest, GraphStateChangesAndPinOperationsCanFail) {
    Card(std::string(fmtest::kDevices) +
         "fail Run 0x80004005 call=1\n"
         "fail Stop 0x80004005 call=1\n"
         "fail Pause S_FALSE\n"
         "fail ConnectedTo 0x8004020B filter=capture pin=3\n"
         "fail Disconnect 0x80004005 filter=wavdest pin=1\n");
    fmtest::FmGraph fm;
    ASSERT_TRUE(fm.Bind());
    ASSERT_EQ(fm.Render(), S_OK);
    // The first Play fails and the graph stays stopped; the second Play passes because call=1
    // matched only once.
    EXPECT_FALSE(fm.graph.Play());
    EXPECT_EQ(fm.graph.State(), gsStopped);
    EXPECT_TRUE(fm.graph.Play());
    EXPECT_FALSE(fm.graph.Stop());
    EXPECT_EQ(fm.graph.State(), gsPlaying);  // a failed stop leaves it running
    EXPECT_FALSE(fm.graph.Pause());          // S_FALSE is not S_OK
    EXPECT_EQ(fm.graph.State(), gsPaused);   // though the pause happened
    EXPECT_TRUE(fm.graph.Stop());

    TPinList capture(fm.Base(fm.capture));
    ComPtr<IPin> peer;
    EXPECT_EQ(capture.Items(3)->ConnectedTo(peer.Out()), static_cast<HRESULT>(0x8004020B));
    TPinList dest(fm.Base(fm.wavDest));
    // WAV Dest pin 1 has the fault. Pin 0 has none and reports S_FALSE, because Render never
    // connects WAV Dest.
    EXPECT_EQ(dest.Items(1)->Disconnect(), E_FAIL);
    EXPECT_EQ(dest.Items(0)->Disconnect(), S_FALSE);  // not connected
}
