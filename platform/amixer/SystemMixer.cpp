// Chooses the mixer behind TAudioMixer by PELLUMO_MIXER.
#include "amixer/MixerDevice.h"

#include "session/Session.h"

#include <cstdlib>

namespace pellumo::amixer {

std::unique_ptr<MixerDevice> openSystemMixer() {
    const char* env = std::getenv("PELLUMO_MIXER");
    const std::string choice = env ? env : "";
    if (choice == "none") return nullptr;
    if (choice == "alsa") return openAlsaMixer();
    if (choice.empty()) {
        if (auto alsa = openAlsaMixer()) return alsa;
    } else if (choice != "session") {
        return nullptr;  // an unknown choice offers no mixer rather than a guess
    }
    try {
        return openSessionMixer(session::folder());
    } catch (const session::SessionError&) {
        return nullptr;
    }
}

}  // namespace pellumo::amixer
