// Fuzz target: the card-file reader on arbitrary bytes. Whatever it refuses,
// the refusal shown to the user holds no raw control bytes.
#include "dshow/Card.h"
#include "dshow/Text.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    pellumo::dshow::CardModel model;
    std::string error;
    if (pellumo::dshow::ParseCardFile(text, model, error)) return 0;
    for (unsigned char c : pellumo::dshow::EscapeControls(error))
        if (c < 0x20 || c == 0x7F) std::abort();
    return 0;
}
