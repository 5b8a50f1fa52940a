// The main window's playback and timing commands on the demo project,
// offscreen, with a clock in place of the media engine.
#include "app/MainForm.h"
#include "app/PlaybackCommands.h"
#include "app/SubtitleEditor.h"
#include "app/SubtitleListModel.h"
#include "playback/ClockRenderer.h"
#include "waveform/WAVDisplayer.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace orv;

namespace {

// Milliseconds, set by hand. It belongs to the file, not to a test, so it keeps its value from one
// test to the next; a test that reckons with exact positions sets it before it starts playback.
int64_t GNow = 0;

// Plays nothing; its position is the test's clock.
class TFakeRenderer : public TRenderer {
public:
    // The lambda reads GNow afresh at each call, so assigning GNow moves the position of each fake
    // at once and no test has to wait in real time.
    TFakeRenderer() : FClock([] { return GNow; }, 60000) {}
    bool Open(const QString& fileName, bool, int) override
    {
        FFile = fileName;
        // Opening succeeds when a regular file of that name exists; its content is not looked at.
        // The name is kept even when the open fails, and Close leaves it too.
        FClock.Opened = QFileInfo(fileName).isFile();
        return FClock.Opened;
    }
    void Close() override { FClock.Opened = false; }
    QString FileName() const override { return FFile; }
    bool PlayRange(int start, int stop, bool loop, uint64_t generation) override
    {
        ++PlayCalls;
        // The callback is set on the outer object but the inner clock is what ends a playback, so
        // it is handed down just before each PlayRange and each Stop. A callback changed in
        // between reaches the clock at the next of those calls.
        FClock.OnStopPlaying = OnStopPlaying;
        return FClock.PlayRange(start, stop, loop, generation);
    }
    void Pause() override { FClock.Pause(); }
    void Resume() override { FClock.Resume(); }
    void UpdatePlayRange(int start, int stop) override { FClock.UpdatePlayRange(start, stop); }
    int GetPosition() override { return FClock.GetPosition(); }
    int GetDuration() override { return FClock.GetDuration(); }
    void Stop(bool notify) override
    {
        FClock.OnStopPlaying = OnStopPlaying;
        FClock.Stop(notify);
    }
    bool IsOpen() override { return FClock.IsOpen(); }
    void SetRate(int rate) override { FClock.SetRate(rate); }
    void SetVolume(int volume) override { FClock.SetVolume(volume); }
    void TakeOverFrom(TRenderer& other, uint64_t generation) override { FClock.TakeOverFrom(other, generation); }
    bool IsPlaying() const override { return FClock.IsPlaying(); }

    // Public because the tests read PlayStart, PlayStop and Looping from it to see which range a
    // command really asked for.
    TClockRenderer FClock;
    QString FFile;
    int PlayCalls = 0;
};

} // namespace

