// The balloon's option objects: what they report, how Assign copies, the
// tips index rules, and how they are kept in and read back from a form's
// stream (the topics' "Options" block, the fonts' stored flags, the icons'
// pictures).
#include "assistant/oaBalloonOptions.h"
#include "vcl/Streams.h"
#include "win32/driver/Driver.h"
#include "win32/icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The balloon's own icons are pictures, read by the Qt driver's desktop.
const bool qtDesktop = [] {
    // Runs while the namespace's globals are initialised, so the desktop driver is in place before
    // any test builds an options object; the tips options' bulb icon, the picture these tests use,
    // is read through it.
    pellumo::win32::InstallDriver(pellumo::win32::MakeQtDesktopDriver());
    return true;
}();

using vcl::TMemoryStream;

// A stream holding Instance's properties as a form keeps them.
std::unique_ptr<TMemoryStream> Written(vcl::TPersistent* Instance, vcl::TPersistent* Ancestor = nullptr) {
    // When Ancestor is given, the writer leaves out whatever matches it; several tests below rely
    // on that to check which properties are kept.
    auto stream = std::make_unique<TMemoryStream>();
    vcl::TWriter writer(stream.get());
    writer.WriteObject(Instance, Ancestor);
    // Rewound so the returned stream can be read from its first byte without the caller seeking.
    stream->SetPosition(0);
    return stream;
}

void ReadInto(TMemoryStream* Stream, vcl::TPersistent* Instance) {
    // Seeking to the start first lets a stream that was just written, or already read, be read
    // again.
    Stream->SetPosition(0);
    vcl::TReader reader(Stream);
    reader.ReadObject(Instance);
}

// Narrows each int to a byte, so expected stream contents such as 0xFF can be written as plain
// literals.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) { return std::vector<uint8_t>(values.begin(), values.end()); }

// The payload of the binary property Name: its bytes after the 4-byte length.
std::vector<uint8_t> BinaryPayload(const TMemoryStream& Stream, const std::string& Name) {
    const auto& m = Stream.Memory();
    // The key is the property name as a length-prefixed string followed by the value-type byte.
    // For example, "Options" gives 7, 'O' ... 's', 10, the exact bytes that precede the payload's
    // length.
    std::vector<uint8_t> key{static_cast<uint8_t>(Name.size())};
    key.insert(key.end(), Name.begin(), Name.end());
    key.push_back(10);  // vaBinary
    auto at = std::search(m.begin(), m.end(), key.begin(), key.end());
    // A property that is not kept gives an empty result, which the icon tests read as "not
    // written".
    if (at == m.end()) return {};
    at += static_cast<long>(key.size());
    // The four length bytes are little-endian: 0F 00 00 00 gives 15.
    const int32_t size = int32_t(at[0]) | int32_t(at[1]) << 8 | int32_t(at[2]) << 16 | int32_t(at[3]) << 24;
    return std::vector<uint8_t>(at + 4, at + 4 + size);
}

// Three topics: 7 as a caption line, -1 plain, 300 bold and underlined
// under the mouse.
void FillThree(TTopicsList& List) {
    List.Add("Getting started");
    List.Add("Tune a station");
    List.Add("Record");
    // Topic 1 is left as created, so it reads back with the default ID -1 and no flags.
    List.Options(0)->TopicID = 7;
    List.Options(0)->Flags = TTopicFlags{tfCaption};
    List.Options(2)->TopicID = 300;
    List.Options(2)->Flags = TTopicFlags{tfBold, tfHoverUnderline};
}

TEST(TopicsListStream, ThreeTopicsKeepTheirOptionsAsFifteenBytes) {
    TTopicsList list;
    FillThree(list);
    auto stream = Written(&list);
    // Five bytes per topic: a little-endian 32-bit ID, then one flag byte. 7 is 07 00 00 00 with
    // flags 01, -1 is FF FF FF FF with 00, and 300 (0x12C) is 2C 01 00 00 with 14.
    EXPECT_EQ(BinaryPayload(*stream, "Options"),
              Bytes({0x07, 0, 0, 0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x2C, 0x01, 0, 0, 0x14}));

    TTopicsList copy;
    // The stale entry checks that reading replaces the receiver's topics instead of appending to
    // them, leaving three topics, not four.
    copy.Add("stale");
    ReadInto(stream.get(), &copy);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Strings(1), "Tune a station");
    const int ids[] = {7, -1, 300};
    const uint64_t flags[] = {0x01, 0x00, 0x14};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy.Options(i)->TopicID, ids[i]) << i;
        EXPECT_EQ(copy.Options(i)->Flags.Bits(), flags[i]) << i;
    }
}

