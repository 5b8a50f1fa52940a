/*
 * Checks karaoke timing, which is held twice in a subtitle: as {\k} tags in the text, in
 * hundredths of a second, and as KaraokeTimes, the absolute boundaries between syllables in
 * milliseconds. The tests create both from plain text, move boundaries and expect the tags to be
 * rewritten to match, then undo and compare text and times together. For n syllables there are n -
 * 1 boundaries, since the first starts with the subtitle and the last ends with it. Calls that
 * change nothing must return false and add no step.
 */
#include "app/Karaoke.h"

#include "DocumentUndoHost.h"

#include <gtest/gtest.h>

using namespace orv;

namespace {

struct THost : test::TDocumentUndoHost {
    TSubtitleRange& Add(int start, int stop, const QString& text, QList<int> times = {})
    {
        auto s = std::make_unique<TSubtitleRange>();
        s->Start = start;
        s->Stop = stop;
        s->Text = text;
        s->KaraokeTimes = times;
        // Taken before the move empties s. The subtitle itself stays at the same address, so tests
        // can hold the reference while commands edit it.
        TSubtitleRange& r = *s;
        List.InsertSorted(std::move(s));
        return r;
    }
    TSubtitleRange& At(int i) { return *List.Subtitle(i); }
};

QString Times(const QList<int>& t)
{
    QStringList s;
    for (int v : t)
        s << QString::number(v);
    return s.join(u',');
}

} // namespace

TEST(Karaoke, SplitSyllables)
{
    // The slash only separates and is dropped, while a space ends a syllable and stays in it. A
    // line break does the same, and empty text gives no syllables at all.
    EXPECT_EQ(SplitKaraokeSyllables(u"su/per star"), QStringList({"su", "per ", "star"}));
    EXPECT_EQ(SplitKaraokeSyllables(u"ab\r\ncd "), QStringList({"ab\r\n", "cd ", ""}));
    EXPECT_TRUE(SplitKaraokeSyllables(u"").isEmpty());
}

TEST(Karaoke, CreateShares)
{
    struct TCase {
        int Start, Stop;
        const char16_t* Text;
        const char16_t* Expected;
        const char* Bounds;
    };
    // Time is shared by character count, spaces included. In the first case "ab " has 3 of 5
    // characters, so 60 cs, and "cd" has 40. Boundaries are absolute: su/per starts at 1000, so
    // its boundary is 1000 + 2/5 of 1000 = 1400. In the last case the third boundary would be 30
    // and is held at the stop, 25.
    const TCase cases[] = {
        {0, 1000, u"ab cd", u"{\\k60}ab {\\k40}cd", "600"},
        {1000, 2000, u"su/per", u"{\\k40}su{\\k60}per", "1400"},
        // A trailing space leaves an empty last syllable of 0.
        {0, 1000, u"ab ", u"{\\k100}ab {\\k0}", "1000"},
        // Line breaks stay in their syllable and do not count.
        {0, 400, u"ab\r\ncd", u"{\\k20}ab\r\n{\\k20}cd", "200"},
        // 2.5 cs each rounds to 2 (halves to even), never away from zero.
        {0, 100, u"a/b/c/d", u"{\\k2}a{\\k2}b{\\k2}c{\\k2}d", "20,40,60"},
        // Four syllables of 0.625 cs round up past the stop: the
        // boundaries stay inside the subtitle.
        {0, 25, u"a/b/c/d", u"{\\k1}a{\\k1}b{\\k1}c{\\k1}d", "10,20,25"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Text).toStdString());
        TSubtitleRange s;
        s.Start = c.Start;
        s.Stop = c.Stop;
        s.Text = QString::fromUtf16(c.Text);
        ASSERT_TRUE(CreateKaraoke(s));
        EXPECT_EQ(s.Text, QString::fromUtf16(c.Expected));
        EXPECT_EQ(Times(s.KaraokeTimes), QString::fromLatin1(c.Bounds));
    }
}

