// What the engine needs of the FM main window: the redraws of the frequency
// display, the volume bar and the mute button, and the operating-system test
// of the window's units. The main window implements this view and sets
// MainView while it exists; the engine calls it only through MainView and
// skips a redraw while it is nil.
#pragma once

class TMainView {
public:
    virtual ~TMainView() = default;
    // Repaints the frequency display from the label's text; with no typed text
    // pending it first sets the label to the current frequency.
    virtual void DrawFrequency() = 0;
    // Repaints the volume bar from TheMainInfo->FVolume.
    virtual void DrawVolume() = 0;
    // Repaints the mute button from TheMainInfo->FMute.
    virtual void DrawMute() = 0;
    // The engine ended a recording by itself (the disk refused a write):
    // the window leaves its recording look.
    virtual void RecordingEnded() {}
    // The system's version as UIInfo's GetOSVersion tells it: 0 not of the
    // NT family (or unknown), 1 NT, 2 NT 5.1 and later NT 5.
    virtual int GetOSVersion() = 0;
};

extern TMainView* MainView;
