// An ALSA device for tests that plays in real time: what an application
// writes is taken into the device's buffer and counts as played at the
// sample rate once the device runs, as a sound card does. It starts, runs
// dry (an underrun), stops and drops as a card does, through alsa-lib's own
// state machine. What it played, frame by frame, is appended to
// "FILE-RATExCHANNELS-N.raw" (N counts the streams opened in the process),
// so a test hears exactly what a listener would have. Whether the device
// runs stands in "FILE-RATExCHANNELS-N.state" as one byte, '1' or '0'.
//
//   pcm_type.paced { lib "/path/of/this/module.so" }
//   pcm.!default { type paced file "/folder/played" }
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> streamsOpened{0};

struct Paced {
    snd_pcm_ioplug_t io{};
    // alsa-lib calls most callbacks under its own lock, but asks for poll
    // events from a waiting writer outside it, as a card's interrupt comes.
    std::mutex lock;
    std::string prefix;
    int out = -1;              // what was played
    int state = -1;            // '1' while it runs, '0' while it stands
    std::deque<int16_t> held;  // taken, not yet played (samples)
    uint64_t taken = 0;        // frames since the last prepare
    uint64_t played = 0;
    bool running = false;
    Clock::time_point startedAt;
    uint64_t playedAtStart = 0;

    size_t FrameBytes() const { return io.channels * 2; }

    // Plays what the time since the start allows; false when the device ran dry.
    bool Advance() {
        if (!running) return true;
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - startedAt);
        const uint64_t due = playedAtStart + static_cast<uint64_t>(elapsed.count()) * io.rate / 1000000;
        const uint64_t now = due < taken ? due : taken;
        if (now > played) {
            const size_t samples = static_cast<size_t>(now - played) * io.channels;
            std::vector<int16_t> chunk(held.begin(), held.begin() + static_cast<long>(samples));
            held.erase(held.begin(), held.begin() + static_cast<long>(samples));
            if (out >= 0 && ::write(out, chunk.data(), chunk.size() * 2) < 0) {
                // A test that cannot keep the sound finds it missing.
            }
            played = now;
        }
        return due < taken;
    }
};

Paced* Of(snd_pcm_ioplug_t* io) { return static_cast<Paced*>(io->private_data); }

void Run(Paced* p, bool running) {
    p->running = running;
    const char byte = running ? '1' : '0';
    if (p->state >= 0 && ::pwrite(p->state, &byte, 1, 0) < 0) {
        // A test that cannot read the state waits for it in vain and says so.
    }
}

int Start(snd_pcm_ioplug_t* io) {
    Paced* p = Of(io);
    std::lock_guard<std::mutex> guard(p->lock);
    Run(p, true);
    p->startedAt = Clock::now();
    p->playedAtStart = p->played;
    return 0;
}

int Stop(snd_pcm_ioplug_t* io) {
    // A stop throws away what the device held.
    Paced* p = Of(io);
    std::lock_guard<std::mutex> guard(p->lock);
    Run(p, false);
    p->held.clear();
    p->taken = p->played;
    return 0;
}

snd_pcm_sframes_t Pointer(snd_pcm_ioplug_t* io) {
    Paced* p = Of(io);
    std::lock_guard<std::mutex> guard(p->lock);
    if (!p->Advance()) return -EPIPE;
    return static_cast<snd_pcm_sframes_t>(p->played % io->buffer_size);
}

snd_pcm_sframes_t Transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset,
                           snd_pcm_uframes_t size) {
    Paced* p = Of(io);
    std::lock_guard<std::mutex> guard(p->lock);
    const auto* from = reinterpret_cast<const int16_t*>(static_cast<const char*>(areas[0].addr) +
                                                        (areas[0].first + offset * areas[0].step) / 8);
    p->held.insert(p->held.end(), from, from + size * io->channels);
    p->taken += size;
    return static_cast<snd_pcm_sframes_t>(size);
}

