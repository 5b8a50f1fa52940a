// Karaoke in the main window, offscreen: the menu items, "Create Karaoke" on
// the selected rows, a mark dragged on the waveform rewriting the tags and
// undone in one step, a syllable chosen on the waveform focusing its row.
#include "app/MainForm.h"
#include "app/SubtitleEditor.h"
#include "app/SubtitleListModel.h"
#include "waveform/WAVDisplayer.h"

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv;

namespace {

QStringList Captions(const QList<QAction*>& actions)
{
    QStringList captions;
    for (QAction* a : actions)
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return captions;
}

} // namespace

class TKaraokeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        for (const char* f : {"demo.srt", "demo.wav", "demo.peak"})
            QVERIFY(QFile::copy(
                QStringLiteral(ORV_SOURCE_DIR "/data/demo/") + QLatin1String(f), FDir.filePath(QLatin1String(f))));
        // The last subtitle carries karaoke tags: the boundaries come with
        // the file.
        QFile srt(FDir.filePath(QStringLiteral("demo.srt")));
        QVERIFY(srt.open(QIODevice::ReadWrite));
        QByteArray bytes = srt.readAll();
        bytes.replace("Until then, not a word.", "{\\k100}Until {\\k140}then");
        QVERIFY(srt.resize(0));
        srt.write(bytes);
        srt.close();
        QFile project(FDir.filePath(QStringLiteral("demo.orvprj")));
        QVERIFY(project.open(QIODevice::WriteOnly));
        project.write("[Orvelle]\r\nWAVFile=demo.wav\r\nPeakFile=demo.peak\r\nWAVMode=1\r\nSubtitlesFile=demo.srt\r\n");
    }

    void dragAMarkAndUndo()
    {
        TRecordingMessageSink messages;
        TMainForm w(FDir.filePath(QStringLiteral("k.ini")), nullptr, [](bool) { return std::unique_ptr<TRenderer>(); });
        w.MessageOverride = &messages;
        w.StartUp({FDir.filePath(QStringLiteral("demo.orvprj"))});
        QCOMPARE(w.Subtitles().Count(), 12);

        // The list's menu ends with "Strip tags", a separator and the two
        // karaoke items; the waveform's holds "Insert karaoke marker".
        const QStringList list = Captions(w.List().actions());
        const qsizetype strip = list.indexOf(QStringLiteral("Strip tags"));
        QVERIFY(strip >= 0);
        QCOMPARE(list.mid(strip, 4), (QStringList{"Strip tags", "-", "Create Karaoke", "Clear Karaoke"}));
        QMenu waveMenu;
        w.OnWaveformMenu(waveMenu);
        QVERIFY(Captions(waveMenu.actions()).contains(QStringLiteral("Insert karaoke marker")));

        QCOMPARE(w.Subtitles().Subtitle(11)->KaraokeTimes, QList<int>{28100});
        // Typing tags in the editor moves the boundaries with them.
        w.SelectRow(11, false);
        w.Editor().SetText(QStringLiteral("{\\k50}Until {\\k50}then {\\k40}now"));
        QCOMPARE(w.Subtitles().Subtitle(11)->KaraokeTimes, (QList<int>{27600, 28100}));

        // "Is this seat taken?" over [5400, 7000]: 19 characters.
        w.SelectRow(2, false);
        w.UpdateCommandStates();
        QAction* create = w.Action(QStringLiteral("pmiCreateKaraokeClick"));
        QVERIFY(create && create->isEnabled());
        create->trigger();
        TSubtitleRange* s = w.Subtitles().Subtitle(2);
        QCOMPARE(s->Text, QStringLiteral("{\\k25}Is {\\k42}this {\\k42}seat {\\k51}taken?"));
        QCOMPARE(s->KaraokeTimes, (QList<int>{5650, 6070, 6490}));
        QVERIFY(w.Doc().Modified());

        // Drag the first mark 100 ms later.
        TWAVDisplayCore& core = w.Waveform().Core();
        core.ZoomRange(5000, 8000);
        const int y = core.WaveHeight() / 2;
        const int x0 = core.XOf(5650);
        const int x1 = core.XOf(5750);
        core.MouseMove(x0, y, mbNone, kmNone);
        QCOMPARE(int(core.HoverState()), int(THoverState::KaraokeMark));
        core.MouseDown(x0, y, mbLeft, mbLeft, kmNone);
        core.MouseMove(x1, y, mbLeft, kmNone);
        core.MouseUp(x1, y, mbLeft, mbNone, kmNone);
        const int moved = s->KaraokeTimes[0];
        QVERIFY(moved > 5700 && moved < 5800);
        QVERIFY(s->Text.startsWith(QStringLiteral("{\\k%1}Is {\\k").arg((moved - 5400 + 5) / 10)));
        QVERIFY(s->Text != QStringLiteral("{\\k25}Is {\\k42}this {\\k42}seat {\\k51}taken?"));
        w.Action(QStringLiteral("ActionUndo"))->trigger();
        QCOMPARE(s->Text, QStringLiteral("{\\k25}Is {\\k42}this {\\k42}seat {\\k51}taken?"));
        QCOMPARE(s->KaraokeTimes, (QList<int>{5650, 6070, 6490}));

        // A double-click inside the third syllable selects it and focuses
        // its row; the selection stays the syllable's.
        w.SelectRow(0, false);
        core.SetCursorPos(6200);
        core.DoubleClick(core.XOf(6200), y, kmNone);
        QCOMPARE(core.SelectedKaraokeIndex(), 2);
        QCOMPARE(w.ListModel().FocusedRow(), 2);
        QCOMPARE(core.Selection().Start, 6070);
        QCOMPARE(core.Selection().Stop, 6490);
        // A shift command then moves that syllable's start boundary.
        w.Action(QStringLiteral("ActionShiftStartPlus100"))->trigger();
        QCOMPARE(s->KaraokeTimes, (QList<int>{5650, 6170, 6490}));
        QCOMPARE(s->Start, 5400);
        QCOMPARE(core.Selection().Start, 6170);
        w.Action(QStringLiteral("ActionUndo"))->trigger();
        QCOMPARE(s->KaraokeTimes, (QList<int>{5650, 6070, 6490}));

        // "Clear Karaoke" then one Undo.
        w.SelectRow(2, false);
        w.Action(QStringLiteral("pmiClearKaraokeClick"))->trigger();
        QCOMPARE(s->Text, QStringLiteral("Is this seat taken?"));
        QVERIFY(s->KaraokeTimes.isEmpty());
        w.Action(QStringLiteral("ActionUndo"))->trigger();
        QCOMPARE(s->KaraokeTimes.size(), 3);
    }

    // The karaoke subtitle [27100, 29500] ({\k100}Until {\k140}then, boundary
    // 28100): its stop edge dragged, a shift command and "Set subtitle time"
    // each carry the syllables into the new range, one Undo each restoring
    // both; an undone text edit gives the boundaries of the restored tags.
    void timeChangesCarryTheSyllables()
    {
        TRecordingMessageSink messages;
        TMainForm w(FDir.filePath(QStringLiteral("k2.ini")), nullptr, [](bool) { return std::unique_ptr<TRenderer>(); });
        w.MessageOverride = &messages;
        w.StartUp({FDir.filePath(QStringLiteral("demo.orvprj"))});
        TSubtitleRange* s = w.Subtitles().Subtitle(11);
        const QString text = QStringLiteral("{\\k100}Until {\\k140}then");
        QCOMPARE(s->Text, text);
        QCOMPARE(s->KaraokeTimes, QList<int>{28100});
        auto fitted = [s] {
            return s->KaraokeTimes.size() == 1 && s->Start < s->KaraokeTimes[0] && s->KaraokeTimes[0] < s->Stop
                   && s->KaraokeTimes[0] == s->Start + int(std::nearbyint(1000.0 * (s->Stop - s->Start) / 2400.0));
        };
        auto undone = [&] {
            w.Action(QStringLiteral("ActionUndo"))->trigger();
            return s->Start == 27100 && s->Stop == 29500 && s->Text == text && s->KaraokeTimes == QList<int>{28100};
        };

        // The start edge dragged 600 ms later (with Ctrl: no snapping; the
        // stop lies past the end of the demo's audio).
        TWAVDisplayCore& core = w.Waveform().Core();
        core.ZoomRange(26000, 28900);
        const int y = core.WaveHeight() / 2;
        const int x0 = core.XOf(27100), x1 = core.XOf(27700);
        core.MouseMove(x0, y, mbNone, kmNone);
        QCOMPARE(int(core.HoverState()), int(THoverState::StartEdge));
        core.MouseDown(x0, y, mbLeft, mbLeft, kmCtrl);
        core.MouseMove(x1, y, mbLeft, kmCtrl);
        core.MouseUp(x1, y, mbLeft, mbNone, kmCtrl);
        QVERIFY(std::abs(s->Start - 27700) < 50);
        QCOMPARE(s->Stop, 29500);
        QVERIFY(fitted());
        const int first = int(std::nearbyint((s->KaraokeTimes[0] - s->Start) / 10.0));
        QCOMPARE(s->Text, QStringLiteral("{\\k%1}Until {\\k%2}then")
                              .arg(first)
                              .arg(std::nearbyint((s->Stop - s->Start - 10 * first) / 10.0)));
        QVERIFY(undone());

        // Shifts of the focused subtitle's start and stop.
        w.SelectRow(11, false);
        w.Action(QStringLiteral("ActionShiftStartPlus100"))->trigger();
        QCOMPARE(s->Start, 27200);
        QCOMPARE(s->KaraokeTimes, QList<int>{28158}); // 1000 x 2300 / 2400 = 958.3
        QCOMPARE(s->Text, QStringLiteral("{\\k96}Until {\\k134}then"));
        QVERIFY(undone());
        w.Action(QStringLiteral("ActionShiftStopMinus100"))->trigger();
        QCOMPARE(s->Stop, 29400);
        QCOMPARE(s->KaraokeTimes, QList<int>{28058});
        QCOMPARE(s->Text, QStringLiteral("{\\k96}Until {\\k134}then"));
        QVERIFY(undone());

        // "Set subtitle time" from a waveform selection.
        core.SetSelection(27000, 28200);
        w.UpdateCommandStates();
        w.Action(QStringLiteral("ActionSetSubtitleTime"))->trigger();
        QCOMPARE(s->Stop, 28200);
        QCOMPARE(s->KaraokeTimes, QList<int>{27500});
        QCOMPARE(s->Text, QStringLiteral("{\\k50}Until {\\k70}then"));
        QVERIFY(undone());

        // Text edits, undone and redone: typed, and set by the program.
        w.SelectRow(11, false);
        w.Editor().SetSelection(6, 0);
        QTest::keyClick(&w.Editor(), Qt::Key_Backspace);
        QCOMPARE(s->Text, QStringLiteral("{\\k10}Until {\\k140}then"));
        QCOMPARE(s->KaraokeTimes, QList<int>{27200});
        QVERIFY(undone());
        w.Action(QStringLiteral("ActionRedo"))->trigger();
        QCOMPARE(s->KaraokeTimes, QList<int>{27200});
        QVERIFY(undone());
        w.Editor().SetText(QStringLiteral("{\\k50}Until {\\k190}then"));
        QCOMPARE(s->KaraokeTimes, QList<int>{27600});
        QVERIFY(undone());
        w.Action(QStringLiteral("ActionRedo"))->trigger();
        QCOMPARE(s->KaraokeTimes, QList<int>{27600});
    }

    // Pressing the edge of a subtitle that is not selected yet selects it and
    // hands the focus to the editor; the drag goes on to the release.
    void anEdgeDragOutlivesTheFocusMovingToTheEditor()
    {
        TRecordingMessageSink messages;
        TMainForm w(FDir.filePath(QStringLiteral("k3.ini")), nullptr, [](bool) { return std::unique_ptr<TRenderer>(); });
        w.MessageOverride = &messages;
        w.StartUp({FDir.filePath(QStringLiteral("demo.orvprj"))});
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TWAVDisplayer& wave = w.Waveform();
        TWAVDisplayCore& core = wave.Core();
        core.ZoomRange(26000, 28900);
        wave.setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(wave.hasFocus(), 30000);
        TSubtitleRange* s = w.Subtitles().Subtitle(11);
        const int y = core.WaveHeight() * 3 / 4;
        const QPoint from(core.XOf(27100), y), to(core.XOf(27700), y);
        QTest::mouseMove(&wave, from);
        QCOMPARE(int(core.HoverState()), int(THoverState::StartEdge));
        QTest::mousePress(&wave, Qt::LeftButton, Qt::ControlModifier, from);
        QTRY_VERIFY_WITH_TIMEOUT(!wave.hasFocus(), 30000);
        QTest::mouseMove(&wave, to);
        QTest::mouseRelease(&wave, Qt::LeftButton, Qt::ControlModifier, to);
        QVERIFY2(std::abs(s->Start - 27700) < 50, qPrintable(QString::number(s->Start)));
        QCOMPARE(s->Stop, 29500);
        QVERIFY(s->Start < s->KaraokeTimes[0] && s->KaraokeTimes[0] < s->Stop);
    }

private:
    QTemporaryDir FDir;
};

QTEST_MAIN(TKaraokeTest)
#include "qtest_karaoke.moc"
