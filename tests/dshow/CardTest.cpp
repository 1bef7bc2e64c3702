// Device enumeration from card files, the example card file, and card files
// that are wrong.
#include "TestEnv.h"

#include <iterator>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dspack;
using pellumo::dshow::CardError;

namespace {

// Builds a new TSysDevEnum on every call, so the names come from whatever card was loaded last.
// They are returned in enumeration order, which lets the tests compare whole vectors rather than
// sets.
std::vector<std::wstring> Names(REFGUID category) {
    TSysDevEnum devices(category);
    std::vector<std::wstring> names;
    for (int i = 0; i < devices.CountFilters(); ++i) names.push_back(devices.Filters(i).FriendlyName);
    return names;
}

}  // namespace

TEST_F(DshowTest, CardFileListsDevicesInEnumerationOrder) {
    // The capture lines are in neither alphabetical nor length order, so the expectation below can
    // only pass if enumeration keeps file order. No tuner or tvaudio line is given, so those
    // categories must come out empty.
    Card("# two capture devices, no tuner, several null renderers\n"
         "device capture Other Video Capture\n"
         "device capture Pellumo Malvora Video Capture 2\n"
         "device capture Pellumo Malvora Video Capture\n"
         "device crossbar Pellumo Malvora Crossbar\n"
         "device legacy Null Renderer\n"
         "device legacy Extra Null Renderer\n"
         "device legacy WAV Dest\n");
    // An empty CardError string means the card file was accepted.
    EXPECT_EQ(CardError(), "");
    EXPECT_EQ(Names(CLSID_VideoInputDeviceCategory),
              (std::vector<std::wstring>{L"Other Video Capture", L"Pellumo Malvora Video Capture 2",
                                         L"Pellumo Malvora Video Capture"}));
    // A category with no device line stays empty: the built-in card does not fill it in.
    EXPECT_TRUE(Names(AM_KSCATEGORY_TVTUNER).empty());
    EXPECT_TRUE(Names(AM_KSCATEGORY_TVAUDIO).empty());
    EXPECT_EQ(Names(CLSID_LegacyAmFilterCategory),
              (std::vector<std::wstring>{L"Null Renderer", L"Extra Null Renderer", L"WAV Dest"}));

    // Each moniker makes the filter its device stands for.
    TSysDevEnum legacy(CLSID_LegacyAmFilterCategory);
    ComPtr<IBaseFilter> wavDest;
    // Index 2 is "WAV Dest", the third legacy line. Binding its moniker gives a filter with two
    // pins: index 0 is an input and index 1 is an output.
    ASSERT_EQ(legacy.GetMoniker(2)->BindToObject(nullptr, nullptr, IID_IBaseFilter, wavDest.OutVoid()), S_OK);
    TPinList pins(wavDest.Get());
    ASSERT_EQ(pins.Count(), 2);
    EXPECT_EQ(pins.PinInfo(0).dir, PINDIR_INPUT);
    EXPECT_EQ(pins.PinInfo(1).dir, PINDIR_OUTPUT);
    // There are only three legacy devices, so index 3 yields an empty moniker.
    EXPECT_FALSE(legacy.GetMoniker(3));
}

// No Card call is made, so the four card categories list the built-in devices, one each.
TEST_F(DshowTest, BuiltInCardAndNoCard) {
    EXPECT_EQ(Names(AM_KSCATEGORY_TVTUNER), std::vector<std::wstring>{L"Pellumo Malvora TVTuner"});
    EXPECT_EQ(Names(AM_KSCATEGORY_CROSSBAR), std::vector<std::wstring>{L"Pellumo Malvora Crossbar"});
    EXPECT_EQ(Names(AM_KSCATEGORY_TVAUDIO), std::vector<std::wstring>{L"Pellumo Malvora TVAudio"});
    EXPECT_EQ(Names(CLSID_VideoInputDeviceCategory), std::vector<std::wstring>{L"Pellumo Malvora Video Capture"});

    // The variable is only read again by ReloadCard, so the reload must follow setenv. With "none"
    // the card categories empty out but the legacy system filters remain. Compare the
    // unreadable-file test, where even those disappear.
    setenv("PELLUMO_CARD", "none", 1);
    pellumo::dshow::ReloadCard();
    EXPECT_TRUE(Names(CLSID_VideoInputDeviceCategory).empty());
    EXPECT_TRUE(Names(AM_KSCATEGORY_TVTUNER).empty());
    EXPECT_TRUE(Names(AM_KSCATEGORY_CROSSBAR).empty());
    EXPECT_TRUE(Names(AM_KSCATEGORY_TVAUDIO).empty());
    // The system's own filters stay.
    const auto legacy = Names(CLSID_LegacyAmFilterCategory);
    EXPECT_NE(std::find(legacy.begin(), legacy.end(), L"Null Renderer"), legacy.end());
    EXPECT_NE(std::find(legacy.begin(), legacy.end(), L"WAV Dest"), legacy.end());
}

