// Actor libraries: loading, refusal of damaged ones, kinds and names.
#include "assistant/oaActor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string Fixture = std::string(ACTOR_DIR) + "/fixture.aal";

// Returns the EActorError message from SetFileName, or an empty string on success; other
// exceptions propagate to the test.
std::string ErrorOf(TAssistantActor& actor, const std::string& file) {
    try {
        actor.SetFileName(file);
    } catch (const EActorError& e) {
        return e.Message();
    }
    return "";
}

TEST(AssistantActor, DamagedOrMissingLibrariesAreRefused) {
    // The process id keeps concurrent runs from sharing this file.
    const std::string notALibrary = ::testing::TempDir() + "/not-a-library-" + std::to_string(getpid()) + ".aal";
    std::ofstream(notALibrary) << "MZ this is no shared object";
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {std::string(ACTOR_DIR) + "/missing.aal", "File not found"},
        {notALibrary, "File is not a valid actor library"},
        {std::string(ACTOR_DIR) + "/version199.aal", "File is not a valid actor library"},
        {std::string(ACTOR_DIR) + "/noanimations.aal", "File is not a valid actor library"},
        {std::string(ACTOR_DIR) + "/faulting.aal", "File is not a valid actor library"},  // reads address 0
    };
    // Each case first loads the good fixture, so a refusal must also unload it. The message is the
    // path, CRLF, then the reason, and afterwards the actor is empty, with no name, no animations
    // and no pick.
    for (const auto& c : cases) {
        TAssistantActor actor;
        int unloading = 0;
        actor.FOnUnloading = [&unloading](vcl::TObject*) { ++unloading; };
        actor.SetFileName(Fixture);
        EXPECT_EQ(ErrorOf(actor, c.file), c.file + "\r\n" + c.reason);
        EXPECT_EQ(unloading, 1) << "the previous library is closed first";
        EXPECT_TRUE(actor.IsEmpty());
        EXPECT_EQ(actor.FileName(), "");
        EXPECT_EQ(actor.GetAnimationCount(), 0);
        EXPECT_EQ(actor.PickAnimation(5, 0), 0);
    }
    std::remove(notALibrary.c_str());
}

// A no-op handler installed only so that the test can see whether the actor left the program's own
// handlers in place.
void Sentinel(int) {}

