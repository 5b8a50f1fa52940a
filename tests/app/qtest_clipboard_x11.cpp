// The clipboard between processes, on a real X display (Xvfb) with xclip as
// the other program: what the list copies is offered as SRT text and under
// our private type, and a block another program places under that type
// pastes as subtitles.
#include "app/MainForm.h"
#include "app/SubtitleClipboard.h"
#include "app/SubtitleListModel.h"
#include "config/IniFile.h"

#include "MainFormTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv;
using test::NoRenderer;
using test::TAnswerNo;

// One window serves all the tests, so they depend on each other's leftovers: the paste test
// expects the 12 subtitles and an empty undo stack, which holds because the copy test before it
// changes no subtitle.
class TClipboardX11Test : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    TRecordingMessageSink FMessages;
    TAnswerNo FNo;
    // Declared last and so destroyed first, while the message and answer objects it points to
    // still exist.
    std::unique_ptr<TMainForm> FWindow;

    // Runs xclip while the event loop serves the selection it asks for.
    QByteArray RunXclip(const QStringList& args, const QByteArray& input = {})
    {
        QProcess p;
        p.start(QStringLiteral("xclip"), args);
        if (!p.waitForStarted(30000))
            return "<xclip did not start>";
        // A null array, the default, means that there is nothing to send; an empty but non-null
        // one would still close the input.
        if (!input.isNull()) {
            p.write(input);
            // xclip reads its input to the end before it offers the selection, so without closing
            // the channel it would keep waiting.
            p.closeWriteChannel();
        }
        QElapsedTimer deadline;
        deadline.start();
        // When xclip asks for the selection, this process has to answer through its event loop. A
        // blocking wait would leave both sides waiting until the time ran out.
        while (p.state() != QProcess::NotRunning && deadline.elapsed() < 30000)
            QTest::qWait(10);
        // The failure is returned as if it were output, so the caller's comparison fails with this
        // text in view. The QProcess destructor then kills the process.
        if (p.state() != QProcess::NotRunning)
            return "<xclip did not finish within 30 s>";
        return p.readAllStandardOutput();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class.
        if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            QSKIP("xclip is not installed (scripts/setup.sh installs it)");
        QVERIFY(FDir.isValid());
        QVERIFY(
            QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/data/demo/demo.wav"), FDir.filePath(QStringLiteral("a.wav"))));
        QVERIFY(
            QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/data/demo/demo.srt"), FDir.filePath(QStringLiteral("a.srt"))));
        TIniFile p;
        p.WriteString(u"Orvelle", u"WAVFile", FDir.filePath(QStringLiteral("a.wav")));
        p.WriteString(u"Orvelle", u"WAVMode", QStringLiteral("1"));
        p.WriteString(u"Orvelle", u"SubtitlesFile", FDir.filePath(QStringLiteral("a.srt")));
        p.SaveToFile(FDir.filePath(QStringLiteral("a.orvprj")));
        FWindow = std::make_unique<TMainForm>(FDir.filePath(QStringLiteral("orvelle.ini")), nullptr, NoRenderer);
        FWindow->MessageOverride = &FMessages;
        FWindow->AskOverride = &FNo;
        FWindow->StartUp({FDir.filePath(QStringLiteral("a.orvprj"))});
        // The paste test's totals build on these 12.
        QCOMPARE(FWindow->Subtitles().Count(), 12);
        FWindow->show();
        FWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FWindow.get(), 30000));
        FWindow->List().setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == &FWindow->List(), 30000);
    }

    // The window goes while the application object is still alive; after a skip the pointer is
    // null and this does nothing.
    void cleanupTestCase() { FWindow.reset(); }

    void copiedRowsReachOtherPrograms()
    {
        TMainForm& w = *FWindow;
        w.SelectRow(4, false);
        w.List().selectionModel()->select(QItemSelection(w.ListModel().index(4, 0), w.ListModel().index(6, 0)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w.Action(QStringLiteral("ActionCopy"))->trigger();
        // The expected text is built from the subtitles themselves, each block followed by a blank
        // line. Trimming removes the one after the last block, which the clipboard text does not
        // have.
        QString expected;
        for (int row = 4; row <= 6; ++row)
            expected += w.Subtitles().Subtitle(row)->AsSrtBlock(row) + QStringLiteral("\r\n\r\n");
        const QByteArray text = RunXclip({"-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
        QCOMPARE(QString::fromUtf8(text), expected.trimmed());
        // TARGETS is the X11 request for the list of types the owner offers, so this checks what
        // other programs can see.
        const QByteArray targets = RunXclip({"-o", "-selection", "clipboard", "-t", "TARGETS"});
        QVERIFY2(targets.contains(SubtitleMimeType), targets.constData());
        const QByteArray block
            = RunXclip({"-o", "-selection", "clipboard", "-t", QString::fromLatin1(SubtitleMimeType)});
        // Reading the bytes back into three subtitles shows that the block survived the trip
        // through the other process.
        QCOMPARE(ReadSubtitleBlock(block).size(), size_t(3));
    }

    void blockFromAnotherProgramPastes()
    {
        TMainForm& w = *FWindow;
        // The block is made with the program's own writer from a separate list, so only its way
        // onto the clipboard is foreign. The subtitles start at 40000, 41000 and 42000 ms and last
        // 500 ms each.
        TRangeList other;
        for (int i = 0; i < 3; ++i) {
            auto s = std::make_unique<TSubtitleRange>();
            s->Start = 40000 + 1000 * i;
            s->Stop = 40500 + 1000 * i;
            s->Text = QStringLiteral("From elsewhere %1").arg(i);
            other.Append(std::move(s));
        }
        const QByteArray block = SubtitleBlock(other, {0, 1, 2});
        // xclip keeps serving in the background until the selection is
        // taken back (the copy at the end).
        RunXclip({"-i", "-selection", "clipboard", "-t", QString::fromLatin1(SubtitleMimeType)}, block);
        // News of the selection's new owner arrives as an X event, so the clipboard is polled
        // while events are processed.
        QTRY_VERIFY_WITH_TIMEOUT(
            QGuiApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(SubtitleMimeType)), 30000);
        w.UpdateCommandStates();
        QVERIFY(w.Action(QStringLiteral("ActionPaste"))->isEnabled());
        w.Action(QStringLiteral("ActionPaste"))->trigger();
        // 12 loaded plus 3 pasted gives 15, with the last pasted one at index 14.
        QCOMPARE(w.Subtitles().Count(), 15);
        QCOMPARE(w.Subtitles().Subtitle(14)->Text, QStringLiteral("From elsewhere 2"));
        QCOMPARE(w.Stacks().UndoCount(), 1);
        QVERIFY(FMessages.Messages.isEmpty());
        // Taking the selection back ends the xclip left in the background.
        QGuiApplication::clipboard()->setText(QStringLiteral("done"));
    }
};

QTEST_MAIN(TClipboardX11Test)
#include "qtest_clipboard_x11.moc"
