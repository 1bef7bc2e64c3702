// Chooses the mixer behind TAudioMixer by PELLUMO_MIXER.
#include "amixer/MixerDevice.h"

#include "session/Session.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace pellumo::amixer {
namespace {

// A choice that leaves no mixer is named on stderr, once per choice: the
// programs open the mixer more than once, and a silent volume control would
// leave the user guessing why.
void nameMissingMixer(const std::string& choice, const char* why) {
    static std::mutex lock;
    static std::set<std::string> named;
    std::lock_guard<std::mutex> guard(lock);
    if (!named.insert(choice).second) return;
    std::fprintf(stderr, "pellumo: PELLUMO_MIXER=%s %s; no mixer\n", choice.c_str(), why);
}

}  // namespace

std::unique_ptr<MixerDevice> openSystemMixer() {
    const char* env = std::getenv("PELLUMO_MIXER");
    const std::string choice = env ? env : "";
    if (choice == "none") return nullptr;
    if (choice == "alsa") {
        auto alsa = openAlsaMixer();
        if (!alsa) nameMissingMixer(choice, "but no sound card has a Master playback control");
        return alsa;
    }
    if (choice.empty()) {
        if (auto alsa = openAlsaMixer()) return alsa;
    } else if (choice != "session") {
        // An unknown choice offers no mixer rather than a guess.
        nameMissingMixer(choice, "is not one of alsa, session, none");
        return nullptr;
    }
    try {
        return openSessionMixer(session::folder());
    } catch (const session::SessionError&) {
        return nullptr;
    }
}

}  // namespace pellumo::amixer
