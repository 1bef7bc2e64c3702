// The simulated Pellumo Malvora card: its devices, band, pins, crossbar
// routes, stations and the calls a card file makes fail. The card is read once
// from PELLUMO_CARD (a file, or "none"), or is the built-in card.
#pragma once

#include "dshow/DShow.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pellumo::dshow {

enum class DeviceCategory { Capture, Tuner, Crossbar, TVAudio, Legacy, Count };
enum class MediaKind { AnalogVideo, AnalogAudio, Video, Audio, Interleaved, Stream };
enum class PinOwner { Capture, Tuner, TVAudio, Crossbar, Count };

struct PinSpec {
    PIN_DIRECTION dir;
    MediaKind kind;
    std::wstring name;
};

struct Station {
    uint32_t frequency;
    std::string programme;  // tone, chord, melody, beeps, sweep, drone
};

struct Reading {
    uint32_t frequency;
    ULONG first;   // after the setting with Channel 0
    ULONG second;  // after the setting with Channel 1
};

// One "fail" line: the call it names fails (or answers a success code) when
// every selector it has matches.
struct Fault {
    std::string call;     // lower case
    HRESULT result;
    std::string filter;   // filter kind, empty for any
    int pin = -1;         // pin index in the filter's enumeration order
    int channel = -1;     // tuner Channel of the setting (or of the setting before a status read)
    int64_t frequency = -1;
    std::string iid;      // interface name, lower case
    int callNumber = 0;   // only the Nth matching call (from 1); 0 for every call
    int seen = 0;
};

struct FaultContext {
    const char* filter = nullptr;
    int pin = -1;
    int channel = -1;
    int64_t frequency = -1;
    const char* iid = nullptr;
};

struct CardModel {
    std::vector<std::wstring> devices[static_cast<int>(DeviceCategory::Count)];
    LONG bandMin = 87500000;
    LONG bandMax = 108000000;
    LONG modes = AMTUNER_MODE_TV | AMTUNER_MODE_FM_RADIO;
    std::vector<PinSpec> pins[static_cast<int>(PinOwner::Count)];
    std::vector<std::pair<int, int>> routes;  // (output, input) pairs the crossbar can route
    std::vector<Station> stations;
    std::vector<Reading> readings;
    ULONG offFirst = 6;
    ULONG offSecond = 3;
    std::vector<Fault> faults;
};

// What the card's tuner does now; shared by every filter made from one card.
struct CardState {
    std::atomic<uint32_t> frequency{0};
    std::atomic<int> mode{AMTUNER_MODE_TV};
    std::atomic<int> lastChannel{0};
};

class Card {
public:
    std::shared_ptr<const CardModel> model;
    std::shared_ptr<CardState> state = std::make_shared<CardState>();

    // The answer a configured fault gives for this call, or S_OK when none applies.
    HRESULT Check(const char* call, const FaultContext& context = {});
    // The status readings at a frequency for the given setting channel.
    ULONG ReadingAt(uint32_t frequency, int channel) const;

    std::mutex faultLock;
    std::vector<Fault> faults;
};

// The card of this process, read on first use.
std::shared_ptr<Card> CurrentCard();
// Reads PELLUMO_CARD again (tests switch card files); filters made before keep their card.
void ReloadCard();
// The error of the last card file read, empty when it was good.
std::string CardError();

// Parses card-file text; false with a message naming the line on bad input.
bool ParseCardFile(const std::string& text, CardModel& model, std::string& error);
// The text of the built-in card, itself a card file.
const char* BuiltInCardText();

HRESULT HResultFromErrno(int error);

}  // namespace pellumo::dshow
