// The card's four devices: the capture filter that carries the radio's sound,
// the TV tuner with its kernel-streaming property set, the crossbar and the
// TV-audio filter; and the sound of the band.
#include "dshow/Filters.h"

#include <cmath>
#include <cstring>

namespace pellumo::dshow {
namespace {

// Sample rate of the synthesised sound, in stereo frames per second.
constexpr unsigned kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// Programme time counts from process start, so a programme goes on where it would be instead of
// restarting whenever streaming starts.
const Clock::time_point processStart = Clock::now();

double Sine(double hz, double t) { return std::sin(2 * kPi * hz * t); }

// One stereo frame of a station's programme at time t (seconds).
void Programme(const std::string& name, double t, double& left, double& right) {
    // Each programme depends only on t, so a buffer starting at any frame continues the sound
    // exactly.
    double v = 0;
    if (name == "tone") {
        v = 0.3 * Sine(440, t);
        left = right = v;
    } else if (name == "chord") {
        v = 0.12 * (Sine(261.63, t) + Sine(329.63, t) + Sine(392.0, t));
        left = right = v;
    } else if (name == "melody") {
        static const double notes[] = {523.25, 587.33, 659.25, 698.46, 783.99, 698.46, 659.25, 587.33};
        // Eight notes of 0.25 s each in a two-second loop. For example, t = 2.6 gives step 2.4, so
        // note 659.25 Hz, 0.1 s into the note, with envelope exp(-0.6).
        const double step = std::fmod(t, 2.0) / 0.25;
        const double within = (step - std::floor(step)) * 0.25;
        v = 0.3 * std::exp(-6 * within) * Sine(notes[static_cast<int>(step) % 8], t);
        left = v;
        right = 0.7 * v;
    } else if (name == "beeps") {
        // A 1 kHz beep for the first 0.2 s of every half second.
        v = std::fmod(t, 0.5) < 0.2 ? 0.25 * Sine(1000, t) : 0;
        left = right = v;
    } else if (name == "sweep") {
        const double s = std::fmod(t, 2.0);
        // The phase 300s + 150s² gives an instantaneous frequency of 300 + 300s Hz, rising from
        // 300 to 900 Hz over each two seconds.
        v = 0.25 * std::sin(2 * kPi * (300 * s + 150 * s * s));
        left = right = v;
    } else {  // drone
        // Any name not matched above gives the drone. The 4 Hz tremolo swings between 0.5 and 1.0,
        // and the 110.5 Hz tone on the right beats against the left at 0.5 Hz.
        const double tremolo = 0.75 + 0.25 * Sine(4, t);
        left = 0.15 * tremolo * (Sine(110, t) + Sine(220, t));
        right = 0.15 * tremolo * (Sine(110.5, t) + Sine(220, t));
    }
}

// Clamps to [-1, 1] before scaling, so an overloaded mix saturates rather than wrapping; -1 gives
// -32767.
int16_t ToSample(double v) {
    if (v > 1) v = 1;
    if (v < -1) v = -1;
    return static_cast<int16_t>(std::lround(v * 32767));
}

}  // namespace

// Writes interleaved left-right samples, so out must hold 2 * frames values. The nearest station
// decides the sound, and on a tie the one listed first wins. noiseSeed carries the hiss generator
// from one call to the next.
void SynthesizeRadio(const CardModel& model, uint32_t frequency, uint64_t startFrame, int16_t* out, size_t frames,
                     uint32_t& noiseSeed) {
    const Station* station = nullptr;
    uint32_t distance = 0xFFFFFFFFu;
    for (const Station& s : model.stations) {
        const uint32_t d = s.frequency > frequency ? s.frequency - frequency : frequency - s.frequency;
        if (d < distance) {
            distance = d;
            station = &s;
        }
    }
    // Closer to the station: more of its programme, less noise.
    double signal = 0, noise = 0.25;
    // Frequency 0 means nothing has been tuned yet. Beyond 100 kHz from any station, only hiss at
    // 0.25 remains.
    if (frequency != 0 && station && distance <= 100000) {
        // Example: 40 kHz away gives the programme at 0.9 with hiss at 0.06; 80 kHz away gives 0.5
        // with hiss at 0.25.
        signal = distance <= 25000 ? 1.0 : distance <= 50000 ? 0.9 : 0.5;
        noise = distance <= 25000 ? 0.0 : distance <= 50000 ? 0.06 : 0.25;
    }
    for (size_t i = 0; i < frames; ++i) {
        double left = 0, right = 0;
        if (signal > 0) Programme(station->programme, static_cast<double>(startFrame + i) / kRate, left, right);
        // A 32-bit linear congruential step. The top 24 bits, divided by 2^23 and less 1, give
        // hiss uniform in [-1, 1) before it is scaled by noise.
        noiseSeed = noiseSeed * 1664525u + 1013904223u;
        const double hiss = (static_cast<double>(noiseSeed >> 8) / 8388608.0 - 1.0) * noise;
        out[2 * i] = ToSample(signal * left + hiss);
        out[2 * i + 1] = ToSample(signal * right + hiss);
    }
}

// ---- capture ----------------------------------------------------------------------------

CaptureFilter::CaptureFilter(std::shared_ptr<Card> card) : SimFilter("capture", std::move(card)) {
    // The pins come from the card model, so a card file's capture pin lines decide what this
    // filter exposes.
    AddPins(this->card->model->pins[static_cast<int>(PinOwner::Capture)], true);
}

HRESULT CaptureFilter::Prepare() {
    // The speaker exists from Prepare until Unprepare; Pump writes to it only while it exists.
    FSpeaker = std::make_unique<audio::PcmOutput>(kRate, 2);
    return S_OK;
}

void CaptureFilter::StartStreaming(Clock::time_point now) {
    FStreamStart = now;
    FProduced = 0;
    // Converts time since process start to a frame number. For example, 2.5 s gives 2500 * 44100 /
    // 1000 = 110250, so programme time keeps running across stops.
    FProgrammeStart = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - processStart).count()) *
                      kRate / 1000;
}

