#include "tests/support/PacedDevice.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace pellumo::testing {

std::string WritePacedDeviceConfig(const std::string& folder) {
    const std::string path = folder + "/asound.conf";
    std::ofstream(path) << "pcm_type.paced { lib \"" << PELLUMO_PACED_PCM << "\" }\n"
                        << "pcm.!default { type paced file \"" << folder << "/played\" }\n";
    return path;
}

std::vector<int16_t> PlayedSamples(const std::string& folder, unsigned rate, unsigned channels) {
    const std::string prefix = "played-" + std::to_string(rate) + "x" + std::to_string(channels) + "-";
    std::map<int, std::filesystem::path> streams;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename();
        if (name.rfind(prefix, 0) == 0) streams[std::atoi(name.c_str() + prefix.size())] = entry.path();
    }
    std::vector<int16_t> samples;
    for (const auto& [number, path] : streams) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const size_t at = samples.size();
        samples.resize(at + bytes.size() / 2);
        std::copy(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2 * 2),
                  reinterpret_cast<char*>(samples.data() + at));
    }
    return samples;
}

std::vector<int> CountingJumps(const std::vector<int16_t>& samples) {
    std::vector<int> jumps;
    for (size_t i = 1; i < samples.size(); ++i) {
        const auto step = static_cast<int16_t>(static_cast<uint16_t>(samples[i]) - static_cast<uint16_t>(samples[i - 1]));
        if (step != 1) jumps.push_back(step - 1);
    }
    return jumps;
}

}  // namespace pellumo::testing
