// Registered messages: one number per name, whichever process asks; and the
// session's locks, which a stopped program may hold.
#include "TestSession.h"
#include "session/Session.h"
#include "tests/support/HeldLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

using namespace sessiontest;
namespace session = pellumo::session;

namespace {

std::vector<uint32_t> atomsOf(const std::vector<std::string>& names) {
    std::vector<std::string> argv = {SESSION_PEER, "atoms"};
    argv.insert(argv.end(), names.begin(), names.end());
    const Result r = run(argv);
    EXPECT_EQ(r.code, 0);
    std::vector<uint32_t> numbers;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) numbers.push_back(static_cast<uint32_t>(std::stoul(line, nullptr, 16)));
    EXPECT_EQ(numbers.size(), names.size());
    return numbers;
}

std::string hex(const std::string& s) {
    std::string out;
    char two[3];
    for (unsigned char c : s) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

}  // namespace

TEST(RegisteredMessages, AgreeAcrossProcessesWithoutRegardToCase) {
    const std::vector<uint32_t> first = atomsOf({"Norvik_FM", "NorvikWatcher", "NorvikKeymentor"});
    const std::vector<uint32_t> second = atomsOf({"NORVIK_FM", "norvikkeymentor", "NorvikWatcher"});
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(first[2], second[1]);
    EXPECT_EQ(first[1], second[2]);
    EXPECT_EQ(session::registerMessage("NorvikWatcher"), first[1]);
    for (uint32_t n : first) {
        EXPECT_GE(n, 0xC000u);
        EXPECT_LE(n, 0xFFFFu);
    }
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
    EXPECT_NE(first[0], first[2]);
}

TEST(RegisteredMessages, NamesThatCannotBeRegistered) {
    EXPECT_EQ(session::registerMessage(""), 0u);
    EXPECT_EQ(session::registerMessage(std::string(256, 'x')), 0u);
    EXPECT_NE(session::registerMessage(std::string(255, 'x')), 0u);
    // Any bytes are a name; line breaks and slashes do not break the table.
    const std::string odd = "two\nlines/../and \\ spaces";
    const uint32_t n = session::registerMessage(odd);
    EXPECT_NE(n, 0u);
    EXPECT_EQ(atomsOf({odd}), std::vector<uint32_t>{n});
}

TEST(RegisteredMessages, DamagedLinesOfTheTableAreSkipped) {
    const uint32_t fm = session::registerMessage("Norvik_FM");
    ASSERT_NE(fm, 0u);
    {
        std::ofstream atoms(PrivateWorld::desktop() + "/atoms", std::ios::app);
        atoms << "garbage without a space\n"
              << "c0f0 " << hex("Planted") << "\n"          // a good line
              << "c0f1 " << hex("norvik_fm") << "\n"        // a second number for a name
              << "c0f0 " << hex("Usurper") << "\n"          // a second name for a number
              << "bfff " << hex("TooLow") << "\n"
              << "10000 " << hex("TooHigh") << "\n"
              << "c0f2 zz\n"
              << "c0f3 \n"
              << " " << hex("NoNumber") << "\n"
              << "c0f4 " << hex("Torn");  // no line end yet: whole once the next line is added
    }
    const std::vector<uint32_t> seen = atomsOf({"Planted", "Norvik_FM", "Usurper", "TooLow", "Torn"});
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], 0xC0F0u);
    EXPECT_EQ(seen[1], fm);
    EXPECT_NE(seen[2], 0xC0F0u);
    EXPECT_NE(seen[2], 0u);
    EXPECT_NE(seen[3], 0xBFFFu);
    EXPECT_EQ(seen[4], 0xC0F4u);
    // New names got numbers of their own, which another process sees too.
    EXPECT_EQ(atomsOf({"Usurper", "TooLow", "Torn"}), (std::vector<uint32_t>{seen[2], seen[3], seen[4]}));
    EXPECT_EQ(session::registerMessage("Torn"), seen[4]);
}

// A disk that fills up while a name is added leaves the table as it was,
// wherever the line is cut: the call fails with the system's reason, and no
// part of the line gives a number to a name (a part of this one, or this one
// while its caller was told that it failed).
TEST(RegisteredMessages, ANameTheDiskCannotTakeWholeLeavesTheTableAsItWas) {
    ASSERT_NE(session::registerMessage("Norvik_FM"), 0u);
    const std::string atoms = PrivateWorld::desktop() + "/atoms";
    const std::string name = "Cut short";
    const std::string before = readFile(atoms);
    const size_t lineEnd = (before.empty() || before.back() == '\n' ? 0 : 1) + 5 + 2 * name.size();
    const struct {
        const char* cut;
        size_t room;  // bytes the line may take
    } cases[] = {
        {"no room", 0},
        {"within the number", 2},
        {"after the part that names \"Cut \"", lineEnd - 10},
        {"before the line's end", lineEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        uint32_t number = 1;
        int why = 0;
        {
            FileSizeLimit limit(static_cast<off_t>(before.size() + c.room));
            errno = 0;
            number = session::registerMessage(name);
            why = errno;
        }
        EXPECT_EQ(number, 0u);
        EXPECT_EQ(why, EFBIG);
        EXPECT_EQ(readFile(atoms), before);
    }
    // With room again, the name gets a number that another process reads too.
    const uint32_t number = session::registerMessage(name);
    ASSERT_NE(number, 0u);
    EXPECT_EQ(atomsOf({name}), std::vector<uint32_t>{number});
}

// A program stopped while it holds one of the session's locks (in the
// middle of adding a name, or of opening a named mutex) costs the others a
// bounded wait: the call fails, and works again once the lock is let go.
TEST(SessionLocks, ALockHeldByAStoppedProgramCostsABoundedWait) {
    const struct {
        const char* file;
        std::function<bool()> call;
    } cases[] = {
        {"atoms", [] { return session::registerMessage("A name added while the table is locked") != 0; }},
        {"mutex.guard", [] {
             session::MutexToken token;
             bool existed = false;
             if (!session::openMutex("A mutex opened while the guard is locked", token, existed)) return false;
             session::closeMutex(token);
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto seen = pellumo::testing::CallWhileLockHeld(session::folder() + "/" + c.file, c.call);
        ASSERT_TRUE(seen.Opened);
        EXPECT_TRUE(seen.Ended) << "the call still waited for the lock";
        EXPECT_GE(seen.Waited, pellumo::testing::kWaitedForTheLock)
            << "the call failed after " << seen.Waited.count() << " ms, without waiting for the lock";
        EXPECT_FALSE(seen.Result);
        EXPECT_TRUE(c.call());
    }
}