TEST(Karaoke, TextWithoutCountableCharacterIsLeftAlone)
{
    THost h;
    // The preset boundary 500 shows that a skipped row keeps its old times too.
    h.Add(0, 1000, QStringLiteral("/\r\n//"), {500});
    h.Add(2000, 3000, QStringLiteral("ab cd"));
    TUndoStacks stacks;
    // True because row 1 can be converted, even though row 0 is skipped.
    ASSERT_TRUE(CreateKaraokeCommand(h, stacks, {0, 1}));
    EXPECT_EQ(h.At(0).Text, QStringLiteral("/\r\n//"));
    EXPECT_EQ(Times(h.At(0).KaraokeTimes), QStringLiteral("500"));
    EXPECT_EQ(h.At(1).Text, QStringLiteral("{\\k60}ab {\\k40}cd"));
    // Only that row alone: no step at all.
    TUndoStacks alone;
    EXPECT_FALSE(CreateKaraokeCommand(h, alone, {0}));
    EXPECT_FALSE(alone.CanUndo());
}

TEST(Karaoke, CreateAndClearAreOneStepEach)
{
    THost h;
    h.Add(0, 1000, QStringLiteral("ab cd"));
    h.Add(2000, 3000, QStringLiteral("su/per"));
    TUndoStacks stacks;
    ASSERT_TRUE(CreateKaraokeCommand(h, stacks, {0, 1}));
    ASSERT_TRUE(ClearKaraokeCommand(h, stacks, {0, 1}));
    EXPECT_EQ(h.At(0).Text, QStringLiteral("ab cd"));
    // Clearing removes the tags but does not bring back the slash that creation dropped.
    EXPECT_EQ(h.At(1).Text, QStringLiteral("super"));
    EXPECT_TRUE(h.At(0).KaraokeTimes.isEmpty());
    ASSERT_TRUE(stacks.Undo());
    EXPECT_EQ(h.At(1).Text, QStringLiteral("{\\k40}su{\\k60}per"));
    // Boundaries are absolute: 2000 + 400. Undo has to restore them along with the text.
    EXPECT_EQ(Times(h.At(1).KaraokeTimes), QStringLiteral("2400"));
    ASSERT_TRUE(stacks.Undo());
    EXPECT_EQ(h.At(0).Text, QStringLiteral("ab cd"));
    EXPECT_TRUE(h.At(0).KaraokeTimes.isEmpty());
    EXPECT_FALSE(stacks.CanUndo());
    EXPECT_FALSE(CreateKaraokeCommand(h, stacks, {}));
}

TEST(Karaoke, MovedBoundaryRewritesTagsAndUndoesBoth)
{
    for (const int boundary : {0, -1}) {
        SCOPED_TRACE(boundary);
        THost h;
        // The boundary already stands at 655 when the command is called; 600 is passed as its time
        // before the move. The second syllable lasts 34.5 cs and becomes 34, as halves go to the
        // even number.
        TSubtitleRange& s = h.Add(0, 1000, QStringLiteral("{\\k60}ab {\\k40}cd"), {655});
        TUndoStacks stacks;
        ASSERT_TRUE(KaraokeChangedCommand(h, stacks, 0, boundary, 600));
        EXPECT_EQ(s.Text, QStringLiteral("{\\k66}ab {\\k34}cd")); // 65.5 -> 66
        ASSERT_TRUE(stacks.Undo());
        EXPECT_EQ(s.Text, QStringLiteral("{\\k60}ab {\\k40}cd"));
        // With the moved boundary known, its old time comes back; with -1
        // the boundaries as they were at the call.
        EXPECT_EQ(Times(s.KaraokeTimes), boundary == 0 ? QStringLiteral("600") : QStringLiteral("655"));
        ASSERT_TRUE(stacks.Redo());
        EXPECT_EQ(Times(s.KaraokeTimes), QStringLiteral("655"));
    }
}

TEST(Karaoke, MovedBoundaryWithoutTextChangeMakesNoStep)
{
    THost h;
    // Rounds to the same numbers; and a tag count that does not match.
    h.Add(0, 1000, QStringLiteral("{\\k60}ab {\\k40}cd"), {602});
    // One boundary means two syllables, but the text has a single tag, so the tags cannot be
    // matched and the text stays. In row 0, 60.2 and 39.8 cs round to the 60 and 40 already there.
    h.Add(2000, 3000, QStringLiteral("{\\k60}ab"), {2500});
    TUndoStacks stacks;
    EXPECT_FALSE(KaraokeChangedCommand(h, stacks, 0, 0, 600));
    EXPECT_FALSE(KaraokeChangedCommand(h, stacks, 1, 0, 2600));
    EXPECT_FALSE(stacks.CanUndo());
    EXPECT_EQ(h.At(1).Text, QStringLiteral("{\\k60}ab"));
}