int Prepare(snd_pcm_ioplug_t* io) {
    Paced* p = Of(io);
    std::lock_guard<std::mutex> guard(p->lock);
    Run(p, false);
    p->held.clear();
    p->taken = p->played = 0;
    return 0;
}

int HwParams(snd_pcm_ioplug_t* io, snd_pcm_hw_params_t*) {
    Paced* p = Of(io);
    if (p->out >= 0) return 0;
    const std::string stream = p->prefix + "-" + std::to_string(io->rate) + "x" + std::to_string(io->channels) + "-" +
                               std::to_string(++streamsOpened);
    p->out = ::open((stream + ".raw").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (p->out < 0) return -errno;
    p->state = ::open((stream + ".state").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (p->state < 0) return -errno;
    Run(p, p->running);
    return 0;
}

// The timer wakes a waiting writer now and then; it may write once a period has room.
int PollRevents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int, unsigned short* revents) {
    Paced* p = Of(io);
    std::lock_guard<std::mutex> guard(p->lock);
    uint64_t expirations;
    while (::read(pfd[0].fd, &expirations, sizeof expirations) > 0) {
    }
    const bool wet = p->Advance();
    *revents = 0;
    if (p->running && !wet) *revents = POLLOUT | POLLERR;
    else if (io->buffer_size - (p->taken - p->played) >= io->period_size) *revents = POLLOUT;
    return 0;
}

int Close(snd_pcm_ioplug_t* io) {
    Paced* p = Of(io);
    if (p->out >= 0) ::close(p->out);
    if (p->state >= 0) ::close(p->state);
    ::close(io->poll_fd);
    delete p;
    return 0;
}

const snd_pcm_ioplug_callback_t kCallbacks = [] {
    snd_pcm_ioplug_callback_t c{};
    c.start = Start;
    c.stop = Stop;
    c.pointer = Pointer;
    c.transfer = Transfer;
    c.close = Close;
    c.hw_params = HwParams;
    c.prepare = Prepare;
    c.poll_revents = PollRevents;
    return c;
}();

int Constrain(snd_pcm_ioplug_t* io) {
    const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    const unsigned int format[] = {SND_PCM_FORMAT_S16_LE};
    int err;
    if ((err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, access)) < 0 ||
        (err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, format)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1 << 20)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 256, 4 << 20)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64)) < 0)
        return err;
    return 0;
}

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(paced) {
    (void)root;
    std::string prefix;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* item = snd_config_iterator_entry(i);
        const char* id;
        if (snd_config_get_id(item, &id) < 0) continue;
        if (!std::strcmp(id, "comment") || !std::strcmp(id, "type") || !std::strcmp(id, "hint")) continue;
        const char* value;
        if (!std::strcmp(id, "file") && snd_config_get_string(item, &value) >= 0) {
            prefix = value;
            continue;
        }
        return -EINVAL;
    }
    if (prefix.empty() || stream != SND_PCM_STREAM_PLAYBACK) return -EINVAL;

    auto* p = new Paced;
    p->prefix = prefix;
    p->io.version = SND_PCM_IOPLUG_VERSION;
    p->io.name = "paced test device";
    p->io.callback = &kCallbacks;
    p->io.private_data = p;
    p->io.poll_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    p->io.poll_events = POLLIN;
    const itimerspec every2ms{{0, 2000000}, {0, 2000000}};
    if (p->io.poll_fd < 0 || ::timerfd_settime(p->io.poll_fd, 0, &every2ms, nullptr) < 0) {
        if (p->io.poll_fd >= 0) ::close(p->io.poll_fd);
        delete p;
        return -errno;
    }
    int err = snd_pcm_ioplug_create(&p->io, name, stream, mode);
    if (err < 0) {
        ::close(p->io.poll_fd);
        delete p;
        return err;
    }
    if ((err = Constrain(&p->io)) < 0) {
        snd_pcm_ioplug_delete(&p->io);
        return err;
    }
    *pcmp = p->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(paced)

}  // extern "C"