TEST(TopicsListStream, ThousandsOfTopicsAndLongCaptionsComeBackWhole) {
    TTopicsList list;
    const std::string longCaption(70000, 'x');  // past any short-string length
    for (int i = 0; i < 5000; ++i) {
        list.Add(i == 1234 ? longCaption : "topic " + std::to_string(i));
        // IDs run from -7 up past four million, so negative and multi-byte values both cross the
        // stream.
        list.Options(i)->TopicID = i * 1000 - 7;
        // Masking with 0x7F keeps every flag set inside the one byte each topic is given.
        list.Options(i)->Flags = TTopicFlags::FromBits(static_cast<uint64_t>(i & 0x7F));
    }
    auto stream = Written(&list);
    // 5000 topics at five bytes each.
    EXPECT_EQ(BinaryPayload(*stream, "Options").size(), 25000u);
    TTopicsList copy;
    ReadInto(stream.get(), &copy);
    ASSERT_EQ(copy.Count(), 5000);
    EXPECT_EQ(copy.Strings(1234), longCaption);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(copy.Options(i)->TopicID, i * 1000 - 7) << i;
        ASSERT_EQ(copy.Options(i)->Flags.Bits(), static_cast<uint64_t>(i & 0x7F)) << i;
    }
}

// Strings and Options go together: by count without an ancestor, by the
// texts against a list ancestor, always against an ancestor of another kind.
TEST(TopicsListStream, WrittenWhenTheTextsAreByTheAncestorRule) {
    TTopicsList empty, three, sameTexts, otherTexts;
    FillThree(three);
    FillThree(sameTexts);
    sameTexts.Options(1)->TopicID = 99;  // options alone do not count
    otherTexts.Add("Something else");
    TTopicOptions notAList;
    struct Case {
        const char* name;
        TTopicsList* list;
        vcl::TPersistent* ancestor;
        bool written;
    } cases[] = {
        {"empty, no ancestor", &empty, nullptr, false},
        {"three, no ancestor", &three, nullptr, true},
        {"same texts as the ancestor", &three, &sameTexts, false},
        {"other texts than the ancestor", &three, &otherTexts, true},
        {"empty against another kind", &empty, &notAList, true},
    };
    for (const Case& c : cases) {
        auto stream = Written(c.list, c.ancestor);
        const auto& m = stream->Memory();
        const std::string text(m.begin(), m.end());
        // The property names are searched for as raw text in the stream's bytes; Strings and
        // Options must appear together or be absent together.
        EXPECT_EQ(text.find("Strings") != std::string::npos, c.written) << c.name;
        EXPECT_EQ(text.find("Options") != std::string::npos, c.written) << c.name;
        if (!c.written) {
            // When nothing is kept, the writer still ends the property list, and that end marker
            // is the only byte.
            EXPECT_EQ(m.size(), 1u) << c.name << ": only the end of the list";
        }
    }
}

