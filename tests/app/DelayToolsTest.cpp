// The delay and frame-rate tools over a list: what each command moves, that
// it is one undo step and that Undo puts every time back, including when the
// shift re-orders the list; the documented examples; the rate menu.
#include "app/DelayTools.h"

#include "DocumentUndoHost.h"

#include <gtest/gtest.h>

using namespace orv;

namespace {

// Rows are lettered in creation order and Dump prints them by list position, so a shift that
// re-orders the list shows as letters changing places. The icon suffix appears only when IconIndex
// is not 0.
struct TListHost : test::TDocumentUndoHost {
    TListHost(std::initializer_list<std::pair<int, int>> times)
    {
        char name = 'A';
        for (const auto& [start, stop] : times) {
            auto s = std::make_unique<TSubtitleRange>();
            s->Start = start;
            s->Stop = stop;
            s->Text = QString(QChar(name++));
            List.Append(std::move(s));
        }
    }
    QString Dump() const
    {
        QStringList rows;
        for (int i = 0; i < List.Count(); ++i) {
            const TSubtitleRange* s = List.Subtitle(i);
            rows << QStringLiteral("%1 %2-%3").arg(s->Text).arg(s->Start).arg(s->Stop)
                        + (s->IconIndex ? QStringLiteral(" i%1").arg(s->IconIndex) : QString());
        }
        return rows.join(QStringLiteral("; "));
    }
};

} // namespace

TEST(DelayTools, DialogTargetsAndOneStep)
{
    EXPECT_EQ(DelayTargets(4, daAllSubtitles, {}, -1), (std::vector<int>{0, 1, 2, 3}));
    // The result is ascending, the second 3 is dropped, and so is 9, because a list of 4 ends at
    // row 3.
    EXPECT_EQ(DelayTargets(4, daSelectedSubtitles, {3, 1, 3, 9}, 0), (std::vector<int>{1, 3}));
    // From the focused row 2 to the end; the selected row 0 is ignored. With no focused row (-1)
    // nothing is targeted.
    EXPECT_EQ(DelayTargets(4, daFromFocused, {0}, 2), (std::vector<int>{2, 3}));
    EXPECT_TRUE(DelayTargets(4, daFromFocused, {0}, -1).empty());

    TListHost h{{1000, 2000}, {3000, 4000}, {5000, 6000}};
    TUndoStacks stacks;
    const QString before = h.Dump();
    ASSERT_TRUE(DelayCommand(h, stacks, 1000, skStartAndStop, DelayTargets(3, daAllSubtitles, {}, -1)));
    EXPECT_EQ(h.Dump(), QStringLiteral("A 2000-3000; B 4000-5000; C 6000-7000"));
    EXPECT_EQ(stacks.UndoCount(), 1);
    stacks.Undo();
    EXPECT_EQ(h.Dump(), before);
    // No targets, no step. The count is 0 because the Undo above already took the first step off
    // the stack.
    EXPECT_FALSE(DelayCommand(h, stacks, 1000, skStartAndStop, {}));
    EXPECT_EQ(stacks.UndoCount(), 0);
}

