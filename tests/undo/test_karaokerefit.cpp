// Karaoke syllables follow every change of their subtitle's times: the
// boundaries stay inside the subtitle and in order, the tags add up to its
// duration, and the undo of the time change gives both back exactly.
#include "RecordingHost.h"
#include "undo/KaraokeText.h"
#include "undo/UndoableSubTask.h"

#include <gtest/gtest.h>

using namespace orv;
using orv::test::TRecordingHost;

namespace {

const char* const KText = "{\\k30}a{\\k30}b{\\k40}c";
const QList<int> KTimes = {1300, 1600};

// A host with one karaoke subtitle [1000, 2000] (three syllables of 300, 300
// and 400 ms) and a plain one after it.
struct TFixture {
    TRecordingHost Host{{{1000, 2000, KText}, {8000, 9000, "plain"}}};
    TFixture() { Host.List.Items(0)->KaraokeTimes = KTimes; }
    TSubtitleRange& Karaoke() { return *Host.List.Subtitle(Host.List.IndexOf(FKaraoke)); }
    const TRange* FKaraoke = Host.List.Items(0);
};

// Boundaries ascending and inside, one tag per syllable, none negative, and
// the tags' sum the duration to the nearest centisecond.
void ExpectFitted(const TSubtitleRange& s)
{
    SCOPED_TRACE(s.Text.toStdString());
    for (qsizetype i = 0; i < s.KaraokeTimes.size(); ++i) {
        EXPECT_GE(s.KaraokeTimes[i], i > 0 ? s.KaraokeTimes[i - 1] : s.Start);
        EXPECT_LE(s.KaraokeTimes[i], s.Stop);
    }
    QStringList pieces;
    QList<int> durations;
    SplitKaraokeText(s.Text, pieces, durations);
    ASSERT_EQ(durations.size(), s.KaraokeTimes.size() + 1);
    int64_t sum = 0;
    for (const int d : durations) {
        EXPECT_GE(d, 0);
        sum += d;
    }
    EXPECT_LE(std::abs(10 * sum - (int64_t(s.Stop) - s.Start)), 5);
}

} // namespace