// A damaged form: the payload holds one topic and two bytes of the next.
TEST(TopicsListStream, ShortPayloadFailsWithTheReadErrorKeepingWhatWasRead) {
    TTopicsList list;
    FillThree(list);
    auto stream = Written(&list);
    std::vector<uint8_t> bytes = stream->Memory();
    // The name length, the name, the binary type byte 10, then the payload length 15 as four
    // little-endian bytes.
    const std::vector<uint8_t> key = {7, 'O', 'p', 't', 'i', 'o', 'n', 's', 10, 15, 0, 0, 0};
    auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
    ASSERT_NE(at, bytes.end());
    // Index 9 is the low byte of the length, just after the 1-byte name length, the 7 name bytes
    // and the type byte.
    at[9] = 7;                                         // the block is now 7 bytes long
    // The payload starts 13 bytes after the key begins. Erasing its bytes 7 to 14 leaves one whole
    // topic (5 bytes) and two bytes of the next.
    bytes.erase(at + 13 + 7, at + 13 + 15);            // and holds only those

    TMemoryStream damaged;
    damaged.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    TTopicsList copy;
    try {
        ReadInto(&damaged, &copy);
        FAIL() << "a short payload was accepted";
    } catch (const vcl::EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
    // Strings are read before Options, so all three captions are in place when the options block
    // fails.
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Options(0)->TopicID, 7);
    EXPECT_EQ(copy.Options(0)->Flags.Bits(), 0x01u);
    // Topics 1 and 2 keep the default -1; topic 2 would read 300 had its bytes been there.
    EXPECT_EQ(copy.Options(1)->TopicID, -1);
    EXPECT_EQ(copy.Options(2)->TopicID, -1);
}

TEST(TopicsListStream, ALengthBeyondTheStreamIsRefusedNotAllocated) {
    TTopicsList list;
    FillThree(list);
    auto stream = Written(&list);
    std::vector<uint8_t> bytes = stream->Memory();
    const std::vector<uint8_t> key = {7, 'O', 'p', 't', 'i', 'o', 'n', 's', 10};
    auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
    ASSERT_NE(at, bytes.end());
    // The length bytes FF FF FF 7F give 0x7FFFFFFF, about 2 GiB, far past what is left in the
    // stream, and the read has to throw.
    at[9] = 0xFF, at[10] = 0xFF, at[11] = 0xFF, at[12] = 0x7F;
    TMemoryStream damaged;
    damaged.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    TTopicsList copy;
    EXPECT_THROW(ReadInto(&damaged, &copy), vcl::EReadError);
}

TEST(TopicsList, EveryTopicOwnsOneOptionsObject) {
    auto* own = new TTopicOptions;
    own->TopicID = 12;
    TTopicsList list;
    // A given TTopicOptions becomes that topic's options object; nothing in this test deletes it,
    // so the list holds it from here on.
    list.AddObject("given", own);
    // An object of another class is not kept as options: the topic gets fresh default options
    // instead.
    list.AddObject("other object", &list);
    // Inserting at 0 shifts the two earlier topics, so the given options now sit at index 1.
    list.Insert(0, "inserted");
    EXPECT_EQ(list.Options(1), own);
    EXPECT_EQ(list.Options(2)->TopicID, -1);
    EXPECT_NE(list.Objects(2), static_cast<vcl::TObject*>(&list));
    EXPECT_EQ(list.Options(0)->TopicID, -1);
    // Only three topics exist, so index 3 is out of range and throws.
    EXPECT_THROW(list.Options(3), vcl::EListError);

    auto source = std::make_unique<TTopicsList>();
    FillThree(*source);
    int changes = 0;
    list.OnChange = [&](vcl::TObject*) { ++changes; };
    list.Assign(source.get());
    // A whole Assign is reported once, not once per copied topic.
    EXPECT_EQ(changes, 1);
    for (int i = 0; i < 3; ++i) EXPECT_NE(list.Options(i), source->Options(i)) << i;
    // Destroying the source before the reads below shows that its options were copied, not shared.
    source.reset();  // the copy's options are its own
    EXPECT_EQ(list.Options(2)->TopicID, 300);
    EXPECT_EQ(list.Options(0)->Flags.Bits(), 0x01u);
}

// ---- Reporting and Assign -------------------------------------------------------

