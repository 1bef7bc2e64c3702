// The sound output against alsa-lib with private configurations: what it
// counts as played is what the device played, and a device that hangs in
// its open means silence at the same pace, never a hung caller.
#include "audio/PcmOutput.h"
#include "tests/support/PacedDevice.h"
#include "tests/support/TestWorld.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using pellumo::audio::PcmOutput;
using pellumo::testing::WaitUntil;

constexpr unsigned kRate = 8000;

class PcmOutputTest : public ::testing::Test {
protected:
    void SetUp() override { FWorld = std::make_unique<pellumo::testing::TestWorld>("audio"); }
    void TearDown() override {
        unsetenv("ALSA_CONFIG_PATH");
        FWorld.reset();
    }
    std::string Folder() const { return FWorld->Folder(); }
    size_t Heard() const { return pellumo::testing::PlayedSamples(Folder(), kRate, 1).size(); }

    std::unique_ptr<pellumo::testing::TestWorld> FWorld;
    const std::vector<int16_t> FTenth = std::vector<int16_t>(kRate / 10);
    const std::vector<int16_t> FSecond = std::vector<int16_t>(kRate);
};

size_t ThreadsOfThisProcess() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

TEST_F(PcmOutputTest, PlayedIsWhatTheDeviceHasPlayed) {
    setenv("ALSA_CONFIG_PATH", pellumo::testing::WritePacedDeviceConfig(Folder()).c_str(), 1);
    PcmOutput output(kRate, 1);

    // Less than the device waits for before it starts: it plays at the end of the stream.
    output.write(FTenth.data(), FTenth.size());
    EXPECT_EQ(output.played(), 0u);
    output.start();
    ASSERT_TRUE(WaitUntil([&] { return output.played() == FTenth.size(); })) << output.played();
    EXPECT_EQ(Heard(), FTenth.size());

    // Dropped while it plays: what was heard counts, what the device still held never does.
    std::thread writer([&] { output.write(FSecond.data(), FSecond.size()); });
    ASSERT_TRUE(WaitUntil([&] { return Heard() >= FTenth.size() + kRate / 4; }));
    output.drop();
    writer.join();
    const uint64_t played = output.played();
    EXPECT_NEAR(static_cast<double>(played), static_cast<double>(Heard()), kRate / 1000);
    EXPECT_LT(played, FTenth.size() + FSecond.size());

    // And on after the drop: a whole second more.
    output.write(FSecond.data(), FSecond.size());
    output.start();
    ASSERT_TRUE(WaitUntil([&] { return output.played() == played + FSecond.size(); })) << output.played();
    EXPECT_NEAR(static_cast<double>(Heard()), static_cast<double>(played + FSecond.size()), kRate / 1000);
}

// An output made, written from one thread while another drops it, asks what
// it played and ends it: in any order, with the open still going or done.
// What it counts as played never goes back, and never passes what the device
// played.
TEST_F(PcmOutputTest, WritesDropsAndEndsMeetInAnyOrder) {
    setenv("ALSA_CONFIG_PATH", pellumo::testing::WritePacedDeviceConfig(Folder()).c_str(), 1);
    const std::vector<int16_t> slice(kRate / 50);
    uint64_t playedInAll = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        PcmOutput output(kRate, 1);
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            while (!stop) output.write(slice.data(), slice.size());
        });
        uint64_t last = 0;
        for (int step = 0; step < round % 7; ++step) {
            const uint64_t played = output.played();
            EXPECT_GE(played, last);
            last = played;
            if (step % 3 == 1) output.drop();
            if (step % 3 == 2) output.start();
            std::this_thread::yield();
        }
        stop = true;
        output.drop();
        writer.join();
        EXPECT_GE(output.played(), last);
        playedInAll += output.played();
    }
    EXPECT_NEAR(static_cast<double>(playedInAll), static_cast<double>(Heard()), 200.0);
}

// ALSA's file plugin writing into a pipe nobody reads hangs in its open.
TEST_F(PcmOutputTest, ADeviceThatHangsInItsOpenMeansSilenceAtTheSamePace) {
    const std::string fifo = Folder() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(Folder() + "/asound.conf") << "pcm.!default { type file slave.pcm { type null } file \"" << fifo
                                             << "\" format \"raw\" }\n";
    setenv("ALSA_CONFIG_PATH", (Folder() + "/asound.conf").c_str(), 1);
    const size_t threads = ThreadsOfThisProcess();

    // Made at once: the open goes on elsewhere. (A hung maker is left behind.)
    struct Making {
        std::atomic<bool> made{false};
        std::unique_ptr<PcmOutput> output;
    };
    auto making = std::make_shared<Making>();
    std::thread([making] {
        making->output = std::make_unique<PcmOutput>(kRate, 1);
        making->made = true;
    }).detach();
    ASSERT_TRUE(WaitUntil([&] { return making->made.load(); })) << "the output hangs in the device's open";
    PcmOutput& first = *making->output;

    // A write waiting for the open ends with a drop, having played nothing.
    std::atomic<bool> written{false};
    std::thread writer([&] {
        first.write(FSecond.data(), FSecond.size());
        written = true;
    });
    EXPECT_TRUE(WaitUntil([&] {
        first.drop();
        return written.load();
    }));
    writer.join();
    EXPECT_EQ(first.played(), 0u);

    // Past the bound the output plays silently, at the pace of a device.
    first.write(FSecond.data(), FSecond.size());
    ASSERT_TRUE(WaitUntil([&] { return first.played() == FSecond.size(); })) << first.played();

    // While that open hangs, later outputs play silently without a thread of their own left hanging.
    for (int i = 0; i < 20; ++i) {
        PcmOutput later(kRate, 1);
        later.write(FTenth.data(), FTenth.size());
    }
    // (Beside the hanging opener the maker above may still be ending.)
    EXPECT_LE(ThreadsOfThisProcess(), threads + 2);

    // Once the pipe has a reader the device opens again, and the sound flows.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::vector<char> buffer(1 << 16);
    EXPECT_TRUE(WaitUntil([&] {
        PcmOutput again(kRate, 1);
        again.write(FSecond.data(), FSecond.size());
        return ::read(reader, buffer.data(), buffer.size()) > 0;
    }));
    ::close(reader);
}

}  // namespace