void CaptureFilter::Interrupt() {
    if (FSpeaker) FSpeaker->drop();
}

void CaptureFilter::StopStreaming() {
    if (FSpeaker) FSpeaker->drop();
}

void CaptureFilter::Unprepare() { FSpeaker.reset(); }

// Produces the frames due by wall time since streaming started. For example, 0.5 s after the
// start, 22050 frames are due, less those already produced.
void CaptureFilter::Pump(Clock::time_point now) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - FStreamStart).count();
    const uint64_t due = static_cast<uint64_t>(elapsed) * kRate / 1000000;
    if (due <= FProduced) return;
    size_t count = static_cast<size_t>(due - FProduced);
    if (count > kRate) count = kRate;  // after a stall, never more than a second at once
    // The buffer starts as silence, and that silence is what leaves in any mode but FM radio.
    FBuffer.assign(count * 2, 0);
    // The card sounds only in FM radio mode; TV audio is not simulated.
    if (card->state->mode == AMTUNER_MODE_FM_RADIO)
        SynthesizeRadio(*card->model, card->state->frequency, FProgrammeStart + FProduced, FBuffer.data(), count, FNoise);
    // FProduced moves to due even when count was capped, so frames lost in a stall are skipped,
    // not made up later.
    FProduced = due;
    const AudioFormat format{kRate, 2};
    // Every audio or interleaved output pin gets the same frames, and the speaker plays them too.
    for (const auto& pin : pins)
        if (pin->dir == PINDIR_OUTPUT && (pin->kind == MediaKind::Audio || pin->kind == MediaKind::Interleaved))
            Deliver(pin.get(), FBuffer.data(), count, format);
    if (FSpeaker) FSpeaker->write(FBuffer.data(), count);
}

// ---- tuner ------------------------------------------------------------------------------

TunerFilter::TunerFilter(std::shared_ptr<Card> card) : SimFilter("tuner", std::move(card)) {
    AddPins(this->card->model->pins[static_cast<int>(PinOwner::Tuner)]);
}

void* TunerFilter::QueryOwn(REFIID riid) {
    if (riid == IID_IAMTVTuner) return static_cast<IAMTVTuner*>(this);
    if (riid == IID_IKsPropertySet) return static_cast<IKsPropertySet*>(this);
    return nullptr;
}

HRESULT TunerFilter::GetAvailableModes(LONG* modes) {
    // Faults are checked on the process's current card, which after ReloadCard may differ from
    // this filter's card. A configured success code is returned after modes is filled.
    const HRESULT fault = CurrentCard()->Check("getavailablemodes", {"tuner"});
    if (FAILED(fault)) return fault;
    if (!modes) return E_POINTER;
    *modes = card->model->modes;
    return fault;
}

HRESULT TunerFilter::put_Mode(AMTunerModeType mode) {
    const HRESULT fault = CurrentCard()->Check("put_mode", {"tuner"});
    if (FAILED(fault)) return fault;
    const LONG bits = static_cast<LONG>(mode);
    // Exactly one mode bit, and one the card offers. With modes 0x3, 0x2 is accepted, while 0x3
    // has two bits and 0x4 is not offered.
    if (bits == 0 || (bits & (bits - 1)) != 0 || (bits & card->model->modes) == 0) return E_INVALIDARG;
    // The mode lives in card state, so every filter made from this card sees it; the capture
    // filter sounds only in FM radio mode.
    card->state->mode = bits;
    return fault;
}

