/*
 * Runs the editing commands (split, merge, delete, retime, tag and text edits, copying lines from
 * a second list) against a real document and checks the list they leave. Each list test fills a
 * host, calls a command with the host and a TUndoStacks, and compares the whole list as one
 * string, so an unwanted change to a neighbouring row also fails. The return value and UndoCount
 * show whether a step was made, and Undo and Redo must reproduce the earlier dumps exactly.
 * Refused calls must leave the stack as it was.
 */
#include "app/EditCommands.h"

#include "DocumentUndoHost.h"

#include <gtest/gtest.h>

using namespace orv;

namespace {

// The list alone; the view side of the host records nothing.
struct TListHost : test::TDocumentUndoHost {
    int Modified = 0;
    // Counts each OnModifiedSet signal of the document. It is declared after Modified so that the
    // counter exists before the handler can run and outlives the connection.
    TScopedConnection Counting = Doc.OnModifiedSet.Connect([this] { ++Modified; });

    void Add(int start, int stop, const char* text)
    {
        auto s = std::make_unique<TSubtitleRange>();
        s->Start = start;
        s->Stop = stop;
        s->Text = QString::fromUtf8(text);
        // Rows are placed by time, so the indexes used in the tests are sorted positions, not the
        // order of the Add calls.
        List.InsertSorted(std::move(s));
    }
    QString Dump() const
    {
        QStringList rows;
        for (int i = 0; i < List.Count(); ++i) {
            const TSubtitleRange* s = List.Subtitle(i);
            rows << QStringLiteral("%1-%2 %3").arg(s->Start).arg(s->Stop).arg(s->Text);
        }
        return rows.join(QStringLiteral("; "));
    }
};

} // namespace

TEST(EditCommandsTest, SplitWithOverlapUndoesExactlyTheCopy)
{
    TListHost h;
    TUndoStacks stacks;
    h.Add(1000, 5000, "A");
    h.Add(2000, 2500, "B");
    // A stops at 3000 - 120 = 2880 and its copy runs from 3000 to 5000. B lies between them, so
    // the copy lands at row 2, not directly after A, and Undo has to remove that row and leave B
    // alone.
    ASSERT_TRUE(SplitAtCursorCommand(h, stacks, 3000, 120));
    EXPECT_EQ(h.Dump(), QStringLiteral("1000-2880 A; 2000-2500 B; 3000-5000 A"));
    ASSERT_TRUE(stacks.Undo());
    EXPECT_EQ(h.Dump(), QStringLiteral("1000-5000 A; 2000-2500 B"));
    ASSERT_TRUE(stacks.Redo());
    EXPECT_EQ(h.Dump(), QStringLiteral("1000-2880 A; 2000-2500 B; 3000-5000 A"));
}

TEST(EditCommandsTest, SplitOutsideTheInsideDoesNothing)
{
    struct TCase {
        int Cursor;
        bool Splits;
    };
    // A cursor on the start or the stop is not inside. 1001 is the first one that splits, giving
    // 1000-1001 and 1001-5000 with a blank of 0.
    for (const TCase c : {TCase{1000, false}, TCase{999, false}, TCase{5000, false}, TCase{1001, true}}) {
        SCOPED_TRACE(c.Cursor);
        TListHost h;
        TUndoStacks stacks;
        h.Add(1000, 5000, "A");
        EXPECT_EQ(SplitAtCursorCommand(h, stacks, c.Cursor, 0), c.Splits);
        EXPECT_EQ(stacks.UndoCount(), c.Splits ? 1 : 0);
        for (int i = 0; i < h.List.Count(); ++i)
            EXPECT_LE(h.List.Items(i)->Start, h.List.Items(i)->Stop);
    }
}

