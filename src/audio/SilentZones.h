#pragma once
// Silent zones: stretches of the audio whose level stays under a threshold,
// found in the peak data, and the lists the "Silent Zone" panel and the
// "Silent zones" tool window show. Zones are held as value copies, so a list
// outlives the peaks it was computed from. Used on the user-interface thread.
#include "audio/PeakBuilder.h"
#include <QString>
#include <optional>
#include <vector>

namespace orv {

struct TSilentRangeInfo {
    int Start = 0; // ms
    int Stop = 0;  // ms
    double LevelSum = 0; // sum of the levels of the zone's windows
    int WindowCount = 0;

    double Level() const { return WindowCount > 0 ? LevelSum / WindowCount : 0.0; }
    int Duration() const { return Stop - Start; }
    bool operator==(const TSilentRangeInfo&) const = default;
};

// Every caller passes 100 ms windows.
constexpr int SilentZoneWindowMs = 100;

// Windows of d = ceiling(window / peak duration) peaks (10 at 44100 Hz and
// 100 ms); a window's level is the root mean square of its peak maxima over
// d - 1 peaks (the first window sums d peaks, later ones d - 1, as the stored
// lists rely on). Windows under the threshold merge into zones, whose ends
// are rounded halves to even. Nothing is found without peaks.
std::vector<TSilentRangeInfo> FindSilentZones(const TPeakData& peaks, int threshold,
                                              int windowMs = SilentZoneWindowMs);

// "HH:MM:SS.mmm -> HH:MM:SS.mmm (level)", the level with one decimal and a
// "." whatever the locale.
QString SilentZoneLabel(const TSilentRangeInfo& zone);

// The zones found by the last Update and the panel's drop-down built from
// them.
class TSilentZoneList {
public:
    void Update(const TPeakData& peaks, int threshold);
    void Clear();
    const std::vector<TSilentRangeInfo>& Zones() const { return FZones; }

    // The drop-down: in order, each zone lasting at least minDurationMs and
    // starting at least minBetweenSec seconds after the stop of the previous
    // entry (the first from 0).
    const std::vector<TSilentRangeInfo>& PanelEntries() const { return FPanel; }
    void FillPanel(int minDurationMs, int minBetweenSec);

    // Move forward (backward): the first (last) zone lasting at least
    // minDurationMs that starts after (before) cursorMs and is in the
    // drop-down; its index in PanelEntries(), or none.
    std::optional<int> ClosestPanelEntry(int cursorMs, int minDurationMs, bool forward) const;

    // The tool window's list: every zone lasting at least minDurationMs.
    std::vector<TSilentRangeInfo> ToolWindowEntries(int minDurationMs) const;

private:
    std::vector<TSilentRangeInfo> FZones;
    std::vector<TSilentRangeInfo> FPanel;
};

} // namespace orv
