#include "sapi/SpeechLib.h"

TSpVoice::TSpVoice(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}

TSpVoice::~TSpVoice() { Disconnect(); }

void TSpVoice::Connect() {
    if (FIntf) return;
    throw vcl::EOleSysError("Class not registered", REGDB_E_CLASSNOTREG);
}

void TSpVoice::Disconnect() { FIntf.Reset(); }

ISpeechVoice* TSpVoice::DefaultInterface() {
    Connect();
    return FIntf.Get();
}
