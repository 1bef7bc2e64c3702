// The tuner's property records byte for byte, the band, and the status
// readings at a station and off it.
#include "TestEnv.h"

#include <array>
#include <cstring>

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

TEST_F(DshowTest, PropertyRecordsAreLaidOutByteForByte) {
    fmtest::FmGraph fm;
    ASSERT_TRUE(fm.Bind());
    ASSERT_EQ(fm.Render(), S_OK);

    // The driver reads the frequency at byte 24 and the channel at byte 44 of 56 bytes.
    std::array<uint8_t, 56> frequency{};
    frequency[24] = 0xE0; frequency[25] = 0xE7; frequency[26] = 0x4F; frequency[27] = 0x06;  // 105.9 MHz
    frequency[32] = 1;  // TuningFlags
    frequency[44] = 1;  // Channel
    ASSERT_EQ(fm.props->Set(PROPSETID_TUNER, KSPROPERTY_TUNER_FREQUENCY, frequency.data() + 24, 32,
                            frequency.data(), 56), S_OK);
    // and answers the status in 40 bytes: CurrentFrequency at 24, PLLOffset at 28; the header is left alone.
    std::array<uint8_t, 40> status;
    status.fill(0xEE);
    DWORD returned = 0;
    ASSERT_EQ(fm.props->Get(PROPSETID_TUNER, KSPROPERTY_TUNER_STATUS, status.data() + 24, 16, status.data(), 40,
                            &returned), S_OK);
    EXPECT_EQ(returned, 40u);
    EXPECT_EQ(Le32(status.data() + 24), 105900000u);
    EXPECT_EQ(Le32(status.data() + 28), 3u);  // the built-in card off a station, after Channel 1
    EXPECT_EQ(status[0], 0xEE);

    // Short records and foreign property sets are refused.
    EXPECT_EQ(fm.props->Set(PROPSETID_TUNER, KSPROPERTY_TUNER_FREQUENCY, frequency.data() + 24, 28,
                            frequency.data(), 52), E_INVALIDARG);
    EXPECT_EQ(fm.props->Get(PROPSETID_TUNER, KSPROPERTY_TUNER_STATUS, status.data() + 24, 16, status.data(), 36,
                            &returned), E_INVALIDARG);
    EXPECT_EQ(fm.props->Set(IID_IPin, KSPROPERTY_TUNER_FREQUENCY, nullptr, 0, frequency.data(), 56),
              E_PROP_SET_UNSUPPORTED);
}

TEST_F(DshowTest, TunerReportsTheBandInFmMode) {
    Card(std::string(fmtest::kDevices) + "band 88000000 107.9\n");
    fmtest::FmGraph fm;
    ASSERT_TRUE(fm.Bind());
    ASSERT_EQ(fm.Render(), S_OK);
    LONG low = 0, high = 0;
    ASSERT_EQ(fm.tvTuner->ChannelMinMax(&low, &high), S_OK);
    EXPECT_EQ(low, 88000000);
    EXPECT_EQ(high, 107900000);
    LONG modes = 0;
    fm.tvTuner->GetAvailableModes(&modes);
    EXPECT_EQ(modes & AMTUNER_MODE_FM_RADIO, AMTUNER_MODE_FM_RADIO);
    ULONG first, second;
    EXPECT_EQ(fm.Tune(108000000, first, second), E_INVALIDARG);  // outside the band
    EXPECT_EQ(fm.tvTuner->put_Mode(AMTUNER_MODE_AM_RADIO), E_INVALIDARG);  // not offered
}

TEST_F(DshowTest, StatusReadingsLockAtStationsOnly) {
    Card(std::string(fmtest::kDevices) +
         "station 100.55 tone\n"
         "reading 95.0 3 0\n"
         "reading 96.0 0 1\n"
         "reading 97.0 2 0\n"
         "offstation 7 2\n");
    fmtest::FmGraph fm;
    ASSERT_TRUE(fm.Bind());
    ASSERT_EQ(fm.Render(), S_OK);
    const struct {
        ULONG hz, first, second;
        bool locked;
    } cases[] = {
        {100475000, 3, 1, false}, {100500000, 2, 0, true},  {100525000, 1, 0, true}, {100550000, 0, 0, true},
        {100600000, 2, 0, true},  {100650000, 4, 1, false}, {95000000, 3, 0, false}, {96000000, 0, 1, false},
        {97000000, 2, 0, true},   {90000000, 7, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        ULONG first = 99, second = 99;
        ASSERT_EQ(fm.Tune(c.hz, first, second), S_OK);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(first < 3 && second == 0, c.locked);
    }
}
