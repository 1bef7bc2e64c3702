// ALSA's simple mixer: the 'Master' playback control of the first card that
// has one. Its poll descriptors are watched on a thread of its own; every
// ALSA call is made under one lock, and the listener is called without it.
#include "amixer/MixerDevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pellumo::amixer {
namespace {

// Returns the first element that is active, has playback volume, is named "Master" and has index
// 0. Returns null when there is none.
snd_mixer_elem_t* findMaster(snd_mixer_t* mixer) {
    for (snd_mixer_elem_t* elem = snd_mixer_first_elem(mixer); elem; elem = snd_mixer_elem_next(elem)) {
        if (snd_mixer_selem_is_active(elem) && snd_mixer_selem_has_playback_volume(elem) &&
            std::string(snd_mixer_selem_get_name(elem)) == "Master" && snd_mixer_selem_get_index(elem) == 0) {
            return elem;
        }
    }
    return nullptr;
}

// One card's Master element. FLock guards every ALSA call, together with FMaster, FLast and
// FPending. The watcher thread handles events under the lock, where elementEvent queues changes,
// then passes them to the listener after the lock is released.
class AlsaMixer : public MixerDevice {
public:
    AlsaMixer(snd_mixer_t* mixer, snd_mixer_elem_t* master, std::string card)
        : FMixer(mixer), FMaster(master), FCard(std::move(card)) {}

    // The eventfd write wakes the blocked poll, and the join comes before the descriptor and the
    // mixer are closed. Otherwise the thread could still use them after they are gone.
    ~AlsaMixer() override {
        if (FWatcher.joinable()) {
            const uint64_t one = 1;
            (void)::write(FStopFd, &one, sizeof one);
            FWatcher.join();
        }
        if (FStopFd >= 0) ::close(FStopFd);
        snd_mixer_close(FMixer);
    }

    std::string name() const override { return "alsa:" + FCard; }

    bool read(LineValues& values) override {
        std::lock_guard<std::mutex> guard(FLock);
        return readLocked(values);
    }

    // -1 leaves a part unchanged, and right is ignored on a mono element. Mute 1 turns ALSA's
    // playback switch off. Every requested part is attempted, and the result is false if any part
    // fails, including a mute request on an element that has no switch.
    bool write(int left, int right, int mute) override {
        std::lock_guard<std::mutex> guard(FLock);
        if (!FMaster) return false;
        bool ok = true;
        if (left != -1) ok &= setChannel(SND_MIXER_SCHN_FRONT_LEFT, left);
        if (right != -1 && !snd_mixer_selem_is_playback_mono(FMaster)) {
            ok &= setChannel(SND_MIXER_SCHN_FRONT_RIGHT, right);
        }
        if (mute != -1) {
            ok &= snd_mixer_selem_has_playback_switch(FMaster) &&
                  snd_mixer_selem_set_playback_switch_all(FMaster, mute != 0 ? 0 : 1) == 0;
        }
        return ok;
    }

    bool watch(Listener listener) override {
        // Only one watch per device is allowed, so a second call returns false.
        if (FWatcher.joinable()) return false;
        FStopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (FStopFd < 0) return false;
        {
            std::lock_guard<std::mutex> guard(FLock);
            // FLast is the baseline that later value events compare against. If the read fails, it
            // starts from default values.
            if (!readLocked(FLast)) FLast = LineValues{};
            snd_mixer_elem_set_callback_private(FMaster, this);
            snd_mixer_elem_set_callback(FMaster, &AlsaMixer::elementEvent);
        }
        // The listener is stored before the thread starts, so the thread never calls an empty one.
        FListener = std::move(listener);
        FWatcher = std::thread([this] { watchLoop(); });
        return true;
    }

private:
    long toAlsa(int v) const {
        long min = 0, max = 0;
        snd_mixer_selem_get_playback_volume_range(FMaster, &min, &max);
        // Maps 0..kVolumeMax linearly onto min..max, rounding to nearest, and clamps out-of-range
        // input first. For a range of 0..100, v = kVolumeMax gives 0 + (kVolumeMax*100 +
        // kVolumeMax/2) / kVolumeMax = 100.
        return min + (static_cast<long>(std::clamp(v, 0, kVolumeMax)) * (max - min) + kVolumeMax / 2) / kVolumeMax;
    }

    int fromAlsa(long v) const {
        long min = 0, max = 0;
        snd_mixer_selem_get_playback_volume_range(FMaster, &min, &max);
        // An empty or inverted range reads as 0 instead of dividing by zero.
        if (max <= min) return 0;
        // For a range of 0..100, an ALSA value of 100 gives (100*kVolumeMax + 50) / 100 =
        // kVolumeMax, and 0 gives 0.
        return static_cast<int>(((std::clamp(v, min, max) - min) * kVolumeMax + (max - min) / 2) / (max - min));
    }

    bool setChannel(snd_mixer_selem_channel_id_t channel, int v) {
        return snd_mixer_selem_set_playback_volume(FMaster, channel, toAlsa(v)) == 0;
    }