TEST(BalloonOptions, WritesReportOnlyRealChangesAndLockedSilencesThem) {
    TGuideDlgOptions guide;
    int reports = 0;
    guide.OnChange = [&](vcl::TObject* S) {
        EXPECT_EQ(S, &guide);
        ++reports;
    };
    // Both values equal what a fresh object holds, so neither write reports.
    guide.SetTitle("");
    guide.SetAcceptRequest(true);
    EXPECT_EQ(reports, 0) << "writing the current value";
    guide.SetTitle("Guide");
    guide.Topics()->Add("One");
    // The topic added through Topics() reports through the options' own OnChange.
    EXPECT_EQ(reports, 2);
    TTopicsList equal;
    equal.Add("One");
    guide.SetTopics(&equal);
    EXPECT_EQ(reports, 3) << "another list is copied and reported even when equal";
    guide.Topics()->Options(0)->TopicID = 5;
    EXPECT_EQ(reports, 3) << "a topic's options are not watched";
    guide.Locked = true;
    guide.SetRequest("radio");
    // While Locked, writes still take effect but are not reported; a null list empties the topics.
    guide.SetTopics(nullptr);
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(guide.Request(), "radio");
    EXPECT_EQ(guide.Topics()->Count(), 0);

    TMsgDlgOptions msg;
    reports = 0;
    msg.OnChange = [&](vcl::TObject*) { ++reports; };
    // A change to the check box options is passed on as a change of the message options.
    msg.CheckBox()->SetCaption("Don't show again");
    msg.SetCustomIcon(nullptr);
    EXPECT_EQ(reports, 2) << "the check box's changes and an emptied icon report";
}

TEST(BalloonOptions, AssignCopiesThroughTheSettersAndKeepsTheReceiversOwnState) {
    TGuideDlgOptions source, target;
    source.SetTitle("Guide");
    source.SetRequestResult(true);
    FillThree(*source.Topics());
    int searched = 0;
    source.OnGuideSearchClick = [&](vcl::TObject*) { ++searched; };
    int reports = 0;
    target.OnChange = [&](vcl::TObject*) { ++reports; };
    // Assign goes through the setters, so each copied value that differs from the target's reports
    // once, and the event handlers are copied along.
    target.Assign(&source);
    EXPECT_EQ(reports, 4) << "topics, icon, title, request result";
    EXPECT_EQ(target.Title(), "Guide");
    EXPECT_EQ(target.Topics()->Options(2)->TopicID, 300);
    ASSERT_TRUE(target.OnGuideSearchClick);
    target.OnGuideSearchClick(&target);
    EXPECT_EQ(searched, 1);
    // A second Assign with equal values: the title and request result stay silent, while the
    // topics and icon are copied and report again.
    target.Assign(&source);
    EXPECT_EQ(reports, 6) << "the owned objects, topics and icon, are copied and report again";

    TTipsDlgOptions tipsSource, tips;
    vcl::TIcon* ownIcon = tips.Icon();
    tipsSource.Tips()->Add("Hello");
    tips.Locked = true;
    tips.OnChange = [&](vcl::TObject*) { ADD_FAILURE() << "locked"; };
    // The receiver keeps its Locked flag and its own icon object through Assign.
    tips.Assign(&tipsSource);
    EXPECT_EQ(tips.TipIndex(), 0);
    EXPECT_TRUE(tips.Locked);
    EXPECT_EQ(tips.Icon(), ownIcon);

    THintDlgOptions hint;
    target.SetTitle("unchanged");
    try {
        // Assign accepts only the same options class; another class throws before anything is
        // copied, so Title keeps its value.
        target.Assign(&hint);
        FAIL() << "another class was assigned";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a THintDlgOptions to a TGuideDlgOptions");
    }
    EXPECT_EQ(target.Title(), "unchanged");
}

TEST(CheckBoxOptions, CheckedFollowsState) {
    TCheckBoxOptions box;
    // Only cbChecked reads as checked; grayed reads false.
    box.SetState(vcl::TCheckBoxState::cbGrayed);
    EXPECT_FALSE(box.Checked());
    box.SetChecked(true);
    EXPECT_EQ(box.State(), vcl::TCheckBoxState::cbChecked);
    box.SetChecked(false);
    EXPECT_EQ(box.State(), vcl::TCheckBoxState::cbUnchecked);
}

// ---- Tips index ---------------------------------------------------------------

