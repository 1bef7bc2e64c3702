// TAudioMixer: the mixer component as the suite uses it. It opens the first
// mixer device (MixerId 0) and offers the volume and mute of its
// destinations' lines, and reports changes of them, whichever program made
// them, as events on the GUI thread.
//
// The device is the master line of ALSA's simple mixer or of the session
// mixer (see MixerDevice.h); it has one destination, 0, whose own line
// (connection -1) is the master line.
#pragma once

#include "vcl/Classes.h"
#include "win32/Windows.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace pellumo::amixer {
class MixerDevice;
}

typedef struct HMIXER__* HMIXER;

// Sender, the mixer's handle, and the control (or line) that changed.
using TMixerChange = std::function<void(vcl::TObject* Sender, HMIXER MixerH, uint32_t ID)>;

class TAudioMixer : public vcl::TComponent {
public:
    explicit TAudioMixer(vcl::TComponent* AOwner);
    ~TAudioMixer() override;

    // Mixer devices in the system: 0 or 1.
    int MixerCount() const;
    HMIXER MixerHandle() const;

    // Reads the line's volume (0..65535 per channel) and mute (0 or 1);
    // false when the line does not exist or cannot be read.
    bool GetVolume(int ADestination, int AConnection, int& LeftVol, int& RightVol, int& Mute, bool& VolDisabled,
                   bool& MuteDisabled);
    // -1 leaves a value unchanged; volumes beyond the control's range are
    // clamped to it.
    bool SetVolume(int ADestination, int AConnection, int LeftVol, int RightVol, int Mute);

    TMixerChange OnControlChange;
    TMixerChange OnLineChange;

    // The identifiers a change event carries.
    static constexpr uint32_t VolumeControlID = 1;
    static constexpr uint32_t MuteControlID = 2;
    static constexpr uint32_t MasterLineID = 0xFFFF0000;

private:
    std::unique_ptr<pellumo::amixer::MixerDevice> FDevice;
    std::shared_ptr<bool> FAlive;
};
