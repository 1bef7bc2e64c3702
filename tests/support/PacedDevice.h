// ALSA's default device, for the test process and the programs it starts, as
// a device that plays in real time and keeps what it played (PacedPcm.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pellumo::testing {

// Writes FOLDER/asound.conf, whose default device is the paced one playing
// into FOLDER/played-*.raw; the path of the configuration, for ALSA_CONFIG_PATH.
std::string WritePacedDeviceConfig(const std::string& folder);

// The samples the device played in streams of this format, the streams in
// the order they were opened.
std::vector<int16_t> PlayedSamples(const std::string& folder, unsigned rate, unsigned channels);

// Whether the device of the stream opened last runs (it plays what it
// holds); false once a stop or drop has thrown away what it held.
bool DeviceRuns(const std::string& folder, unsigned rate, unsigned channels);

// A sound whose samples count its frames (modulo 65536) played from one
// place to another: at each place where it does not go on by one, how many
// frames it skipped (negative: repeated).
std::vector<int> CountingJumps(const std::vector<int16_t>& samples);

}  // namespace pellumo::testing