HRESULT TunerFilter::get_Mode(AMTunerModeType* mode) {
    if (!mode) return E_POINTER;
    *mode = static_cast<AMTunerModeType>(card->state->mode.load());
    return S_OK;
}

HRESULT TunerFilter::ChannelMinMax(LONG* channelMin, LONG* channelMax) {
    const HRESULT fault = CurrentCard()->Check("channelminmax", {"tuner"});
    if (FAILED(fault)) return fault;
    if (!channelMin || !channelMax) return E_POINTER;
    // In FM radio mode the range is the band in hertz; in other modes it is TV channel numbers.
    if (card->state->mode == AMTUNER_MODE_FM_RADIO) {
        *channelMin = card->model->bandMin;
        *channelMax = card->model->bandMax;
    } else {
        // TV channel numbers.
        *channelMin = 2;
        *channelMax = 69;
    }
    return fault;
}

HRESULT TunerFilter::Set(REFGUID propSet, DWORD id, LPVOID instanceData, DWORD instanceLength, LPVOID propertyData,
                         DWORD dataLength) {
    // The checks run in order: property set, property, pointers, sizes, then the configured fault.
    // A setfrequency fault therefore fires only for a well-formed request.
    if (propSet != PROPSETID_TUNER) return E_PROP_SET_UNSUPPORTED;
    if (id != KSPROPERTY_TUNER_FREQUENCY) return E_PROP_ID_UNSUPPORTED;
    if (!propertyData || (instanceLength > 0 && !instanceData)) return E_POINTER;
    if (dataLength < sizeof(KSPROPERTY_TUNER_FREQUENCY_S) || instanceLength > dataLength) return E_INVALIDARG;
    KSPROPERTY_TUNER_FREQUENCY_S record;
    // The record is copied out rather than read in place, so propertyData needs no particular
    // alignment.
    std::memcpy(&record, propertyData, sizeof record);
    const HRESULT fault = CurrentCard()->Check(
        "setfrequency", {"tuner", -1, static_cast<int>(record.Channel), static_cast<int64_t>(record.Frequency)});
    if (FAILED(fault)) return fault;
    // Only FM radio mode checks the band; other modes accept any frequency.
    if (card->state->mode == AMTUNER_MODE_FM_RADIO &&
        (static_cast<int64_t>(record.Frequency) < card->model->bandMin ||
         static_cast<int64_t>(record.Frequency) > card->model->bandMax))
        return E_INVALIDARG;
    card->state->frequency = record.Frequency;
    // The Channel is kept for later status reads, which report the reading for that channel.
    card->state->lastChannel = static_cast<int>(record.Channel);
    return fault;
}

HRESULT TunerFilter::Get(REFGUID propSet, DWORD id, LPVOID instanceData, DWORD instanceLength, LPVOID propertyData,
                         DWORD dataLength, DWORD* bytesReturned) {
    if (propSet != PROPSETID_TUNER) return E_PROP_SET_UNSUPPORTED;
    if (id != KSPROPERTY_TUNER_STATUS && id != KSPROPERTY_TUNER_FREQUENCY) return E_PROP_ID_UNSUPPORTED;
    if (!propertyData || (instanceLength > 0 && !instanceData)) return E_POINTER;
    // Both properties report the frequency last set, or 0 if none has been set.
    const uint32_t frequency = card->state->frequency;
    // A frequency read answers from state and makes no fault check. The caller's record is copied
    // in first, so fields not set here keep the caller's values.
    if (id == KSPROPERTY_TUNER_FREQUENCY) {
        if (dataLength < sizeof(KSPROPERTY_TUNER_FREQUENCY_S) || instanceLength > dataLength) return E_INVALIDARG;
        KSPROPERTY_TUNER_FREQUENCY_S record;
        std::memcpy(&record, propertyData, sizeof record);
        record.Frequency = frequency;
        record.Channel = static_cast<ULONG>(card->state->lastChannel.load());
        std::memcpy(propertyData, &record, sizeof record);
        if (bytesReturned) *bytesReturned = sizeof record;
        return S_OK;
    }
    if (dataLength < sizeof(KSPROPERTY_TUNER_STATUS_S) || instanceLength > dataLength) return E_INVALIDARG;
    const int channel = card->state->lastChannel;
    // A status fault matches the channel and frequency of the last setting, not of this read.
    const HRESULT fault = CurrentCard()->Check("getstatus", {"tuner", -1, channel, static_cast<int64_t>(frequency)});
    if (FAILED(fault)) return fault;
    KSPROPERTY_TUNER_STATUS_S record;
    std::memcpy(&record, propertyData, sizeof record);
    record.CurrentFrequency = frequency;
    record.PLLOffset = card->ReadingAt(frequency, channel);
    // Signal is reported only at PLL offset 0. For example, that happens within 25 kHz of a
    // station with channel 0, or within 50 kHz with channel 1.
    record.SignalStrength = record.PLLOffset == 0 ? 1 : 0;
    record.Busy = 0;
    std::memcpy(propertyData, &record, sizeof record);
    if (bytesReturned) *bytesReturned = sizeof record;
    return fault;
}

