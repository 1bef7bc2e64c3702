/*
 * Writes the ALSA configuration that selects the paced test device, and reads back the files that
 * device leaves in a folder. StreamFiles finds one kind of per-stream file for a given rate and
 * channel count, keyed by stream number. PlayedSamples joins the raw files in that order, and
 * DeviceRuns reads the state byte of the last one. CountingJumps checks a counting signal for
 * skips.
 */
#include "tests/support/PacedDevice.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace pellumo::testing {

std::string WritePacedDeviceConfig(const std::string& folder) {
    const std::string path = folder + "/asound.conf";
    // The "!" makes this default replace any default defined in other ALSA configuration.
    std::ofstream(path) << "pcm_type.paced { lib \"" << PELLUMO_PACED_PCM << "\" }\n"
                        << "pcm.!default { type paced file \"" << folder << "/played\" }\n";
    return path;
}

namespace {

// The device's files of one kind ("raw", "state") for streams of this
// format, in the order the streams were opened.
std::map<int, std::filesystem::path> StreamFiles(const std::string& folder, unsigned rate, unsigned channels,
                                                 const std::string& kind) {
    const std::string prefix = "played-" + std::to_string(rate) + "x" + std::to_string(channels) + "-";
    std::map<int, std::filesystem::path> streams;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename();
        if (name.rfind(prefix, 0) == 0 && entry.path().extension() == "." + kind)
            streams[std::atoi(name.c_str() + prefix.size())] = entry.path();
    }
    return streams;
}

}  // namespace

std::vector<int16_t> PlayedSamples(const std::string& folder, unsigned rate, unsigned channels) {
    std::vector<int16_t> samples;
    for (const auto& [number, path] : StreamFiles(folder, rate, channels, "raw")) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const size_t at = samples.size();
        // An odd trailing byte is dropped: 7 bytes give 3 samples, and only 6 bytes are copied.
        samples.resize(at + bytes.size() / 2);
        std::copy(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2 * 2),
                  reinterpret_cast<char*>(samples.data() + at));
    }
    return samples;
}

bool DeviceRuns(const std::string& folder, unsigned rate, unsigned channels) {
    const auto streams = StreamFiles(folder, rate, channels, "state");
    if (streams.empty()) return false;
    // rbegin holds the highest stream number, the stream opened last.
    std::ifstream in(streams.rbegin()->second, std::ios::binary);
    return in.get() == '1';
}

std::vector<int> CountingJumps(const std::vector<int16_t>& samples) {
    std::vector<int> jumps;
    for (size_t i = 1; i < samples.size(); ++i) {
        // The difference is taken in 16 unsigned bits, so 32767 then -32768 is a step of 1; 5 then
        // 9 gives a jump of 3, and 9 then 5 gives a jump of -5.
        const auto step = static_cast<int16_t>(static_cast<uint16_t>(samples[i]) - static_cast<uint16_t>(samples[i - 1]));
        if (step != 1) jumps.push_back(step - 1);
    }
    return jumps;
}

}  // namespace pellumo::testing