TEST(DelayTools, StepsShortenThePreviousOneOnlyWhereThatKeepsIt)
{
    struct TCase {
        const char* Name;
        std::pair<int, int> Q, P;
        int Delay;
        const char* After;
    };
    const TCase cases[] = {
        // P starts 50 ms after Q ends: Q ends 100 before P's new start.
        {"-100 with a blank of 100", {1000, 2000}, {2050, 3000}, -100, "A 1000-1850; B 1950-2900 i2"},
        {"far enough: Q stays", {1000, 2000}, {2500, 3000}, -100, "A 1000-2000; B 2400-2900 i2"},
        // Q [900, 1000] would end at 750, before its start: it stays.
        {"the shortening would invert Q", {900, 1000}, {1050, 1200}, -200, "B 850-1000 i2; A 900-1000"},
        {"a forward step never shortens", {1000, 2000}, {2050, 3000}, 50, "A 1000-2000; B 2100-3050 i3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TListHost h{c.Q, c.P};
        TUndoStacks stacks;
        const QString before = h.Dump();
        // The icon follows the direction: 2 for a negative delay, 3 for a positive one. The last
        // argument is the blank to keep. In the first case P starts at 2050 - 100 = 1950, so Q
        // must stop at 1950 - 100 = 1850.
        ASSERT_TRUE(ShiftFromCurrent(h, stacks, 1, c.Delay, true, c.Delay < 0 ? 2 : 3, 100));
        EXPECT_EQ(h.Dump(), QLatin1String(c.After));
        EXPECT_EQ(stacks.UndoCount(), 1);
        stacks.Undo();
        EXPECT_EQ(h.Dump(), before);
        // In the third case the step also swaps the two rows, so Undo and Redo must still reach
        // the right subtitles.
        stacks.Redo();
        EXPECT_EQ(h.Dump(), QLatin1String(c.After));
    }
    TListHost none{{1000, 2000}};
    TUndoStacks stacks;
    EXPECT_FALSE(ShiftFromCurrent(none, stacks, -1, 100, true, 3, 100));
}

TEST(DelayTools, ShiftToTheCursor)
{
    TRecordingMessageSink messages;
    {
        // 30 ms after Q's end: the cursor goes to the end of the blank and
        // P starts there, with icon 1.
        TListHost h{{1000, 2000}, {3000, 4000}, {5000, 6000}};
        TUndoStacks stacks;
        // P moves by 2100 - 3000 = -900, and C behind it moves by the same amount, from 5000 to
        // 4100.
        const TShiftToCursorResult r = ShiftToCursorCommand(h, stacks, messages, 1, 2030, 100);
        EXPECT_TRUE(r.Shifted);
        EXPECT_EQ(r.Cursor, 2100);
        EXPECT_EQ(h.Dump(), QStringLiteral("A 1000-2000; B 2100-3100 i1; C 4100-5100"));
        EXPECT_EQ(stacks.UndoCount(), 1);
    }
    {
        // Inside Q beyond its first 100 ms: Q ends 100 before the cursor
        // (its own step), then the shift.
        TListHost h{{1000, 2000}, {3000, 4000}};
        TUndoStacks stacks;
        // Q's stop becomes 1500 - 100 = 1400 and P moves by -1500. These are two steps, hence the
        // two Undo calls below.
        ASSERT_TRUE(ShiftToCursorCommand(h, stacks, messages, 1, 1500, 100).Shifted);
        EXPECT_EQ(h.Dump(), QStringLiteral("A 1000-1400; B 1500-2500 i1"));
        EXPECT_EQ(stacks.UndoCount(), 2);
        stacks.Undo();
        stacks.Undo();
        EXPECT_EQ(h.Dump(), QStringLiteral("A 1000-2000; B 3000-4000"));
    }
    {
        // Too near Q's start: nothing.
        TListHost h{{1000, 2000}, {3000, 4000}};
        TUndoStacks stacks;
        // A stop 100 before the cursor would be 950, ahead of Q's start at 1000.
        EXPECT_FALSE(ShiftToCursorCommand(h, stacks, messages, 1, 1050, 100).Shifted);
        EXPECT_EQ(stacks.UndoCount(), 0);
    }
    {
        // The cursor before Q: P moves ahead of Q; Undo must put both back
        // where they were, whatever order the shift left.
        TListHost h{{1000, 2000}, {3000, 4000}, {6000, 7000}};
        TUndoStacks stacks;
        // P moves by 500 - 3000 = -2500, which takes C from 6000 to 3500. Q keeps its times and
        // the rows end up in start order.
        ASSERT_TRUE(ShiftToCursorCommand(h, stacks, messages, 1, 500, 100).Shifted);
        EXPECT_EQ(h.Dump(), QStringLiteral("B 500-1500 i1; A 1000-2000; C 3500-4500"));
        stacks.Undo();
        EXPECT_EQ(h.Dump(), QStringLiteral("A 1000-2000; B 3000-4000; C 6000-7000"));
    }
    EXPECT_TRUE(messages.Messages.isEmpty());
    EXPECT_EQ(CursorAfterSmartShift(2100, 750), 1350);
    // 500 - 750 would be negative, so the result is held at 1.
    EXPECT_EQ(CursorAfterSmartShift(500, 750), 1);
}

TEST(DelayTools, FrameRateConversionIsOneStep)
{
    TListHost h{{10000, 12000}, {20000, 21000}};
    TUndoStacks stacks;
    const double cinema = 24000.0 / 1001.0;
    // Times are scaled by old rate / new rate, here about 0.95904, and rounded to whole
    // milliseconds: 20000 gives 19180.8, so 19181.
    ASSERT_TRUE(ChangeFpsCommand(h, stacks, cinema, 25, false, 120));
    EXPECT_EQ(h.Dump(), QStringLiteral("A 9590-11508; B 19181-20140"));
    stacks.Undo();
    // With true only the start is scaled and the duration is kept: A starts at 9590 and stops at
    // 9590 + 2000 = 11590.
    ASSERT_TRUE(ChangeFpsCommand(h, stacks, cinema, 25, true, 120));
    EXPECT_EQ(h.Dump(), QStringLiteral("A 9590-11590; B 19181-20181"));
    stacks.Undo();
    // The factor is now about 1.04271, so times grow: 10000 becomes 10427. Each conversion starts
    // from the original times because the one before was undone, which also keeps the count at 1.
    ASSERT_TRUE(ChangeFpsCommand(h, stacks, 25, cinema, false, 120));
    EXPECT_EQ(h.Dump(), QStringLiteral("A 10427-12512; B 20854-21897"));
    EXPECT_EQ(stacks.UndoCount(), 1);
    stacks.Undo();
    EXPECT_EQ(h.Dump(), QStringLiteral("A 10000-12000; B 20000-21000"));
    TListHost empty{};
    EXPECT_FALSE(ChangeFpsCommand(empty, stacks, 25, cinema, false, 120));
}

TEST(DelayTools, OnlyConversionsToTheVideosRate)
{
    struct TCase {
        const char* Rate;
        QStringList Items;
    };
    // Both spellings of a rate must give the same items, whatever the case of the unit or the
    // fraction in brackets. 24 and 23.976 are told apart, and 30 does not pass for 29.970. The
    // comparison includes the order of the items.
    const TCase cases[] = {
        {"23.976 (24000/1001) FPS", {"ChangeFpsPalToCinema", "ChangeFpsNtscToCinema"}},
        {"23.976 fps", {"ChangeFpsPalToCinema", "ChangeFpsNtscToCinema"}},
        {"24 fps", {"ChangeFpsPalToTrueCinema"}},
        {"25.000 FPS", {"ChangeFpsCinemaToPal", "ChangeFpsTrueCinemaToPal", "ChangeFpsNtscToPal"}},
        {"25 fps", {"ChangeFpsCinemaToPal", "ChangeFpsTrueCinemaToPal", "ChangeFpsNtscToPal"}},
        {"29.970 (30000/1001) FPS", {"ChangeFpsCinemaToNtsc", "ChangeFpsPalToNtsc"}},
        {"30 fps", {}},
        {"", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rate);
        EXPECT_EQ(EnabledFpsItems(QString::fromLatin1(c.Rate)), c.Items);
    }
}
