// Sound out over ALSA's "default" PCM. Writes wait on the device in short
// slices so that drop() from another thread ends a blocked write at once.
// Without a device a clock of the same pace stands in for it.
#include "audio/PcmOutput.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace pellumo::audio {
namespace {

using Clock = std::chrono::steady_clock;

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

// How far the clock lets a writer run ahead: as much as the device's buffer holds.
constexpr auto kClockLead = std::chrono::milliseconds(3 * PcmOutput::kPeriodMs);

}  // namespace

struct PcmOutput::Impl {
    unsigned rate;
    unsigned channels;
    snd_pcm_t* pcm = nullptr;
    std::mutex deviceLock;  // alsa-lib calls on one handle, one at a time
    std::atomic<unsigned> dropGeneration{0};

    // The clock that stands in for a device.
    std::mutex clockLock;
    std::condition_variable clockWake;
    Clock::time_point clockStart{};
    uint64_t clockFrames = 0;

    void writeDevice(const int16_t* frames, size_t frameCount) {
        const unsigned generation = dropGeneration.load();
        while (frameCount > 0 && generation == dropGeneration.load()) {
            snd_pcm_sframes_t written;
            {
                std::lock_guard<std::mutex> guard(deviceLock);
                if (generation != dropGeneration.load()) return;
                written = snd_pcm_writei(pcm, frames, frameCount);
                if (written == -EPIPE || written == -ESTRPIPE) {
                    snd_pcm_recover(pcm, static_cast<int>(written), 1);
                    continue;
                }
            }
            if (written == -EAGAIN) {
                snd_pcm_wait(pcm, 20);
                continue;
            }
            if (written < 0) {
                std::lock_guard<std::mutex> guard(deviceLock);
                if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) return;  // device gone: discard
                continue;
            }
            frames += static_cast<size_t>(written) * channels;
            frameCount -= static_cast<size_t>(written);
        }
    }

    void writeClock(size_t frameCount) {
        std::unique_lock<std::mutex> guard(clockLock);
        const unsigned generation = dropGeneration.load();
        const auto now = Clock::now();
        const auto played = std::chrono::duration_cast<std::chrono::microseconds>(now - clockStart);
        const uint64_t playedFrames = static_cast<uint64_t>(played.count()) * rate / 1000000;
        if (clockFrames == 0 || playedFrames >= clockFrames) {
            // Idle or run dry: the clock starts again from now, as a device does after an underrun.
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
    FImpl->pcm = OpenDefaultDevice(FImpl->rate, FImpl->channels);
}

PcmOutput::~PcmOutput() {
    if (FImpl->pcm) {
        snd_pcm_drop(FImpl->pcm);
        snd_pcm_close(FImpl->pcm);
    }
}

bool PcmOutput::hasDevice() const { return FImpl->pcm != nullptr; }

void PcmOutput::write(const int16_t* frames, size_t frameCount) {
    if (frameCount == 0) return;
    if (FImpl->pcm) {
        FImpl->writeDevice(frames, frameCount);
    } else {
        FImpl->writeClock(frameCount);
    }
}

void PcmOutput::drop() {
    FImpl->dropGeneration.fetch_add(1);
    if (FImpl->pcm) {
        std::lock_guard<std::mutex> guard(FImpl->deviceLock);
        snd_pcm_drop(FImpl->pcm);
        snd_pcm_prepare(FImpl->pcm);
    } else {
        std::lock_guard<std::mutex> guard(FImpl->clockLock);
        FImpl->clockFrames = 0;
        FImpl->clockWake.notify_all();
    }
}

}  // namespace pellumo::audio