TEST_F(DshowTest, BadCardFileIsReportedAndLeavesNoCard) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"device capture Pellumo Malvora Video Capture\nfrobnicate 1\n", "line 2: unknown keyword"},
        {"fail put_Mode notanumber\n", "line 1: bad HRESULT"},
        {"fail frobnicate 0x80004005\n", "line 1: unknown call"},
        {"fail Render 0x80004005 colour=red\n", "line 1: bad selector"},
        {"band 108 87.5\n", "line 1: \"band\" 108 87.5 is inverted: the lower limit comes first"},
        {"band 87.5\n", "line 1: \"band\" needs the lower and upper limits"},
        {"band 0 3000000000\n", "line 1: \"band\" limit above 2147483647 Hz"},
        {"station 100.0 jazz\n", "line 1: unknown programme"},
        {"station 100.0.0 tone\n", "line 1: \"station\""},
        {"device spaceship Pellumo\n", "line 1: unknown device category"},
        {"pin capture sideways audio X\n", "line 1: pin direction"},
        {"reading 100.0 -1 0\n", "line 1: \"reading\""},
        {"\x01\xff garbage\n", "line 1: unknown keyword"},
    };
    for (const auto& c : cases) {
        Card(c.text);
        SCOPED_TRACE(c.text);
        // Only a substring is checked, so the message may carry more around it, such as the
        // offending word. On failure the full message is printed.
        EXPECT_NE(CardError().find(c.error), std::string::npos) << CardError();
        EXPECT_TRUE(Names(CLSID_VideoInputDeviceCategory).empty());
    }
}

TEST_F(DshowTest, AnUnreadableCardFileIsNamedWithTheReasonAndNeverWaitedFor) {
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    // A writer that never writes: reading the pipe would wait for ever.
    const int writer = open(Path("pipe").c_str(), O_RDWR | O_CLOEXEC);
    // Opening the FIFO with O_RDWR returns at once without waiting for another end. Holding this
    // descriptor open means a read of the pipe would block instead of seeing end of file. So the
    // reload must reject the pipe without reading from it.
    ASSERT_GE(writer, 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {Path("missing.txt"), "No such file or directory"},
        {Path("folder"), "it is a folder"},
        {Path("pipe"), "it is not a regular file"},
        {"/dev/zero", "it is not a regular file"},
    };
    for (const auto& c : cases) {
        setenv("PELLUMO_CARD", c.path.c_str(), 1);
        pellumo::dshow::ReloadCard();
        // Every message has the same shape: "card file <path> cannot be read: <reason>". For the
        // missing file the reason is the system error text; for the folder and for non-regular
        // files it is the code's own wording.
        EXPECT_EQ(CardError(), "card file " + c.path + " cannot be read: " + c.reason);
        // No card at all: not even the system's own filters.
        EXPECT_TRUE(Names(CLSID_LegacyAmFilterCategory).empty()) << c.path;
    }
    // The writer stays open for the whole loop, so the pipe case is checked while a read would
    // still hang.
    close(writer);
}

TEST_F(DshowTest, CardFileOverOneMiBIsRefusedWithoutReadingItAll) {
    // A comment padded to the limit is a card file; one byte more is not.
    const std::string atLimit = "#" + std::string((1 << 20) - 2, 'x') + "\n";
    // The string is 1 + 1048574 + 1 = 1048576 bytes, exactly 1 MiB, and is accepted as a
    // comment-only card.
    Card(atLimit);
    EXPECT_EQ(CardError(), "");
    // Adding one byte makes 1048577 bytes. That file is refused with a size message, and no
    // devices are loaded from it.
    Card(atLimit + "\n");
    EXPECT_NE(CardError().find("is larger than 1 MiB"), std::string::npos) << CardError();
    EXPECT_TRUE(Names(CLSID_VideoInputDeviceCategory).empty());
}

TEST_F(DshowTest, CardRefusalShowsNoRawControlBytes) {
    // The literal is split after \x9b because a hex escape consumes every following hex digit:
    // without the split, the '2' of "2J" would join the escape. The first word, up to the space,
    // is ESC [2J BEL DEL, and it must appear in escaped form.
    Card("\x1b[2J\x07\x7f \xc2\x9b" "2J\xff caf\xc3\xa9\\\n");
    const std::string error = CardError();
    EXPECT_NE(error.find("unknown keyword \"\\x1b[2J\\x07\\x7f\""), std::string::npos) << error;
    // Bytes 0x80 and above pass this check, so UTF-8 text may appear in the message. No C0 control
    // byte and no DEL may.
    for (unsigned char c : error) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << error;
    // The path is shown the same way.
    const std::string odd = Path("card\n\x1b.txt");
    setenv("PELLUMO_CARD", odd.c_str(), 1);
    pellumo::dshow::ReloadCard();
    // Control bytes in the path are written as lower-case two-digit \x escapes, the same as in
    // card text.
    EXPECT_NE(CardError().find("card\\x0a\\x1b.txt cannot be read"), std::string::npos) << CardError();
}

