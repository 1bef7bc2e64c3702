/*
 * Wraps one filter graph for playing a single recording. SetFileName stores the path, and OpenFile
 * activates the graph, empties it and renders that file. Play, Pause and Stop then drive the graph
 * and keep FPlaying in step with what each call reports. FormatPlayTime turns a time in days into
 * the text shown for a position.
 */
#include "fm/engine/PlaybackInfo.h"

#include "dshow/Text.h"
#include "fm/engine/MainInfo.h"

#include <cmath>
#include <cstdint>

using namespace dspack;

TFMPlaybackInfo* FMPlaybackInfo = nullptr;

TFMPlaybackInfo::TFMPlaybackInfo(vcl::TComponent* AOwner) {
    FGraph = new TFilterGraph(AOwner);
    FGraph->SetGraphEdit(true);
    FGraph->SetMode(gmNormal);
}

TFMPlaybackInfo::~TFMPlaybackInfo() {
    FGraph->ClearGraph();
    delete FGraph;
}

void TFMPlaybackInfo::SetFileName(const std::string& Name) { FFileName = Name; }

bool TFMPlaybackInfo::OpenFile() {
    if (!FGraph->Active()) FGraph->SetActive(true);
    // Removes whatever a previous file built, so the graph holds only the file rendered next.
    FGraph->ClearGraph();
    return SUCCEEDED(FGraph->RenderFile(pellumo::dshow::Utf8ToWide(FFileName)));
}

bool TFMPlaybackInfo::Play() {
    const bool r = FGraph->Play();
    FPlaying = r;
    return r;
}

bool TFMPlaybackInfo::Pause() {
    const bool r = FGraph->Pause();
    FPlaying = !r;
    return r;
}

bool TFMPlaybackInfo::Stop() {
    // A failed stop leaves FPlaying as it was.
    if (!FGraph->Stop()) return false;
    FPlaying = false;
    return true;
}

std::string FormatPlayTime(double T) {
    // The time of day only, in whole seconds (milliseconds dropped); whole days go.
    const double day = T - std::floor(T);
    // For example, 90 seconds is 90/86400 days, which gives 90000 ms and "01:30". A fraction just
    // below one rounds to 86400000 and wraps to 0.
    int64_t ms = static_cast<int64_t>(std::llround(day * 86400000.0));
    if (ms >= 86400000) ms = 0;
    const int64_t seconds = ms / 1000;
    const int hours = static_cast<int>(seconds / 3600);
    const int minutes = static_cast<int>(seconds / 60 % 60);
    const int secs = static_cast<int>(seconds % 60);
    if (hours > 0) return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(secs);
    return TwoDigits(minutes) + ":" + TwoDigits(secs);
}