TEST(TipsDlgOptions, TheIndexStaysInsideTheTips) {
    TTipsDlgOptions tips;
    // An empty tips list holds index -1 and ignores every write to it.
    EXPECT_EQ(tips.TipIndex(), -1);
    tips.SetTipIndex(3);
    EXPECT_EQ(tips.TipIndex(), -1) << "any write to an empty list";
    tips.Tips()->Add("one");
    EXPECT_EQ(tips.TipIndex(), 0) << "the first tip";
    tips.Tips()->Add("two");
    tips.Tips()->Add("three");
    struct {
        int write, index;
    } writes[] = {{5, 2}, {-3, 0}, {1, 1}, {2, 2}};
    for (auto w : writes) {
        tips.SetTipIndex(w.write);
        EXPECT_EQ(tips.TipIndex(), w.index) << w.write;
    }
    int reports = 0;
    tips.OnChange = [&](vcl::TObject*) { ++reports; };
    // Deleting the tip the index points at, the last one, moves the index back to the new last
    // tip, 1.
    tips.Tips()->Delete(2);
    EXPECT_EQ(tips.TipIndex(), 1);
    tips.Tips()->Add("again");
    EXPECT_EQ(tips.TipIndex(), 1);
    EXPECT_EQ(reports, 2) << "each change of the tips reports, also when the index stays";
    tips.Tips()->Clear();
    EXPECT_EQ(tips.TipIndex(), -1);
}

// ---- Streams of the option classes ----------------------------------------------

TEST(BalloonOptionsStream, AFontIsStoredOnceItWasChanged) {
    TBalloonOptions fresh;
    // Neither font counts as stored until one of its properties is written.
    EXPECT_FALSE(fresh.IsFontStored());
    EXPECT_FALSE(fresh.IsHoverFontStored());
    // With every value at its default, only the end-of-list marker is written.
    EXPECT_EQ(Written(&fresh)->Size(), 1) << "nothing but the end of the list";

    TBalloonOptions options;
    int reports = 0;
    options.OnChange = [&](vcl::TObject*) { ++reports; };
    const int size = options.Font()->Size();
    options.Font()->SetSize(size + 4);
    // Setting the size back does not clear the stored flag, and both writes report.
    options.Font()->SetSize(size);
    EXPECT_EQ(reports, 2);
    options.HoverFont()->SetStyle(vcl::TFontStyles{vcl::fsUnderline});
    options.SetColor(0x80FFFF);
    EXPECT_TRUE(options.IsFontStored()) << "set back, still stored";
    auto stream = Written(&options);
    const std::string text(stream->Memory().begin(), stream->Memory().end());
    EXPECT_NE(text.find("Font.Height"), std::string::npos);
    EXPECT_NE(text.find("HoverFont.Style"), std::string::npos);

    TBalloonOptions read;
    ReadInto(stream.get(), &read);
    EXPECT_EQ(read.Color(), 0x80FFFF);
    EXPECT_EQ(read.Font()->Size(), size);
    EXPECT_TRUE(read.IsFontStored());
    EXPECT_TRUE(read.HoverFont()->Style().Contains(vcl::fsUnderline));
    // Values that were not written read back as their defaults: the hover font's colour stays
    // black and the Office 2000 look stays on.
    EXPECT_EQ(read.HoverFont()->Color(), vcl::clBlack);
    EXPECT_TRUE(read.Office2000Look());
}

TEST(BalloonOptionsStream, OptionClassesReadBackWhatTheyWrote) {
    TTipsDlgOptions tips;
    tips.Tips()->Add("Hello");
    tips.Tips()->Add("Press a key");
    tips.SetTipIndex(1);
    tips.SetVisibleButtons(TTipsDlgButtons{tbClose});
    TTipsDlgOptions tipsRead;
    ReadInto(Written(&tips).get(), &tipsRead);
    EXPECT_EQ(tipsRead.Tips()->Count(), 2);
    EXPECT_EQ(tipsRead.TipIndex(), 1) << "the tips come first, so the index is held against them";
    EXPECT_EQ(tipsRead.VisibleButtons(), TTipsDlgButtons{tbClose});

    THintDlgOptions hint;
    hint.SetTitle("Helper mode");
    hint.SetDescription("Press a key to get information");
    FillThree(*hint.Topics());
    THintDlgOptions hintRead;
    ReadInto(Written(&hint).get(), &hintRead);
    EXPECT_EQ(hintRead.Title(), "Helper mode");
    EXPECT_EQ(hintRead.Description(), "Press a key to get information");
    ASSERT_EQ(hintRead.Topics()->Count(), 3);
    EXPECT_EQ(hintRead.Topics()->Options(2)->TopicID, 300);

    TMsgDlgOptions msg;
    msg.CheckBox()->SetState(vcl::TCheckBoxState::cbGrayed);
    msg.CheckBox()->SetVisible(true);
    TMsgDlgOptions msgRead;
    ReadInto(Written(&msg).get(), &msgRead);
    EXPECT_EQ(msgRead.CheckBox()->State(), vcl::TCheckBoxState::cbGrayed);
    EXPECT_TRUE(msgRead.CheckBox()->Visible());

    TMemoryStream unknown;
    vcl::TWriter writer(&unknown);
    // A message options record holds properties the hint options class lacks, so reading it into
    // hint options has to throw.
    writer.WriteObject(&msg);
    EXPECT_THROW(ReadInto(&unknown, &hintRead), vcl::EReadError) << "a property the class does not have";
}

