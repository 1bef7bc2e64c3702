// The master line behind TAudioMixer: ALSA's simple mixer where a card has a
// 'Master' control, otherwise the session mixer, a small state file in the
// desktop session's folder that every program of the session shares.
//
// Volumes are on the Windows mixer's scale, 0..65535 per channel; mute is 0
// or 1. A device reports every change of its line, whichever program made it,
// through a listener that runs on a watcher thread of its own.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pellumo::amixer {

inline constexpr int kVolumeMax = 65535;

struct LineValues {
    int left = 0;
    int right = 0;
    int mute = 0;
};

enum class Change { Volume, Mute, Line };

class MixerDevice {
public:
    using Listener = std::function<void(Change)>;

    virtual ~MixerDevice() = default;
    virtual std::string name() const = 0;
    virtual bool read(LineValues& values) = 0;
    // -1 leaves a value as it is; volumes beyond the scale are clamped to it.
    // False where the line keeps its values; the session mixer's errno then
    // says why (a full disk, a lock held too long by a stopped program).
    virtual bool write(int left, int right, int mute) = 0;
    // Starts watching; listener is called on the watcher thread, with no lock
    // held, until the device is destroyed. One listener per device.
    virtual bool watch(Listener listener) = 0;
};

// The session mixer kept in folder (its state file is folder/"mixer").
// The folder must exist; a missing state file reads as the defaults.
std::unique_ptr<MixerDevice> openSessionMixer(const std::string& folder);

// The first sound card that has a 'Master' playback volume; nullptr if none.
std::unique_ptr<MixerDevice> openAlsaMixer();

// By PELLUMO_MIXER: "alsa", "session", "none" (nullptr: no mixer device);
// unset or empty, ALSA where a card has a master control, else the session mixer.
// The session mixer lives in the desktop session's folder. An unknown choice,
// or "alsa" without such a card, gives no mixer and is named on stderr.
std::unique_ptr<MixerDevice> openSystemMixer();

}  // namespace pellumo::amixer