TEST(Karaoke, BoundariesOutsideOrDisorderedNeverInvertASyllable)
{
    THost h;
    // The boundaries are out of order and the second is -100, before the subtitle starts.
    TSubtitleRange& s = h.Add(0, 1000, QStringLiteral("{\\k30}a{\\k30}b{\\k40}c"), {700, 300 - 400});
    TUndoStacks stacks;
    // -100 is raised to the start, 0, and the two are sorted, giving 0 and 700. The syllables then
    // last 0, 70 and 30 cs, which still adds up to the full second.
    ASSERT_TRUE(KaraokeChangedCommand(h, stacks, 0, -1, 0));
    EXPECT_EQ(Times(s.KaraokeTimes), QStringLiteral("0,700"));
    EXPECT_EQ(s.Text, QStringLiteral("{\\k0}a{\\k70}b{\\k30}c"));
}

TEST(Karaoke, PlaceCursorsAtEnd)
{
    THost h;
    TSubtitleRange& s = h.Add(0, 1000, QStringLiteral("{\\k30}a{\\k30}b{\\k40}c"), {300, 600});
    TSubtitleRange& tooShort = h.Add(2000, 2150, QStringLiteral("{\\k5}a{\\k5}b{\\k5}c"), {2050, 2100});
    TUndoStacks stacks;
    // The boundaries are stacked back from the stop in steps of 100 ms: 1000 - 100 = 900 and 1000
    // - 200 = 800.
    ASSERT_TRUE(PlaceKaraokeCursorsAtEndCommand(h, stacks, 0));
    EXPECT_EQ(Times(s.KaraokeTimes), QStringLiteral("800,900"));
    EXPECT_EQ(s.Text, QStringLiteral("{\\k80}a{\\k10}b{\\k10}c"));
    // Two steps of 100 ms need 200, but the subtitle lasts 150, so the first boundary would fall
    // at 1950, before the start at 2000. The call leaves the times untouched.
    EXPECT_FALSE(PlaceKaraokeCursorsAtEndCommand(h, stacks, 1));
    EXPECT_EQ(Times(tooShort.KaraokeTimes), QStringLiteral("2050,2100"));
    ASSERT_TRUE(stacks.Undo());
    EXPECT_EQ(Times(s.KaraokeTimes), QStringLiteral("300,600"));
    EXPECT_EQ(s.Text, QStringLiteral("{\\k30}a{\\k30}b{\\k40}c"));
}

TEST(Karaoke, InsertMarkerAndShiftABoundary)
{
    THost h;
    TSubtitleRange& s = h.Add(0, 1000, QStringLiteral("{\\k50}ab {\\k50}cd"));
    TUndoStacks stacks;
    // No subtitle lies under 5000, so there is nothing to mark.
    EXPECT_FALSE(InsertKaraokeMarkerCommand(h, stacks, 5000));
    ASSERT_TRUE(InsertKaraokeMarkerCommand(h, stacks, 500));
    EXPECT_EQ(Times(s.KaraokeTimes), QStringLiteral("500"));
    // Syllable 1 starts at the boundary; its start moves, kept 10 ms inside
    // the subtitle.
    ASSERT_TRUE(ShiftKaraokeBoundaryCommand(h, stacks, 0, 1, 100, true));
    EXPECT_EQ(s.Text, QStringLiteral("{\\k60}ab {\\k40}cd"));
    // With false the end of the syllable moves. The end of syllable 0 is the same boundary as the
    // start of syllable 1; 600 + 5000 is held at 1000 - 10 = 990.
    ASSERT_TRUE(ShiftKaraokeBoundaryCommand(h, stacks, 0, 0, 5000, false));
    EXPECT_EQ(Times(s.KaraokeTimes), QStringLiteral("990"));
    // The first syllable has no boundary at its start.
    EXPECT_FALSE(ShiftKaraokeBoundaryCommand(h, stacks, 0, 0, 100, true));
    // The refused call added no step, so two Undo calls take back the two shifts and the third
    // removes the marker.
    ASSERT_TRUE(stacks.Undo());
    ASSERT_TRUE(stacks.Undo());
    EXPECT_EQ(s.Text, QStringLiteral("{\\k50}ab {\\k50}cd"));
    EXPECT_EQ(Times(s.KaraokeTimes), QStringLiteral("500"));
    ASSERT_TRUE(stacks.Undo());
    EXPECT_TRUE(s.KaraokeTimes.isEmpty());
}
