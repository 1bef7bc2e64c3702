// Sound out over ALSA's "default" PCM. The device is opened on a thread of
// its own, and the first write waits for it with a bound, so that a device
// that hangs in its open costs silence, never a hung program. Writes wait on
// the device in short slices so that drop() from another thread ends a
// blocked write at once. Without a device a clock of the same pace stands in
// for it.
#include "audio/PcmOutput.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace pellumo::audio {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kOpenBound = std::chrono::milliseconds(PcmOutput::kOpenBoundMs);

// A missing sound card is normal here; alsa-lib's own complaints only clutter
// the terminal.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_t* OpenDefaultDevice(unsigned rate, unsigned channels) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(QuietAlsaErrors); });
    snd_pcm_t* pcm = nullptr;
    // Non-blocking open: a device held by another program must not hang us.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1,
                           3 * PcmOutput::kPeriodMs * 1000) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// The opens in flight, by start time. Once one is overdue the device hangs
// in its open, and later outputs play silently without a thread of their own
// stuck behind it; when it returns, the next output tries again. Never freed:
// an opener may outlive everything else.
struct OpensInFlight {
    std::mutex lock;
    std::multiset<Clock::time_point> started;
};

OpensInFlight& Opens() {
    static auto* opens = new OpensInFlight;
    return *opens;
}

// One open of the device. The output takes the device when the open ends in
// time; an output that gave up, or is gone, leaves it to the opener to close.
struct Opening {
    std::mutex lock;
    std::condition_variable settled;
    bool done = false;
    bool abandoned = false;
    snd_pcm_t* pcm = nullptr;
};

std::shared_ptr<Opening> StartOpening(unsigned rate, unsigned channels) {
    auto opening = std::make_shared<Opening>();
    std::multiset<Clock::time_point>::iterator mark;
    {
        OpensInFlight& opens = Opens();
        std::lock_guard<std::mutex> guard(opens.lock);
        const auto now = Clock::now();
        if (!opens.started.empty() && *opens.started.begin() + kOpenBound <= now) {
            opening->done = true;
            return opening;
        }
        mark = opens.started.insert(now);
    }
    auto open = [opening, rate, channels, mark] {
        snd_pcm_t* pcm = OpenDefaultDevice(rate, channels);
        {
            OpensInFlight& opens = Opens();
            std::lock_guard<std::mutex> guard(opens.lock);
            opens.started.erase(mark);
        }
        std::lock_guard<std::mutex> guard(opening->lock);
        if (opening->abandoned) {
            if (pcm) snd_pcm_close(pcm);
            return;
        }
        opening->pcm = pcm;
        opening->done = true;
        opening->settled.notify_all();
    };
    try {
        std::thread(open).detach();
    } catch (const std::system_error&) {
        // No thread to be had: no device either.
        std::lock_guard<std::mutex> guard(Opens().lock);
        Opens().started.erase(mark);
        opening->done = true;
    }
    return opening;
}

// How far the clock lets a writer run ahead: as much as the device's buffer holds.
constexpr auto kClockLead = std::chrono::milliseconds(3 * PcmOutput::kPeriodMs);

}  // namespace

struct PcmOutput::Impl {
    enum class Mode { Opening, Device, Clock };

    unsigned rate;
    unsigned channels;
    std::shared_ptr<Opening> opening;
    Clock::time_point openDeadline;
    std::atomic<Mode> mode{Mode::Opening};  // left by the writer only; pcm is set before Device
    snd_pcm_t* pcm = nullptr;
    std::atomic<unsigned> dropGeneration{0};

    std::mutex deviceLock;  // alsa-lib calls on one handle, one at a time; and the counts below
    uint64_t written = 0;   // frames the device took, less those thrown away
    uint64_t playedFrames = 0;

    // The clock that stands in for a device.
    std::mutex clockLock;
    std::condition_variable clockWake;
    Clock::time_point clockStart{};
    uint64_t clockFrames = 0;  // queued since clockStart
    uint64_t clockPlayed = 0;  // played before clockStart

    // The writer waits for the open, up to the bound; false when a drop came first.
    bool settle(unsigned generation) {
        if (mode.load() != Mode::Opening) return true;
        std::unique_lock<std::mutex> guard(opening->lock);
        opening->settled.wait_until(guard, openDeadline,
                                    [&] { return opening->done || generation != dropGeneration.load(); });
        if (opening->done) {
            pcm = opening->pcm;
            opening->pcm = nullptr;
            mode = pcm ? Mode::Device : Mode::Clock;
            return true;
        }
        if (generation != dropGeneration.load()) return false;
        opening->abandoned = true;
        mode = Mode::Clock;
        return true;
    }

    void writeDevice(const int16_t* frames, size_t frameCount, unsigned generation) {
        while (frameCount > 0 && generation == dropGeneration.load()) {
            snd_pcm_sframes_t taken;  // frames the device took, or an error
            {
                std::lock_guard<std::mutex> guard(deviceLock);
                if (generation != dropGeneration.load()) return;
                taken = snd_pcm_writei(pcm, frames, frameCount);
                if (taken == -EPIPE || taken == -ESTRPIPE) {
                    playedLocked();  // an underrun played all there was
                    snd_pcm_recover(pcm, static_cast<int>(taken), 1);
                    continue;
                }
                if (taken > 0) written += static_cast<uint64_t>(taken);
            }
            if (taken == -EAGAIN) {
                snd_pcm_wait(pcm, 20);
                continue;
            }
            if (taken < 0) {
                std::lock_guard<std::mutex> guard(deviceLock);
                if (snd_pcm_recover(pcm, static_cast<int>(taken), 1) < 0) return;  // device gone: discard
                continue;
            }
            frames += static_cast<size_t>(taken) * channels;
            frameCount -= static_cast<size_t>(taken);
        }
    }