// The fault is caught on whichever thread opens the library, again and again
// (the signal mask comes back with the jump), and the program's own handlers
// and signal stack are back afterwards.
TEST(AssistantActor, AFaultingGetActorInfoIsCaughtOnTheCallingThread) {
    const std::string faulting = std::string(ACTOR_DIR) + "/faulting.aal";
    const int signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
    struct sigaction sentinel {}, saved[4];
    sentinel.sa_handler = Sentinel;
    sigemptyset(&sentinel.sa_mask);
    // The previous handlers are saved here and restored at the end, so later tests keep the
    // runner's handlers.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(sigaction(signals[i], &sentinel, &saved[i]), 0);
    stack_t stackBefore{};
    ASSERT_EQ(sigaltstack(nullptr, &stackBefore), 0);

    auto refuse = [&] {
        TAssistantActor actor;
        EXPECT_EQ(ErrorOf(actor, faulting), faulting + "\r\nFile is not a valid actor library");
        EXPECT_TRUE(actor.IsEmpty());
    };
    refuse();
    refuse();
    // Twice on this thread, then on a fresh thread, checks that catching the fault works
    // repeatedly and on any thread.
    std::thread(refuse).join();

    for (int i = 0; i < 4; ++i) {
        struct sigaction now {};
        ASSERT_EQ(sigaction(signals[i], nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, &Sentinel) << "signal " << signals[i];
        sigaction(signals[i], &saved[i], nullptr);
    }
    stack_t stackAfter{};
    ASSERT_EQ(sigaltstack(nullptr, &stackAfter), 0);
    EXPECT_EQ(stackAfter.ss_sp, stackBefore.ss_sp);
    EXPECT_EQ(stackAfter.ss_flags, stackBefore.ss_flags);

    TAssistantActor actor;
    EXPECT_EQ(ErrorOf(actor, Fixture), "") << "a good library still loads";
}

TEST(AssistantActor, FileNameChangesAndEvents) {
    TAssistantActor actor;
    int loaded = 0, unloading = 0;
    actor.FOnLoaded = [&loaded](vcl::TObject*) { ++loaded; };
    actor.FOnUnloading = [&unloading](vcl::TObject*) { ++unloading; };
    actor.SetFileName(Fixture);
    EXPECT_EQ(loaded, 1);
    std::string otherCase = Fixture;
    // "fixture.aal" is 11 characters, so this replaces its first 7, "fixture", with "FIXTURE".
    otherCase.replace(otherCase.size() - 11, 7, "FIXTURE");
    actor.SetFileName(otherCase);  // the same library in another letter case: nothing happens
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(unloading, 0);
    actor.SetFileName("");
    EXPECT_EQ(unloading, 1);
    EXPECT_TRUE(actor.IsEmpty());
    EXPECT_EQ(actor.GetAnimation(1), nullptr);
}

TEST(AssistantActor, PickAnimationByKind) {
    TAssistantActor actor;
    actor.SetFileName(Fixture);  // kind 5: animations 2, 7 and 9
    const struct {
        BYTE kind;
        WORD n;
        WORD expected;
    } cases[] = {{5, 1, 2}, {5, 3, 9}, {5, 4, 2}, {5, 6, 2}, {5, 2, 7}, {0, 1, 0}, {78, 1, 0}, {79, 1, 0}, {6, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(actor.PickAnimation(c.kind, c.n), c.expected) << int(c.kind) << "/" << c.n;
    }
    std::set<WORD> seen;
    // n of 0 picks at random among the kind's animations, and 200 draws are expected to hit all
    // three.
    for (int i = 0; i < 200; ++i) seen.insert(actor.PickAnimation(5, 0));
    EXPECT_EQ(seen, (std::set<WORD>{2, 7, 9}));
}

TEST(AssistantActor, IndexOfAnimationAndRecords) {
    TAssistantActor actor;
    actor.SetFileName(Fixture);
    // Names are compared ignoring case, so "tWiN" matches two entries and the higher index, 8,
    // wins.
    EXPECT_EQ(actor.IndexOfAnimation("tWiN"), 8) << "the higher of two names equal but for case";
    EXPECT_EQ(actor.IndexOfAnimation("readcontinued"), 12);
    EXPECT_EQ(actor.IndexOfAnimation(""), 0);
    EXPECT_EQ(actor.IndexOfAnimation("Nobody"), 0);
    // Animation indices start at 1, so 0 and count+1 both give null.
    EXPECT_EQ(actor.GetAnimation(0), nullptr);
    EXPECT_EQ(actor.GetAnimation(actor.GetAnimationCount() + 1), nullptr);
    ASSERT_NE(actor.GetAnimation(6), nullptr);
    EXPECT_EQ(AnimationName(actor.GetAnimation(6)), "ReturnOne");
    EXPECT_EQ(actor.GetAnimation(6)->ReturnKind, 1);
    EXPECT_EQ(actor.GetAnimation(6)->ReturnAnimation, 5);
}

TEST(CheckActorInfo, RefusesRecordsTooShortOrOutOfRange) {
    // 1058 header bytes plus two 66-byte records; setWord stores words low byte first.
    std::vector<BYTE> record(1058 + 66 * 2, 0);
    auto setWord = [&record](size_t at, WORD v) { record[at] = v & 0xFF; record[at + 1] = v >> 8; };
    setWord(0, 200);
    setWord(23, 4);
    setWord(25, 2);
    setWord(29, 256);
    setWord(1056, 2);
    EXPECT_TRUE(CheckActorInfo(record.data(), record.size()));
    // One byte short of the two records is refused, as is a size that does not even cover the
    // header.
    EXPECT_FALSE(CheckActorInfo(record.data(), record.size() - 1)) << "too short for its animation count";
    EXPECT_FALSE(CheckActorInfo(record.data(), 100));
    record[1058] = 51;  // a name longer than its field
    EXPECT_FALSE(CheckActorInfo(record.data(), record.size()));
    record[1058] = 0;
    // 256 at offset 29 passes but 257 is refused; likewise 0 at offset 23 is refused where 4
    // passed.
    setWord(29, 257);
    EXPECT_FALSE(CheckActorInfo(record.data(), record.size()));
    setWord(29, 256);
    setWord(23, 0);
    EXPECT_FALSE(CheckActorInfo(record.data(), record.size()));
}

}  // namespace
