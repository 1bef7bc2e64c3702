/*
 * Builds and ends the radio engine's globals for tests. UseCardFile writes a card file, names it
 * in the environment and has the card read again, returning its error text. DestroyRadioEngine
 * stops the capture and its graph before deleting both objects, and nulls the globals, so a second
 * call does nothing.
 */
#include "tests/support/RadioEngine.h"

#include "dshow/Card.h"
#include "fm/engine/CaptureInfo.h"
#include "fm/engine/MainInfo.h"

#include <cstdlib>
#include <fstream>

namespace pellumo::testing {

std::string UseCardFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    ::setenv("PELLUMO_CARD", path.c_str(), 1);
    // The card is read again only after PELLUMO_CARD names the new file.
    pellumo::dshow::ReloadCard();
    return pellumo::dshow::CardError();
}

void CreateRadioEngine(vcl::TComponent* owner) {
    TheMainInfo = new TMainInfo(owner);
    FMCaptureInfo = new TFMCaptureInfo(owner);
    FMCaptureInfo->SetFileName("");
}

void DestroyRadioEngine() {
    if (FMCaptureInfo) {
        FMCaptureInfo->Stop();
        if (FMCaptureInfo->FGraph->Active()) FMCaptureInfo->FGraph->SetActive(false);
    }
    delete FMCaptureInfo;
    FMCaptureInfo = nullptr;
    delete TheMainInfo;
    TheMainInfo = nullptr;
}

}  // namespace pellumo::testing
