// The animation parser and the frame regions: the first three bytes choose
// the frame width, height and transparent index; the rest is the
// decompressed animation.
#include "assistant/oaEngine.h"

#include <exception>

namespace {

class TFuzzEngine : public TAssistantEngine {
public:
    using TAssistantEngine::TAssistantEngine;
    void Feed(const uint8_t* data, size_t size) {
        const int width = 1 + data[0] % 64, height = 1 + data[1] % 64;
        SetFrameSize(width, height, data[2]);
        PALETTEENTRY palette[256] = {};
        FBitmap.Lock();
        FBitmap.SetSize(width, height, palette);
        FBitmap.Unlock();
        DeleteRegions();
        FStream.assign(data + 3, data + size);
        try {
            ReadAnimationData();
            BuildFrameRegions();
            for (int f = 0; f < FFrameCount; ++f) {
                FFrame = static_cast<BYTE>(f);
                ShowFrame();
                for (int k = 0; k < 4; ++k) NextFrame(f, k % 2 == 0);
            }
        } catch (const std::exception&) {
        }
        DeleteRegions();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TAssistantActor actor;
    static TFuzzEngine* engine = [] {
        auto* e = new TFuzzEngine(&actor);
        return e;
    }();
    if (size < 3) return 0;
    engine->Feed(data, size);
    return 0;
}