TEST(EditCommandsTest, MergeNeedsTwoAndUndoRestoresOverlaps)
{
    TListHost h;
    TUndoStacks stacks;
    h.Add(1000, 6000, "Hello");
    h.Add(2000, 3000, "world");
    h.Add(2500, 2600, "inner");
    // One row is not enough to merge, so no step is made.
    EXPECT_FALSE(MergeCommand(h, stacks, TMergeCommand::Merge, {1}, -1));
    EXPECT_EQ(stacks.UndoCount(), 0);
    // The merged row keeps the later stop, 6000, although the last merged row ends at 3000. The
    // row at 2500 is not in the set and survives inside the merged time.
    ASSERT_TRUE(MergeCommand(h, stacks, TMergeCommand::MergeOnOneLine, {0, 1}, -1));
    EXPECT_EQ(h.Dump(), QStringLiteral("1000-6000 Hello world; 2500-2600 inner"));
    ASSERT_TRUE(stacks.Undo());
    EXPECT_EQ(h.Dump(), QStringLiteral("1000-6000 Hello; 2000-3000 world; 2500-2600 inner"));
    EXPECT_EQ(MergePositions(TMergeCommand::MergeWithPrevious, {0}, 3), std::vector<int>{});
    // The first row has no previous one and the last has no next one, so those calls give no
    // positions. For rows 2 and 1 the result is rows 0 and 1, in ascending order.
    EXPECT_EQ(MergePositions(TMergeCommand::MergeWithPrevious, {2, 1}, 3), (std::vector<int>{0, 1}));
    EXPECT_EQ(MergePositions(TMergeCommand::MergeWithNext, {2}, 3), std::vector<int>{});
}

TEST(EditCommandsTest, DeleteSetTimeAndShift)
{
    TListHost h;
    TUndoStacks stacks;
    h.Add(1000, 2000, "a");
    h.Add(1500, 1600, "b");
    h.Add(3000, 4000, "c");
    // The positions are unsorted and 2 comes twice; rows 0 and 2 must still go once each, leaving
    // only b.
    ASSERT_TRUE(DeleteSubtitlesCommand(h, stacks, {2, 0, 2}));
    EXPECT_EQ(h.Dump(), QStringLiteral("1500-1600 b"));
    stacks.Undo();
    EXPECT_EQ(h.Dump(), QStringLiteral("1000-2000 a; 1500-1600 b; 3000-4000 c"));
    // 99 ms is refused and 100 ms accepted. The accepted change moves a from row 0 to row 2, and
    // Undo must bring it back to row 0.
    EXPECT_FALSE(SetSubtitleTimeCommand(h, stacks, 0, 5000, 5099));
    ASSERT_TRUE(SetSubtitleTimeCommand(h, stacks, 0, 5000, 5100));
    EXPECT_EQ(h.Dump(), QStringLiteral("1500-1600 b; 3000-4000 c; 5000-5100 a"));
    stacks.Undo();
    EXPECT_EQ(h.Dump(), QStringLiteral("1000-2000 a; 1500-1600 b; 3000-4000 c"));
    EXPECT_FALSE(ShiftCommand(h, stacks, 1, 100, true)) << "start would reach the stop";
    // With false the stop moves instead of the start: 4000 - 100 = 3900.
    ASSERT_TRUE(ShiftCommand(h, stacks, 2, -100, false));
    EXPECT_EQ(h.List.Items(2)->Stop, 3900);
    EXPECT_FALSE(DeleteSubtitleAtCursorCommand(h, stacks, 9000));
    EXPECT_GT(h.Modified, 0);
}

TEST(EditCommandsTest, TagsOnSeveralRowsAreOneUndoStep)
{
    TListHost h;
    TUndoStacks stacks;
    h.Add(1000, 2000, "A");
    h.Add(3000, 4000, "B");
    h.Add(5000, 6000, "C");
    const TTagPair italic{QStringLiteral("<i>"), QStringLiteral("</i>")};
    ASSERT_TRUE(WrapSubtitlesCommand(h, stacks, {0, 2}, italic));
    EXPECT_EQ(h.Dump(), QStringLiteral("1000-2000 <i>A</i>; 3000-4000 B; 5000-6000 <i>C</i>"));
    EXPECT_EQ(stacks.UndoCount(), 1);
    // Only a lower bound: one undo step may signal the document more than once.
    EXPECT_GE(h.Modified, 1);
    // Twice wraps twice.
    ASSERT_TRUE(WrapSubtitlesCommand(h, stacks, {0}, italic));
    EXPECT_EQ(h.List.Subtitle(0)->Text, QStringLiteral("<i><i>A</i></i>"));
    ASSERT_TRUE(stacks.Undo());
    ASSERT_TRUE(stacks.Undo());
    EXPECT_EQ(h.Dump(), QStringLiteral("1000-2000 A; 3000-4000 B; 5000-6000 C"));
    // Redo replays the first wrap alone, so A has one pair of tags and not two.
    ASSERT_TRUE(stacks.Redo());
    EXPECT_EQ(h.Dump(), QStringLiteral("1000-2000 <i>A</i>; 3000-4000 B; 5000-6000 <i>C</i>"));
}

