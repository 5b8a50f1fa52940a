// The spectrogram view on a real display: the View command and its key
// switch the waveform area to the spectrogram of the project's audio, the
// subtitle ranges are drawn over it, the cache is reused when the project
// opens again, and switching back shows the waveform.
#include "../audio/WavMaker.h"
#include "app/MainForm.h"
#include "app/SpectrogramCommands.h"
#include "config/IniFile.h"
#include "spectrogram/SpectrogramPainter.h"
#include "waveform/WAVDisplayer.h"
#include "waveform/WaveformColors.h"

#include "MainFormTestSupport.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace orv;
using test::NoRenderer;
using test::TAnswerNo;

class TSpectrogramViewTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString FIni, FProject;
    QHash<QRgb, int> FValues; // colour of the map -> value

    QString Path(const char* name) const { return FDir.filePath(QLatin1String(name)); }

    // The value a pixel of the spectrogram stands for, -1 when it is no
    // colour of the map.
    int ValueAt(const QImage& image, int x, int y) const { return FValues.value(image.pixel(x, y) | 0xFF000000u, -1); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        for (int i = 255; i >= 0; --i)
            FValues.insert(SpectrogramColour(uint8_t(i)), i);
        // Ten seconds of 1 kHz at half of full scale, 16 kHz mono.
        std::vector<int16_t> v(160000);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = int16_t(std::lround(16384 * std::sin(2 * M_PI * 1000 * double(i) / 16000)));
        test::TWavSpec spec;
        spec.Channels = 1;
        spec.Rate = 16000;
        QVERIFY(test::WriteFile(Path("tone.wav"), test::MakeWav(spec, test::Samples16(v))));
        QVERIFY(test::WriteFile(Path("tone.srt"),
                                "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\r\n"
                                "2\r\n00:00:06,000 --> 00:00:07,000\r\nTwo\r\n\r\n"));
        TIniFile p;
        const QString sec = QStringLiteral("Orvelle");
        p.WriteString(sec, u"WAVFile", Path("tone.wav"));
        p.WriteString(sec, u"WAVMode", QStringLiteral("1"));
        p.WriteString(sec, u"SubtitlesFile", Path("tone.srt"));
        p.WriteString(sec, u"WAVDisplayerPositionStartMs", QStringLiteral("0"));
        p.WriteString(sec, u"WAVDisplayerPositionStopMs", QStringLiteral("10000"));
        FProject = Path("tone.orvprj");
        p.SaveToFile(FProject);
        FIni = Path("orvelle.ini");
        TIniFile().SaveToFile(FIni);
    }

    void showsTheSpectrogramWithTheRangesOverIt()
    {
        TRecordingMessageSink messages;
        TAnswerNo no;
        TMainForm w(FIni, nullptr, NoRenderer);
        w.MessageOverride = &messages;
        w.AskOverride = &no;
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, 30000));
        w.StartUp({FProject});
        auto* commands = w.findChild<TSpectrogramCommands*>();
        QVERIFY(commands);
        auto* toggle = w.findChild<QAction*>(QStringLiteral("ActionShowHideSpectrogram"));
        QVERIFY(toggle);
        QCOMPARE(toggle->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+G")));
        bool inView = false;
        for (QAction* a : w.menuBar()->actions())
            if (a->text() == QStringLiteral("View") && a->menu())
                inView = a->menu()->actions().contains(toggle);
        QVERIFY(inView);

        // The key switches it on; the computation runs in the background.
        TWAVDisplayer& wave = w.Waveform();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w, 30000));
        wave.setFocus();
        QTest::keyClick(&wave, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(commands->IsVisible());
        QTRY_VERIFY_WITH_TIMEOUT(commands->IsShown(), 30000);
        QCOMPARE(commands->Source(), Path("tone.wav"));
        QCOMPARE(commands->CacheFile(), Path("tone.wav.spectrogram"));
        QVERIFY(!commands->CameFromCache());
        QVERIFY(QFile::exists(Path("tone.wav.spectrogram")));

        TWAVDisplayCore& core = wave.Core();
        core.ZoomRange(0, 10000);
        QImage image;
        // What the window shows, not only the painter's picture.
        QTRY_VERIFY_WITH_TIMEOUT((image = wave.grab().toImage().convertToFormat(QImage::Format_RGB32),
                                  ValueAt(image, core.XOf(4000), core.WaveHeight() - 2) == 0),
                                 30000);
        const int h = core.WaveHeight();
        const int toneY = h - 1 - int(1000.0 / 8000.0 * h); // 0 .. 8 kHz upwards
        QVERIFY(h >= 60);
        int brightest = 0;
        for (int y = toneY - 3; y <= toneY + 3; ++y)
            brightest = std::max(brightest, ValueAt(image, core.XOf(4000), y));
        QVERIFY2(brightest >= 230, qPrintable(QString::number(brightest)));
        QCOMPARE(ValueAt(image, core.XOf(4000), h / 4), 0); // 6 kHz: nothing
        // The second subtitle's edges (dotted) and bars are drawn over it in
        // the range colour, as over the waveform (the first one is selected,
        // so inverted).
        const QRgb rc2 = TWaveformColors::ToRgb(wave.Painter().Colors.RC2) | 0xFF000000u;
        int edge = 0, bar = 0;
        for (int y = 0; y < h; ++y) {
            edge += (image.pixel(core.XOf(6000), y) | 0xFF000000u) == rc2;
            bar += (image.pixel(core.XOf(6500), y) | 0xFF000000u) == rc2;
        }
        QVERIFY2(edge >= h / 3, qPrintable(QString::number(edge)));
        QVERIFY2(bar >= 2, qPrintable(QString::number(bar)));

        // Switched off: the waveform again (its background is no colour of
        // the map).
        toggle->trigger();
        QVERIFY(!commands->IsShown());
        QTRY_VERIFY_WITH_TIMEOUT((image = wave.grab().toImage().convertToFormat(QImage::Format_RGB32),
                                  ValueAt(image, core.XOf(4000), h / 4) == -1),
                                 30000);
        toggle->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(commands->IsShown(), 30000);
        QVERIFY(commands->CameFromCache());
        QCOMPARE(messages.Messages.size(), 0);
    }

    void theCacheIsReusedWhenTheProjectOpensAgain()
    {
        QVERIFY(QFile::exists(Path("tone.wav.spectrogram")));
        const QDateTime written = QFileInfo(Path("tone.wav.spectrogram")).lastModified();
        TAnswerNo no;
        TRecordingMessageSink messages;
        TMainForm w(FIni, nullptr, NoRenderer);
        w.MessageOverride = &messages;
        w.AskOverride = &no;
        w.show();
        w.StartUp({FProject});
        auto* commands = w.findChild<TSpectrogramCommands*>();
        commands->ToggleVisible();
        QTRY_VERIFY_WITH_TIMEOUT(commands->IsShown(), 30000);
        QVERIFY(commands->CameFromCache());
        QCOMPARE(QFileInfo(Path("tone.wav.spectrogram")).lastModified(), written);
        // Closing the project takes it away.
        w.Operations().CloseProject();
        QVERIFY(!commands->IsShown());
        QVERIFY(!commands->IsComputing());
    }
};

QTEST_MAIN(TSpectrogramViewTest)
#include "qtest_spectrogram.moc"
