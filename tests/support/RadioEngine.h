// The radio's engine as fm's main window makes it, on the simulated card: a
// card file of the test's own, TheMainInfo and FMCaptureInfo, and their end.
#pragma once

#include <string>

namespace vcl {
class TComponent;
}

namespace pellumo::testing {

// Writes a card file of this text at path, names it in PELLUMO_CARD and reads
// the card again; the card's error, empty when the file was understood.
std::string UseCardFile(const std::string& path, const std::string& text);

// TheMainInfo and FMCaptureInfo owned by owner, up to StartFM.
void CreateRadioEngine(vcl::TComponent* owner);

// Stops the capture, ends its graph and frees both (nothing when none exist).
void DestroyRadioEngine();

}  // namespace pellumo::testing
