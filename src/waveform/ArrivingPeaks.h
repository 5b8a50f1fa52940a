#pragma once
// TArrivingPeaks: hands the peaks of a running TMediaPeakJob to a waveform
// core as they arrive, for a waveform that fills in from the left. Each
// poll costs the new peaks (scaled by the gain of the loudest peak so far
// and appended), except when that gain moves by more than 2 %: then every
// peak shown is scaled again. The finished peaks replace them. UI thread.
#include "audio/MediaPeaks.h"
#include <vector>

namespace orv {

class TWAVDisplayCore;

class TArrivingPeaks {
public:
    explicit TArrivingPeaks(TWAVDisplayCore& core) : FCore(core) { }
    void Reset();
    // Shows what `update` (just polled) brought; its new peaks are taken.
    void Take(TMediaPeakJob::TUpdate& update);

private:
    void ShowAll(const TPeakData& format);

    TWAVDisplayCore& FCore;
    std::vector<TPeak> FRaw; // every peak so far, as scanned
    std::vector<TPeak> FScaled;
    double FGain = 1.0;
    bool FShown = false;
};

} // namespace orv
