#pragma once
// TMinBlankInfo: one minimum-blank indicator of the waveform display: a
// neighbour range (not owned) and the side on which the blank zone lies. The
// display owns two (after: the zone follows the range's stop; before: the
// zone precedes its start). UI thread.
#include "model/Range.h"

namespace orv {

class TMinBlankInfo {
public:
    enum TSide { After, Before };

    // Returns whether either field changed.
    bool Set(TRange* range, TSide side)
    {
        if (range == FRange && (range == nullptr || side == FSide))
            return false;
        FRange = range;
        FSide = side;
        return true;
    }
    bool Clear() { return Set(nullptr, FSide); }

    TRange* Range() const { return FRange; }
    TSide Side() const { return FSide; }
    // m: the display's MinimumBlank, ms.
    int ZoneStart(int m) const { return FSide == After ? FRange->Stop : FRange->Start - m; }
    int ZoneStop(int m) const { return FSide == After ? FRange->Stop + m : FRange->Start; }
    int SnappingPoint(int m) const { return FSide == After ? FRange->Stop + m : FRange->Start - m; }

private:
    TRange* FRange = nullptr;
    TSide FSide = After;
};

} // namespace orv