    // What the device has played: all it took but what it still holds.
    uint64_t playedLocked() {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm, &delay) < 0 || delay < 0) delay = 0;
        // After an underrun (and while stopped) nothing is held; the state
        // is read after the delay, which may be what found the underrun.
        const snd_pcm_state_t state = snd_pcm_state(pcm);
        if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_PREPARED && state != SND_PCM_STATE_DRAINING)
            delay = 0;
        const uint64_t held = std::min<uint64_t>(static_cast<uint64_t>(delay), written);
        playedFrames = std::max(playedFrames, written - held);
        return playedFrames;
    }

    uint64_t clockPlayedLocked(Clock::time_point now) const {
        if (clockFrames == 0) return clockPlayed;
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - clockStart);
        const uint64_t frames = static_cast<uint64_t>(std::max<int64_t>(elapsed.count(), 0)) * rate / 1000000;
        return clockPlayed + std::min(frames, clockFrames);
    }

    void writeClock(size_t frameCount, unsigned generation) {
        std::unique_lock<std::mutex> guard(clockLock);
        if (generation != dropGeneration.load()) return;
        const auto now = Clock::now();
        if (clockPlayedLocked(now) >= clockPlayed + clockFrames) {
            // Idle or run dry: the clock starts again from now, as a device does after an underrun.
            clockPlayed += clockFrames;
            clockStart = now;
            clockFrames = 0;
        }
        clockFrames += frameCount;
        const auto due = clockStart + std::chrono::microseconds(clockFrames * 1000000 / rate) - kClockLead;
        clockWake.wait_until(guard, due, [&] { return generation != dropGeneration.load(); });
    }
};

PcmOutput::PcmOutput(unsigned rate, unsigned channels) : FImpl(std::make_unique<Impl>()) {
    FImpl->rate = rate == 0 ? 1 : rate;
    FImpl->channels = channels == 0 ? 1 : channels;
    FImpl->openDeadline = Clock::now() + kOpenBound;
    FImpl->opening = StartOpening(FImpl->rate, FImpl->channels);
}

PcmOutput::~PcmOutput() {
    if (FImpl->mode.load() == Impl::Mode::Device) {
        snd_pcm_drop(FImpl->pcm);
        snd_pcm_close(FImpl->pcm);
    } else if (FImpl->mode.load() == Impl::Mode::Opening) {
        Opening& opening = *FImpl->opening;
        std::lock_guard<std::mutex> guard(opening.lock);
        if (opening.pcm) snd_pcm_close(opening.pcm);
        opening.pcm = nullptr;
        opening.abandoned = true;
    }
}

void PcmOutput::write(const int16_t* frames, size_t frameCount) {
    if (frameCount == 0) return;
    const unsigned generation = FImpl->dropGeneration.load();
    if (!FImpl->settle(generation)) return;
    if (FImpl->mode.load() == Impl::Mode::Device) {
        FImpl->writeDevice(frames, frameCount, generation);
    } else {
        FImpl->writeClock(frameCount, generation);
    }
}

void PcmOutput::start() {
    if (FImpl->mode.load() != Impl::Mode::Device) return;
    std::lock_guard<std::mutex> guard(FImpl->deviceLock);
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_state(FImpl->pcm) == SND_PCM_STATE_PREPARED && snd_pcm_delay(FImpl->pcm, &delay) == 0 && delay > 0)
        snd_pcm_start(FImpl->pcm);
}

void PcmOutput::drop() {
    FImpl->dropGeneration.fetch_add(1);
    {
        // A writer still waiting for the open gives up.
        std::lock_guard<std::mutex> guard(FImpl->opening->lock);
        FImpl->opening->settled.notify_all();
    }
    if (FImpl->mode.load() == Impl::Mode::Device) {
        std::lock_guard<std::mutex> guard(FImpl->deviceLock);
        FImpl->written = FImpl->playedLocked();
        snd_pcm_drop(FImpl->pcm);
        snd_pcm_prepare(FImpl->pcm);
    } else {
        std::lock_guard<std::mutex> guard(FImpl->clockLock);
        FImpl->clockPlayed = FImpl->clockPlayedLocked(Clock::now());
        FImpl->clockFrames = 0;
        FImpl->clockWake.notify_all();
    }
}

uint64_t PcmOutput::played() {
    switch (FImpl->mode.load()) {
    case Impl::Mode::Device: {
        std::lock_guard<std::mutex> guard(FImpl->deviceLock);
        return FImpl->playedLocked();
    }
    case Impl::Mode::Clock: {
        std::lock_guard<std::mutex> guard(FImpl->clockLock);
        return FImpl->clockPlayedLocked(Clock::now());
    }
    default: return 0;
    }
}

}  // namespace pellumo::audio
