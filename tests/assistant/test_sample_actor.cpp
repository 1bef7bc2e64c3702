// Our sample actor: it loads, and the system finds an animation for every
// kind and special name it asks for.
#include "oaActor.h"
#include "oaEngine.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(AssistantActor, SampleActorHasEveryKindTheSystemAsksFor) {
    TAssistantActor actor;
    ASSERT_NO_THROW(actor.SetFileName(SAMPLE_ACTOR));
    EXPECT_EQ(actor.GetFrameWidth(), 128);
    EXPECT_EQ(actor.GetFrameHeight(), 128);
    EXPECT_NE(actor.Palette(), nullptr);
    // Six kinds here and eight from the loop below, 14 in all. PickAnimation returns 0 when it
    // finds none.
    std::vector<BYTE> kinds{32, 33, 34, 35, 60, 64};
    for (BYTE k = 46; k <= 53; ++k) kinds.push_back(k);
    for (BYTE kind : kinds) EXPECT_NE(actor.PickAnimation(kind, 0), 0) << "kind " << int(kind);
    for (const char* name : {"GetAttention", "GetAttentionContinued", "GetAttentionReturn", "Read", "ReadContinued",
                             "ReadReturn", "Write", "WriteContinued", "WriteReturn"}) {
        // Animation indices start at 1, so 0 means that no animation has the name.
        EXPECT_NE(actor.IndexOfAnimation(name), 0) << name;
    }
}

// Every animation decodes and parses; among them the sorts the engine and
// director treat specially.
TEST(AssistantActor, EverySampleAnimationLoads) {
    TAssistantActor actor;
    ASSERT_NO_THROW(actor.SetFileName(SAMPLE_ACTOR));
    TAssistantEngine engine(&actor);
    engine.Prepare();
    bool endless = false, exits = false, returnOne = false, returnTwo = false;
    for (WORD i = 1; i <= actor.GetAnimationCount(); ++i) {
        // A throw ends the test; a false result is recorded and the loop goes on. The animation's
        // name is added to the failure message.
        ASSERT_NO_THROW(EXPECT_TRUE(engine.LoadAnimation(i))) << AnimationName(actor.GetAnimation(i));
        // The flags are OR'd over all animations, so each one checks that at least one animation
        // of that sort exists.
        endless = endless || engine.HasEndlessLoop();
        exits = exits || engine.HasExitBranches();
        returnOne = returnOne || actor.GetAnimation(i)->ReturnKind == 1;
        returnTwo = returnTwo || actor.GetAnimation(i)->ReturnKind == 2;
    }
    EXPECT_TRUE(endless);
    EXPECT_TRUE(exits);
    EXPECT_TRUE(returnOne);
    EXPECT_TRUE(returnTwo);
    engine.Reset();
}

// A library cut short (a broken download or copy) is refused before the
// system loader maps pages the file does not have.
TEST(AssistantActor, ACutShortSampleActorIsRefused) {
    std::ifstream in(SAMPLE_ACTOR, std::ios::binary);
    const std::vector<char> whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The file must be longer than the largest cut, 240000 bytes, so that every length below is
    // really short.
    ASSERT_GT(whole.size(), 240000u);
    const std::string cut = ::testing::TempDir() + "cut-short.aal";
    for (size_t length : {size_t(64), size_t(1000), size_t(4096), size_t(20000), whole.size() / 2, size_t(240000)}) {
        SCOPED_TRACE(length);
        // The temporary stream is closed at the end of this statement, so the whole prefix is on
        // disk before SetFileName reads the file.
        std::ofstream(cut, std::ios::binary | std::ios::trunc).write(whole.data(), static_cast<std::streamsize>(length));
        TAssistantActor actor;
        try {
            actor.SetFileName(cut);
            ADD_FAILURE() << "loaded";
        } catch (const EActorError& e) {
            EXPECT_EQ(std::string(e.what()), cut + "\r\nFile is not a valid actor library");
        }
        // A failed load leaves the actor empty.
        EXPECT_TRUE(actor.IsEmpty());
    }
    std::filesystem::remove(cut);
}

// A damaged relocation entry would have the system loader write to any
// address while it maps the library: the whole table is checked first.
TEST(AssistantActor, AnActorWithADamagedRelocationIsRefused) {
    std::ifstream in(SAMPLE_ACTOR, std::ios::binary);
    const std::vector<char> whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Elf64_Ehdr header;
    std::memcpy(&header, whole.data(), sizeof header);
    size_t relocations = 0, count = 0;
    // Finds the first SHT_RELA section with at least one entry. It reads the file as 64-bit ELF.
    for (int k = 0; k < header.e_shnum; ++k) {
        Elf64_Shdr section;
        std::memcpy(&section, whole.data() + header.e_shoff + k * sizeof section, sizeof section);
        if (section.sh_type == SHT_RELA && section.sh_size >= sizeof(Elf64_Rela)) {
            relocations = section.sh_offset;
            count = section.sh_size / sizeof(Elf64_Rela);
            break;
        }
    }
    ASSERT_GT(count, 0u);
    const std::string damaged = ::testing::TempDir() + "damaged-relocation.aal";
    // Each value is written over r_offset, the first 8 bytes of the last entry.
    for (uint64_t target : {uint64_t(0x7fff00000000), uint64_t(0x10000000), ~uint64_t(0)}) {
        SCOPED_TRACE(target);
        // A fresh copy for each target, so each file carries only one damage.
        std::vector<char> bytes = whole;
        std::memcpy(bytes.data() + relocations + (count - 1) * sizeof(Elf64_Rela), &target, sizeof target);
        std::ofstream(damaged, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        TAssistantActor actor;
        try {
            actor.SetFileName(damaged);
            ADD_FAILURE() << "loaded";
        } catch (const EActorError& e) {
            EXPECT_EQ(std::string(e.what()), damaged + "\r\nFile is not a valid actor library");
        }
    }
    std::filesystem::remove(damaged);
}

}  // namespace
