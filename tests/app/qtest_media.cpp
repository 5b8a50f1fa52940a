// A media file as the project's sound, offscreen: "orvelle film.mkv
// film.srt" makes the project, the waveform fills in from the left while
// the first subtitle plays, the finished peaks are cached beside the film
// and the next start reads them; a changed film is decoded again, a file
// without audio leaves the project open without a waveform and says why.
// With a 25 fps video, "Times as frames" shows HH:MM:SS:FF in the list and
// a dragged edge lands on a frame's start; the ruler and the time boxes show
// and take HH:MM:SS:FF, the option is remembered, and the waveform shift
// works on a media file's peaks once they are all there. Media are made with ffmpeg at
// test time (skipped without it).
#include "app/LogForm.h"
#include "app/MainForm.h"
#include "app/MediaCommands.h"
#include "app/MediaWaveform.h"
#include "app/StatusLine.h"
#include "app/SubtitleListModel.h"
#include "app/TimeBoxes.h"
#include "audio/MediaPeaks.h"
#include "config/IniFile.h"
#include "waveform/WAVDisplayer.h"

#include "MainFormTestSupport.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace orv;
using test::NoRenderer;
using test::TAnswerNo;

class TMediaTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString FIni;
    bool FHaveFfmpeg = false;

    QString Path(const char* name) const { return FDir.filePath(QLatin1String(name)); }
    bool Generate(const QString& out, const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args + QStringList{out});
        return p.waitForFinished(120000) && p.exitCode() == 0;
    }
    void WriteSubtitles(const QString& srt)
    {
        QFile s(srt);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write("1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\r\n2\r\n00:00:06,000 --> 00:00:07,000\r\nTwo\r\n\r\n");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FIni = Path("orvelle.ini");
        TIniFile().SaveToFile(FIni);
        FHaveFfmpeg = !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
        if (!FHaveFfmpeg)
            return;
        // Ten minutes of sound take long enough to decode to be seen filling.
        QVERIFY(Generate(Path("film.mkv"),
            {"-f", "lavfi", "-i", "color=c=black:s=32x32:r=25:d=600", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=48000:duration=600", "-ac", "2", "-c:v", "mpeg4", "-g", "250", "-c:a",
                "aac", "-b:a", "48k"}));
        QVERIFY(Generate(Path("mute.mkv"), {"-f", "lavfi", "-i", "color=c=black:s=32x32:r=25:d=2", "-c:v", "mpeg4"}));
    }

    void fillsWhilePlayingThenReusesTheCache()
    {
        if (!FHaveFfmpeg)
            QSKIP("ffmpeg is not on PATH");
        const QString film = Path("film.mkv"), srt = Path("film.srt");
        WriteSubtitles(srt);
        const QString cache = MediaPeakFileBeside(film);
        {
            TRecordingMessageSink messages;
            TAnswerNo no;
            TMainForm w(FIni, nullptr, NoRenderer);
            w.MessageOverride = &messages;
            w.AskOverride = &no;
            w.StartUp({film, srt});
            QCOMPARE(w.Project().WAVMode, TORVProject::MediaWAVMode);
            QCOMPARE(w.Project().WAVFile, film);
            QCOMPARE(w.Project().VideoSource, film);
            QCOMPARE(w.Project().Filename, Path("film.orvprj"));
            TWAVDisplayCore& core = w.Waveform().Core();
            // The first peaks arrive while the rest is still decoding (unless
            // a loaded machine kept this thread away until the end: the
            // job's own test covers that order).
            QTRY_VERIFY_WITH_TIMEOUT(core.HasData(), 30000);
            QVERIFY(std::abs(core.Length() - 600000) < 100);
            if (core.PeakProgress() >= 0) {
                QVERIFY(core.PeakProgress() < 1000);
                QVERIFY(core.Peaks().PeakCount() < 60000);
            }
            // Meanwhile the first subtitle plays.
            w.SelectRow(0, true);
            w.Action(QStringLiteral("ActionPlay"))->trigger();
            QVERIFY(w.Player().IsPlaying());
            QTRY_VERIFY_WITH_TIMEOUT(core.PeakProgress() == -1, 60000);
            QVERIFY(std::abs(core.Peaks().PeakCount() - 60000) < 10);
            QCOMPARE(core.Peaks().SamplesPerPeak, 480);
            QCOMPARE(messages.Messages.size(), 0);
        }
        QVERIFY(QFileInfo(cache).isFile());
        const QDateTime built = QFileInfo(cache).lastModified();

        // The next start reads the cache: complete at the first poll.
        {
            TMainForm w(FIni, nullptr, NoRenderer);
            w.StartUp({film, srt});
            TWAVDisplayCore& core = w.Waveform().Core();
            QTRY_VERIFY_WITH_TIMEOUT(core.HasData() && core.PeakProgress() == -1, 30000);
            QVERIFY(std::abs(core.Peaks().PeakCount() - 60000) < 10);

            // "Shift wave form forward" puts a silent peak in the media's
            // peaks at the cursor, the rest moved on by one.
            QAction* shift = w.Action(QStringLiteral("ActionShiftForwardWaveForm"));
            QTRY_VERIFY_WITH_TIMEOUT(shift->isEnabled(), 30000);
            const std::vector<TPeak> before = core.Peaks().Peaks;
            const size_t k = size_t(300000LL * qint64(before.size()) / core.Peaks().LengthMs);
            QVERIFY(before[k].Max != 0 && before[k + 1].Max != 0);
            core.SetCursorPos(300000);
            shift->trigger();
            const std::vector<TPeak>& after = core.Peaks().Peaks;
            QCOMPARE(after.size(), before.size());
            QCOMPARE(after[k].Max, int16_t(0));
            QCOMPARE(after[k].Min, int16_t(0));
            QCOMPARE(after[k + 1].Max, before[k].Max);
            QCOMPARE(after[k - 1].Max, before[k - 1].Max);
            // At the very start there is nothing to shift: it says so.
            core.SetCursorPos(0);
            w.Action(QStringLiteral("ActionShiftBackwardWaveForm"))->trigger();
            QVERIFY2(w.StatusText().contains(QStringLiteral("Place the cursor inside the waveform")),
                qPrintable(w.StatusText()));
        }
        QCOMPARE(QFileInfo(cache).lastModified(), built);

        // A changed film is decoded again; closing the project stops it.
        QFile f(film);
        QVERIFY(f.open(QIODevice::Append));
        f.write(QByteArray(16, '\0'));
        f.close();
        QVERIFY(!LoadMediaPeakCache(film));
        {
            TMainForm w(FIni, nullptr, NoRenderer);
            w.StartUp({film, srt});
            TWAVDisplayCore& core = w.Waveform().Core();
            QTRY_VERIFY_WITH_TIMEOUT(core.HasData(), 30000);
            QVERIFY(core.PeakProgress() >= 0);
            // Peaks still arriving cannot be shifted.
            QVERIFY(!w.Action(QStringLiteral("ActionShiftForwardWaveForm"))->isEnabled());
            w.Operations().CloseProject();
            QVERIFY(!w.Media().Waveform().IsBuilding());
            QVERIFY(!core.HasData());
            QCOMPARE(core.PeakProgress(), -1);
        }
        QVERIFY(!LoadMediaPeakCache(film)); // nothing half-built was kept
        QCOMPARE(QDir(FDir.path())
                     .entryList({QStringLiteral("*.orvtmp"), QStringLiteral(".*.orvtmp")}, QDir::Files | QDir::Hidden),
            QStringList());
    }

    void aFileWithoutAudioOpensWithoutWaveform()
    {
        if (!FHaveFfmpeg)
            QSKIP("ffmpeg is not on PATH");
        TRecordingMessageSink messages;
        TAnswerNo no;
        TMainForm w(FIni, nullptr, NoRenderer);
        w.MessageOverride = &messages;
        w.AskOverride = &no;
        w.StartUp({Path("mute.mkv")});
        QCOMPARE(w.Project().Filename, Path("mute.orvprj"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.Media().Waveform().IsBuilding(), 30000);
        QVERIFY(!w.Waveform().Core().HasData());
        QVERIFY2(w.StatusText().contains(QStringLiteral("No audio stream found")), qPrintable(w.StatusText()));
        QCOMPARE(messages.Messages.size(), 0);
    }

    void framesOfA25FpsVideo()
    {
        const QString clip = Path("clip.mp4"), srt = Path("clip.srt");
        QVERIFY(QFile::copy(QStringLiteral(ORV_FIXTURES "/scenechange/gop25-bframes.mp4"), clip));
        QFile s(srt);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write("1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\r\n2\r\n00:00:06,050 --> 00:00:07,000\r\nTwo\r\n\r\n");
        s.close();
        TRecordingMessageSink messages;
        TAnswerNo no;
        TMainForm w(FIni, nullptr, NoRenderer);
        w.MessageOverride = &messages;
        w.AskOverride = &no;
        w.StartUp({clip, srt});
        QAction* frames = w.Media().FrameModeAction();
        QVERIFY(frames);
        QTRY_VERIFY_WITH_TIMEOUT(frames->isEnabled(), 30000);
        QCOMPARE(int(w.Media().Frames()->TimesUs.size()), 250);
        TSubtitleListModel& model = w.ListModel();
        auto cell = [&](int row, int col) { return model.data(model.index(row, col)).toString(); };
        QCOMPARE(cell(1, TSubtitleListModel::colStart), QStringLiteral("00:00:06.050"));
        frames->setChecked(true);
        QCOMPARE(cell(0, TSubtitleListModel::colStart), QStringLiteral("00:00:01:00"));
        QCOMPARE(cell(0, TSubtitleListModel::colStop), QStringLiteral("00:00:02:00"));
        QCOMPARE(cell(1, TSubtitleListModel::colStart), QStringLiteral("00:00:06:01"));
        QCOMPARE(cell(1, TSubtitleListModel::colStop), QStringLiteral("00:00:07:00"));

        // The ruler and the boxes under the waveform show frames too, and
        // take them typed (the display form as well); lengths count frames.
        TWAVDisplayCore& core = w.Waveform().Core();
        QVERIFY(core.RulerText);
        QCOMPARE(core.RulerText(1210), QStringLiteral("00:00:01:05"));
        TTimeBoxes& boxes = w.TimeBoxes();
        auto type = [&](TSpanBox box, const char* text) {
            QLineEdit& edit = boxes.SelectionBox(box);
            edit.setText(QString::fromLatin1(text));
            edit.setModified(true);
            Q_EMIT edit.editingFinished();
        };
        type(TSpanBox::Start, "00:00:03:05");
        type(TSpanBox::Stop, "00:00:04:00");
        QCOMPARE(core.Selection().Start, 3200);
        QCOMPARE(core.Selection().Stop, 4000);
        QCOMPARE(boxes.SelectionBox(TSpanBox::Start).text(), QStringLiteral("00:00:03:05"));
        QCOMPARE(boxes.SelectionBox(TSpanBox::Length).text(), QStringLiteral("00:00:00:20"));
        type(TSpanBox::Length, "00:00:02:00");
        QCOMPARE(core.Selection().Stop, 5200);
        QCOMPARE(boxes.SelectionBox(TSpanBox::Stop).text(), QStringLiteral("00:00:05:05"));
        type(TSpanBox::Stop, "00:00:05.500");
        QCOMPARE(core.Selection().Stop, 5500);
        QCOMPARE(boxes.SelectionBox(TSpanBox::Stop).text(), QStringLiteral("00:00:05:12"));
        type(TSpanBox::Stop, "00:00:05:30"); // no such frame: the shown time comes back
        QCOMPARE(core.Selection().Stop, 5500);
        QCOMPARE(boxes.SelectionBox(TSpanBox::Stop).text(), QStringLiteral("00:00:05:12"));
        core.ClearSelection();

        // The first subtitle's stop dragged to 2865 ms lands on the frame
        // shown there, 2840 ms.
        core.ZoomRange(0, 10000);
        const int y = core.Height() / 2;
        const int from = core.XOf(2000), to = core.XOf(2865);
        core.MouseMove(from, y, mbNone, kmNone);
        core.MouseDown(from, y, mbLeft, mbLeft, kmNone);
        core.MouseMove(to, y, mbLeft, kmNone);
        core.MouseUp(to, y, mbLeft, mbNone, kmNone);
        const int stop = w.Subtitles().Items(0)->Stop;
        QCOMPARE(stop % 40, 0);
        QVERIFY(std::abs(stop - 2865) < 40 + 10000 / core.Width());

        // Off again: the list's own times; closing forgets the frames.
        frames->setChecked(false);
        QCOMPARE(cell(1, TSubtitleListModel::colStart), QStringLiteral("00:00:06.050"));
        QVERIFY(!core.FrameSnap);
        QVERIFY(!core.RulerText);
        QCOMPARE(boxes.SelectionBox(TSpanBox::Start).text(), QStringLiteral("00:00:01.000"));
        frames->setChecked(true);
        w.Operations().CloseProject();
        QVERIFY(!frames->isEnabled());
        QVERIFY(!core.FrameSnap);
    }

    void timesAsFramesIsRemembered()
    {
        const QString ini = Path("frames.ini");
        TIniFile().SaveToFile(ini);
        for (const bool on : {true, false}) {
            {
                TMainForm w(ini, nullptr, NoRenderer);
                w.StartUp({});
                w.Media().FrameModeAction()->setChecked(on);
                QVERIFY(w.close());
            }
            TMainForm w(ini, nullptr, NoRenderer);
            w.StartUp({});
            QCOMPARE(w.Media().FrameModeAction()->isChecked(), on);
            QCOMPARE(w.Media().FrameModeAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+T")));
            QVERIFY(w.close());
        }
    }
};

QTEST_MAIN(TMediaTest)
#include "qtest_media.moc"