HRESULT TunerFilter::QuerySupported(REFGUID propSet, DWORD id, DWORD* typeSupport) {
    if (!typeSupport) return E_POINTER;
    if (propSet != PROPSETID_TUNER) return E_PROP_SET_UNSUPPORTED;
    // Frequency can be read and set; status can only be read.
    if (id == KSPROPERTY_TUNER_FREQUENCY) {
        *typeSupport = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
    } else if (id == KSPROPERTY_TUNER_STATUS) {
        *typeSupport = KSPROPERTY_SUPPORT_GET;
    } else {
        return E_PROP_ID_UNSUPPORTED;
    }
    return S_OK;
}

// ---- crossbar ---------------------------------------------------------------------------

CrossbarFilter::CrossbarFilter(std::shared_ptr<Card> card) : SimFilter("crossbar", std::move(card)) {
    AddPins(this->card->model->pins[static_cast<int>(PinOwner::Crossbar)]);
    // Inputs and outputs are numbered separately, in pin order, which is how route lines and the
    // crossbar methods index them.
    for (const auto& pin : pins) (pin->dir == PINDIR_INPUT ? FInputs : FOutputs)++;
    // Each output starts on the first input it can take.
    FRoutedTo.assign(static_cast<size_t>(FOutputs), -1);
    for (LONG out = 0; out < FOutputs; ++out)
        for (LONG in = 0; in < FInputs && FRoutedTo[out] < 0; ++in)
            if (Allowed(out, in)) FRoutedTo[out] = in;
}

void* CrossbarFilter::QueryOwn(REFIID riid) {
    return riid == IID_IAMCrossbar ? static_cast<IAMCrossbar*>(this) : nullptr;
}

// A pair is allowed only when a route line lists exactly that output and input.
bool CrossbarFilter::Allowed(LONG outputIndex, LONG inputIndex) const {
    for (const auto& route : card->model->routes)
        if (route.first == outputIndex && route.second == inputIndex) return true;
    return false;
}

HRESULT CrossbarFilter::get_PinCounts(LONG* outputCount, LONG* inputCount) {
    if (!outputCount || !inputCount) return E_POINTER;
    *outputCount = FOutputs;
    *inputCount = FInputs;
    return S_OK;
}

HRESULT CrossbarFilter::CanRoute(LONG outputIndex, LONG inputIndex) {
    // Here a fault's pin selector matches the output index. Any answer other than S_OK, S_FALSE
    // included, is returned before the range check.
    const HRESULT fault = CurrentCard()->Check("canroute", {"crossbar", static_cast<int>(outputIndex)});
    if (fault != S_OK) return fault;
    if (outputIndex < 0 || outputIndex >= FOutputs || inputIndex < 0 || inputIndex >= FInputs) return E_INVALIDARG;
    return Allowed(outputIndex, inputIndex) ? S_OK : S_FALSE;
}

HRESULT CrossbarFilter::Route(LONG outputIndex, LONG inputIndex) {
    const HRESULT fault = CurrentCard()->Check("route", {"crossbar", static_cast<int>(outputIndex)});
    if (FAILED(fault)) return fault;
    // An input of -1 disconnects the output and needs no route.
    if (outputIndex < 0 || outputIndex >= FOutputs || inputIndex < -1 || inputIndex >= FInputs) return E_INVALIDARG;
    if (inputIndex >= 0 && !Allowed(outputIndex, inputIndex)) return VFW_E_CANNOT_CONNECT;
    // A configured success code is returned after the routing has taken effect.
    FRoutedTo[outputIndex] = inputIndex;
    return fault;
}

HRESULT CrossbarFilter::get_IsRoutedTo(LONG outputIndex, LONG* inputIndex) {
    if (!inputIndex) return E_POINTER;
    if (outputIndex < 0 || outputIndex >= FOutputs) return E_INVALIDARG;
    *inputIndex = FRoutedTo[outputIndex];
    return S_OK;
}

// ---- TV audio ---------------------------------------------------------------------------

TVAudioFilter::TVAudioFilter(std::shared_ptr<Card> card) : SimFilter("tvaudio", std::move(card)) {
    // Only adds the card's TV-audio pins from the model.
    AddPins(this->card->model->pins[static_cast<int>(PinOwner::TVAudio)]);
}

}  // namespace pellumo::dshow
