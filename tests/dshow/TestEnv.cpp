/*
 * Gives each dshow test a fresh world whose folder backs Path and Card, and helpers that run shell
 * commands, read and write whole files, and build PCM WAV tone files. SetUp makes the world and
 * selects the built-in card; TearDown drops the world.
 */
#include "TestEnv.h"
#include "dshow/WavFile.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

void DshowTest::SetUp() {
    FWorld = std::make_unique<pellumo::testing::TestWorld>("dshow");
    FDir = FWorld->Folder();
    fmtest::UseBuiltInCard();
}

void DshowTest::TearDown() { FWorld.reset(); }

std::string Capture(const std::string& command) {
    std::string output;
    // If popen fails the result is empty; only standard output is read, so callers append 2>&1.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A missing file reads as an empty vector.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<uint8_t> MakeWav(unsigned rate, unsigned channels, unsigned bits, unsigned frames) {
    const unsigned bytesPerSample = bits / 8;
    // E.g. 2 frames, 2 channels, 16 bits: 44 + 8 = 52 bytes.
    std::vector<uint8_t> wav(44 + static_cast<size_t>(frames) * channels * bytesPerSample);
    pellumo::dshow::MakeWavHeader(rate, channels, bits, static_cast<uint32_t>(wav.size() - 44), wav.data());
    for (unsigned i = 0; i < frames * channels; ++i) {
        // i / channels is the frame number, so every channel of a frame holds the same sample;
        // 8-bit samples become unsigned by adding 128, wider ones are stored low byte first.
        const int v = static_cast<int>(8000 * std::sin(2 * 3.14159265 * 440 * (i / channels) / rate));
        for (unsigned b = 0; b < bytesPerSample; ++b)
            wav[44 + i * bytesPerSample + b] = static_cast<uint8_t>(bytesPerSample == 1 ? (v >> 8) + 128 : v >> (8 * b));
    }
    return wav;
}
