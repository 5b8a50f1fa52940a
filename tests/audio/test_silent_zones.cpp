#include "audio/SilentZones.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace orv;

namespace {

// 44.1 kHz peaks (441 samples each, 100 per second): 10 peaks per window.
// Windows are checked at peaks 9, 18, 27, ... and cover the 9 peaks up to
// there (the first covers 10), so a zone starts at (j - 9) x 10 ms for the
// first silent window ending at peak j.
TPeakData Peaks(int count, int16_t level = 20000)
{
    TPeakData d;
    d.SampleRate = 44100;
    d.SamplesPerPeak = 441;
    d.Channels = 2;
    d.Peaks.assign(size_t(count), TPeak{level, int16_t(-level)});
    return d;
}

void Fill(TPeakData& d, int from, int to, int16_t max)
{
    for (int i = from; i < to; ++i)
        d.Peaks[size_t(i)].Max = max;
}

} // namespace

TEST(SilentZones, OneSecondOfSilenceGivesOneZoneOnTheWindowGrid)
{
    TPeakData d = Peaks(600);
    Fill(d, 300, 400, 0);
    const auto zones = FindSilentZones(d, 100);
    ASSERT_EQ(zones.size(), 1u);
    // Windows ending at peaks 315 ... 396 lie inside the silence.
    EXPECT_EQ(zones[0], (TSilentRangeInfo{3060, 3960, 0.0, 10}));
    EXPECT_EQ(SilentZoneLabel(zones[0]), QStringLiteral("00:00:03.060 -> 00:00:03.960 (0.0)"));
}

TEST(SilentZones, LevelIsTheMeanOfTheWindowsRootMeanSquare)
{
    // Only the maxima count; the first window sums 10 peaks over 9.
    TPeakData d = Peaks(100, 30);
    for (auto& p : d.Peaks)
        p.Min = -32768;
    const auto zones = FindSilentZones(d, 100);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].Start, 0);
    EXPECT_EQ(zones[0].Stop, 990);
    EXPECT_EQ(zones[0].WindowCount, 11);
    EXPECT_NEAR(zones[0].LevelSum, std::sqrt(1000.0) + 10 * 30.0, 1e-9);
    EXPECT_EQ(SilentZoneLabel(zones[0]), QStringLiteral("00:00:00.000 -> 00:00:00.990 (30.1)"));
}

TEST(SilentZones, RaisingTheThresholdMergesNeighbours)
{
    TPeakData d = Peaks(700);
    Fill(d, 300, 400, 0);
    Fill(d, 400, 500, 500);
    Fill(d, 500, 600, 0);
    const auto low = FindSilentZones(d, 100);
    ASSERT_EQ(low.size(), 2u);
    EXPECT_EQ(low[0], (TSilentRangeInfo{3060, 3960, 0.0, 10}));
    EXPECT_EQ(low[1], (TSilentRangeInfo{5040, 5940, 0.0, 10}));
    const auto high = FindSilentZones(d, 1000);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0].Start, 3060);
    EXPECT_EQ(high[0].Stop, 5940);
    EXPECT_EQ(high[0].WindowCount, 32);
}

TEST(SilentZones, NothingWithoutPeaksOrWithAZeroThreshold)
{
    EXPECT_TRUE(FindSilentZones(TPeakData{}, 100).empty());
    TPeakData d = Peaks(100, 0);
    EXPECT_TRUE(FindSilentZones(d, 0).empty());
    TPeakData broken = d;
    broken.SamplesPerPeak = 0;
    EXPECT_TRUE(FindSilentZones(broken, 100).empty());
    // A window of one peak is widened to two instead of dividing by zero.
    EXPECT_FALSE(FindSilentZones(d, 100, 1).empty());
}

TEST(SilentZoneList, PanelSpacingAndMoves)
{
    // Two 600 ms pauses 10 s apart, each giving a 540 ms zone.
    TPeakData d = Peaks(2000);
    Fill(d, 307, 367, 0);
    Fill(d, 1306, 1366, 0);
    TSilentZoneList list;
    list.Update(d, 100);
    ASSERT_EQ(list.Zones().size(), 2u);
    EXPECT_EQ(list.Zones()[0].Start, 3060);
    EXPECT_EQ(list.Zones()[0].Duration(), 540);
    EXPECT_EQ(list.Zones()[1].Start, 13050);
    EXPECT_EQ(list.Zones()[1].Duration(), 540);

    // "Min:" 30 s: only the first is listed, though both are found.
    list.FillPanel(500, 30);
    ASSERT_EQ(list.PanelEntries().size(), 1u);
    EXPECT_EQ(list.PanelEntries()[0], list.Zones()[0]);
    EXPECT_EQ(list.ClosestPanelEntry(1000, 500, true), std::optional<int>(0));
    EXPECT_EQ(list.ClosestPanelEntry(5000, 500, true), std::nullopt);
    EXPECT_EQ(list.ClosestPanelEntry(20000, 500, false), std::optional<int>(0));
    EXPECT_EQ(list.ClosestPanelEntry(3060, 500, false), std::nullopt);

    list.FillPanel(500, 0);
    ASSERT_EQ(list.PanelEntries().size(), 2u);
    EXPECT_EQ(list.ClosestPanelEntry(5000, 500, true), std::optional<int>(1));
    list.FillPanel(541, 0);
    EXPECT_TRUE(list.PanelEntries().empty());

    EXPECT_EQ(list.ToolWindowEntries(500).size(), 2u);
    EXPECT_TRUE(list.ToolWindowEntries(600).empty());
    list.Clear();
    EXPECT_TRUE(list.Zones().empty());
}
