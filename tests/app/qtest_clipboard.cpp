// Clipboard exchange, Save As, Insert file and the silent-zones window in
// the main window, offscreen: two windows exchanging subtitles through the
// clipboard, the focused control's own copy and paste, the commands'
// states, a malformed private block, the eight kinds of Save As, Insert
// file's undo, and the silent zones listed, shown and cleared.
#include "app/ClipboardCommands.h"
#include "app/FileExportCommands.h"
#include "app/MainForm.h"
#include "app/SilentZoneCommands.h"
#include "app/SilentZoneForm.h"
#include "app/SilentZonePanel.h"
#include "app/SubtitleClipboard.h"
#include "app/SubtitleEditor.h"
#include "app/SubtitleListModel.h"
#include "audio/SilentZones.h"
#include "config/IniFile.h"
#include "waveform/WAVDisplayer.h"

#include "MainFormTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace orv;
using test::NoRenderer;
using test::TAnswerNo;

namespace {

// Each subtitle becomes "start-stop" in milliseconds, in list order, so one comparison covers the
// count, the order and the times. Text and style are not part of it.
QString Dump(TMainForm& w)
{
    QStringList out;
    for (int i = 0; i < w.Subtitles().Count(); ++i) {
        const TSubtitleRange* s = w.Subtitles().Subtitle(i);
        out << QStringLiteral("%1-%2").arg(s->Start).arg(s->Stop);
    }
    return out.join(u' ');
}

// Both ends are inclusive row indexes from 0. SelectRow comes first, because the Select flag only
// adds to the selection and clears nothing; Rows widens the column 0 range to whole rows.
void SelectRows(TMainForm& w, int first, int last)
{
    w.SelectRow(first, false);
    QItemSelection sel(w.ListModel().index(first, 0), w.ListModel().index(last, 0));
    w.List().selectionModel()->select(sel, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// A widget gets the application's focus only while its window is active, hence the activation
// first and the polling after it. On a timeout the macro returns from this helper, not from the
// test that called it.
void FocusList(TMainForm& w)
{
    w.activateWindow();
    w.List().setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == &w.List(), 30000);
}

} // namespace

// Each test opens its own windows on files in the one temporary directory. The windows are locals
// of the tests, so they are gone before the members they point to, FMessages and FNo.
class TClipboardTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    TRecordingMessageSink FMessages;
    TAnswerNo FNo;

    // Subtitle i runs from 1 + 2i s to 2 + 2i s and a half: i = 4 gives 00:00:09,000 to
    // 00:00:10,500. Seconds are never carried into minutes, so 29 subtitles is the most that gives
    // valid times. Returns an empty path when the subtitle file cannot be written.
    QString MakeProject(const QString& name, int subtitles)
    {
        QFile s(FDir.filePath(name + QStringLiteral(".srt")));
        if (!s.open(QIODevice::WriteOnly))
            return {};
        for (int i = 0; i < subtitles; ++i)
            s.write(QStringLiteral("%1\r\n00:00:%2,000 --> 00:00:%3,500\r\nLine %1\r\n\r\n")
                        .arg(i + 1)
                        .arg(1 + 2 * i, 2, 10, QLatin1Char('0'))
                        .arg(2 + 2 * i, 2, 10, QLatin1Char('0'))
                        .toLatin1());
        // Closing flushes the text to disk before a window opened on the project reads it.
        s.close();
        TIniFile p;
        // Every project refers to the same a.wav, which initTestCase puts in place; only the
        // subtitle file differs by name.
        p.WriteString(u"Orvelle", u"WAVFile", FDir.filePath(QStringLiteral("a.wav")));
        p.WriteString(u"Orvelle", u"WAVMode", QStringLiteral("1"));
        p.WriteString(u"Orvelle", u"SubtitlesFile", FDir.filePath(name + QStringLiteral(".srt")));
        const QString project = FDir.filePath(name + QStringLiteral(".orvprj"));
        p.SaveToFile(project);
        return project;
    }

