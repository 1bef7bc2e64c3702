// PlaySoundA for WAVE resources of a module. One sound plays at a time: a new
// one, or a purge, stops the one that plays. The samples are copied before
// the call returns, so the library that held them may go.
#include "win32/sound.h"

#include "win32/Windows.h"

#include "audio/PcmOutput.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pellumo::win32 {
namespace {

// One decoded sound: rate in frames per second and channels (1 or 2 once parsed), with every
// sample widened to signed 16 bits.
struct Wave {
    unsigned rate = 0;
    unsigned channels = 0;
    std::vector<int16_t> samples;  // interleaved
};

// Little-endian reads; the top byte is widened to uint32_t first so shifting it by 24 cannot
// overflow a signed int.
uint32_t u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Plain PCM, 8 or 16 bits, mono or stereo; every chunk checked against the image's end.
bool parseWave(const uint8_t* data, size_t size, Wave& wave) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    // Trusts the RIFF length only when it is shorter than the resource: 8 header bytes plus the
    // declared size.
    size = std::min<size_t>(size, size_t(u32(data + 4)) + 8);
    unsigned bits = 0;
    const uint8_t* pcm = nullptr;
    size_t pcmSize = 0;
    // Walks the chunks, each an id and a size (8 bytes) followed by a body padded to an even
    // length.
    for (size_t at = 12; at + 8 <= size;) {
        const uint32_t chunkSize = u32(data + at + 4);
        const uint8_t* body = data + at + 8;
        const size_t available = size - at - 8;
        if (std::memcmp(data + at, "fmt ", 4) == 0) {
            // Format tag 1 is plain PCM; a shorter or compressed format rejects the whole image.
            if (chunkSize < 16 || available < 16 || u16(body) != 1) return false;
            wave.channels = u16(body + 2);
            wave.rate = u32(body + 4);
            bits = u16(body + 14);
        } else if (std::memcmp(data + at, "data", 4) == 0) {
            pcm = body;
            // A data chunk that runs past the image is kept, cut to the bytes actually there.
            pcmSize = std::min<size_t>(chunkSize, available);
        }
        // An oversized chunk ends the walk after it was recorded, so the step below never jumps
        // past the image.
        if (chunkSize > available) break;
        at += 8 + chunkSize + (chunkSize & 1);
    }
    if (pcm == nullptr || (wave.channels != 1 && wave.channels != 2) || wave.rate < 1000 || wave.rate > 192000 ||
        (bits != 8 && bits != 16)) {
        return false;
    }
    if (bits == 8) {
        wave.samples.resize(pcmSize);
        // 8-bit samples are unsigned around 128: 255 becomes 127<<8 = 32512 and 0 becomes -32768.
        for (size_t i = 0; i < pcmSize; ++i) wave.samples[i] = static_cast<int16_t>((pcm[i] - 128) << 8);
    } else {
        // An odd trailing byte of 16-bit data is dropped.
        wave.samples.resize(pcmSize / 2);
        for (size_t i = 0; i < wave.samples.size(); ++i) wave.samples[i] = static_cast<int16_t>(u16(pcm + 2 * i));
    }
    // Drops a trailing partial frame: 5 stereo samples become 4.
    wave.samples.resize(wave.samples.size() / wave.channels * wave.channels);
    return true;
}

class Player {
public:
    ~Player() { stop(); }

    void stop() {
        std::lock_guard<std::mutex> guard(FLock);
        stopLocked();
    }

    void play(std::shared_ptr<Wave> wave, bool async) {
        std::unique_lock<std::mutex> guard(FLock);
        stopLocked();
        auto output = std::make_shared<audio::PcmOutput>(wave->rate, wave->channels);
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        // Starts at the sound's frame count and drops to 0 only when the body ends, so it reports
        // the whole length while the sound plays.
        auto playing = std::make_shared<std::atomic<size_t>>(wave->samples.size() / wave->channels);
        auto body = [wave, output, cancelled, playing] {
            const size_t frames = wave->samples.size() / wave->channels;
            // At 44100 Hz a slice is 882 frames; the 1000 Hz floor keeps it at 20 frames or more,
            // so the loop always advances.
            const size_t slice = wave->rate / 50;  // 20 ms, so that a stop is heard at once
            for (size_t at = 0; at < frames && !*cancelled; at += slice) {
                output->write(wave->samples.data() + at * wave->channels, std::min(slice, frames - at));
            }
            *playing = 0;
        };
        if (!async) {
            // A synchronous sound plays on the caller's thread without the lock and is not
            // recorded in the members, so playingFrames reports 0 for it.
            guard.unlock();
            body();
            return;
        }
        FOutput = output;
        FCancelled = cancelled;
        FPlaying = playing;
        FThread = std::thread(body);
    }

    size_t playingFrames() {
        std::lock_guard<std::mutex> guard(FLock);
        return FPlaying ? FPlaying->load() : 0;
    }

private:
    // Cancels first so the body leaves at its next slice, then drops the output and joins; joining
    // under FLock cannot deadlock because the body never takes it.
    void stopLocked() {
        if (FCancelled) *FCancelled = true;
        if (FOutput) FOutput->drop();
        if (FThread.joinable()) FThread.join();
        FOutput.reset();
        FCancelled.reset();
        FPlaying.reset();
    }

    std::mutex FLock;
    std::thread FThread;
    std::shared_ptr<audio::PcmOutput> FOutput;
    std::shared_ptr<std::atomic<bool>> FCancelled;
    std::shared_ptr<std::atomic<size_t>> FPlaying;
};

// A function-local static whose destructor stops any sound still playing at exit.
Player& player() {
    static Player p;
    return p;
}

}  // namespace

size_t PlayingSoundFrames() { return player().playingFrames(); }

}  // namespace pellumo::win32

using namespace pellumo::win32;

BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags) {
    // A null sound or SND_PURGE stops the current sound and succeeds even when nothing plays.
    if (sound == nullptr || (flags & SND_PURGE) != 0) {
        player().stop();
        return TRUE;
    }
    // Only WAVE resources of a module are offered: the engine plays nothing else.
    if ((flags & SND_RESOURCE) != SND_RESOURCE) return FALSE;
    HRSRC res = FindResourceA(module, sound, "WAVE");
    if (res == nullptr) return FALSE;
    const auto* image = static_cast<const uint8_t*>(LockResource(LoadResource(module, res)));
    const size_t size = SizeofResource(module, res);
    auto wave = std::make_shared<Wave>();
    if (image == nullptr || !parseWave(image, size, *wave)) return FALSE;
    // The wave is shared with the playing thread, so it outlives this call.
    player().play(std::move(wave), (flags & SND_ASYNC) != 0);
    return TRUE;
}