    bool readLocked(LineValues& values) {
        if (!FMaster) return false;
        long left = 0, right = 0;
        if (snd_mixer_selem_get_playback_volume(FMaster, SND_MIXER_SCHN_FRONT_LEFT, &left) != 0) return false;
        // A mono element reports its single channel as both left and right.
        right = left;
        if (!snd_mixer_selem_is_playback_mono(FMaster)) {
            snd_mixer_selem_get_playback_volume(FMaster, SND_MIXER_SCHN_FRONT_RIGHT, &right);
        }
        // An element without a switch counts as never muted. A switch that is on (playing) maps to
        // mute 0.
        int on = 1;
        if (snd_mixer_selem_has_playback_switch(FMaster)) {
            snd_mixer_selem_get_playback_switch(FMaster, SND_MIXER_SCHN_FRONT_LEFT, &on);
        }
        values = {fromAlsa(left), fromAlsa(right), on ? 0 : 1};
        return true;
    }

    // ALSA calls this from snd_mixer_handle_events inside watchLoop, while FLock is already held.
    // That is why it uses readLocked and pushes to FPending directly.
    static int elementEvent(snd_mixer_elem_t* elem, unsigned int mask) {
        auto* self = static_cast<AlsaMixer*>(snd_mixer_elem_get_callback_private(elem));
        // Removal clears FMaster, so later reads and writes return false, and it is reported as a
        // Line change.
        if (mask == SND_CTL_EVENT_MASK_REMOVE) {
            self->FMaster = nullptr;
            self->FPending.push_back(Change::Line);
            return 0;
        }
        if (mask & SND_CTL_EVENT_MASK_INFO) self->FPending.push_back(Change::Line);
        if (mask & SND_CTL_EVENT_MASK_VALUE) {
            LineValues now;
            if (self->readLocked(now)) {
                // A value event queues Volume only if a channel moved, and Mute only if the mute
                // state changed. An event that changes nothing queues nothing, and one that
                // changes both queues both.
                if (now.left != self->FLast.left || now.right != self->FLast.right) {
                    self->FPending.push_back(Change::Volume);
                }
                if (now.mute != self->FLast.mute) self->FPending.push_back(Change::Mute);
                self->FLast = now;
            }
        }
        return 0;
    }

    void watchLoop() {
        for (;;) {
            // The descriptors are fetched again on each round under the lock, and slot 0 is kept
            // for the stop eventfd.
            std::vector<pollfd> fds;
            {
                std::lock_guard<std::mutex> guard(FLock);
                const int count = snd_mixer_poll_descriptors_count(FMixer);
                fds.resize(static_cast<size_t>(std::max(count, 0)) + 1);
                if (count > 0) snd_mixer_poll_descriptors(FMixer, fds.data() + 1, static_cast<unsigned>(count));
            }
            fds[0] = {FStopFd, POLLIN, 0};
            // The wait has no timeout. An interrupted poll retries, and any other poll error ends
            // the thread.
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Any activity on the stop descriptor ends the loop, even when mixer events are
            // waiting.
            if (fds[0].revents) return;
            std::vector<Change> changes;
            {
                std::lock_guard<std::mutex> guard(FLock);
                unsigned short revents = 0;
                snd_mixer_poll_descriptors_revents(FMixer, fds.data() + 1, static_cast<unsigned>(fds.size() - 1),
                                                   &revents);
                // After an error or hang-up the thread ends, and no further changes are reported.
                if (revents & (POLLERR | POLLHUP | POLLNVAL)) return;  // the card went away
                snd_mixer_handle_events(FMixer);
                changes.swap(FPending);
            }
            // The listener runs without FLock held, so a listener that calls read or write does
            // not block on the mutex.
            for (Change change : changes) FListener(change);
        }
    }

    snd_mixer_t* FMixer;
    snd_mixer_elem_t* FMaster;
    const std::string FCard;
    std::mutex FLock;
    int FStopFd = -1;
    LineValues FLast;
    std::vector<Change> FPending;
    Listener FListener;
    std::thread FWatcher;
};

// Opens a mixer on the card, registers the simple-element layer, and loads the elements. Any
// failure closes the mixer and returns null.
snd_mixer_t* openCardMixer(const std::string& card) {
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) != 0) return nullptr;
    if (snd_mixer_attach(mixer, card.c_str()) != 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) != 0 ||
        snd_mixer_load(mixer) != 0) {
        snd_mixer_close(mixer);
        return nullptr;
    }
    return mixer;
}

}  // namespace

// Tries hw:0, hw:1 and so on in ALSA's card order, and returns the device for the first card that
// has a Master element. Mixers of cards without one are closed, and the result is null when no
// card qualifies.
std::unique_ptr<MixerDevice> openAlsaMixer() {
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        const std::string name = "hw:" + std::to_string(card);
        snd_mixer_t* mixer = openCardMixer(name);
        if (!mixer) continue;
        if (snd_mixer_elem_t* master = findMaster(mixer)) return std::make_unique<AlsaMixer>(mixer, master, name);
        snd_mixer_close(mixer);
    }
    return nullptr;
}

}  // namespace pellumo::amixer
