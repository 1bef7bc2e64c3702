// Sound out: 16-bit interleaved PCM to ALSA's default device. Where there is
// no device the frames are clocked at real-time pace and discarded, so that
// whoever feeds the output keeps the same timing with or without sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pellumo::audio {

class PcmOutput {
public:
    // Writers hand over this much sound at a time, and a stream that feeds
    // an output wakes once per period; the device holds three periods, so a
    // write may come a whole period late without a gap in the sound.
    static constexpr unsigned kPeriodMs = 100;
    // A device still opening this long after the output was made counts as
    // missing for this output: it plays silently at the same pace.
    static constexpr unsigned kOpenBoundMs = 500;

    // Starts opening the device and returns at once: an open that hangs (a
    // plugin writing to a pipe nobody reads) never holds up the caller.
    PcmOutput(unsigned rate, unsigned channels);
    ~PcmOutput();
    PcmOutput(const PcmOutput&) = delete;
    PcmOutput& operator=(const PcmOutput&) = delete;

    // Blocks until the frames are queued, at the pace of the device (or the clock).
    void write(const int16_t* frames, size_t frameCount);
    // The end of a stream: what is queued plays even though the device
    // would wait for a full buffer before it starts.
    void start();
    // Stops at once and throws away what is queued.
    void drop();
    // Frames of all writes so far that have been played; what drop() threw
    // away never counts.
    uint64_t played();

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

}  // namespace pellumo::audio