// The pixels of an icon, empty for none.
std::vector<uint32_t> PixelsOf(const vcl::TIcon* Icon) {
    // IconSurface may give no surface, and then the result is an empty vector, so two empty icons
    // compare equal.
    auto surface = pellumo::win32::IconSurface(Icon->Handle());
    return surface ? surface->pixels : std::vector<uint32_t>{};
}

// The three published icons, each kept as an icon file in "<name>.Data"
// and read back pixel for pixel; an empty icon, or one equal to the
// ancestor's, is not kept.
TEST(BalloonOptionsStream, PublishedIconsReadBackWhatTheyWrote) {
    TTipsDlgOptions tips;  // its bulb icon, the picture used here
    ASSERT_FALSE(tips.Icon()->Empty());
    const std::vector<uint32_t> bulb = PixelsOf(tips.Icon());
    struct Case {
        const char* Name;
        std::function<vcl::TPersistent*()> Make;
        std::function<vcl::TIcon*(vcl::TPersistent*)> IconOf;
    };
    const Case cases[] = {
        {"CustomIcon", [] { return new TMsgDlgOptions; },
         [](vcl::TPersistent* o) { return static_cast<TMsgDlgOptions*>(o)->CustomIcon(); }},
        {"Icon", [] { return new TGuideDlgOptions; },
         [](vcl::TPersistent* o) { return static_cast<TGuideDlgOptions*>(o)->Icon(); }},
        {"Icon", [] { return new THintDlgOptions; },
         [](vcl::TPersistent* o) { return static_cast<THintDlgOptions*>(o)->Icon(); }},
    };
    for (const Case& c : cases) {
        // Three fresh objects per class: one to write, one to read into, and one to act as the
        // ancestor.
        std::unique_ptr<vcl::TPersistent> written(c.Make()), read(c.Make()), ancestor(c.Make());
        EXPECT_TRUE(BinaryPayload(*Written(written.get()), std::string(c.Name) + ".Data").empty()) << "empty: not kept";
        c.IconOf(written.get())->Assign(tips.Icon());
        auto stream = Written(written.get());
        const std::vector<uint8_t> file = BinaryPayload(*stream, std::string(c.Name) + ".Data");
        ASSERT_GT(file.size(), 6u) << c.Name;
        // The first six bytes are an icon file's header: reserved 0, type 1 for an icon, and a
        // count of one image.
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 6), Bytes({0, 0, 1, 0, 1, 0})) << "an icon file";
        ReadInto(stream.get(), read.get());
        EXPECT_EQ(PixelsOf(c.IconOf(read.get())), bulb) << c.Name;
        c.IconOf(ancestor.get())->Assign(tips.Icon());
        // With the ancestor holding the same picture, the icon's data is left out.
        EXPECT_TRUE(BinaryPayload(*Written(written.get(), ancestor.get()), std::string(c.Name) + ".Data").empty())
            << "equal to the ancestor's: not kept";
    }
}

// A form stream holding Data as the hint options' "Icon.Data".
std::unique_ptr<TMemoryStream> WithIconData(const std::vector<uint8_t>& Data) {
    auto stream = std::make_unique<TMemoryStream>();
    vcl::TWriter writer(stream.get());
    // Only the Icon.Data binary property is written, with Data as its bytes, followed by the end
    // of the list. Damaged payloads thus reach the icon reader inside a well-formed form stream.
    writer.DefineBinaryProperty(
        "Icon.Data", nullptr,
        [&](vcl::TStream* S) {
            // An empty Data gives a zero-length payload.
            if (!Data.empty()) S->WriteBuffer(Data.data(), static_cast<int>(Data.size()));
        },
        true);
    writer.WriteListEnd();
    return stream;
}

