// Our sample actor: it loads, and the system finds an animation for every
// kind and special name it asks for.
#include "assistant/oaActor.h"
#include "assistant/oaEngine.h"
#include "tests/support/DamagedActor.h"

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
    std::vector<BYTE> kinds{32, 33, 34, 35, 60, 64};
    for (BYTE k = 46; k <= 53; ++k) kinds.push_back(k);
    for (BYTE kind : kinds) EXPECT_NE(actor.PickAnimation(kind, 0), 0) << "kind " << int(kind);
    for (const char* name : {"GetAttention", "GetAttentionContinued", "GetAttentionReturn", "Read", "ReadContinued",
                             "ReadReturn", "Write", "WriteContinued", "WriteReturn"}) {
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
        ASSERT_NO_THROW(EXPECT_TRUE(engine.LoadAnimation(i))) << AnimationName(actor.GetAnimation(i));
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

// Loading the file fails with the error of a file that is no actor library,
// and the actor stays empty.
void ExpectRefusedAsNoActorLibrary(const std::string& Path) {
    TAssistantActor actor;
    try {
        actor.SetFileName(Path);
        ADD_FAILURE() << "loaded";
    } catch (const EActorError& e) {
        EXPECT_EQ(std::string(e.what()), Path + "\r\nFile is not a valid actor library");
    }
    EXPECT_TRUE(actor.IsEmpty());
}

// A library cut short (a broken download or copy) is refused before the
// system loader maps pages the file does not have.
TEST(AssistantActor, ACutShortSampleActorIsRefused) {
    std::ifstream in(SAMPLE_ACTOR, std::ios::binary);
    const std::vector<char> whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(whole.size(), 240000u);
    const std::string cut = ::testing::TempDir() + "cut-short.aal";
    for (size_t length : {size_t(64), size_t(1000), size_t(4096), size_t(20000), whole.size() / 2, size_t(240000)}) {
        SCOPED_TRACE(length);
        std::ofstream(cut, std::ios::binary | std::ios::trunc).write(whole.data(), static_cast<std::streamsize>(length));
        ExpectRefusedAsNoActorLibrary(cut);
    }
    std::filesystem::remove(cut);
}

// A damaged relocation entry would have the system loader write to any
// address, read a symbol from anywhere, or stop on its own assertion while it
// maps the library: the tables are checked first.
TEST(AssistantActor, AnActorWithADamagedRelocationIsRefused) {
    std::ifstream in(SAMPLE_ACTOR, std::ios::binary);
    const std::vector<char> whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Elf64_Ehdr header;
    std::memcpy(&header, whole.data(), sizeof header);
    size_t relocations = 0, count = 0;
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
    struct Damage {
        const char* what;
        size_t entry, field;  // field: 0 the target address, 8 the type and symbol
        uint64_t value;
    };
    const Damage damages[] = {
        {"target far away", count - 1, 0, 0x7fff00000000},
        {"target low", count - 1, 0, 0x10000000},
        {"target at the top", count - 1, 0, ~uint64_t(0)},
        {"symbol beyond the table", 0, 8, ELF64_R_INFO(0xFFFFFF, R_X86_64_64)},
        {"counted relative but is not", 0, 8, ELF64_R_INFO(0, R_X86_64_64)},
    };
    const std::string damaged = ::testing::TempDir() + "damaged-relocation.aal";
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<char> bytes = whole;
        std::memcpy(bytes.data() + relocations + d.entry * sizeof(Elf64_Rela) + d.field, &d.value, sizeof d.value);
        std::ofstream(damaged, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ExpectRefusedAsNoActorLibrary(damaged);
    }
    std::filesystem::remove(damaged);
}

// A library whose own code faults or never returns, on loading, in
// GetActorInfo or on unloading, is refused like any damaged one, and the
// program goes on: the library was tried in a child process first.
TEST(AssistantActor, AnActorWhoseOwnCodeFaultsOrHangsIsRefused) {
    const std::string damaged = ::testing::TempDir() + "damaged-code.aal";
    for (const auto& damage : pellumo::testing::ActorDamages()) {
        SCOPED_TRACE(damage.what);
        pellumo::testing::ActorImage image(SAMPLE_ACTOR);
        damage.apply(image);
        image.Save(damaged);
        ExpectRefusedAsNoActorLibrary(damaged);
    }
    std::filesystem::remove(damaged);
    TAssistantActor actor;
    EXPECT_NO_THROW(actor.SetFileName(SAMPLE_ACTOR)) << "a whole library still loads";
    EXPECT_GT(actor.GetAnimationCount(), 0);
}

}  // namespace
