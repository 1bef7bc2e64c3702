// TFMPlaybackInfo: plays one recording in a graph of its own for the
// settings dialog's playlist; FormatPlayTime gives the times it shows.
// One instance, FMPlaybackInfo, while the dialog is open.
#pragma once

#include "dshow/DSPack.h"
#include "vcl/Classes.h"

#include <string>

class TFMPlaybackInfo : public vcl::TPersistent {
public:
    explicit TFMPlaybackInfo(vcl::TComponent* AOwner);
    ~TFMPlaybackInfo() override;

    void SetFileName(const std::string& Name);
    bool OpenFile();
    bool Play();
    bool Pause();
    bool Stop();

    bool FPlaying = false;
    std::string FFileName;
    dspack::TFilterGraph* FGraph = nullptr;
};

extern TFMPlaybackInfo* FMPlaybackInfo;

// T in days, the time of day in the fraction: "mm:ss", or "hh:mm:ss" from an hour on.
std::string FormatPlayTime(double T);