// Each test builds its own main window over the shared folder, drives it by action names and key
// events, and then compares the window with the fake renderer. Each ends by taking the renderer
// from the player, before the window and the fakes it was given go out of scope.
class TTimingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The tests work on copies, so nothing they save reaches the source tree. Qt Test skips the
    // test functions when a check fails here, so none of them runs on a partial set of files.
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        for (const char* f : {"demo.srt", "demo.wav", "demo.peak", "demo.mp4", "demo.orvprj"})
            QVERIFY(QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/data/demo/") + QLatin1String(f),
                                FDir.filePath(QLatin1String(f))));
    }

    // One long session: each part starts from the selection, mode and undo count the part before
    // it left, so the blocks cannot be reordered or dropped singly.
    void playsTimesTypesAndUndoes()
    {
        TFakeRenderer* audio = nullptr;
        auto factory = [&](bool video) -> std::unique_ptr<TRenderer> {
            auto r = std::make_unique<TFakeRenderer>();
            // The window owns what the factory returns; `audio` only watches the renderer made for
            // sound and is good as long as the window keeps it.
            if (!video)
                audio = r.get();
            return r;
        };
        // Declared before the window, so it is destroyed after it: the window holds a plain
        // pointer to it.
        TRecordingMessageSink messages;
        TMainForm w(FDir.filePath(QStringLiteral("orvelle.ini")), nullptr, factory);
        w.MessageOverride = &messages;
        w.StartUp({FDir.filePath(QStringLiteral("demo.orvprj"))});
        QVERIFY(audio);
        QCOMPARE(messages.Messages.size(), 0);
        QCOMPARE(w.ListModel().rowCount(), 12);
        QCOMPARE(w.Player().Renderer(), static_cast<TRenderer*>(audio));

        // A selected row plays its span, then loops it.
        w.SelectRow(2, false);
        // Brings the actions' enabled state up to date with the new selection. Triggering a
        // disabled action does nothing in Qt, hence the isEnabled check before the trigger.
        w.UpdateCommandStates();
        QAction* play = w.Action(QStringLiteral("ActionPlay"));
        QVERIFY(play->isEnabled());
        play->trigger();
        QCOMPARE(audio->PlayCalls, 1);
        // Row 2 is the third subtitle, from 5.4 s to 7 s; playing it must ask for that span and
        // not for the whole file.
        QCOMPARE(audio->FClock.PlayStart(), 5400);
        QCOMPARE(audio->FClock.PlayStop(), 7000);
        QVERIFY(!audio->FClock.Looping());
        w.Action(QStringLiteral("ActionLoop"))->trigger();
        QVERIFY(audio->FClock.Looping());
        QCOMPARE(audio->FClock.PlayStart(), 5400);
        w.Action(QStringLiteral("ActionStop"))->trigger();
        // Runs the event loop until the display has seen the stop, for two seconds at most. The
        // next part needs a stopped player to begin with.
        QTRY_VERIFY_WITH_TIMEOUT(!w.Waveform().Core().IsPlaying(), 2000);

        // Timing mode: the button says so, F2 has no shortcut there, F1 keeps its.
        auto* mode = w.findChild<QToolButton*>(QStringLiteral("bttWorkingMode"));
        QVERIFY(mode);
        mode->click();
        QCOMPARE(w.Playback().WorkingMode(), TWorkingMode::Timing);
        QCOMPARE(mode->text(), QStringLiteral("Timing"));
        QVERIFY(w.Action(QStringLiteral("ActionLoop"))->shortcut().isEmpty());
        QCOMPARE(w.Action(QStringLiteral("ActionPlay"))->shortcut(), QKeySequence(Qt::Key_F1));

        // Play from a cursor and time a subtitle with the space bar; the
        // key's auto-repeat creates nothing more.
        w.Config().SpaceKeyModifyTiming = false;
        // The selection has to go first, otherwise Play would take the selected span again instead
        // of starting at the cursor.
        w.Action(QStringLiteral("ActionClearSelection"))->trigger();
        w.Waveform().Core().SetCursorPos(20000);
        // Playback starts with the clock at 0, so from here the audio position is 20000 + GNow.
        GNow = 0;
        play->trigger();
        QCOMPARE(audio->FClock.PlayStart(), 20000);
        const int undoBefore = w.Stacks().UndoCount();
        GNow = 300;
        QWidget* target = &w.List();
        QTest::keyPress(target, Qt::Key_Space);
        // The last argument marks the events as auto-repeat, which is why they are built by hand.
        // Five rounds take GNow from 300 to 1300. Were the first repeated release taken for a real
        // one, the subtitle would end at 20500.
        for (int i = 0; i < 5; ++i) {
            GNow += 200;
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
            QCoreApplication::sendEvent(target, &up);
            QCoreApplication::sendEvent(target, &down);
        }
        GNow = 1800;
        QTest::keyRelease(target, Qt::Key_Space);
        QCOMPARE(w.ListModel().rowCount(), 13);
        // Key down and key up together make a single undo step, though they set two different
        // times.
        QCOMPARE(w.Stacks().UndoCount(), undoBefore + 1);
        const int row = w.ListModel().FocusedRow();
        QVERIFY(row >= 0);
        // Pressed at 300 and released at 1800: 20000 + 300 = 20300 for the start and 20000 + 1800
        // = 21800 for the stop.
        QCOMPARE(w.Subtitles().Items(row)->Start, 20300);
        QCOMPARE(w.Subtitles().Items(row)->Stop, 21800);
        QVERIFY(w.windowTitle().endsWith(u'*'));
        w.Action(QStringLiteral("ActionStop"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.Waveform().Core().IsPlaying(), 2000);

        // Back to Normal, type the text and make it italic: what reaches the
        // subtitle is the editor's, in the file's tags.
        mode->click();
        QCOMPARE(w.Playback().WorkingMode(), TWorkingMode::Normal);
        TSubtitleTextEditor& editor = w.Editor();
        QVERIFY(editor.isEnabled());
        editor.setFocus();
        QTest::keyClicks(&editor, QStringLiteral("Bonsoir"));
        // The text is in the subtitle right after the typing, with no separate step to commit it.
        QCOMPARE(w.Subtitles().Subtitle(row)->Text, QStringLiteral("Bonsoir"));
        editor.selectAll();
        w.Action(QStringLiteral("ActionTextItalic"))->trigger();
        QCOMPARE(w.Subtitles().Subtitle(row)->Text, QStringLiteral("<i>Bonsoir</i>"));

        // Undo takes back the tags, the typing, then the timed subtitle.
        QAction* undo = w.Action(QStringLiteral("ActionUndo"));
        // How many steps the typing and the tags took is left open. Undoing down to undoBefore + 1
        // leaves just the step that created the subtitle, whose text is then empty again.
        while (w.Stacks().UndoCount() > undoBefore + 1)
            undo->trigger();
        QCOMPARE(w.ListModel().rowCount(), 13);
        QCOMPARE(w.Subtitles().Subtitle(row)->Text, QString());
        undo->trigger();
        QCOMPARE(w.ListModel().rowCount(), 12);
        w.Action(QStringLiteral("ActionRedo"))->trigger();
        QCOMPARE(w.ListModel().rowCount(), 13);
        w.Player().SetRenderer(nullptr);
    }

    // The "Silent Zone" tab hides while playback runs, and shows again when
    // it pauses or stops.
    void silentZoneTabHidesOnlyWhilePlaying()
    {
        // The fakes are not kept here because the player is asked instead. Nothing in this test
        // moves GNow, so playback stands still and cannot run out between two checks.
        TMainForm w(FDir.filePath(QStringLiteral("orvelle3.ini")), nullptr,
                    [](bool) { return std::make_unique<TFakeRenderer>(); });
        TRecordingMessageSink messages;
        w.MessageOverride = &messages;
        w.StartUp({FDir.filePath(QStringLiteral("demo.orvprj"))});
        auto* panels = w.findChild<QTabWidget*>(QStringLiteral("PageControlQuickSmartSilentZone"));
        QVERIFY(panels);
        QWidget* page = panels->findChild<QWidget*>(QStringLiteral("TabSilentZone"));
        QVERIFY(page);
        // Looks the page up each time instead of keeping an index. A hidden tab stays in the tab
        // widget, so indexOf still finds it.
        auto tabShown = [&] { return panels->isTabVisible(panels->indexOf(page)); };
        QVERIFY(tabShown());
        w.SelectRow(2, false);
        w.UpdateCommandStates();
        w.Action(QStringLiteral("ActionPlay"))->trigger();
        QVERIFY(w.Player().IsPlaying());
        QVERIFY(!tabShown());
        w.Action(QStringLiteral("ActionPause"))->trigger();
        // A pause shows in the play timer, which halts; triggering the same action again resumes
        // and must hide the tab once more.
        QVERIFY(!w.Player().PlayTimerRunning());
        QVERIFY(tabShown());
        w.Action(QStringLiteral("ActionPause"))->trigger();
        QVERIFY(w.Player().PlayTimerRunning());
        QVERIFY(!tabShown());
        w.Action(QStringLiteral("ActionStop"))->trigger();
        // The wait ends as soon as the condition holds, so the long limit costs time only when the
        // test fails.
        QTRY_VERIFY_WITH_TIMEOUT(!w.Player().IsPlaying(), 30000);
        QVERIFY(tabShown());
        w.Player().SetRenderer(nullptr);
    }

    // Timing mode alone does not make the space bar a timing key: with nothing playing, a press
    // and release adds no row and leaves no key-down time behind, which is what -1 stands for.
    void spaceIsOrdinaryWhenStopped()
    {
        TMainForm w(FDir.filePath(QStringLiteral("orvelle2.ini")), nullptr,
                    [](bool) { return std::make_unique<TFakeRenderer>(); });
        TRecordingMessageSink messages;
        w.MessageOverride = &messages;
        w.AskOverride = nullptr;
        w.StartUp({FDir.filePath(QStringLiteral("demo.orvprj"))});
        w.Action(QStringLiteral("ActionToggleTimingMode"))->trigger();
        QCOMPARE(w.Playback().WorkingMode(), TWorkingMode::Timing);
        const int rows = w.ListModel().rowCount();
        QTest::keyPress(&w.List(), Qt::Key_Space);
        QTest::keyRelease(&w.List(), Qt::Key_Space);
        QCOMPARE(w.ListModel().rowCount(), rows);
        QCOMPARE(w.Playback().SpaceDownTime(), -1);
        w.Player().SetRenderer(nullptr);
    }

    void spaceBarSaysItsRuleOnAnEmptyProject()
    {
        QFile project(FDir.filePath(QStringLiteral("empty.orvprj")));
        QVERIFY(project.open(QIODevice::WriteOnly));
        // The names are relative to the project, so demo.wav is the copy made in initTestCase. The
        // test writes no empty.srt, and the list has to start with no rows.
        project.write("[Orvelle]\nWAVMode=1\nWAVFile=demo.wav\nSubtitlesFile=empty.srt\n");
        project.close();
        TFakeRenderer* audio = nullptr;
        TMainForm w(FDir.filePath(QStringLiteral("orvelle3.ini")), nullptr, [&](bool video) {
            auto r = std::make_unique<TFakeRenderer>();
            if (!video)
                audio = r.get();
            return r;
        });
        TRecordingMessageSink messages;
        w.MessageOverride = &messages;
        w.StartUp({project.fileName()});
        QCOMPARE(w.ListModel().rowCount(), 0);
        // Both messages below depend on this default, so it is checked first; the ini file used
        // here must not be one where a test turned it off.
        QVERIFY2(w.Config().SpaceKeyModifyTiming, "the factory setting");
        w.Action(QStringLiteral("ActionToggleTimingMode"))->trigger();
        QTest::keyPress(&w.List(), Qt::Key_Space);
        QTest::keyRelease(&w.List(), Qt::Key_Space);
        QVERIFY2(w.StatusText().contains(QStringLiteral("while the audio plays")), qPrintable(w.StatusText()));

        GNow = 0;
        w.Action(QStringLiteral("ActionPlay"))->trigger();
        // The pointer is tested before use because it stays null if the window never asked the
        // factory for a sound renderer.
        QVERIFY(audio && audio->IsPlaying());
        GNow = 500;
        QTest::keyPress(&w.List(), Qt::Key_Space);
        GNow = 1500;
        QTest::keyRelease(&w.List(), Qt::Key_Space);
        // A full second between press and release would do for a subtitle, yet none is made:
        // re-timing needs a focused row, and the status line has to say so and name the setting
        // that changes it.
        QCOMPARE(w.ListModel().rowCount(), 0);
        QVERIFY2(w.StatusText().contains(QStringLiteral("re-times the focused subtitle, and there is none")),
                 qPrintable(w.StatusText()));
        QVERIFY(w.StatusText().contains(QStringLiteral("SpaceKeyModifyTiming=0")));
        w.Action(QStringLiteral("ActionStop"))->trigger();
        w.Player().SetRenderer(nullptr);
    }

private:
    // Lives as long as the test object and removes the folder with its content at the end.
    QTemporaryDir FDir;
};

QTEST_MAIN(TTimingTest)
#include "qtest_timing.moc"