TEST(EditCommandsTest, StripTagsChangesOnlyTaggedRows)
{
    TListHost h;
    TUndoStacks stacks;
    h.Add(1000, 2000, "<i>A</i> {\\b1}b");
    h.Add(3000, 4000, "plain");
    // Both tag styles go, while the space between them stays. One changed row is enough for a true
    // result.
    ASSERT_TRUE(StripTagsCommand(h, stacks, {0, 1}));
    EXPECT_EQ(h.Dump(), QStringLiteral("1000-2000 A b; 3000-4000 plain"));
    EXPECT_EQ(stacks.UndoCount(), 1);
    // Nothing left to strip: no undo step, no modified mark.
    const int modified = h.Modified;
    EXPECT_FALSE(StripTagsCommand(h, stacks, {0, 1}));
    EXPECT_FALSE(StripTagsCommand(h, stacks, {}));
    EXPECT_EQ(stacks.UndoCount(), 1);
    EXPECT_EQ(h.Modified, modified);
    ASSERT_TRUE(stacks.Undo());
    EXPECT_EQ(h.List.Subtitle(0)->Text, QStringLiteral("<i>A</i> {\\b1}b"));
}

TEST(EditCommandsTest, TextEditsOutsideTheListChangeNothing)
{
    TListHost h;
    TUndoStacks stacks;
    h.Add(1000, 2000, "A");
    // Row 0 exists and row 1 does not. The dump below must still show a bare A, so the valid part
    // of a request may not be applied before the throw; the same goes for the edits to rows 0 and
    // 5.
    EXPECT_THROW(WrapSubtitlesCommand(h, stacks, {0, 1}, {QStringLiteral("<b>"), QStringLiteral("</b>")}),
                 std::out_of_range);
    EXPECT_THROW(TextEditsCommand(h, stacks, {{0, QStringLiteral("A"), QStringLiteral("x")}, {5, {}, QStringLiteral("y")}}),
                 std::out_of_range);
    EXPECT_EQ(h.Dump(), QStringLiteral("1000-2000 A"));
    EXPECT_EQ(stacks.UndoCount(), 0);
}

TEST(EditCommandsTest, CreateFromVOAddsTheRunAsOneStep)
{
    TListHost h;
    TUndoStacks stacks;
    h.Add(500, 800, "mine");
    TListHost vo;
    vo.Add(1000, 1900, "v0");
    vo.Add(2000, 2900, "v1");
    vo.Add(3000, 3900, "v2");
    vo.Add(5000, 5900, "v3");
    // A gap at either end adds nothing.
    EXPECT_FALSE(CreateFromVOCommand(h, stacks, vo.List, 1500, 4500));
    // 950 lies before v0 starts at 1000. In the call above, 4500 falls between v2, which ends at
    // 3900, and v3, which starts at 5000.
    EXPECT_FALSE(CreateFromVOCommand(h, stacks, vo.List, 950, 2500));
    EXPECT_EQ(stacks.UndoCount(), 0);
    EXPECT_EQ(h.List.Count(), 1);

    // 1500 is inside v0 and 3100 inside v2. The lines are copied with their full times, not cut to
    // the selection.
    ASSERT_TRUE(CreateFromVOCommand(h, stacks, vo.List, 1500, 3100));
    EXPECT_EQ(h.Dump(), QStringLiteral("500-800 mine; 1000-1900 v0; 2000-2900 v1; 3000-3900 v2"));
    EXPECT_EQ(stacks.UndoCount(), 1);
    // The cursor alone (empty selection): the one line under it.
    ASSERT_TRUE(CreateFromVOCommand(h, stacks, vo.List, 5500, 5500));
    EXPECT_EQ(h.List.Count(), 5);
    ASSERT_TRUE(stacks.Undo());
    ASSERT_TRUE(stacks.Undo());
    EXPECT_EQ(h.Dump(), QStringLiteral("500-800 mine"));
    EXPECT_EQ(vo.List.Count(), 4);
}
