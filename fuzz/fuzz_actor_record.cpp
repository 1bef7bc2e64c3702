// The actor record check: a record it accepts can be read in full.
#include "assistant/oaActor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!CheckActorInfo(data, size)) return 0;
    const WORD count = static_cast<WORD>(data[1056] | (data[1057] << 8));
    size_t kinds = 0;
    for (WORD i = 1; i <= count; ++i) {
        const auto* animation = reinterpret_cast<const TActorAnimation*>(data + 992 + 66 * size_t(i));
        kinds += AnimationName(animation).size();
        for (unsigned k = 0; k < 80; ++k) kinds += AnimationHasKind(animation, k);
    }
    return kinds == 0xFFFFFFFF;
}
