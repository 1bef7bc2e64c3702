/*
 * Wraps the platform mixer device as the suite's mixer component, opening one device at
 * construction. It exposes only the master line, as destination 0 with connection -1. The device's
 * change reports are moved to the GUI thread and raised as line or control events. A shared alive
 * flag drops any report that lands after destruction.
 */
#include "amixer/AMixer.h"

#include "amixer/MixerDevice.h"
#include "win32/window.h"

using pellumo::amixer::Change;

TAudioMixer::TAudioMixer(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner), FDevice(pellumo::amixer::openSystemMixer()), FAlive(std::make_shared<bool>(true)) {
    // Without a device there is no watcher, MixerCount is 0, the handle is null, and every read or
    // write fails.
    if (!FDevice) return;
    // The watcher thread reports on the GUI thread; a report that arrives
    // after the mixer is gone finds FAlive cleared and is dropped.
    std::shared_ptr<bool> alive = FAlive;
    FDevice->watch([this, alive](Change change) {
        pellumo::win32::RunOnGuiThread([this, alive, change] {
            if (!*alive) return;
            if (change == Change::Line) {
                if (OnLineChange) OnLineChange(this, MixerHandle(), MasterLineID);
            } else if (OnControlChange) {
                // A Volume change carries VolumeControlID, and any other non-line change carries
                // MuteControlID.
                OnControlChange(this, MixerHandle(), change == Change::Volume ? VolumeControlID : MuteControlID);
            }
        });
    });
}

TAudioMixer::~TAudioMixer() {
    *FAlive = false;
    FDevice.reset();  // stops the watcher before the members go
}

int TAudioMixer::MixerCount() const { return FDevice ? 1 : 0; }

// This is a fixed value built from 1 while a device exists, the same handle the change events
// pass.
HMIXER TAudioMixer::MixerHandle() const { return FDevice ? MakeHandle<HMIXER>(1) : nullptr; }

bool TAudioMixer::GetVolume(int ADestination, int AConnection, int& LeftVol, int& RightVol, int& Mute,
                            bool& VolDisabled, bool& MuteDisabled) {
    // Only the master line is accepted, so GetVolume(0, 0, ...) or a destination of 1 returns
    // false.
    if (!FDevice || ADestination != 0 || AConnection != -1) return false;
    pellumo::amixer::LineValues values;
    if (!FDevice->read(values)) return false;
    LeftVol = values.left;
    RightVol = values.right;
    Mute = values.mute;
    // The master line's controls are never reported as disabled.
    VolDisabled = false;
    MuteDisabled = false;
    return true;
}

bool TAudioMixer::SetVolume(int ADestination, int AConnection, int LeftVol, int RightVol, int Mute) {
    if (!FDevice || ADestination != 0 || AConnection != -1) return false;
    return FDevice->write(LeftVol, RightVol, Mute);
}
