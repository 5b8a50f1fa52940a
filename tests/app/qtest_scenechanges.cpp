// Scene changes in the main window, offscreen: a project on an FLV with a
// keyframe every second shows them and caches them, a dragged edge snaps
// before the next one, insert and delete are one undo step each and keep
// the cache in step; without a video nothing is touched, and a cache that
// cannot be written does not stop the project from opening.
#include "app/LogForm.h"
#include "app/MainForm.h"
#include "app/SceneChangeCommands.h"
#include "app/SubtitleListModel.h"
#include "config/IniFile.h"
#include "scenechange/SceneChangeFile.h"
#include "waveform/WAVDisplayer.h"

#include "MainFormTestSupport.h"

#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace orv;
using test::NoRenderer;
using test::TAnswerNo;

namespace {

std::vector<int> Seconds(int from, int to)
{
    std::vector<int> v;
    for (int s = from; s <= to; ++s)
        v.push_back(s * 1000);
    return v;
}

} // namespace

class TSceneChangesTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString FIni;

    QString Path(const char* name) const { return FDir.filePath(QLatin1String(name)); }

    // A project named `name` on the demo's audio, a two-line SRT and the
    // given video (empty: none).
    QString MakeProject(const char* name, const QString& video)
    {
        const QString srt = FDir.filePath(QLatin1String(name) + QStringLiteral(".srt"));
        QFile s(srt);
        if (!s.open(QIODevice::WriteOnly))
            return {};
        s.write("1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\r\n2\r\n00:00:06,000 --> 00:00:07,000\r\nTwo\r\n\r\n");
        s.close();
        TIniFile p;
        const QString sec = QStringLiteral("Orvelle");
        p.WriteString(sec, u"VideoSource", video);
        p.WriteString(sec, u"WAVFile", Path("demo.wav"));
        p.WriteString(sec, u"WAVMode", QStringLiteral("1"));
        p.WriteString(sec, u"SubtitlesFile", srt);
        p.WriteString(sec, u"WAVDisplayerPositionStartMs", QStringLiteral("0"));
        p.WriteString(sec, u"WAVDisplayerPositionStopMs", QStringLiteral("10000"));
        const QString file = FDir.filePath(QLatin1String(name) + QStringLiteral(".orvprj"));
        p.SaveToFile(file);
        return file;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        for (const char* f : {"demo.wav", "demo.peak"})
            QVERIFY(QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/data/demo/") + QLatin1String(f), Path(f)));
        QVERIFY(QFile::copy(QStringLiteral(ORV_FIXTURES "/scenechange/gop25.flv"), Path("film.flv")));
        FIni = Path("orvelle.ini");
        TIniFile ini;
        ini.WriteBool(u"WAVDisplay", u"ShowSceneChange", true);
        ini.SaveToFile(FIni);
    }

    void showsCachesSnapsInsertsAndDeletes()
    {
        const QString project = MakeProject("film", Path("film.flv"));
        TRecordingMessageSink messages;
        TAnswerNo no;
        TMainForm w(FIni, nullptr, NoRenderer);
        w.MessageOverride = &messages;
        w.AskOverride = &no;
        w.StartUp({project});
        QCOMPARE(messages.Messages.size(), 0);
        TWAVDisplayCore& core = w.Waveform().Core();
        QVERIFY(core.SceneChangeEnabled);
        QCOMPARE(core.SceneChanges(), Seconds(1, 9));
        QCOMPARE(w.SceneChanges().List().GetSceneChanges(), Seconds(1, 9));
        const QString cache = Path("film.scenechange");
        QCOMPARE(LoadSceneChangeFile(cache), Seconds(1, 9));

        // The first subtitle's stop, dragged to just before 3 s, snaps to
        // the safety zone before that cut: 3000 - 130.
        core.ZoomRange(0, 10000);
        const int y = core.Height() / 2;
        const int from = core.XOf(2000), to = core.XOf(2865);
        core.MouseMove(from, y, mbNone, kmNone);
        core.MouseDown(from, y, mbLeft, mbLeft, kmNone);
        core.MouseMove(to, y, mbLeft, kmNone);
        core.MouseUp(to, y, mbLeft, mbNone, kmNone);
        QCOMPARE(w.Subtitles().Items(0)->Stop, 2870);
        const int afterDrag = w.Stacks().UndoCount();

        // Insert at the cursor: one step, the cache follows; again at the
        // same time: nothing.
        core.ClearSelection();
        core.SetCursorPos(4500);
        w.UpdateCommandStates();
        QAction* insert = w.Action(QStringLiteral("ActionInsertSceneChange"));
        QAction* remove = w.Action(QStringLiteral("ActionDeleteSceneChange"));
        QVERIFY(insert->isEnabled());
        QVERIFY(!remove->isEnabled());
        insert->trigger();
        QCOMPARE(w.Stacks().UndoCount(), afterDrag + 1);
        QVERIFY(core.SceneChanges() == (std::vector<int>{1000, 2000, 3000, 4000, 4500, 5000, 6000, 7000, 8000, 9000}));
        QVERIFY(LoadSceneChangeFile(cache) == core.SceneChanges());
        insert->trigger();
        QCOMPARE(w.Stacks().UndoCount(), afterDrag + 1);
        w.Action(QStringLiteral("ActionUndo"))->trigger();
        QCOMPARE(core.SceneChanges(), Seconds(1, 9));
        QCOMPARE(LoadSceneChangeFile(cache), Seconds(1, 9));

        // A selection over three cuts: all three go in one step and come
        // back in one.
        core.ZoomRange(0, 10000);
        const int a = core.XOf(2500), b = core.XOf(5500);
        core.MouseDown(a, y, mbLeft, mbLeft, kmCtrl);
        core.MouseMove(b, y, mbLeft, kmCtrl);
        core.MouseUp(b, y, mbLeft, mbNone, kmCtrl);
        QVERIFY(!core.SelectionIsEmpty());
        w.UpdateCommandStates();
        QVERIFY(remove->isEnabled());
        QVERIFY(!insert->isEnabled());
        const int before = w.Stacks().UndoCount();
        remove->trigger();
        QCOMPARE(w.Stacks().UndoCount(), before + 1);
        QVERIFY(core.SceneChanges() == (std::vector<int>{1000, 2000, 6000, 7000, 8000, 9000}));
        QVERIFY(LoadSceneChangeFile(cache) == core.SceneChanges());
        w.Action(QStringLiteral("ActionUndo"))->trigger();
        QCOMPARE(core.SceneChanges(), Seconds(1, 9));

        // Show/Hide: the waveform, the setting and the check mark.
        QAction* show = w.Action(QStringLiteral("ActionShowHideSceneChange"));
        QVERIFY(show->isChecked());
        show->trigger();
        QVERIFY(!core.SceneChangeEnabled);
        QVERIFY(!w.Config().ShowSceneChange);
        QVERIFY(!show->isChecked());

        // Closing empties both lists.
        w.Action(QStringLiteral("ActionClose"))->trigger();
        QVERIFY(core.SceneChanges().empty());
        QCOMPARE(w.SceneChanges().List().GetCount(), 0);
    }

    void withoutAVideoNothingIsTouched()
    {
        const QString project = MakeProject("novideo", QString());
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(FDir.path()));
        {
            TMainForm w(FIni, nullptr, NoRenderer);
            TRecordingMessageSink messages;
            w.MessageOverride = &messages;
            w.StartUp({project});
            w.Waveform().Core().SetCursorPos(1500);
            w.UpdateCommandStates();
            const int steps = w.Stacks().UndoCount();
            w.Action(QStringLiteral("ActionInsertSceneChange"))->trigger();
            QCOMPARE(w.Stacks().UndoCount(), steps);
            QVERIFY(w.Waveform().Core().SceneChanges().empty());
        }
        QDir::setCurrent(cwd);
        QVERIFY(!QFile::exists(FDir.filePath(QStringLiteral(".scenechange"))));
    }

    void aCacheThatCannotBeWrittenDoesNotStopTheLoad()
    {
        QVERIFY(QFile::copy(Path("film.flv"), Path("locked.flv")));
        // The cache's name leads into a folder that does not exist.
        QVERIFY(symlink("/nonexistent-orvelle-folder/locked.scenechange",
                        QFile::encodeName(Path("locked.scenechange")).constData()) == 0);
        const QString project = MakeProject("locked", Path("locked.flv"));
        TRecordingMessageSink messages;
        TMainForm w(FIni, nullptr, NoRenderer);
        w.MessageOverride = &messages;
        w.StartUp({project});
        QCOMPARE(messages.Messages.size(), 0);
        QCOMPARE(w.ListModel().rowCount(), 2);
        QCOMPARE(w.Waveform().Core().SceneChanges(), Seconds(1, 9));
        QVERIFY(w.LogWindow().findChild<QPlainTextEdit*>()->toPlainText().contains(
            QLatin1String("The scene changes were not cached")));
    }
};

QTEST_MAIN(TSceneChangesTest)
#include "qtest_scenechanges.moc"