TEST(KaraokeRefit, SetTimeScalesTheSyllablesAndUndoRestoresThem)
{
    struct TCase {
        const char* Name;
        int Start, Stop;
        QList<int> Times;
        const char* Text;
    };
    const TCase cases[] = {
        {"stop edge shorter", 1000, 1500, {1150, 1300}, "{\\k15}a{\\k15}b{\\k20}c"},
        {"stop edge longer", 1000, 3000, {1600, 2200}, "{\\k60}a{\\k60}b{\\k80}c"},
        {"start edge later", 1500, 2000, {1650, 1800}, "{\\k15}a{\\k15}b{\\k20}c"},
        {"start edge earlier", 0, 2000, {600, 1200}, "{\\k60}a{\\k60}b{\\k80}c"},
        {"moved whole", 5000, 6000, {5300, 5600}, KText},
        // 99.9 and 199.8 ms round to 100 and 200; the last syllable ends at
        // the stop.
        {"odd length", 1000, 1333, {1100, 1200}, "{\\k10}a{\\k10}b{\\k13}c"},
        // A subtitle squeezed to nothing keeps its syllables, all empty.
        {"zero length", 1700, 1700, {1700, 1700}, "{\\k0}a{\\k0}b{\\k0}c"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        TUndoableSetTimeTask task(f.Host, 0, 1000, 2000, c.Start, c.Stop);
        task.Apply();
        EXPECT_EQ(f.Karaoke().KaraokeTimes, c.Times);
        EXPECT_EQ(f.Karaoke().Text, QString::fromUtf8(c.Text));
        ExpectFitted(f.Karaoke());
        task.Revert();
        EXPECT_EQ(f.Karaoke().Start, 1000);
        EXPECT_EQ(f.Karaoke().KaraokeTimes, KTimes);
        EXPECT_EQ(f.Karaoke().Text, QString::fromUtf8(KText));
        task.Apply();
        EXPECT_EQ(f.Karaoke().KaraokeTimes, c.Times);
    }
}

TEST(KaraokeRefit, AfterADragTheSubtitleHasItsTimesButNotYetItsSyllables)
{
    TFixture f;
    // The edge was dragged from 2000 to 1500; the task records the old times.
    f.Karaoke().Stop = 1500;
    TUndoableSetTimeTask task(f.Host, 0, 1000, 2000, 1000, 1500);
    task.Apply();
    EXPECT_EQ(f.Karaoke().KaraokeTimes, (QList<int>{1150, 1300}));
    task.Revert();
    EXPECT_EQ(f.Karaoke().Stop, 2000);
    EXPECT_EQ(f.Karaoke().KaraokeTimes, KTimes);
}

TEST(KaraokeRefit, ShiftsOfOneEdgeRefitEverySubtitleTheyMoveAndUndoExactly)
{
    struct TCase {
        int Delay;
        TShiftKind Kind;
        int Start, Stop;
        QList<int> Times;
    };
    const TCase cases[] = {
        {200, skStartOnly, 1200, 2000, {1440, 1680}},
        {-500, skStopOnly, 1000, 1500, {1150, 1300}},
        {700, skStopOnly, 1000, 2700, {1510, 2020}},
        // Past the other edge: the subtitle stops at it, its syllables empty.
        {5000, skStartOnly, 2000, 2000, {2000, 2000}},
        {1000, skStartAndStop, 2000, 3000, {2300, 2600}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Delay);
        TFixture f;
        f.Host.Selected = f.Host.List.Items(0);
        auto task = std::make_unique<TUndoableDelayTask>(f.Host, c.Delay, c.Kind);
        task->SetCapacity(2);
        task->AddIndex(0);
        task->AddIndex(1);
        task->Apply();
        EXPECT_EQ(f.Karaoke().Start, c.Start);
        EXPECT_EQ(f.Karaoke().Stop, c.Stop);
        EXPECT_EQ(f.Karaoke().KaraokeTimes, c.Times);
        ExpectFitted(f.Karaoke());
        task->Revert();
        EXPECT_EQ(f.Host.Snapshot(), std::string("1000-2000:") + KText + "|8000-9000:plain|");
        EXPECT_EQ(f.Karaoke().KaraokeTimes, KTimes);
    }
}

TEST(KaraokeRefit, MultiChangeOfTimesRecordsTheRefitForUndoAndRedo)
{
    TFixture f;
    TUndoableMultiChangeTask task(f.Host);
    TChangeSubData& times = task.AddChange(std::make_unique<TChangeSubData>(0));
    times.SetOldStart(1000);
    times.NewStart = 1500;
    // A text given with the times gets its numbers from the new boundaries.
    TChangeSubData& both = task.AddChange(std::make_unique<TChangeSubData>(1));
    both.SetOldStop(9000);
    both.NewStop = 8500;
    both.SetOldText(QStringLiteral("plain"));
    both.NewText = QStringLiteral("{\\k50}x{\\k50}y");
    f.Host.List.Items(1)->KaraokeTimes = {8500};
    task.Apply();
    EXPECT_EQ(f.Karaoke().KaraokeTimes, (QList<int>{1650, 1800}));
    EXPECT_EQ(f.Karaoke().Text, QStringLiteral("{\\k15}a{\\k15}b{\\k20}c"));
    EXPECT_EQ(f.Host.List.Subtitle(1)->KaraokeTimes, (QList<int>{8250}));
    EXPECT_EQ(f.Host.List.Subtitle(1)->Text, QStringLiteral("{\\k25}x{\\k25}y"));
    task.Revert();
    EXPECT_EQ(f.Host.Snapshot(), std::string("1000-2000:") + KText + "|8000-9000:plain|");
    EXPECT_EQ(f.Karaoke().KaraokeTimes, KTimes);
    EXPECT_EQ(f.Host.List.Subtitle(1)->KaraokeTimes, (QList<int>{8500}));
    task.Apply();
    EXPECT_EQ(f.Karaoke().KaraokeTimes, (QList<int>{1650, 1800}));
    EXPECT_EQ(f.Host.List.Subtitle(1)->Text, QStringLiteral("{\\k25}x{\\k25}y"));
}

TEST(KaraokeRefit, SplitCutsTheSyllablesAtThePartsEdges)
{
    TFixture f;
    TUndoableSplitTask task(f.Host, 0, 1000, 2000, 1450, 0);
    task.Apply();
    const TSubtitleRange& first = *f.Host.List.Subtitle(task.FirstIndex());
    const TSubtitleRange& second = *f.Host.List.Subtitle(task.SecondIndex());
    EXPECT_EQ(first.KaraokeTimes, (QList<int>{1300, 1449}));
    EXPECT_EQ(first.Text, QStringLiteral("{\\k30}a{\\k15}b{\\k0}c"));
    EXPECT_EQ(second.KaraokeTimes, (QList<int>{1450, 1600}));
    EXPECT_EQ(second.Text, QStringLiteral("{\\k0}a{\\k15}b{\\k40}c"));
    ExpectFitted(first);
    ExpectFitted(second);
    task.Revert();
    EXPECT_EQ(f.Host.Snapshot(), std::string("1000-2000:") + KText + "|8000-9000:plain|");
    EXPECT_EQ(f.Karaoke().KaraokeTimes, KTimes);
}

TEST(KaraokeRefit, BoundariesAlreadyOutsideComeInside)
{
    // Out of order and past both edges: clamped into the old range first.
    EXPECT_EQ(ScaleKaraokeTimes({2500, 900, 1500}, 1000, 2000, 0, 500), (QList<int>{0, 250, 500}));
    // Saturated times do not overflow.
    EXPECT_EQ(ScaleKaraokeTimes({INT_MAX - 1}, INT_MIN, INT_MAX, 0, 10), (QList<int>{10}));
}

TEST(KaraokeRefit, MergeKeepsEveryPartsSyllablesInPlace)
{
    TRecordingHost host({{1000, 2000, KText}, {2500, 3000, "{\\k50}d"}});
    host.List.Items(0)->KaraokeTimes = KTimes;
    auto task = std::make_unique<TUndoableMergeTask>(host, mkNormal, -1);
    task->SetCapacity(2);
    task->AddIndex(0);
    task->AddIndex(1);
    task->Apply();
    const TSubtitleRange& merged = *host.List.Subtitle(task->MergedIndex());
    // The gap before the second part lengthens the syllable before it.
    EXPECT_EQ(merged.KaraokeTimes, (QList<int>{1300, 1600, 2500}));
    EXPECT_EQ(merged.Text, QStringLiteral("{\\k30}a{\\k30}b{\\k90}c\r\n{\\k50}d"));
    ExpectFitted(merged);
    task->Revert();
    EXPECT_EQ(host.Snapshot(), std::string("1000-2000:") + KText + "|2500-3000:{\\k50}d|");
    EXPECT_EQ(host.List.Items(0)->KaraokeTimes, KTimes);
}