void Put32At(std::vector<uint8_t>& File, size_t At, uint32_t Value) {
    // Writes Value as four little-endian bytes starting at At, matching the 32-bit fields of the
    // icon format.
    for (int i = 0; i < 4; ++i) File[At + i] = static_cast<uint8_t>(Value >> (8 * i));
}

// Damaged icon files are refused with the graphic's error, the icon left
// as it was: every cut-short length, and headers that claim too much.
TEST(BalloonOptionsStream, DamagedIconDataIsRefused) {
    TTipsDlgOptions tips;
    THintDlgOptions hint;
    // The hint options get the tips' bulb picture, giving a known good icon file to damage.
    hint.SetIcon(tips.Icon());
    const std::vector<uint8_t> good = BinaryPayload(*Written(&hint), "Icon.Data");
    ASSERT_GT(good.size(), 62u);
    // A 6-byte file header plus one 16-byte directory entry. Within that entry, offset 14 holds
    // the image size and offset 18 its position, which two of the damages overwrite.
    constexpr size_t image = 22;  // the bitmap header of the one image
    struct Damage {
        const char* What;
        std::function<void(std::vector<uint8_t>&)> Apply;
    };
    // Offsets follow the icon format: byte 2 is the file type and byte 4 the image count. In the
    // bitmap header, width sits at +4, height at +8, bit count at +14, compression at +16 and
    // colours used at +32. An icon's height counts both masks, so an odd height cannot be valid.
    const Damage damages[] = {
        {"not an icon file", [](auto& f) { f[2] = 2; }},
        {"no image", [](auto& f) { f[4] = 0; }},
        {"thousands of images", [](auto& f) { f[4] = 0xFF, f[5] = 0xFF; }},
        {"image past the end", [&](auto& f) { Put32At(f, 18, static_cast<uint32_t>(good.size())); }},
        {"image size past the end", [](auto& f) { Put32At(f, 14, 0xFFFFFFF0u); }},
        {"huge width", [](auto& f) { Put32At(f, image + 4, 0x7FFFFFFF); }},
        {"negative height", [](auto& f) { Put32At(f, image + 8, 0xFFFFFFC0u); }},
        {"odd height", [](auto& f) { Put32At(f, image + 8, 63); }},
        {"header larger than the image", [](auto& f) { Put32At(f, image, 0x10000000); }},
        {"compressed", [](auto& f) { Put32At(f, image + 16, 3); }},
        {"16 bits", [](auto& f) { f[image + 14] = 16; }},
        {"256 colours claimed by 4 bits", [](auto& f) { f[image + 14] = 4, Put32At(f, image + 32, 256); }},
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const Damage& d : damages) {
        std::vector<uint8_t> f = good;
        d.Apply(f);
        files.emplace_back(d.What, f);
    }
    // Every length below 80 is tried, which cuts through each header field, then every 97th length
    // up to the end of the file.
    for (size_t length = 1; length < good.size(); length += length < 80 ? 1 : 97)
        files.emplace_back("cut to " + std::to_string(length), std::vector<uint8_t>(good.begin(), good.begin() + length));
    for (const auto& [what, file] : files) {
        THintDlgOptions read;
        auto stream = WithIconData(file);
        // Each damage must raise the graphic error and leave the icon empty, as it was before the
        // read.
        EXPECT_THROW(ReadInto(stream.get(), &read), vcl::EInvalidGraphic) << what;
        EXPECT_TRUE(read.Icon()->Empty()) << what;
    }
    // The whole file reads; an empty one empties the icon.
    THintDlgOptions read;
    ReadInto(WithIconData(good).get(), &read);
    EXPECT_FALSE(read.Icon()->Empty());
    // The icon now holds the good picture, so this read shows that an empty payload clears it.
    ReadInto(WithIconData({}).get(), &read);
    EXPECT_TRUE(read.Icon()->Empty());
}

}  // namespace
