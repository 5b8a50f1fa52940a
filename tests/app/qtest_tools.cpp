// The tools in the main window on the demo project, offscreen: the find
// window, Replace All as one undo step, find next from the editor, the
// filter and the goto dialog.
#include "app/EditCommands.h"
#include "app/EditorPanel.h"
#include "app/MainForm.h"
#include "app/ORVProject.h"
#include "app/SubtitleEditor.h"
#include "app/SubtitleListModel.h"
#include "app/TimeBoxes.h"
#include "app/ToolCommands.h"
#include "config/IniFile.h"
#include "config/PreferencesForm.h"
#include "playback/MpvRenderer.h"
#include "scripting/ScriptObjects.h"
#include "tools/DiffSubsForm.h"
#include "tools/FindForm.h"
#include "tools/GotoForm.h"
#include "tools/TranslateForm.h"
#include "waveform/WAVDisplayer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv;

// Each test opens a main window of its own and works it through actions and child widgets found by
// object name, so renaming a widget breaks the tests at run time, not at compile time. Dialogs
// that block are answered by a function queued with WhenModal beforehand; the find window does not
// block and is used directly.
class TToolsTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    // Shared by the tests and not emptied between them, so a test that counts messages clears it
    // first. As a member it outlives the windows, which are local to the tests and point to it.
    TRecordingMessageSink FMessages;

    // A failed check here returns from this helper only: the test is marked as failed, but its
    // caller runs on.
    void Open(TMainForm& w)
    {
        w.MessageOverride = &FMessages;
        w.StartUp({FDir.filePath(QStringLiteral("demo.orvprj"))});
        QCOMPARE(w.ListModel().rowCount(), 12);
    }

    // Runs `fill` on the modal dialog once it shows.
    static void WhenModal(const std::function<void(QWidget&)>& fill)
    {
        // The zero timer fires in the event loop the dialog starts, so this has to be called
        // before the command that opens it; that command does not return until the dialog closes.
        // `fill` is captured by value since the timer runs after this function has returned, and
        // it must close the dialog itself or the test hangs.
        QTimer::singleShot(0, [fill] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            fill(*dialog);
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // Set before a window exists, so that data looked up under this path comes from the
        // temporary folder and not from the account running the tests. Being an environment
        // variable, it holds for the whole process.
        qputenv("XDG_DATA_HOME", QFile::encodeName(FDir.filePath(QStringLiteral("xdg"))));
        for (const char* f : {"demo.srt", "demo.wav", "demo.peak", "demo.orvprj"})
            QVERIFY(QFile::copy(
                QStringLiteral(ORV_SOURCE_DIR "/data/demo/") + QLatin1String(f), FDir.filePath(QLatin1String(f))));
    }

    // The counts build on each other: "please" stands in rows 3 and 7, Replace All changes both
    // and is undone, then the single Replace changes row 7 alone, which leaves one match for the
    // filter.
    void findAndReplaceAll()
    {
        TMainForm w(FDir.filePath(QStringLiteral("orvelle.ini")));
        Open(w);
        QAction* find = w.Action(QStringLiteral("ActionFind"));
        QVERIFY(find && find->isEnabled());
        QCOMPARE(find->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
        QCOMPARE(w.Action(QStringLiteral("ActionFindNext"))->shortcut(), QKeySequence(Qt::Key_F3));
        QCOMPARE(w.Action(QStringLiteral("ActionGoto"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
        find->trigger();
        // This window is not modal, so the main window's actions can be triggered while it stays
        // open, and they use the text in its boxes.
        TFindForm& form = w.Tools().FindWindow();
        QVERIFY(form.isVisible());
        QCOMPARE(form.windowTitle(), QStringLiteral("Find subtitle"));
        form.findChild<QComboBox*>(QStringLiteral("cbFind"))->setEditText(QStringLiteral("please"));
        form.findChild<QComboBox*>(QStringLiteral("cbReplaceWith"))->setEditText(QStringLiteral("kindly"));

        // Find next selects the match in the editor.
        w.Action(QStringLiteral("ActionFindNext"))->trigger();
        QCOMPARE(w.ListModel().FocusedRow(), 3);
        QCOMPARE(w.Editor().SelText(), QStringLiteral("please"));

        // Taken after the search, so the difference below is owed to Replace All alone.
        const int undo = w.Stacks().UndoCount();
        form.findChild<QPushButton*>(QStringLiteral("bttReplaceAll"))->click();
        QCOMPARE(w.StatusText(), QStringLiteral("2 item(s) replaced."));
        QCOMPARE(w.Stacks().UndoCount(), undo + 1);
        QCOMPARE(w.Subtitles().Subtitle(3)->Text, QStringLiteral("No, kindly.\r\nSit down."));
        QCOMPARE(w.Subtitles().Subtitle(7)->Text, QStringLiteral("Tickets, kindly!"));
        QVERIFY(w.windowTitle().endsWith(u'*'));
        // Row 3 is still the one being edited, so the editor must show the replaced text as well;
        // otherwise it would hold the old words for a subtitle that has changed. The line break
        // stays CR LF.
        QCOMPARE(w.Editor().Text(), QStringLiteral("No, kindly.\r\nSit down."));
        w.Action(QStringLiteral("ActionUndo"))->trigger();
        // A single undo restores both rows, which shows that the two replacements share one step.
        QCOMPARE(w.Subtitles().Subtitle(3)->Text, QStringLiteral("No, please.\r\nSit down."));
        QCOMPARE(w.Subtitles().Subtitle(7)->Text, QStringLiteral("Tickets, please!"));

        // The search goes on after the match it stood on; Replace through
        // the editor is the editor's own undo step.
        w.Action(QStringLiteral("ActionFindNext"))->trigger();
        QCOMPARE(w.ListModel().FocusedRow(), 7);
        const int before = w.Stacks().UndoCount();
        form.findChild<QPushButton*>(QStringLiteral("bttReplace"))->click();
        QCOMPARE(w.Subtitles().Subtitle(7)->Text, QStringLiteral("Tickets, kindly!"));
        QCOMPARE(w.Stacks().UndoCount(), before + 1);

        // The filter hides the other rows and closing shows them again.
        form.findChild<QCheckBox*>(QStringLiteral("chkMatchingOnly"))->click();
        // Only row 3 still says "please"; row 7 was changed to "kindly" just before.
        QCOMPARE(w.StatusText(), QStringLiteral("1 subtitle(s) match."));
        QVERIFY(w.List().isRowHidden(0));
        QVERIFY(!w.List().isRowHidden(3));
        // A subtitle added meanwhile is filtered too.
        QVERIFY(AddSubtitleCommand(w, w.Stacks(), 30000, 31000, QString()));
        QCOMPARE(w.ListModel().rowCount(), 13);
        QVERIFY(w.List().isRowHidden(12));
        QVERIFY(!w.List().isRowHidden(3));
        // Escape closes the window; the main window's Escape (Stop) does not
        // take it.
        QApplication::setActiveWindow(&form);
        // A disabled action does not compete for its shortcut. Without this line Escape would
        // reach the find window in any case and the check would prove nothing.
        w.Action(QStringLiteral("ActionStop"))->setEnabled(true); // as with the audio open
        QTest::keyClick(form.findChild<QComboBox*>(QStringLiteral("cbFind")), Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        // Runs over the 13 rows, including the one added while the filter was on.
        for (int i = 0; i < w.ListModel().rowCount(); ++i)
            QVERIFY(!w.List().isRowHidden(i));
        QVERIFY(!form.isVisible());
    }

    // Builds a reference that differs from the demo in one sentence, so a match for "zebra" can
    // come from the reference alone.
    void referenceMatchSelectedInTheReferenceEditor()
    {
        // A reference whose sixth subtitle says what no subtitle says.
        QFile demo(FDir.filePath(QStringLiteral("demo.srt")));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        QByteArray vo = demo.readAll();
        // replace() does nothing when the sentence is not found, so its presence is checked first;
        // otherwise the search would fail later with no hint why.
        QVERIFY(vo.contains("Maybe I have."));
        vo.replace("Maybe I have.", "Maybe a zebra, maybe not.");
        QFile out(FDir.filePath(QStringLiteral("find-vo.srt")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(vo);
        // Closing writes the buffered bytes to disk, which must happen before the window loads the
        // file; the project file below is closed for the same reason.
        out.close();
        QFile in(FDir.filePath(QStringLiteral("demo.orvprj")));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray project = in.readAll();
        project.replace("SubtitlesVO=demo.fr.srt", "SubtitlesVO=find-vo.srt");
        project.replace("ShowVO=0", "ShowVO=1");
        QFile projectOut(FDir.filePath(QStringLiteral("find-vo.orvprj")));
        QVERIFY(projectOut.open(QIODevice::WriteOnly));
        projectOut.write(project);
        projectOut.close();

        TMainForm w(FDir.filePath(QStringLiteral("find-vo.ini")));
        w.MessageOverride = &FMessages;
        w.StartUp({FDir.filePath(QStringLiteral("find-vo.orvprj"))});
        QCOMPARE(w.ListModel().rowCount(), 12);
        w.Action(QStringLiteral("ActionFind"))->trigger();
        TFindForm& form = w.Tools().FindWindow();
        auto* noVO = form.findChild<QCheckBox*>(QStringLiteral("chkDisableVOSearch"));
        QVERIFY(noVO->isEnabled());
        // The box switches the search in the reference off, so it has to be cleared for the match
        // to be found. It is enabled here, with a reference loaded.
        noVO->setChecked(false);
        form.findChild<QComboBox*>(QStringLiteral("cbFind"))->setEditText(QStringLiteral("zebra"));
        w.Action(QStringLiteral("ActionFindNext"))->trigger();
        QCOMPARE(w.ListModel().FocusedRow(), 5);
        // The focus goes to row 5, the subtitle the reference line belongs to, while the selection
        // is made in the reference's own editor.
        QCOMPARE(w.EditorPanel().VOEditor().textCursor().selectedText(), QStringLiteral("zebra"));
        // Nothing of the subtitle's own text is selected: Replace has no
        // match to act on.
        QVERIFY(w.Editor().SelText().isEmpty());
        form.findChild<QComboBox*>(QStringLiteral("cbReplaceWith"))->setEditText(QStringLiteral("horse"));
        form.findChild<QPushButton*>(QStringLiteral("bttReplace"))->click();
        // Replace works on the subtitle's text only. With no match selected there, "horse" goes
        // nowhere and the sentence stays as it was.
        QCOMPARE(w.Subtitles().Subtitle(5)->Text, QStringLiteral("Maybe I have."));
        form.close();
    }

    // Renames a style in the style editor and follows the new name into the style box, the
    // subtitles that used it and the saved file.
    void renameAStyleAndSave()
    {
        const QString ass = FDir.filePath(QStringLiteral("styled.ass"));
        {
            // The inner block ends the file object's life, and with it the writing, before the
            // window opens the same path.
            QFile f(ass);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Two styles and three lines: row 0 uses Default, rows 1 and 2 use Sign. Two users of
            // Sign are needed to show that a rename reaches more than the selected row.
            f.write("[Script Info]\r\nScriptType: v4.00+\r\n\r\n[V4+ Styles]\r\n"
                    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
                    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
                    "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
                    "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,"
                    "2,10,10,10,1\r\n"
                    "Style: Sign,Arial,18,&H0000FFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,"
                    "8,10,10,10,1\r\n\r\n[Events]\r\n"
                    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
                    "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hello\r\n"
                    "Dialogue: 0,0:00:03.00,0:00:04.00,Sign,,0,0,0,,EXIT\r\n"
                    "Dialogue: 0,0:00:05.00,0:00:06.00,Sign,,0,0,0,,PLATFORM 2\r\n");
        }
        TMainForm w(FDir.filePath(QStringLiteral("orvelle.ini")));
        w.MessageOverride = &FMessages;
        w.StartUp({ass});
        QCOMPARE(w.ListModel().rowCount(), 3);
        QComboBox& box = w.Tools().StyleBox();
        QCOMPARE(box.count(), 2);
        QVERIFY(box.isEnabled());
        w.SelectRow(1, false);
        QCOMPARE(box.currentText(), QStringLiteral("Sign"));

        // Queued before the trigger below, which blocks until Close is clicked. Apply carries out
        // the rename; Close then only ends the dialog.
        WhenModal([](QWidget& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("SSA/ASS Style Editor"));
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("edStyleName"));
            QCOMPARE(name->text(), QStringLiteral("Sign"));
            name->setText(QStringLiteral("Signs"));
            dialog.findChild<QPushButton*>(QStringLiteral("bttApply"))->click();
            dialog.findChild<QPushButton*>(QStringLiteral("bttClose"))->click();
        });
        w.Action(QStringLiteral("ActionStyles"))->trigger();
        QCOMPARE(box.itemText(1), QStringLiteral("Signs"));
        QCOMPARE(box.currentText(), QStringLiteral("Signs"));
        QCOMPARE(w.Subtitles().Subtitle(1)->Style, QStringLiteral("Signs"));
        // Row 2 was not selected; it follows because it used the renamed style.
        QCOMPARE(w.Subtitles().Subtitle(2)->Style, QStringLiteral("Signs"));
        QVERIFY(w.windowTitle().endsWith(u'*'));
        w.Action(QStringLiteral("ActionSave"))->trigger();
        QFile f(ass);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        QVERIFY(saved.contains("Style: Signs,Arial,18"));
        QVERIFY(saved.contains(",Signs,,0,0,0,,EXIT"));
        // The comma on both sides makes this match a whole field: ",Signs," does not contain
        // ",Sign,", so only a dialogue line left with the old name would be caught.
        QVERIFY(!saved.contains(",Sign,"));

        // The box gives the selected rows its style.
        box.activated(0);
        QCOMPARE(w.Subtitles().Subtitle(1)->Style, QStringLiteral("Default"));
        QVERIFY(w.windowTitle().endsWith(u'*'));
    }

    void translateAllAndMissingOnly()
    {
        // Works in a folder of its own, since the steps below rewrite the project file and add
        // subtitle files that the other tests must not find in theirs.
        QDir(FDir.path()).mkdir(QStringLiteral("tr"));
        const QString folder = FDir.filePath(QStringLiteral("tr/"));
        for (const char* f : {"demo.srt", "demo.wav", "demo.peak", "demo.orvprj"})
            QVERIFY(QFile::copy(
                QStringLiteral(ORV_SOURCE_DIR "/data/demo/") + QLatin1String(f), folder + QLatin1String(f)));
        // The demo without its reference.
        QFile demo(folder + QStringLiteral("demo.orvprj"));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        // Without a reference the dialog opens on its first choice, type 0. Later in this test,
        // with a reference in place, it opens on type 1.
        QByteArray text = demo.readAll().replace("SubtitlesVO=demo.fr.srt", "SubtitlesVO=").replace("ShowVO=1", "ShowVO=0");
        demo.close();
        // Truncated because the new text may be shorter than the old; leftover bytes would
        // otherwise trail behind it.
        QVERIFY(demo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        demo.write(text);
        demo.close();
        TMainForm w(FDir.filePath(QStringLiteral("orvelle.ini")));
        w.MessageOverride = &FMessages;
        w.StartUp({folder + QStringLiteral("demo.orvprj")});
        QCOMPARE(w.ListModel().rowCount(), 12);
        QVERIFY(w.Action(QStringLiteral("ActionTranslationTemplate"))->isEnabled());
        // The File menu holds it right after "Save as...".
        QMenu* file = nullptr;
        for (QAction* m : w.menuBar()->actions())
            if (m->menu() && m->text() == QStringLiteral("File"))
                file = m->menu();
        QVERIFY(file);
        const QList<QAction*> items = file->actions();
        const qsizetype saveAs = items.indexOf(w.Action(QStringLiteral("ActionSaveAs")));
        // indexOf gives -1 when the action is not in the menu. The two bounds also make sure that
        // the entries before and after it exist before they are read.
        QVERIFY(saveAs > 0 && saveAs + 1 < items.size());
        QCOMPARE(items[saveAs - 1], w.Action(QStringLiteral("ActionSave")));
        QCOMPARE(items[saveAs + 1], w.Action(QStringLiteral("ActionTranslationTemplate")));

        // A target without a writer: said, and nothing of the project changes.
        WhenModal([folder](QWidget& dialog) {
            auto* form = qobject_cast<TTranslateForm*>(&dialog);
            QVERIFY(form);
            QCOMPARE(form->GetSelectionType(), 0);
            form->SetTargetFile(folder + QStringLiteral("demo.bad"));
            form->OKClick();
        });
        // The messages of earlier tests are still in the list, and the next check expects exactly
        // one.
        FMessages.Messages.clear();
        w.Action(QStringLiteral("ActionTranslationTemplate"))->trigger();
        QCOMPARE(FMessages.Messages.size(), 1);
        QVERIFY(FMessages.Messages[0].Text.contains(QStringLiteral("demo.bad")));
        // The refusal has to come before the project is touched: the subtitle file is still
        // demo.srt and there is still no reference.
        QVERIFY(w.Project().SubtitlesFile.endsWith(QStringLiteral("/demo.srt")));
        QVERIFY(w.Project().SubtitlesVO.isEmpty());

        WhenModal([folder](QWidget& dialog) {
            auto* form = qobject_cast<TTranslateForm*>(&dialog);
            // The proposed name is the subtitle file's with "translated" put before the extension,
            // in the same folder.
            QCOMPARE(form->GetTargetFile(), folder + QStringLiteral("demo.translated.srt"));
            // Type 3 fills each of the 12 subtitles with the marker text counted below; type 1,
            // used further down, takes the text of the reference.
            form->SetTextType(3);
            form->OKClick();
        });
        w.Action(QStringLiteral("ActionTranslationTemplate"))->trigger();
        QFile made(folder + QStringLiteral("demo.translated.srt"));
        QVERIFY(made.open(QIODevice::ReadOnly));
        QCOMPARE(made.readAll().count("** untranslated **"), 12);
        QCOMPARE(w.Project().SubtitlesFile, folder + QStringLiteral("demo.translated.srt"));
        // The files change places: the one that was being edited becomes the reference, and the
        // new one is opened for editing. Hence the empty undo and redo stacks and the title
        // without an asterisk.
        QCOMPARE(w.Project().SubtitlesVO, folder + QStringLiteral("demo.srt"));
        QVERIFY(w.Project().ShowVO);
        QCOMPARE(w.Subtitles().Subtitle(0)->Text, QStringLiteral("** untranslated **"));
        QCOMPARE(w.Doc().VO().Count(), 12);
        QCOMPARE(w.Stacks().UndoCount(), 0);
        QCOMPARE(w.Stacks().RedoCount(), 0);
        QCOMPARE(w.ListModel().FocusedRow(), 0);
        QVERIFY(!w.windowTitle().endsWith(u'*'));
        TIniFile project;
        project.LoadFromFile(folder + QStringLiteral("demo.orvprj"));
        // Read back from disk: the project file is already saved, and it holds names relative to
        // its folder where the project in memory has full paths.
        QCOMPARE(project.ReadString(QStringLiteral("Orvelle"), QStringLiteral("SubtitlesFile"), QString()),
            QStringLiteral("demo.translated.srt"));
        QCOMPARE(project.ReadString(QStringLiteral("Orvelle"), QStringLiteral("SubtitlesVO"), QString()),
            QStringLiteral("demo.srt"));

        // With a reference the dialog opens on "Missing only"; a deleted
        // subtitle comes back from the reference as one undo step.
        DeleteSubtitlesCommand(w, w.Stacks(), {4});
        QCOMPARE(w.ListModel().rowCount(), 11);
        w.Operations().Save();
        WhenModal([](QWidget& dialog) {
            auto* form = qobject_cast<TTranslateForm*>(&dialog);
            QCOMPARE(form->GetSelectionType(), 1);
            form->SetTextType(1);
            form->OKClick();
        });
        // Counted after the deletion, so the one step more is the translation's.
        const int undo = w.Stacks().UndoCount();
        w.Tools().Translate();
        QCOMPARE(w.ListModel().rowCount(), 12);
        // Only the deleted subtitle is filled in, at its old place, row 4, with the reference's
        // text instead of the marker.
        QCOMPARE(w.Subtitles().Subtitle(4)->Text, QStringLiteral("You look like you've seen a ghost."));
        QCOMPARE(w.Stacks().UndoCount(), undo + 1);

        // The comparison of the new file with its reference shows the
        // changed text lines.
        w.UpdateCommandStates();
        QVERIFY(w.Action(QStringLiteral("ActionDiffSubFiles"))->isEnabled());
        WhenModal([](QWidget& dialog) {
            auto* diff = qobject_cast<TDiffSubsForm*>(&dialog);
            QVERIFY(diff);
            QCOMPARE(diff->windowTitle(), QStringLiteral("demo.translated.srt <--> demo.srt"));
            QVERIFY(diff->ViewEnabled());
            const QStringList status = diff->StatusTexts();
            QVERIFY(status.at(1).startsWith(QStringLiteral(" Modifies: ")));
            // The first check fixes the label, this one rules out a count of zero: most rows still
            // hold the marker while the reference has the real sentences.
            QVERIFY(status.at(1) != QStringLiteral(" Modifies: 0"));
            diff->reject();
        });
        w.Action(QStringLiteral("ActionDiffSubFiles"))->trigger();

        // "Select translate mode on creation" opens the dialog once the new
        // project shows.
        w.Operations().Save();
        bool shown = false;
        // Called before WhenModal, the reverse of the other cases: this call has to return first
        // and the dialog open later from the event loop. The queued function needs the dialog to
        // be up by the time it runs.
        w.Operations().OnTranslate();
        WhenModal([&shown](QWidget& dialog) {
            shown = qobject_cast<TTranslateForm*>(&dialog) != nullptr;
            static_cast<QDialog&>(dialog).reject();
        });
        // Keeps the event loop going until the queued function has set `shown`. It holds a
        // reference to that variable, so the test must not leave before then unless it has failed.
        QTRY_VERIFY_WITH_TIMEOUT(shown, 5000);
    }

    // Three windows in turn use the same ini file. What the first one writes, and what the test
    // then edits into the file, is what the later ones have to start with.
    void preferencesSurviveARestartAndCancelPutsColoursBack()
    {
        const QString ini = FDir.filePath(QStringLiteral("prefs.ini"));
        {
            TMainForm w(ini);
            Open(w);
            QVERIFY(w.Action(QStringLiteral("ActionPreferences"))->isEnabled());
            const uint32_t wave = w.Waveform().Painter().Colors.WC;
            // Cancel after picking a colour: the waveform showed it, then
            // gets its colour back.
            WhenModal([&w, wave](QWidget& dialog) {
                auto* form = qobject_cast<TPreferencesForm*>(&dialog);
                QVERIFY(form);
                QCOMPARE(form->Pages().count(), int(TPreferencesForm::pgCount));
                QCOMPARE(form->size(), QSize(740, 540));
                // Takes the place of the colour picker: it returns a fixed colour and says one was
                // chosen, so no further dialog opens inside this one.
                form->PickColor = [](QColor& c) {
                    c = QColor(1, 2, 3);
                    return true;
                };
                form->ColorClick(0);
                // The painter keeps red in the lowest byte: red 1, green 2 and blue 3 give
                // 0x030201. The next line makes sure the old colour was a different one, or the
                // restoring checked below would mean nothing.
                QCOMPARE(w.Waveform().Painter().Colors.WC, 0x030201u);
                QVERIFY(w.Waveform().Painter().Colors.WC != wave);
                form->reject();
            });
            w.Action(QStringLiteral("ActionPreferences"))->trigger();
            QCOMPARE(w.Waveform().Painter().Colors.WC, wave);
            QCOMPARE(w.Config().WavColorsWC, int(wave));

            // OK: applied and written, also where the scripts and the
            // reference editor read it.
            const bool dictionaries = w.Config().DictionaryOnLineEnabled;
            QCOMPARE(w.EditorPanel().VOEditor().Dictionaries.Enabled, dictionaries);
            WhenModal([dictionaries](QWidget& dialog) {
                auto* form = qobject_cast<TPreferencesForm*>(&dialog);
                form->findChild<QSpinBox*>(QStringLiteral("edCPSTarget"))->setValue(25);
                form->findChild<QCheckBox*>(QStringLiteral("chkDictionaryOnLineEnabled"))->setChecked(!dictionaries);
                // Leaves a page other than "Error checking" in front, so the later check on that
                // page cannot pass just because the dialog remembered it.
                form->ShowPage(TPreferencesForm::pgFonts);
                form->OKClick();
            });
            w.Action(QStringLiteral("ActionPreferences"))->trigger();
            QCOMPARE(w.Config().SpaceKeyCPSTarget, 25);
            QCOMPARE(ORVCore().CpsTarget, 25);
            QCOMPARE(w.EditorPanel().VOEditor().Dictionaries.Enabled, !dictionaries);
            // The window is still open at this point, so the value found in the file was written
            // by OK and not on closing. The default of 0 makes an absent key fail the comparison.
            TIniFile file;
            file.LoadFromFile(ini);
            QCOMPARE(file.ReadInteger(QStringLiteral("Misc"), QStringLiteral("SpaceKeyCPSTarget"), 0), 25);
            // The error report's way in shows the "Error checking" page; the
            // command then shows the page left in front.
            WhenModal([](QWidget& dialog) {
                auto* form = qobject_cast<TPreferencesForm*>(&dialog);
                QCOMPARE(form->Pages().currentIndex(), int(TPreferencesForm::pgErrorChecking));
                form->reject();
            });
            w.Tools().ShowPreferences(TPreferencesForm::pgErrorChecking);
            WhenModal([](QWidget& dialog) {
                auto* form = qobject_cast<TPreferencesForm*>(&dialog);
                QCOMPARE(form->Pages().currentIndex(), int(TPreferencesForm::pgErrorChecking));
                form->reject();
            });
            w.Action(QStringLiteral("ActionPreferences"))->trigger();
            w.close();
        }
        // The video decoder's choice as the file holds it, not the default
        // the renderer was made with.
        TIniFile file;
        // The first window is gone by now, so it cannot write over these edits, and the settings
        // it saved are loaded along with them.
        file.LoadFromFile(ini);
        file.WriteBool(u"Misc", u"LavVHwNone", false);
        file.WriteBool(u"Misc", u"LavVCuda", true);
        file.SaveToFile(ini);
        {
            // Only the alternative decoder uses it.
            TMainForm plain(ini);
            plain.MessageOverride = &FMessages;
            plain.StartUp({});
            QVERIFY(!plain.Config().UseAlternativeInternalCodec);
            // The file asks for hardware decoding, but as the alternative codec is off the
            // renderer must report "no".
            QCOMPARE(dynamic_cast<TMpvRenderer&>(plain.VideoRenderer()).Hwdec(), QStringLiteral("no"));
            plain.close();
        }
        // The two codec settings are switched together, one off and the other on; the decoder
        // choice written above stays as it is and now has to take effect as "nvdec".
        file.WriteBool(u"Misc", u"UseDefaultInternalCodec", false);
        file.WriteBool(u"Misc", u"UseAlternativeInternalCodec", true);
        file.SaveToFile(ini);
        TMainForm again(ini);
        again.MessageOverride = &FMessages;
        again.StartUp({});
        QCOMPARE(again.Config().SpaceKeyCPSTarget, 25);
        QCOMPARE(again.EditorPanel().VOEditor().Dictionaries.Enabled, again.Config().DictionaryOnLineEnabled);
        // As a pointer cast this gives null for another renderer type, which the next line reports
        // as a failed check instead of an exception.
        auto* video = dynamic_cast<TMpvRenderer*>(&again.VideoRenderer());
        QVERIFY(video);
        QCOMPARE(video->Hwdec(), QStringLiteral("nvdec"));
    }

    void gotoLineAndTime()
    {
        TMainForm w(FDir.filePath(QStringLiteral("orvelle.ini")));
        Open(w);
        WhenModal([](QWidget& dialog) {
            auto* line = dialog.findChild<QLineEdit*>(QStringLiteral("EditLine"));
            QVERIFY(line);
            line->setText(QStringLiteral("6"));
            dialog.findChild<QPushButton*>(QStringLiteral("bttGo"))->click();
        });
        w.Action(QStringLiteral("ActionGoto"))->trigger();
        QCOMPARE(w.ListModel().FocusedRow(), 5);
        WhenModal([](QWidget& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Go to"));
            auto* time = dialog.findChild<QLineEdit*>(QStringLiteral("MaskEditTime"));
            time->setFocus();
            time->setCursorPosition(0);
            // Digits only: the box supplies the separators, so 000008000 typed from the first
            // position reads 00:00:08.000. Return then takes the place of the Go button.
            QTest::keyClicks(time, QStringLiteral("000008000"));
            QTest::keyClick(time, Qt::Key_Return);
        });
        w.Action(QStringLiteral("ActionGoto"))->trigger();
        // 00:00:08.000 lies in subtitle 4 (7.3 s - 9.2 s).
        QCOMPARE(w.ListModel().FocusedRow(), 3);
        // The cursor stands at the time asked for, not at the start of the subtitle found there.
        QCOMPARE(w.Waveform().Core().CursorPos(), 8000);
        // A number past the end is brought back to the last subtitle, row 11 of 12.
        w.Tools().GotoLine(QStringLiteral("999"));
        QCOMPARE(w.ListModel().FocusedRow(), 11);
        // This is the time box with its separators and no digits. It counts as time 0, which puts
        // the cursor at the start and the focus on the first row.
        w.Tools().GotoTime(QStringLiteral("::."));
        QCOMPARE(w.ListModel().FocusedRow(), 0);
        QCOMPARE(w.Waveform().Core().CursorPos(), 0);
        // With "Times as frames" (here a 25 fps stand-in for the video's
        // frames) the box takes a timecode, and one that names no frame is
        // refused rather than read as milliseconds.
        TTimeFormat frames;
        // Four fields are needed and the frame must be below 25; anything else gives no value. At
        // 25 frames a second each frame lasts 40 ms, so 00:00:08:10 is 8 * 1000 + 10 * 40 = 8400.
        frames.Read = [](QStringView text) -> std::optional<int> {
            const QStringList p = text.toString().split(u':');
            if (p.size() != 4 || p[3].toInt() >= 25)
                return std::nullopt;
            return ((p[0].toInt() * 60 + p[1].toInt()) * 60 + p[2].toInt()) * 1000 + p[3].toInt() * 40;
        };
        // Three colons mark a timecode; a plain time such as 00:00:08.000 has two.
        frames.Owns = [](QStringView text) { return text.count(u':') == 3; };
        w.TimeBoxes().SetTimeFormat(frames);
        WhenModal([](QWidget& dialog) {
            auto* time = dialog.findChild<QLineEdit*>(QStringLiteral("MaskEditTime"));
            // The dialog opened after the format was set, so its box already starts as a timecode
            // with four fields.
            QCOMPARE(time->text(), QStringLiteral("00:00:00:00"));
            time->setFocus();
            time->setCursorPosition(0);
            QTest::keyClicks(time, QStringLiteral("00000810"));
            QTest::keyClick(time, Qt::Key_Return);
        });
        w.Action(QStringLiteral("ActionGoto"))->trigger();
        // 00:00:08:10 is 8.4 s, in subtitle 4 (7.3 s - 9.2 s).
        QCOMPARE(w.ListModel().FocusedRow(), 3);
        QCOMPARE(w.Waveform().Core().CursorPos(), 8400);
        w.Tools().GotoTime(QStringLiteral("00:00:10:30"));
        // Frame 30 does not exist at 25 a second, so the command changes nothing and the cursor
        // keeps the 8400 from before. Worked out regardless, it would have gone to 11200.
        QCOMPARE(w.Waveform().Core().CursorPos(), 8400);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TToolsTest)
#include "qtest_tools.moc"