// The cases fix these rules. Valid UTF-8 of two to four bytes is kept, including NBSP. C0
// controls, DEL and the UTF-8-encoded C1 control U+009B are escaped byte by byte. Invalid
// sequences are escaped byte by byte: truncated, stray 0xff, overlong and surrogate. A backslash
// is doubled, so every escape reads back unambiguously.
TEST(CardText, EscapeControlsKeepsTextAndEscapesTheRest) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain text, caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xbb", "plain text, caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xbb"},
        {"tab\tnew\nline\r", "tab\\x09new\\x0aline\\x0d"},
        {"\x1b[31m\x7f", "\\x1b[31m\\x7f"},
        {"c1 \xc2\x9b and nbsp \xc2\xa0", "c1 \\xc2\\x9b and nbsp \xc2\xa0"},
        {"broken \xc3 and \xe2\x82 end \xff", "broken \\xc3 and \\xe2\\x82 end \\xff"},
        {"overlong \xc0\xaf surrogate \xed\xa0\x80", "overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80"},
        {"back\\slash", "back\\\\slash"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(pellumo::dshow::EscapeControls(c.in), c.out) << c.in;
}

// The example card file in docs/ is what a user copies to write a card of
// their own: it must stay the built-in card, line for line in effect.
TEST_F(DshowTest, ExampleCardFileIsTheBuiltInCard) {
    using pellumo::dshow::CardModel;
    // A parse failure is recorded with its error text, but the possibly partial model is still
    // returned, so the comparisons below still run.
    const auto parse = [](const std::string& text) {
        CardModel model;
        std::string error;
        EXPECT_TRUE(pellumo::dshow::ParseCardFile(text, model, error)) << error;
        return model;
    };
    // Flattens one filter's pins into (direction, kind, name) tuples. Vectors of tuples compare
    // with == and print on failure; kind is cast to int for this.
    const auto pins = [](const CardModel& m, int owner) {
        std::vector<std::tuple<int, int, std::wstring>> list;
        for (const auto& pin : m.pins[owner]) list.emplace_back(pin.dir, static_cast<int>(pin.kind), pin.name);
        return list;
    };
    const auto stations = [](const CardModel& m) {
        std::vector<std::pair<uint32_t, std::string>> list;
        for (const auto& station : m.stations) list.emplace_back(station.frequency, station.programme);
        return list;
    };
    // An empty result means the example file could not be read, and nothing below would mean
    // anything.
    const auto file = ReadFile(EXAMPLE_CARD);
    ASSERT_FALSE(file.empty()) << EXAMPLE_CARD;
    const CardModel example = parse(std::string(file.begin(), file.end()));
    const CardModel builtIn = parse(pellumo::dshow::BuiltInCardText());
    // Devices are compared category by category, up to the Count sentinel of DeviceCategory.
    for (int c = 0; c < static_cast<int>(pellumo::dshow::DeviceCategory::Count); ++c)
        EXPECT_EQ(example.devices[c], builtIn.devices[c]) << "device category " << c;
    for (int owner = 0; owner < static_cast<int>(pellumo::dshow::PinOwner::Count); ++owner)
        EXPECT_EQ(pins(example, owner), pins(builtIn, owner)) << "pins of filter " << owner;
    EXPECT_EQ(example.bandMin, builtIn.bandMin);
    EXPECT_EQ(example.bandMax, builtIn.bandMax);
    EXPECT_EQ(example.modes, builtIn.modes);
    EXPECT_EQ(example.routes, builtIn.routes);
    EXPECT_EQ(stations(example), stations(builtIn));
    // Readings are compared only by count.
    EXPECT_EQ(example.readings.size(), builtIn.readings.size());
    EXPECT_EQ(example.offFirst, builtIn.offFirst);
    EXPECT_EQ(example.offSecond, builtIn.offSecond);
    // The example file configures no faults.
    EXPECT_TRUE(example.faults.empty());

    // Through PELLUMO_CARD, as a user starts a program with it.
    const GUID categories[] = {CLSID_VideoInputDeviceCategory, AM_KSCATEGORY_TVTUNER, AM_KSCATEGORY_CROSSBAR,
                               AM_KSCATEGORY_TVAUDIO, CLSID_LegacyAmFilterCategory};
    // Names are collected under the built-in card before PELLUMO_CARD is changed. Once the example
    // file is loaded, each category must list the same names in the same order.
    std::vector<std::vector<std::wstring>> builtInNames;
    for (const GUID& category : categories) builtInNames.push_back(Names(category));
    setenv("PELLUMO_CARD", EXAMPLE_CARD, 1);
    pellumo::dshow::ReloadCard();
    EXPECT_EQ(CardError(), "");
    for (size_t i = 0; i < std::size(categories); ++i) EXPECT_EQ(Names(categories[i]), builtInNames[i]) << i;
}
