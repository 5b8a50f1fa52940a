// Playback and timing commands over a clock renderer: no window, no media.
#include "app/PlaybackCommands.h"
#include "app/SubtitleListModel.h"

#include <QColor>
#include "config/ConfigObject.h"
#include "model/SubtitleListLock.h"
#include "undo/UndoHost.h"
#include "undo/UndoStacks.h"
#include "playback/ClockRenderer.h"
#include "playback/PlaybackController.h"
#include "waveform/WAVDisplayCore.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace orv;

namespace {

QCoreApplication& App()
{
    // QCoreApplication keeps references to argc and argv for its whole lifetime, so these have to
    // be static and not locals of the call.
    static int argc = 1;
    static char name[] = "test_playcommands";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process. An existing instance is reused, and one
    // created here is not deleted, so each fixture can ask for it again.
    static QCoreApplication* app
        = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

// The window's side of the tasks over the waveform core's list: focus and
// selection by subtitle identity, as the list model keeps them.
struct TCoreHost : TUndoHost {
    TWAVDisplayCore& Core;
    TSubtitleDocument& Doc;
    // Held as a pointer and not as a row, so that sorting or inserting subtitles leaves the focus
    // on the same one. It does not own the subtitle, so the removal handler below has to clear it
    // before it dangles.
    const TRange* Focus = nullptr;
    int Modified = 0;
    // Counts changes reported while the writer lock of the subtitle list was not held. Tests
    // expect 0, because a command has to keep that lock until the document has been marked as
    // modified.
    int ModifiedWithoutLock = 0;
    TConnections Events;

    TCoreHost(TWAVDisplayCore& core, TSubtitleDocument& doc) : Core(core), Doc(doc)
    {
        Events += Doc.OnSubtitleRemoving.Connect([this](const TSubtitleRange& s) {
            if (Focus == &s)
                Focus = nullptr;
        });
        Events += Doc.OnModifiedSet.Connect([this] {
            ++Modified;
            if (!SubtitleListLock().IsWriter())
                ++ModifiedWithoutLock;
        });
    }
    // The row is looked up on each call, so it is right after a re-sort; -1 means that nothing is
    // focused.
    int FocusedRow() const { return Focus ? Core.Subtitles().IndexOf(Focus) : -1; }
    TRangeList& Subtitles() { return Doc.Subtitles(); }

    TSubtitleDocument& Document() override { return Doc; }
    const TRange* WaveformSelectedSubtitle() const override { return Core.SelectedRange(); }
    void WaveformSelection(int& s, int& e) const override
    {
        s = Core.Selection().Start;
        e = Core.Selection().Stop;
    }
    void SetWaveformSelection(int, int) override
    {
        // The values passed in are ignored; the same range is selected again instead. It has to be
        // read first, because the next call empties the selection.
        TRange* r = Core.SelectedRange();
        Core.SelectRange(nullptr, false);
        Core.SelectRange(r, false);
    }
    // The index must be a valid row, as it is not checked here. With onWaveform false only the
    // focus moves, which lets a test have a focused row and no waveform selection.
    void SelectSubtitle(int index, bool onWaveform) override
    {
        Focus = Subtitles().Items(index);
        if (onWaveform)
            Core.SelectRange(Subtitles().Items(index), false);
    }
    void OpenSubtitle(int index) override { SelectSubtitle(index, true); }
    void ShowFocusedSubtitle() override {}
    void AddSceneChanges(const QList<int>&) override {}
    QList<int> RemoveSceneChanges(int, int) override { return {}; }
};

// Joins the waveform core, the player and the commands to a renderer whose time stands still until
// a test sets Now. Play a span, assign Now, call a command, and the position it reads is exact,
// with no waiting.
class PlayCommandsTest : public ::testing::Test {
protected:
    PlayCommandsTest()
        : Clock([this] { return Now; }, 60000), Host(Core, Doc), Commands(Core, Player, Host, Stacks, Config)
    {
        App();
        Core.SetDocument(&Doc);
        Core.SetLength(60000);
        // The renderer is set before the signals are connected. The three connections carry play
        // state and position from the player into the waveform core, which Commands also works on.
        Player.SetRenderer(&Clock);
        Player.OnStartPlaying.Connect([this] { Core.SetPlaying(true); });
        Player.OnStopPlaying.Connect([this] { Core.SetPlaying(false); });
        Player.OnPosition.Connect([this](int ms) { Core.SetPlayCursorPos(ms); });
        Commands.AudioRenderer = &Clock;
        Commands.FocusedRow = [this] { return Host.FocusedRow(); };
    }
    ~PlayCommandsTest() override
    {
        // This has to happen in the destructor body. Clock is declared after Player and so is
        // destroyed first, which would leave the player holding a renderer that no longer exists.
        Player.SetRenderer(nullptr);
        Core.ClearAll();
    }

    TSubtitleRange* Add(int start, int stop, const char* text = "")
    {
        auto s = std::make_unique<TSubtitleRange>();
        s->Start = start;
        s->Stop = stop;
        s->Text = QString::fromUtf8(text);
        // The raw pointer is taken before the move, which empties s. The list owns the subtitle
        // from then on, and the returned pointer is valid only while the subtitle stays in it.
        TSubtitleRange* p = s.get();
        Core.Subtitles().InsertSorted(std::move(s));
        return p;
    }
    // Tests call this again after writing Start or Stop straight into a range, so that the
    // waveform selection takes over the new times.
    void Select(TRange* r)
    {
        Core.SelectRange(nullptr, false);
        Core.SelectRange(r, false);
    }
    // Read from the renderer and not from the commands, so it shows the span that really arrived
    // there.
    TSpan Span() const { return {Clock.PlayStart(), Clock.PlayStop()}; }
    // Gives the rows in list order, for example "1000-2000 3000-4000", so one comparison covers
    // the times, the sorting and the count.
    QString Dump() const
    {
        QStringList rows;
        for (int i = 0; i < Core.Subtitles().Count(); ++i)
            rows << QStringLiteral("%1-%2").arg(Core.Subtitles().Items(i)->Start).arg(Core.Subtitles().Items(i)->Stop);
        return rows.join(u' ');
    }
    // The stop notification reaches the waveform through the event queue.
    void StopAndSettle()
    {
        Commands.Stop();
        QCoreApplication::processEvents();
        // A failed ASSERT returns from this helper alone; the calling test goes on.
        ASSERT_FALSE(Player.IsPlaying());
    }
    void EnterTimingWhilePlaying()
    {
        // This is a toggle, so the helper expects Normal mode on entry. Playing from cursor 0
        // while Now is still 0 makes the play position equal to Now, which the numbers in the
        // space bar tests rely on.
        Commands.ToggleTimingMode();
        Core.SetCursorPos(0);
        Commands.Play();
        ASSERT_TRUE(Player.IsPlaying());
    }

    // Time in milliseconds, read by the clock through a lambda. The order of these members
    // matters: Host refers to Core and Doc, and Commands refers to almost all the others, so it
    // comes last and is destroyed first.
    int64_t Now = 0;
    TRecordingMessageSink Messages;
    TSubtitleDocument Doc{Messages};
    TWAVDisplayCore Core;
    TPlaybackController Player;
    TClockRenderer Clock;
    TConfigObject Config;
    TUndoStacks Stacks;
    TCoreHost Host;
    TPlaybackCommands Commands;
};

} // namespace

TEST_F(PlayCommandsTest, PlayAndLoopTakeTheSelectionOrRunFromTheCursor)
{
    TSubtitleRange* s = Add(10000, 12000);
    Core.SetCursorPos(5000);
    Commands.Play();
    EXPECT_EQ(Span(), (TSpan{5000, 60000}));
    EXPECT_FALSE(Clock.Looping());
    EXPECT_EQ(Commands.PlayMode(), TPlayMode::Free);
    EXPECT_TRUE(Core.AutoScrolling());

    Select(s);
    Commands.Loop();
    EXPECT_EQ(Span(), (TSpan{10000, 12000}));
    EXPECT_TRUE(Clock.Looping());
    EXPECT_EQ(Commands.PlayMode(), TPlayMode::Selection);

    // Starts where the selection starts but ignores its end, running to the length of 60000
    // instead.
    Commands.PlayToEnd();
    EXPECT_EQ(Span(), (TSpan{10000, 60000}));
    Commands.Stop();
    EXPECT_FALSE(Clock.IsPlaying());
}

TEST_F(PlayCommandsTest, EdgeSpansFollowTheSelection)
{
    TSubtitleRange* s = Add(10000, 12000);
    Select(s);
    Commands.PlaySelEnd(false);
    // The last 500 ms of the selection: 12000 - 500 = 11500.
    EXPECT_EQ(Span(), (TSpan{11500, 12000}));
    // Dragging the end while it plays moves the span at once.
    s->Stop = 13000;
    Select(s);
    Commands.SelectionChanged();
    EXPECT_EQ(Span(), (TSpan{12500, 13000}));

    s->Stop = 10300;
    Select(s);
    Commands.PlaySelStart(true);
    // The subtitle lasts just 300 ms, so the 500 ms span from its start is cut at its stop.
    EXPECT_EQ(Span(), (TSpan{10000, 10300}));
    EXPECT_TRUE(Clock.Looping());

    // Free play does not follow.
    Core.ClearSelection();
    Commands.Play();
    Select(s);
    Commands.SelectionChanged();
    EXPECT_EQ(Span(), (TSpan{0, 60000}));

    // Nothing with an empty selection.
    Core.ClearSelection();
    // Free play is still running here. Without a settled stop, IsPlaying would be true whatever
    // the next command did.
    StopAndSettle();
    Commands.PlaySelStart(false);
    EXPECT_FALSE(Player.IsPlaying());
}

TEST_F(PlayCommandsTest, OneSecondBeforeUsesTheFocusedSubtitleAndStopsAtZero)
{
    Add(400, 2000);
    Commands.Play1sBefore(false);
    EXPECT_FALSE(Player.IsPlaying()); // no selection, no focused row
    Host.SelectSubtitle(0, false);
    Commands.Play1sBefore(false);
    // 400 - 1000 is negative, so the start is held at 0. With no waveform selection, the times
    // come from the focused row; passing true runs to the end of the media instead.
    EXPECT_EQ(Span(), (TSpan{0, 2000}));
    Commands.Play1sBefore(true);
    EXPECT_EQ(Span(), (TSpan{0, 60000}));
}

TEST_F(PlayCommandsTest, ForcedStopPauseResumesFromThePausePosition)
{
    Config.ForceStopOnPausing = true;
    TSubtitleRange* s = Add(10000, 12000);
    Core.SetCursorPos(0);
    Commands.Play();
    Now = 5230;
    Commands.Pause();
    EXPECT_EQ(Commands.PausePosition(), 5230);
    EXPECT_TRUE(Clock.IsPaused());
    // A selection made during the pause would redirect an ordinary Play to 10000-12000. Resuming
    // has to ignore it and go on from 5230, after which the stored position returns to 0.
    Select(s);
    Commands.Pause();
    EXPECT_EQ(Span(), (TSpan{5230, 60000}));
    EXPECT_TRUE(Clock.IsPlaying());
    EXPECT_EQ(Commands.PausePosition(), 0);
}

TEST_F(PlayCommandsTest, NextAndPreviousOpenTheRowAndPlayIt)
{
    Add(1000, 2000);
    Add(3000, 4000);
    Add(5000, 6000);
    Commands.NextSub(); // none focused: the first row
    EXPECT_EQ(Host.FocusedRow(), 0);
    EXPECT_EQ(Span(), (TSpan{1000, 2000}));
    Commands.NextSub();
    Commands.NextSub();
    Commands.NextSub(); // stays on the last
    EXPECT_EQ(Host.FocusedRow(), 2);
    EXPECT_EQ(Span(), (TSpan{5000, 6000}));
    Commands.PreviousSub();
    EXPECT_EQ(Host.FocusedRow(), 1);
    EXPECT_EQ(Span(), (TSpan{3000, 4000}));
    EXPECT_TRUE(Clock.IsPlaying());
}

TEST_F(PlayCommandsTest, RatesAndVolumeReachBothRenderers)
{
    TClockRenderer video([this] { return Now; }, 60000);
    // The player itself knows only Clock; the second renderer is reached through Commands.
    Commands.VideoRenderer = &video;
    Commands.SetRate(70);
    Commands.SetVolume(40);
    EXPECT_EQ(Clock.Volume, 40);
    EXPECT_EQ(video.Volume, 40);
    // Values above 100 are limited to 100.
    Commands.SetVolume(250);
    EXPECT_EQ(Clock.Volume, 100);
    // At 70 % a second of clock moves the position by 700 ms.
    Core.SetCursorPos(0);
    Commands.Play();
    Now = 1000;
    EXPECT_EQ(Clock.GetPosition(), 700);
}

TEST(PlacementTest, StartKeepsTheBlankAfterThePreviousSubtitle)
{
    struct TCase {
        const char* Name;
        int PrevStart, PrevStop, T, Blank;
        TStartPlacement Expected;
    };
    // In the first case the gap is 50, less than 120, and the blank is centred between 950 and
    // 1000: 975 - 60 = 915 and 975 + 60 = 1035. When T falls inside the previous subtitle it is
    // centred on T: 900 gives 840 and 960. If that would end the previous subtitle before its
    // start, its stop is held at 880 and the new start is 880 + 120 = 1000.
    const TCase cases[] = {
        {"too close after", 0, 950, 1000, 120, {915, 1035}},
        {"overlapping", 0, 950, 900, 120, {840, 960}},
        {"far enough", 0, 950, 1070, 120, {950, 1070}},
        {"no blank", 0, 950, 900, 0, {950, 900}},
        // The previous stop would fall before its start (840 < 880).
        {"clamped to the previous start", 880, 950, 900, 120, {880, 1000}},
        {"before the previous start", 880, 950, 800, 120, {950, 800}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TStartPlacement p = PlaceStartAfterPrevious(c.PrevStart, c.PrevStop, c.T, c.Blank);
        EXPECT_EQ(p.PreviousStop, c.Expected.PreviousStop);
        EXPECT_EQ(p.Start, c.Expected.Start);
        EXPECT_GE(p.PreviousStop, c.PrevStart);
    }
}

TEST(PlacementTest, CpsRulesAndAZeroTarget)
{
    // 36 characters at 18 per second need 2000 ms. Ten would need 556 ms and are raised to the
    // minimum of 1000. A target of zero or less cannot be divided by, so the minimum is returned.
    EXPECT_EQ(CpsDuration(36, 18, 1000), 2000);
    EXPECT_EQ(CpsDuration(10, 18, 1000), 1000);
    EXPECT_EQ(CpsDuration(37, 18, 0), 2056); // 2055.56
    EXPECT_EQ(CpsDuration(36, 0, 1000), 1000);
    EXPECT_EQ(CpsDuration(36, -5, 1000), 1000);
    EXPECT_TRUE(PassesCpsCheck(36, 3000, 18, 1000));  // 12 per second
    EXPECT_FALSE(PassesCpsCheck(36, 1500, 18, 1000)); // 24 per second
    EXPECT_FALSE(PassesCpsCheck(1, 1000, 18, 1000));  // not longer than the minimum
    // A target of 0 switches the rate test off and leaves the minimum, which the duration must
    // exceed: 1001 passes, 1000 would not. A duration of 0 fails even with a negative minimum.
    EXPECT_TRUE(PassesCpsCheck(500, 1001, 0, 1000));
    EXPECT_FALSE(PassesCpsCheck(5, 0, 18, -1));
}

TEST_F(PlayCommandsTest, SpaceBarCreatesOneSubtitleFromTheRendererPosition)
{
    // With this off, the space bar creates a new subtitle where it would otherwise retime the
    // focused one.
    Config.SpaceKeyModifyTiming = false;
    EnterTimingWhilePlaying();
    Now = 1000;
    EXPECT_TRUE(Commands.SpaceDown(false));
    // The play timer never ran: the key reads the renderer, not the cursor.
    EXPECT_EQ(Core.PlayCursorPos(), 0);
    EXPECT_EQ(Commands.SpaceDownTime(), 1000);
    // Holding the key: X11 repeats release and press pairs.
    for (int t = 1100; t < 2500; t += 100) {
        Now = t;
        // Repeats return true, so the key counts as handled, but they must neither end the press
        // nor move its start from 1000.
        EXPECT_TRUE(Commands.SpaceUp(true));
        EXPECT_TRUE(Commands.SpaceDown(true));
    }
    EXPECT_EQ(Commands.SpaceDownTime(), 1000);
    Now = 2500;
    EXPECT_TRUE(Commands.SpaceUp(false));
    EXPECT_EQ(Dump(), QStringLiteral("1000-2500"));
    EXPECT_EQ(Host.FocusedRow(), 0);
    EXPECT_EQ(Core.SelectedRange(), nullptr);
    EXPECT_EQ(Stacks.UndoCount(), 1);
    // Checked before the next line, as a lock count of 0 would prove nothing had no change been
    // reported.
    EXPECT_GT(Host.Modified, 0);
    EXPECT_EQ(Host.ModifiedWithoutLock, 0);

    // A press of 400 ms or less makes nothing.
    Now = 3000;
    Commands.SpaceDown(false);
    Now = 3400;
    Commands.SpaceUp(false);
    EXPECT_EQ(Core.Subtitles().Count(), 1);

    ASSERT_TRUE(Stacks.Undo());
    EXPECT_EQ(Core.Subtitles().Count(), 0);
}

TEST_F(PlayCommandsTest, SpaceBarIsInactiveOutsideItsConditions)
{
    Config.SpaceKeyModifyTiming = false;
    EXPECT_FALSE(Commands.SpaceDown(false)); // Normal mode
    Commands.ToggleTimingMode();
    EXPECT_FALSE(Commands.SpaceDown(false)); // not playing
    Commands.Play();
    Config.EnableToggleCreation = false;
    EXPECT_FALSE(Commands.SpaceDown(false));
    // -1 means that no press is in progress; the refused presses above must not have stored a
    // time.
    EXPECT_EQ(Commands.SpaceDownTime(), -1);
}

TEST_F(PlayCommandsTest, WorkingModeSetsTheSelectionMode)
{
    Config.EnableSSATimingMode = true;
    Commands.ToggleTimingMode();
    EXPECT_EQ(Commands.WorkingMode(), TWorkingMode::Timing);
    EXPECT_EQ(Core.SelMode, smSSA);
    Commands.ToggleTimingMode();
    EXPECT_EQ(Commands.WorkingMode(), TWorkingMode::Normal);
    EXPECT_EQ(Core.SelMode, smCoolEdit);
}

TEST_F(PlayCommandsTest, SpaceBarRetimesTheFocusedSubtitleWithTheCpsStop)
{
    Add(0, 950, "previous");
    // 36 characters without the tags.
    Add(2000, 2500, "{\\i1}abcdefghij abcdefghij abcdefghij abc");
    Add(9000, 9500, "next");
    Host.SelectSubtitle(1, false);
    EnterTimingWhilePlaying();
    Now = 1000;
    ASSERT_TRUE(Commands.SpaceDown(false));
    // 950 is too close to 1000, so the blank of 120 is centred between them: the previous stop
    // moves to 915 and the start to 1035. The provisional stop is 1035 + 2000, the time 36
    // characters need at 18 per second. Both rows change in one undo step.
    EXPECT_EQ(Dump(), QStringLiteral("0-915 1035-3035 9000-9500"));
    EXPECT_EQ(Stacks.UndoCount(), 1);

    // Released 3000 ms after the new start: 12 per second, the stop is set.
    Now = 4035;
    ASSERT_TRUE(Commands.SpaceUp(false));
    EXPECT_EQ(Dump(), QStringLiteral("0-915 1035-4035 9000-9500"));
    EXPECT_EQ(Host.FocusedRow(), 2);
    // Press and release are separate steps, so it takes two undos to get back to the original
    // times, including the stop of the previous row.
    EXPECT_EQ(Stacks.UndoCount(), 2);
    EXPECT_EQ(Host.ModifiedWithoutLock, 0);

    ASSERT_TRUE(Stacks.Undo());
    ASSERT_TRUE(Stacks.Undo());
    EXPECT_EQ(Dump(), QStringLiteral("0-950 2000-2500 9000-9500"));
}

TEST_F(PlayCommandsTest, FastReleaseKeepsTheStopButGoesToTheNextRow)
{
    Add(2000, 2500, "abcdefghij abcdefghij abcdefghij abc");
    Add(9000, 9500, "next");
    Host.SelectSubtitle(0, false);
    EnterTimingWhilePlaying();
    Now = 1000;
    Commands.SpaceDown(false);
    EXPECT_EQ(Dump(), QStringLiteral("1000-3000 9000-9500"));
    Now = 2500; // 36 characters in 1500 ms: 24 per second
    Commands.SpaceUp(false);
    EXPECT_EQ(Dump(), QStringLiteral("1000-3000 9000-9500"));
    EXPECT_EQ(Host.FocusedRow(), 1);
    // The rejected release changes no times, so it must not leave an empty undo step behind.
    EXPECT_EQ(Stacks.UndoCount(), 1);
}

TEST_F(PlayCommandsTest, StartMovedAcrossOthersKeepsTheFocusOnTheSubtitle)
{
    Add(1000, 1500, "a");
    Add(3000, 3500, "b");
    TSubtitleRange* c = Add(8000, 8500, "c");
    Host.SelectSubtitle(2, false);
    Core.SetCursorPos(2000); // not playing: the edit cursor
    Config.SpaceKeyBlankBetweenSubtitles = 0;
    ASSERT_TRUE(Commands.SetSubtitleStartTime(false));
    // Only the start moves, from 8000 to 2000, and the row is sorted in between the others. The
    // overlap with the row after it is allowed.
    EXPECT_EQ(Dump(), QStringLiteral("1000-1500 2000-8500 3000-3500"));
    EXPECT_EQ(Host.FocusedRow(), Core.Subtitles().IndexOf(c));
    ASSERT_TRUE(Stacks.Undo());
    EXPECT_EQ(Dump(), QStringLiteral("1000-1500 3000-3500 8000-8500"));
    // A stop before the new start is pushed after it.
    Core.SetCursorPos(9000);
    ASSERT_TRUE(Commands.SetSubtitleStartTime(false));
    // The old stop of 8500 lies before 9000, so the stop becomes the start plus 100.
    EXPECT_EQ(Dump(), QStringLiteral("1000-1500 3000-3500 9000-9100"));
}

TEST_F(PlayCommandsTest, StopAndStartChainsSubtitles)
{
    Core.SetCursorPos(0);
    Commands.Play();
    Now = 5000;
    Commands.StartSub();
    EXPECT_EQ(Commands.PendingStart(), 5000);
    Now = 8000;
    Commands.StopAndStartSub();
    EXPECT_EQ(Dump(), QStringLiteral("5000-8000"));
    // The next start is 1 ms after the stop, so the chained subtitles do not share a time.
    EXPECT_EQ(Commands.PendingStart(), 8001);
    Now = 8300; // too short
    Commands.StopSub();
    EXPECT_EQ(Core.Subtitles().Count(), 1);
    // A start is used up even when the span, here 299 ms, is too short to make a subtitle.
    EXPECT_EQ(Commands.PendingStart(), -1);
    StopAndSettle();
    // While nothing plays, no start is recorded.
    Commands.StartSub();
    EXPECT_EQ(Commands.PendingStart(), -1);
}

TEST_F(PlayCommandsTest, TimedCreationKeepsOlderUndoStepsOnTheirSubtitles)
{
    Add(5000, 6000, "a");
    Add(7000, 8000, "b");
    Host.SelectSubtitle(1, false);
    Core.SetCursorPos(7500);
    Config.SpaceKeyBlankBetweenSubtitles = 0;
    ASSERT_TRUE(Commands.SetSubtitleStartTime(false)); // b: 7500-8000
    Config.SpaceKeyModifyTiming = false;
    EnterTimingWhilePlaying();
    Now = 1000;
    Commands.SpaceDown(false);
    Now = 2000;
    Commands.SpaceUp(false); // a new first subtitle shifts a and b
    EXPECT_EQ(Dump(), QStringLiteral("1000-2000 5000-6000 7500-8000"));
    // The creation is undone first, then the older change of b. That change was made when b was
    // row 1, which was row 2 after the insertion, so undoing it at a wrong row would alter a.
    ASSERT_TRUE(Stacks.Undo());
    ASSERT_TRUE(Stacks.Undo());
    EXPECT_EQ(Dump(), QStringLiteral("5000-6000 7000-8000"));
    ASSERT_TRUE(Stacks.Redo());
    ASSERT_TRUE(Stacks.Redo());
    EXPECT_EQ(Dump(), QStringLiteral("1000-2000 5000-6000 7500-8000"));
}

TEST_F(PlayCommandsTest, AutoScrollFollowsThePlayCursor)
{
    Add(1000, 2000, "a");
    Add(3000, 4000, "{\\an8}b");
    std::vector<int> focused;
    int blanks = 0;
    Commands.OnAutoScrollTo.Connect([&](int i) { focused.push_back(i); });
    Commands.OnBlankEditors.Connect([&] { ++blanks; });
    Commands.AutoScrollTick(); // not playing
    EXPECT_TRUE(focused.empty());
    Core.SetCursorPos(0);
    Commands.Play();
    // The position is set by hand since no timer runs here. 1600 is still inside a and must raise
    // no second event; 2500 lies in the gap and blanks the editors once.
    for (int t : {1500, 1600, 2500, 1700}) {
        Core.SetPlayCursorPos(t);
        Commands.AutoScrollTick();
    }
    // Into a, out of it (blank), into it again.
    EXPECT_EQ(focused, (std::vector<int>{0, 0}));
    EXPECT_EQ(blanks, 1);
    Config.ShowSpecialTagSubs = false;
    Core.SetPlayCursorPos(3500);
    Commands.AutoScrollTick();
    EXPECT_EQ(focused.size(), 2u);
    // The row with a position tag is not focused when such rows are hidden, yet it is remembered
    // as the last one reached.
    EXPECT_EQ(Commands.LastAutoScrollIndex(), 1);
}

TEST_F(PlayCommandsTest, CommentEventsAreSkippedByTheAutoScrollAndTheSubtitleSteps)
{
    TSubtitleRange* a = Add(1000, 2000, "a");
    TSubtitleRange* note = Add(3000, 4000, "template");
    note->IsComment = true;
    TSubtitleRange* b = Add(5000, 6000, "b");
    // 3500 lies inside the comment row, which the scroll step must pass over without focusing it.
    EXPECT_EQ(AutoScrollStep(Doc.Subtitles(), true, 3500, 0, true).Kind, TAutoScrollStep::Skip);
    Host.SelectSubtitle(Doc.Subtitles().IndexOf(a), false);
    Commands.NextSub();
    // From row 0 the step goes to row 2, over the comment in between, and back the same way.
    EXPECT_EQ(Host.FocusedRow(), Doc.Subtitles().IndexOf(b));
    Commands.PreviousSub();
    EXPECT_EQ(Host.FocusedRow(), Doc.Subtitles().IndexOf(a));
    StopAndSettle();
}

TEST_F(PlayCommandsTest, TheListShowsCommentEventsGreyed)
{
    Add(1000, 2000, "a")->IsComment = true;
    TSubtitleListModel model(Doc);
    EXPECT_EQ(model.data(model.index(0, TSubtitleListModel::colText)).toString(), QStringLiteral("a"));
    // The text role still returns the plain text; the comment state shows in the colour and the
    // tooltip, both asked for on column 0.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::ToolTipRole).toString().isEmpty());
}
