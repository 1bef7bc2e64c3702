// The session mixer's state file and its change reports between programs.
#include "amixer/MixerDevice.h"
#include "tests/support/TestWorld.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HeldLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellumo::amixer;
namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary session folder; FTemp is declared before FFolder, so it is
// built first and its path is ready when FFolder is initialised.
class SessionMixerTest : public ::testing::Test {
protected:
    // Writes the state file directly, bypassing the mixer, so tests can plant damaged contents;
    // the temporary stream is flushed and closed at the end of the statement.
    void writeRaw(const std::string& text) { std::ofstream(FFolder + "/mixer") << text; }

    pellumo::testing::TempFolder FTemp{"mixer"};
    std::string FFolder = FTemp.Path();
};

// Collects the listener's reports from the watcher thread.
class Reports {
public:
    // The lambda captures this and runs on the watcher thread, so the Reports object must outlive
    // the watch; the lock guards FChanges against the test thread reading it in waitFor.
    MixerDevice::Listener listener() {
        return [this](Change c) {
            std::lock_guard<std::mutex> guard(FLock);
            FChanges.push_back(c);
            FArrived.notify_all();
        };
    }
    // Waits (generously) until count reports have come.
    std::vector<Change> waitFor(size_t count) {
        std::unique_lock<std::mutex> guard(FLock);
        // Returns after ten seconds even if fewer reports came, so a missing report shows up as a
        // shorter vector in the comparison rather than a hung test.
        FArrived.wait_for(guard, std::chrono::seconds(10), [&] { return FChanges.size() >= count; });
        return FChanges;
    }

private:
    std::mutex FLock;
    std::condition_variable FArrived;
    std::vector<Change> FChanges;
};

TEST_F(SessionMixerTest, MissingStateReadsFullVolumeUnmuted) {
    LineValues v;
    // With no state file yet, read succeeds and gives the defaults.
    ASSERT_TRUE(openSessionMixer(FFolder)->read(v));
    EXPECT_EQ(v.left, 65535);
    EXPECT_EQ(v.right, 65535);
    EXPECT_EQ(v.mute, 0);
}