    // The overrides must be in place before StartUp loads the project, so that a message or
    // question raised while loading reaches the test objects. All windows share one orvelle.ini
    // path, so settings saved there can reach a window opened later.
    std::unique_ptr<TMainForm> Open(const QString& project)
    {
        auto w = std::make_unique<TMainForm>(FDir.filePath(QStringLiteral("orvelle.ini")), nullptr, NoRenderer);
        w->MessageOverride = &FMessages;
        w->AskOverride = &FNo;
        w->StartUp({project});
        return w;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // The copy takes the name a.wav that MakeProject writes into its projects; a failure here
        // stops the whole run, since no test could load its sound.
        QVERIFY(
            QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/data/demo/demo.wav"), FDir.filePath(QStringLiteral("a.wav"))));
    }

    // Qt Test runs this before each test function, so the message counts the tests compare start
    // from zero.
    void init() { FMessages.Messages.clear(); }

    void copyFromOneWindowPasteIntoAnother()
    {
        auto a = Open(MakeProject(QStringLiteral("a"), 8));
        QCOMPARE(a->Subtitles().Count(), 8);
        // SRT text does not carry this style, so finding it in the second window later shows that
        // the paste used the private block and not the text.
        a->Subtitles().Subtitle(5)->Style = QStringLiteral("Sign");
        QAction* copy = a->Action(QStringLiteral("ActionCopy"));
        QVERIFY(copy);
        FocusList(*a);
        a->List().clearSelection();
        // Clearing the selection is followed by an explicit refresh. After SelectRows below the
        // test asks for none, so selecting rows has to enable the command by itself.
        a->UpdateCommandStates();
        QVERIFY(!copy->isEnabled());
        SelectRows(*a, 4, 6);
        QVERIFY(copy->isEnabled());
        copy->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(QString::fromLatin1(SubtitleMimeType)));
        // The numbers come from the source list, not from the selection: row index 4 is written as
        // 5. The last block ends at its text, without the blank line that separates the others.
        QVERIFY(data->text().startsWith(QStringLiteral("5\r\n00:00:09,000 --> 00:00:10,500\r\nLine 5\r\n\r\n6\r\n")));
        QVERIFY(data->text().endsWith(QStringLiteral("Line 7")));

        // The first window stays open, and both use the application's one clipboard.
        auto b = Open(MakeProject(QStringLiteral("b"), 2));
        QCOMPARE(b->Subtitles().Count(), 2);
        FocusList(*b);
        QAction* paste = b->Action(QStringLiteral("ActionPaste"));
        QVERIFY(paste->isEnabled());
        paste->trigger();
        // A plain paste keeps the copied times. Rows 4 to 6 start at 9000, 11000 and 13000 ms and
        // follow the two subtitles already there.
        QCOMPARE(Dump(*b), QStringLiteral("1000-2500 3000-4500 9000-10500 11000-12500 13000-14500"));
        // Source row 5 was the second of the three copied, so it lands at index 2 + 1 = 3.
        QCOMPARE(b->Subtitles().Subtitle(3)->Style, QStringLiteral("Sign"));
        QVERIFY(b->Doc().Modified());
        // Three subtitles came in but only one step was recorded, which is why a single undo below
        // returns to the original two.
        QCOMPARE(b->Stacks().UndoCount(), 1);
        b->Action(QStringLiteral("ActionUndo"))->trigger();
        QCOMPARE(Dump(*b), QStringLiteral("1000-2500 3000-4500"));

        // "Paste at cursor" needs no focus: the first one starts at the cursor.
        b->Waveform().Core().SetCursorPos(20000);
        // The whole group is shifted by the same amount: 9000 moves to 20000, so 11000 becomes
        // 22000 and 13000 becomes 24000. Lengths and gaps stay as copied.
        b->Action(QStringLiteral("ActionPasteAtCursor"))->trigger();
        QCOMPARE(Dump(*b), QStringLiteral("1000-2500 3000-4500 20000-21500 22000-23500 24000-25500"));

        // Cut takes the rows out as one step and puts them on the clipboard.
        FocusList(*a);
        // The focus had gone to the second window, so it is brought back to this list before the
        // rows are picked and cut.
        SelectRows(*a, 0, 1);
        a->Action(QStringLiteral("ActionCut"))->trigger();
        QCOMPARE(a->Subtitles().Count(), 6);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("1\r\n00:00:01,000")));
        // One undo has to bring back both rows, from 6 to 8.
        a->Action(QStringLiteral("ActionUndo"))->trigger();
        QCOMPARE(a->Subtitles().Count(), 8);
    }

    void focusedEditorCopiesAndPastesItsOwnText()
    {
        auto w = Open(MakeProject(QStringLiteral("e"), 3));
        // This loads row 0 into the editor and also leaves it selected in the list, so both places
        // have something to copy and only the focus decides between them.
        w->SelectRow(0, false);
        TSubtitleTextEditor& editor = w->Editor();
        w->activateWindow();
        editor.setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == &editor, 30000);
        QTextCursor c = editor.textCursor();
        c.select(QTextCursor::Document);
        // textCursor() returns a copy, so the selection takes effect in the editor only once the
        // cursor is set back.
        editor.setTextCursor(c);
        w->UpdateCommandStates();
        QVERIFY(w->Action(QStringLiteral("ActionCopy"))->isEnabled());
        w->Action(QStringLiteral("ActionCopy"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Line 1"));
        // The missing private type shows that the editor's text was copied and not the list's
        // selected row.
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(SubtitleMimeType)));
        // SRT text on the clipboard pastes into the editor as text.
        QGuiApplication::clipboard()->setText(QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\nX"));
        c.movePosition(QTextCursor::End);
        editor.setTextCursor(c);
        w->Action(QStringLiteral("ActionPaste"))->trigger();
        QCOMPARE(w->Subtitles().Count(), 3);
        QVERIFY(editor.toPlainText().startsWith(QStringLiteral("Line 11")));
    }

    void malformedPrivateBlockPastesNothingAndSaysSo()
    {
        auto w = Open(MakeProject(QStringLiteral("m"), 2));
        auto* data = new QMimeData;
        // The length is passed because the data contains zero bytes; without it the array would
        // end before the first of them.
        QByteArray block("\x01\x00\x00\x00\xff\xff\xff\x7f", 8);
        data->setData(QString::fromLatin1(SubtitleMimeType), block);
        // The text beside the block is a valid subtitle. The count staying at 2 shows that a block
        // that fails to parse is not replaced by this text.
        data->setText(QStringLiteral("00:00:01,000 --> 00:00:02,000\r\nX"));
        // The clipboard takes ownership of the data object, so the test must not delete it.
        QGuiApplication::clipboard()->setMimeData(data);
        FocusList(*w);
        w->Action(QStringLiteral("ActionPaste"))->trigger();
        QCOMPARE(w->Subtitles().Count(), 2);
        // A paste that fails leaves no empty step on the undo stack.
        QCOMPARE(w->Stacks().UndoCount(), 0);
        QCOMPARE(FMessages.Messages.size(), 1);
        QCOMPARE(FMessages.Messages[0].Title, QStringLiteral("Error"));
        // Plain prose pastes nothing either, and records no step.
        QGuiApplication::clipboard()->setText(QStringLiteral("just words"));
        w->Action(QStringLiteral("ActionPaste"))->trigger();
        QCOMPARE(w->Subtitles().Count(), 2);
        QCOMPARE(w->Stacks().UndoCount(), 0);
    }

    void saveAsAndInsertFile()
    {
        auto w = Open(MakeProject(QStringLiteral("s"), 3));
        QAction* saveAs = w->Action(QStringLiteral("ActionSaveAs"));
        QAction* insert = w->Action(QStringLiteral("ActionInsertTextFile"));
        QVERIFY(saveAs && saveAs->isEnabled() && insert && insert->isEnabled());
        QVERIFY(!w->Doc().Modified());
        // Filters count from 1, so the extension for a filter is at index filter - 1. Filters 1
        // and 2 both write .srt.
        const QStringList extensions = {".srt", ".srt", ".ssa", ".ass", ".cue", ".txt", ".csv", ".ass"};
        for (int filter = 1; filter <= 8; ++filter) {
            int proposedFilter = 0;
            // This stands in for the file dialog. It reads the proposed filter before overwriting
            // it, and is set anew in each round because it captures that round's variables by
            // reference.
            w->FileExports().SaveAsDialogOverride = [&](QString& name, int& index) {
                proposedFilter = index;
                // Names 1 to 7 have no extension, so the command has to add it: kind3 becomes
                // kind3.ssa. Name 8 already ends in .ass and must not get a second one.
                name = FDir.filePath(QStringLiteral("kind%1%2").arg(filter).arg(filter == 8 ? ".ass" : ""));
                index = filter;
                return true;
            };
            saveAs->trigger();
            // The proposal stays at 1 in every round, whatever kind the round before chose.
            QCOMPARE(proposedFilter, 1);
            // The size of a file that does not exist is 0, so this checks both that the file was
            // written under the expected name and that it has content.
            QVERIFY2(QFileInfo(FDir.filePath(QStringLiteral("kind%1").arg(filter) + extensions[filter - 1])).size() > 0,
                qPrintable(QString::number(filter)));
        }
        QVERIFY(FMessages.Messages.isEmpty());
        // Saving under another kind writes a copy: the document keeps its own file name and its
        // unmodified state.
        QVERIFY(!w->Doc().Modified());
        QCOMPARE(w->Doc().FileName(), FDir.filePath(QStringLiteral("s.srt")));

        QFile t(FDir.filePath(QStringLiteral("lines.txt")));
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("First\r\nSecond\r\n");
        t.close();
        w->FileExports().InsertDialogOverride = [&] { return QStringList{t.fileName()}; };
        insert->trigger();
        QCOMPARE(w->Subtitles().Count(), 5);
        // The last of the three subtitles stops at 6500 ms, and the first inserted line starts
        // 2000 ms after it, at 8500.
        QCOMPARE(w->Subtitles().Subtitle(3)->Start, 6500 + 2000);
        QCOMPARE(w->Subtitles().Subtitle(4)->Text, QStringLiteral("Second"));
        QVERIFY(w->Doc().Modified());
        // Both lines came in as one step, so one undo goes from 5 back to 3.
        w->Action(QStringLiteral("ActionUndo"))->trigger();
        QCOMPARE(w->Subtitles().Count(), 3);
        // A file that cannot be read says so.
        w->FileExports().InsertDialogOverride = [&] { return QStringList{FDir.filePath(QStringLiteral("none.txt"))}; };
        insert->trigger();
        // Being the only message, it also shows that the successful insert before it reported
        // nothing.
        QCOMPARE(FMessages.Messages.size(), 1);
        QCOMPARE(FMessages.Messages[0].Title, QStringLiteral("Error"));
    }

    // Ctrl+C, Ctrl+A and Ctrl+V in a tool window over the main window stay
    // with its focused table or text field; back in the main window they are
    // the subtitle commands again.
    void toolWindowsKeepTheirOwnClipboardKeys()
    {
        auto w = Open(MakeProject(QStringLiteral("t"), 4));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        FocusList(*w);
        // Rows are selected so that a key wrongly reaching the main window's commands would have
        // subtitles to copy or cut.
        SelectRows(*w, 0, 1);
        // The tool window lives on the stack with the main window as its parent. Declared after w,
        // it is destroyed first and leaves the parent's child list before the parent deletes its
        // children.
        QWidget tool(w.get(), Qt::Tool | Qt::WindowStaysOnTopHint);
        auto* table = new QTableWidget(2, 3, &tool);
        auto* field = new QLineEdit(&tool);
        auto* layout = new QVBoxLayout(&tool);
        layout->addWidget(table);
        layout->addWidget(field);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                table->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1%2").arg(QChar(u'a' + r)).arg(c)));
        // With the middle column hidden, 4 of the 6 cells remain: a0, a2, b0 and b2. Neither
        // Select All nor the copied text may include a1 and b1.
        table->setColumnHidden(1, true);
        tool.show();
        tool.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&tool));
        table->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == table, 30000);

        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString subtitle = QString::fromLatin1(SubtitleMimeType);
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(table->selectedItems().size(), 4); // the visible cells
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(!clipboard->mimeData()->hasFormat(subtitle));
        // Cells are joined by tabs and rows by a line feed, with no gap left for the hidden
        // column.
        QCOMPARE(clipboard->text(), QStringLiteral("a0\ta2\nb0\tb2"));
        // No subtitles go out or come in from there.
        QTest::keyClick(table, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier);
        // A cut that reached the list would leave 2 of the 4 subtitles, as rows 0 and 1 are still
        // selected there.
        QCOMPARE(w->Subtitles().Count(), 4);

        field->setText(QStringLiteral("typed"));
        field->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == field, 30000);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("typed"));

        tool.hide();
        FocusList(*w);
        QTest::keyClick(&w->List(), Qt::Key_C, Qt::ControlModifier);
        // The same key in the list now offers the private type again, with the two rows selected
        // at the start.
        QVERIFY(clipboard->mimeData()->hasFormat(subtitle));
        QVERIFY(clipboard->text().startsWith(QStringLiteral("1\r\n00:00:01,000")));
    }

    void silentZonesWindow()
    {
        auto w = Open(MakeProject(QStringLiteral("z"), 3));
        // The zones are searched in the waveform's peaks, so without them the checks below would
        // have nothing to compare.
        QVERIFY(!w->Waveform().Core().Peaks().Peaks.empty());
        // The form does not exist until the command first shows it.
        QVERIFY(!w->SilentZones().Form());
        QAction* show = w->Action(QStringLiteral("ActionShowSilentZones"));
        QVERIFY(show && show->isEnabled());
        show->trigger();
        TSilentZoneForm* form = w->SilentZones().Form();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Silent zones"));
        QCOMPARE(form->Threshold().value(), 100);
        QCOMPARE(form->Duration().value(), 500);

        TSilentZoneList zones;
        // The expected entries are worked out separately from the same peaks, using the threshold
        // of 100 and duration of 500 that the form has just shown.
        zones.Update(w->Waveform().Core().Peaks(), 100);
        const std::vector<TSilentRangeInfo> expected = zones.ToolWindowEntries(500);
        QVERIFY(!expected.empty());
        QCOMPARE(form->List().count(), int(expected.size()));
        for (int i = 0; i < form->List().count(); ++i)
            QCOMPARE(form->List().item(i)->text(), SilentZoneLabel(expected[size_t(i)]));

        // A longer duration lists fewer on "Update".
        form->Duration().setValue(9999);
        form->UpdateButton().click();
        QVERIFY(form->List().count() < int(expected.size()));
        // Going back to 500 makes the list match the expected entries again, which the
        // double-click and copy checks rely on.
        form->Duration().setValue(500);
        form->UpdateButton().click();

        // A double-click shows the zone: selected, centred in 20 s.
        const TSilentRangeInfo z = expected.back();
        QListWidgetItem* item = form->List().item(form->List().count() - 1);
        // The signal is emitted directly, so no mouse position is involved. The last item belongs
        // to the last expected zone, as the loop above compared them in order.
        emit form->List().itemDoubleClicked(item);
        QCOMPARE(w->Waveform().Core().Selection().Start, z.Start);
        QCOMPARE(w->Waveform().Core().Selection().Stop, z.Stop);

        // Its list copies the selected entry's text, not subtitles.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->List().setFocus();
        form->List().setCurrentRow(0);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == &form->List(), 30000);
        QTest::keyClick(&form->List(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), SilentZoneLabel(expected.front()));

        // Escape closes it and keeps its fields in the configuration.
        form->Threshold().setValue(250);
        // The new threshold was never applied with the Update button, so closing alone has to
        // carry 250 into the configuration.
        QTest::keyClick(&form->List(), Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QCOMPARE(w->Config().SilentZoneThreshold, 250);

        // Closing the project empties the list.
        show->trigger();
        // The list must have entries here, or finding it empty after the project closes would
        // prove nothing.
        QVERIFY(form->List().count() > 0);
        w->Action(QStringLiteral("ActionClose"))->trigger();
        QCOMPARE(form->List().count(), 0);
        QVERIFY(!show->isEnabled());
    }

    void silentZonePanelAndItsJumps()
    {
        TIniFile ini;
        // The setting has to be on disk before Open, which passes this same path to the window.
        // The key must be spelled exactly as here for the panel to show 5 below.
        ini.WriteString(u"Misc", u"SilentZoneMinimunBetweenZones", QStringLiteral("5"));
        ini.SaveToFile(FDir.filePath(QStringLiteral("orvelle.ini")));
        auto w = Open(MakeProject(QStringLiteral("q"), 3));
        TSilentZonePanel& panel = w->SilentZones().Panel();
        QCOMPARE(panel.Threshold().value(), 100);
        QCOMPARE(panel.MinimumBetween().value(), 5);
        auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("PageControlQuickSmartSilentZone"));
        QVERIFY(tabs);
        // Loading a project does not search by itself; the panel stays empty until its page is
        // shown.
        QVERIFY(panel.Empty());
        // Showing the page searches.
        tabs->setCurrentWidget(&panel);
        QVERIFY(!panel.Empty());
        QVERIFY(panel.GoButton().isEnabled());

        // The drop-down keeps zones 5 s apart; the tool window's list has all.
        TSilentZoneList zones;
        zones.Update(w->Waveform().Core().Peaks(), 100);
        // The arguments repeat the panel's settings, a duration of 500 and 5 s between zones, so
        // both lists come from the same search.
        zones.FillPanel(500, 5);
        QCOMPARE(panel.Zones().count(), int(zones.PanelEntries().size()));
        // The count must be strictly smaller, so the 5 s rule has really left out some zone of
        // this sound.
        QVERIFY(panel.Zones().count() < int(zones.ToolWindowEntries(500).size()));
        for (int i = 0; i < panel.Zones().count(); ++i)
            QCOMPARE(panel.Zones().itemText(i), SilentZoneLabel(zones.PanelEntries()[size_t(i)]));

        // Forward from the cursor: the next entry's zone, selected and shown.
        const TSilentRangeInfo second = zones.PanelEntries()[1];
        // One millisecond past the first zone's start makes the second entry the next start ahead.
        // The sound must give at least two entries for this.
        w->Waveform().Core().SetCursorPos(zones.PanelEntries()[0].Start + 1);
        w->Action(QStringLiteral("ActionMoveToNextSilentZone"))->trigger();
        QCOMPARE(panel.Zones().currentIndex(), 1);
        QCOMPARE(w->Waveform().Core().Selection().Start, second.Start);
        QCOMPARE(w->Waveform().Core().Selection().Stop, second.Stop);
        QCOMPARE(w->Waveform().Core().CursorPos(), second.Start);
        // Backward from the second's start: the first.
        w->Action(QStringLiteral("ActionMoveToPreviousSilentZone"))->trigger();
        // The cursor stood exactly on the second zone's start, so the backward search has to look
        // strictly before the cursor or it would find the same zone again.
        QCOMPARE(panel.Zones().currentIndex(), 0);
        QCOMPARE(w->Waveform().Core().CursorPos(), zones.PanelEntries()[0].Start);
        // Nothing before the first: nothing moves.
        w->Action(QStringLiteral("ActionMoveToPreviousSilentZone"))->trigger();
        QCOMPARE(w->Waveform().Core().CursorPos(), zones.PanelEntries()[0].Start);
        // A field change goes into the configuration.
        panel.Duration().setValue(700);
        // Changing the field is enough; no button has to be pressed for the configuration to
        // follow.
        QCOMPARE(w->Config().SilentZoneDuration, 700);
        // Closing the project empties the drop-down.
        w->Action(QStringLiteral("ActionClose"))->trigger();
        QVERIFY(panel.Empty());
        QVERIFY(!panel.GoButton().isEnabled());
        // Every window of this class uses this path, so the file with the 5 s setting is taken
        // away again.
        QFile::remove(FDir.filePath(QStringLiteral("orvelle.ini")));
    }
};

// The macro creates the QApplication and runs the private slots in the order they are declared.
// The .moc include is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TClipboardTest)
#include "qtest_clipboard.moc"
