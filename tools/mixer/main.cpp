// pellumo-mixer: reads and sets the session mixer's master line, as amixer
// does for ALSA's. A change made here reaches every program of the session.
//
//   pellumo-mixer [get]
//   pellumo-mixer set VOLUME|mute|unmute|toggle ...
//     VOLUME: 0..65535, N% of that, or LEFT,RIGHT of either form
//   Exit status: 0 done, 1 mixer unreadable or unwritable, 2 usage, 3 session folder refused
#include "amixer/MixerDevice.h"
#include "session/Session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace pellumo;

namespace {

constexpr int kDone = 0;
constexpr int kMixerFailed = 1;
constexpr int kUsage = 2;
constexpr int kNoSession = 3;

const char kUsageText[] =
    "usage: pellumo-mixer [get]\n"
    "       pellumo-mixer set VOLUME|mute|unmute|toggle ...\n"
    "VOLUME is 0..65535, N% (0..100), or LEFT,RIGHT of either form.\n"
    "Exit status: 0 done, 1 the session mixer cannot be read or written,\n"
    "2 usage error, 3 the session folder is unusable.\n";

// What was wrong, then how the tool is used.
int usage(const std::string& problem) {
    std::fprintf(stderr, "pellumo-mixer: %s\n", problem.c_str());
    std::fputs(kUsageText, stderr);
    return kUsage;
}

// One channel's volume: digits, or digits followed by '%'.
bool parseLevel(const std::string& text, int& level) {
    std::string digits = text;
    const bool percent = !digits.empty() && digits.back() == '%';
    if (percent) digits.pop_back();
    if (digits.empty() || digits.size() > 5) return false;
    long v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (percent) {
        if (v > 100) return false;
        v = (v * amixer::kVolumeMax + 50) / 100;
    }
    if (v > amixer::kVolumeMax) return false;
    level = static_cast<int>(v);
    return true;
}

bool parseVolume(const std::string& text, int& left, int& right) {
    const auto comma = text.find(',');
    if (comma == std::string::npos) {
        if (!parseLevel(text, left)) return false;
        right = left;
        return true;
    }
    return parseLevel(text.substr(0, comma), left) && parseLevel(text.substr(comma + 1), right);
}

void show(const amixer::MixerDevice& device, const amixer::LineValues& v) {
    const char* state = v.mute ? "off" : "on";
    std::printf("Simple mixer control 'Master',0 (%s)\n", device.name().c_str());
    std::printf("  Front Left: %d [%d%%] [%s]\n", v.left, (v.left * 100 + amixer::kVolumeMax / 2) / amixer::kVolumeMax,
                state);
    std::printf("  Front Right: %d [%d%%] [%s]\n", v.right,
                (v.right * 100 + amixer::kVolumeMax / 2) / amixer::kVolumeMax, state);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsageText, stdout);
        return kDone;
    }
    const bool setting = !args.empty() && args[0] == "set";
    if (!args.empty() && !setting && args[0] != "get") return usage("unknown command \"" + args[0] + "\"");
    if (!setting && args.size() > 1) return usage("\"get\" takes no values");
    if (setting && args.size() < 2) return usage("\"set\" needs a volume, mute, unmute or toggle");

    int left = -1, right = -1, mute = -1;
    bool toggle = false;
    for (size_t i = 1; setting && i < args.size(); ++i) {
        if (args[i] == "mute") mute = 1, toggle = false;
        else if (args[i] == "unmute") mute = 0, toggle = false;
        else if (args[i] == "toggle") toggle = true, mute = -1;
        else if (!parseVolume(args[i], left, right))
            return usage("bad volume \"" + args[i] + "\": give 0..65535, 0%..100%, or LEFT,RIGHT of those");
    }

    std::string folder;
    try {
        folder = session::folder();
    } catch (const session::SessionError& e) {
        std::fprintf(stderr, "pellumo-mixer: %s\n", e.what());
        return kNoSession;
    }
    auto device = amixer::openSessionMixer(folder);
    amixer::LineValues values;
    if (setting) {
        if (toggle) {
            if (!device->read(values)) values.mute = 0;
            mute = values.mute ? 0 : 1;
        }
        if (!device->write(left, right, mute)) {
            const int why = errno;
            std::fprintf(stderr, "pellumo-mixer: cannot write the session mixer in %s: %s\n", folder.c_str(),
                         std::strerror(why));
            return kMixerFailed;
        }
    }
    if (!device->read(values)) {
        std::fprintf(stderr, "pellumo-mixer: the session mixer's state in %s is damaged; set a value to renew it\n",
                     folder.c_str());
        return kMixerFailed;
    }
    show(*device, values);
    return kDone;
}