TEST_F(SessionMixerTest, WritesKeepUnchangedValuesAndClampToTheScale) {
    auto mixer = openSessionMixer(FFolder);
    struct Case { int left, right, mute; LineValues expect; };
    // -1 keeps the stored value, values above 65535 clamp to 65535, other negatives clamp to 0,
    // and any nonzero mute becomes 1. For example, row 4's mute of -1 keeps row 3's 0, and row 5's
    // mute of 5 reads back as 1.
    const Case cases[] = {
        {1000, 2000, 1, {1000, 2000, 1}},
        {-1, 3000, -1, {1000, 3000, 1}},
        {65536, -1, 0, {65535, 3000, 0}},
        {-7, -7, -1, {0, 0, 0}},
        {-1, -1, 5, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(mixer->write(c.left, c.right, c.mute));
        LineValues v;
        // A fresh mixer reads the file, so the values cannot come from anything cached in the
        // writer.
        ASSERT_TRUE(openSessionMixer(FFolder)->read(v));
        EXPECT_EQ(v.left, c.expect.left) << c.left;
        EXPECT_EQ(v.right, c.expect.right) << c.right;
        EXPECT_EQ(v.mute, c.expect.mute) << c.mute;
    }
}

TEST_F(SessionMixerTest, DamagedStateFailsToReadAndIsRenewedByAWrite) {
    // The damaged states are: no mute, mute of 2, left above 65535, a repeated key, no key at all,
    // and a negative value.
    const char* damaged[] = {"left=1\nright=2\n", "left=1\nright=2\nmute=2\n", "left=99999\nright=2\nmute=0\n",
                             "left=1\nleft=1\nright=2\nmute=0\n", "garbage", "left=-1\nright=2\nmute=0\n"};
    auto mixer = openSessionMixer(FFolder);
    for (const char* text : damaged) {
        writeRaw(text);
        LineValues v;
        EXPECT_FALSE(mixer->read(v)) << text;
    }
    // On a damaged state, the kept values fall back to the defaults (left reads 65535), and the
    // write replaces the file.
    ASSERT_TRUE(mixer->write(-1, -1, 1));
    LineValues v;
    ASSERT_TRUE(mixer->read(v));
    EXPECT_EQ(v.left, 65535);
    EXPECT_EQ(v.mute, 1);
}

// A program stopped in the middle of its change holds the lock: a write
// waits for it a few seconds, then fails; once it is let go, writes work.
TEST_F(SessionMixerTest, ALockHeldByAStoppedProgramFailsTheWriteAfterABoundedWait) {
    auto mixer = openSessionMixer(FFolder);
    // Another holder keeps mixer.lock while the write runs; seen reports whether the lock was
    // taken, whether the call returned, how long it waited, and what it returned.
    const auto seen =
        pellumo::testing::CallWhileLockHeld(FFolder + "/mixer.lock", [&] { return mixer->write(1000, 1000, 1); });
    ASSERT_TRUE(seen.Opened);
    EXPECT_TRUE(seen.Ended) << "the write still waited for the lock";
    EXPECT_GE(seen.Waited, pellumo::testing::kWaitedForTheLock)
        << "the write failed after " << seen.Waited.count() << " ms, without waiting for the lock";
    EXPECT_FALSE(seen.Result);
    LineValues v;
    ASSERT_TRUE(mixer->read(v));
    EXPECT_EQ(v.left, 65535);
    EXPECT_TRUE(mixer->write(1000, 1000, 1));
}

// A disk that fills up while the new state is written, before it or in its
// middle (no file of this process may grow past the room, and the signal that
// would end it is ignored): the write fails with the system's reason, the
// line keeps its values, and no unfinished file stays behind.
TEST_F(SessionMixerTest, AStateTheDiskCannotTakeWholeFailsWithItsReasonAndKeepsTheLine) {
    auto mixer = openSessionMixer(FFolder);
    ASSERT_TRUE(mixer->write(1000, 2000, 1));
    // A room of 0 fails the write before its first byte; 10 lets a few bytes of the longer state
    // text through, so it fails partway.
    for (const rlim_t room : {0, 10}) {
        SCOPED_TRACE(room);
        bool written = false;
        int why = 0;
        {
            const pellumo::testing::FileSizeLimit limit(static_cast<off_t>(room));
            // errno is cleared first so that a stale EFBIG cannot pass, and it is read at once
            // after the write, before later calls can change it.
            errno = 0;
            written = mixer->write(3000, 3000, 0);
            why = errno;
        }

        EXPECT_FALSE(written);
        EXPECT_EQ(why, EFBIG);
        LineValues v;
        ASSERT_TRUE(mixer->read(v));
        EXPECT_EQ(v.left, 1000);
        EXPECT_EQ(v.mute, 1);
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(FFolder)) files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        // Only the state and its lock remain, so no partly written file is left in either case.
        EXPECT_EQ(files, (std::vector<std::string>{"mixer", "mixer.lock"}));
    }
}

TEST_F(SessionMixerTest, APipeInPlaceOfTheStateIsDamagedAndReplacedWithoutWaitingForAWriter) {
    // A FIFO stands where the state file belongs; read must return rather than block waiting for a
    // writer that never comes.
    ASSERT_EQ(mkfifo((FFolder + "/mixer").c_str(), 0600), 0);
    auto mixer = openSessionMixer(FFolder);
    LineValues v;
    EXPECT_FALSE(mixer->read(v));
    ASSERT_TRUE(mixer->write(-1, -1, 1));
    ASSERT_TRUE(mixer->read(v));
    EXPECT_EQ(v.mute, 1);
    EXPECT_TRUE(fs::is_regular_file(FFolder + "/mixer"));
}

TEST_F(SessionMixerTest, AChangeByOneProgramIsReportedToAnother) {
    auto writer = openSessionMixer(FFolder);
    auto watcher = openSessionMixer(FFolder);
    Reports reports;
    ASSERT_TRUE(watcher->watch(reports.listener()));

    ASSERT_TRUE(writer->write(-1, -1, 1));
    EXPECT_EQ(reports.waitFor(1), std::vector<Change>{Change::Mute});

    // The second write moves nothing. The third changes both values and is reported as Volume then
    // Mute, giving the three-entry list below.
    ASSERT_TRUE(writer->write(-1, -1, 1));  // nothing moves: no report
    ASSERT_TRUE(writer->write(100, 100, 0));
    EXPECT_EQ(reports.waitFor(3), (std::vector<Change>{Change::Mute, Change::Volume, Change::Mute}));
}

TEST_F(SessionMixerTest, AWriterHearsItsOwnChanges) {
    auto mixer = openSessionMixer(FFolder);
    Reports reports;
    ASSERT_TRUE(mixer->watch(reports.listener()));
    // 5957 differs from the default 65535 while mute is kept, so exactly one Volume report is
    // expected.
    ASSERT_TRUE(mixer->write(5957, 5957, -1));
    EXPECT_EQ(reports.waitFor(1), std::vector<Change>{Change::Volume});
}

}  // namespace
