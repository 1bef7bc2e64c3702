// Fuzz target: any bytes as a key text file. Every line the reader takes
// must end up as a name without "#" and a text, neither holding a line
// break or a zero byte, and only the 53 positions may change.
#include "keymentor/MainInfo.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InitRemoteKeys();
    ApplyKeyTexts(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t total = 0;
    for (int k = 1; k <= MaxRemoteKey; ++k) {
        const TRemoteKeyInfo& key = RemoteKeys[k];
        if (key.KeyName.find_first_of(std::string_view("#\r\n\0", 4)) != std::string::npos) std::abort();
        if (key.KeyText.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) std::abort();
        // A name and a text keep at most 4096 bytes each, which grow at most
        // threefold.
        if (key.KeyName.size() > 3 * 4096 || key.KeyText.size() > 3 * 4096) std::abort();
        total += key.KeyName.size() + key.KeyText.size();
    }
    // Windows-1252 text grows at most threefold as UTF-8.
    if (total > 3 * size) std::abort();
    return 0;
}
