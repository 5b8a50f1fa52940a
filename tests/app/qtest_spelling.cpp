// Spelling in the main window, offscreen, with Debian's en_US and fr
// dictionaries: the marks, the editor's menu, the dictionary menu, the
// dialog's single undo step and the personal words across a restart.
#include "app/MainForm.h"
#include "app/SpellCommands.h"
#include "app/SubtitleEditor.h"
#include "app/SubtitleListModel.h"
#include "config/IniFile.h"
#include "model/EditorPositions.h"
#include "spell/SpellCheckForm.h"

#include "MainFormTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv;
using test::TAnswerNo;

namespace {

// Reads the marks the highlighter already holds and checks no word itself. Marks of other kinds,
// such as those on tags, are left out, so the result lists only rejected words. Start and Length
// count in Editor().Text(), so they must be cut from that text and not from the document.
QStringList MisspeltWords(TMainForm& w)
{
    QStringList out;
    const QString text = w.Editor().Text();
    for (const TTextMark& m : w.Spelling().Highlighter().Marks())
        if (m.Kind == TTextMark::Misspelt)
            out << text.mid(m.Start, m.Length);
    return out;
}

// Opens the editor's context menu over the text position and hands the
// menu to `use` while it shows; `use` closes it or triggers an item.
void WithEditorMenu(TSubtitleTextEditor& editor, int textPos, const std::function<void(QMenu&)>& use)
{
    QTextCursor c(editor.document());
    // Editor().Text() has two characters per line break where the document counts one position, so
    // a text position has to be converted before a cursor can use it.
    c.setPosition(TextPosToEditorPos(editor.Text(), textPos));
    // One pixel to the right of the caret, so that the point falls on the character after the
    // position and not on the border before it.
    const QPoint at = editor.cursorRect(c).center() + QPoint(1, 0);
    bool used = false;
    // Queued before the event is sent, because the menu runs inside sendEvent: the timer has to
    // fire while that call is still waiting. This is also why `used` can be tested directly
    // afterwards.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failure here leaves only the lambda. `used` then stays false, and the check at the end
        // stops the helper too.
        QVERIFY(menu);
        used = true;
        use(*menu);
        // Triggering an action from code does not close the menu it belongs to, so the menu is
        // closed here to let sendEvent return.
        if (menu->isVisible())
            menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(editor.viewport(), &event);
    QVERIFY(used);
}

// Each action gives exactly one entry, separators included, so an index found in this list is also
// the index in menu.actions(). The tests look up an item by its caption that way.
QStringList Captions(const QMenu& menu)
{
    QStringList out;
    for (const QAction* a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one folder, settings file
// and personal word list. The order matters: the restart test expects what the first test added,
// and the last test leaves another dictionary in the settings.
class TSpellingTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString FIni, FSrt, FProjectFile, FPerso;
    // Members and not locals, because each window gets a pointer to them in Open() and they have
    // to outlive it.
    TRecordingMessageSink FMessages;
    TAnswerNo FNo;

    // Loads the project file afresh, so it shows what has been written to disk and not what the
    // window holds in memory. It takes the first section whatever its name is, and gives an empty
    // string when there is no entry.
    QString ProjectDictionary() const
    {
        TIniFile project;
        project.LoadFromFile(FProjectFile);
        return project.ReadString(project.Sections().value(0), u"Dictionary", QString());
    }

    // Common start of the tests. The overrides are set before StartUp so that messages and
    // questions raised while opening reach them as well. The dictionary loads in the background,
    // and without the wait at the end the marks would be read too early.
    void Open(TMainForm& w)
    {
        w.MessageOverride = &FMessages;
        w.AskOverride = &FNo;
        w.StartUp({FSrt});
        QCOMPARE(w.ListModel().rowCount(), 6);
        QTRY_VERIFY_WITH_TIMEOUT(w.Spelling().Checker().IsLoaded(), 20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // Before anything asks for the per-user folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(FDir.filePath(QStringLiteral("xdg"))));
        FPerso = FDir.filePath(QStringLiteral("xdg/Orvelle/dict/perso.dic"));
        FIni = FDir.filePath(QStringLiteral("orvelle.ini"));
        FSrt = FDir.filePath(QStringLiteral("english.srt"));
        FProjectFile = FDir.filePath(QStringLiteral("english.orvprj"));
        // Works on a copy, so that the project file, which is expected beside the subtitles, lands
        // in the temporary folder and the fixture stays as it is.
        QVERIFY(QFile::copy(QStringLiteral(ORV_FIXTURES "/spell/english-misspellings.srt"), FSrt));
        TIniFile ini;
        ini.WriteString(u"General", u"Dictionary", u"en_US.dic");
        ini.SaveToFile(FIni);
    }

    void marksMenuAndPersonalWords()
    {
        TMainForm w(FIni);
        Open(w);
        QAction* spellCheck = w.Action(QStringLiteral("ActionSpellCheck"));
        QVERIFY(spellCheck && spellCheck->isEnabled());
        QVERIFY(w.Action(QStringLiteral("ActionLiveSpellCheck"))->isChecked());
        // One radio item per dictionary, the loaded one checked.
        QStringList names;
        for (QAction* item : w.Spelling().DictionaryItems()) {
            names << item->text();
            QCOMPARE(item->isChecked(), item->text() == QStringLiteral("en_US.dic"));
        }
        QVERIFY(names.contains(QStringLiteral("en_US.dic")) && names.contains(QStringLiteral("fr.dic")));
        // The load wrote the dictionary into the new project.
        QCOMPARE(w.Project().Dictionary, QStringLiteral("en_US.dic"));
        QCOMPARE(ProjectDictionary(), QStringLiteral("en_US.dic"));

        // Marks under the rejected words of the text pieces only.
        w.SelectRow(0, false);
        QCOMPARE(w.Editor().Text(), QStringLiteral("<i>Teh</i> quick brown fox\r\njumpd over the lazy dog."));
        QCOMPARE(MisspeltWords(w), QStringList({"Teh", "jumpd"}));
        w.SelectRow(1, false);
        QCOMPARE(MisspeltWords(w), QStringList({"recieve", "mesage"})); // NASA and the tag are not

        // Typing marks the new word; the marks themselves are no edit.
        const int undoBefore = w.Stacks().UndoCount();
        QTextCursor end(w.Editor().document());
        end.movePosition(QTextCursor::End);
        w.Editor().setTextCursor(end);
        // Sent as key presses and not set as text, so the word takes the same path through the
        // editor as real typing.
        QTest::keyClicks(&w.Editor(), QStringLiteral(" zzyzx"));
        QCOMPARE(MisspeltWords(w), QStringList({"recieve", "mesage", "zzyzx"}));
        const int afterTyping = w.Stacks().UndoCount();
        QVERIFY(afterTyping > undoBefore);
        w.Spelling().RefreshTextMarks();
        QCOMPARE(w.Stacks().UndoCount(), afterTyping);
        // One undo takes back all six typed characters, the space included, and the stored
        // subtitle has its old text again.
        w.Action(QStringLiteral("ActionUndo"))->trigger();
        QCOMPARE(w.Subtitles().Subtitle(1)->Text, QStringLiteral("{\\an8}I recieve your mesage, NASA said."));

        // The editor's menu over "recieve": suggestions, then the two items
        // and a separator above "Undo".
        const int recieve = int(w.Editor().Text().indexOf(QStringLiteral("recieve")));
        QString chosen;
        WithEditorMenu(w.Editor(), recieve + 2, [&](QMenu& menu) {
            const QStringList captions = Captions(menu);
            const int add = int(captions.indexOf(QStringLiteral("=> Add to dictionary")));
            // Greater than zero means that at least one suggestion stands above the item. The four
            // captions from here on then fix the order of the rest.
            QVERIFY(add > 0);
            QCOMPARE(captions.mid(add, 4),
                     QStringList({"=> Add to dictionary", "=> Ignore", "-", w.Action("ActionUndo")->text()}));
            QVERIFY(captions.contains(QStringLiteral("receive")));
            // The replacement word travels in the action's data. It is copied out while the menu
            // is still there and compared after it has closed.
            chosen = menu.actions()[captions.indexOf(QStringLiteral("receive"))]->data().toString();
            menu.actions()[captions.indexOf(QStringLiteral("receive"))]->trigger();
        });
        QCOMPARE(chosen, QStringLiteral("receive"));
        QCOMPARE(w.Subtitles().Subtitle(1)->Text, QStringLiteral("{\\an8}I receive your mesage, NASA said."));
        QCOMPARE(MisspeltWords(w), QStringList({"mesage"}));
        const int afterSuggestion = w.Stacks().UndoCount();
        w.Action(QStringLiteral("ActionUndo"))->trigger();
        QCOMPARE(w.Subtitles().Subtitle(1)->Text, QStringLiteral("{\\an8}I recieve your mesage, NASA said."));
        // Together with the restored text this shows that the suggestion was exactly one step: the
        // count falls by one and nothing else is undone.
        QCOMPARE(w.Stacks().UndoCount(), afterSuggestion - 1);

        // A correct word offers nothing above Undo.
        WithEditorMenu(w.Editor(), int(w.Editor().Text().indexOf(QStringLiteral("your"))) + 1, [&](QMenu& menu) {
            // Compares the pointers, so the first entry must be the window's own undo action and
            // not another with the same caption. value(0) gives null for an empty menu, which
            // fails the comparison cleanly.
            QCOMPARE(menu.actions().value(0), w.Action(QStringLiteral("ActionUndo")));
        });

        // "=> Add to dictionary": gone from the marks at once, on disk at once.
        WithEditorMenu(w.Editor(), int(w.Editor().Text().indexOf(QStringLiteral("mesage"))) + 1, [&](QMenu& menu) {
            const QStringList captions = Captions(menu);
            menu.actions()[captions.indexOf(QStringLiteral("=> Add to dictionary"))]->trigger();
        });
        QCOMPARE(MisspeltWords(w), QStringList({"recieve"}));
        QFile perso(FPerso);
        QVERIFY(perso.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf16(reinterpret_cast<const char16_t*>(perso.readAll().constData() + 2))
                    .startsWith(QStringLiteral("mesage\r\n")));
        // "=> Ignore": this run only.
        WithEditorMenu(w.Editor(), recieve + 1, [&](QMenu& menu) {
            menu.actions()[Captions(menu).indexOf(QStringLiteral("=> Ignore"))]->trigger();
        });
        QCOMPARE(MisspeltWords(w), QStringList());

        // Capitals and digits are never marked, yet the menu may offer
        // suggestions for them.
        w.SelectRow(2, false);
        QCOMPARE(MisspeltWords(w), QStringList({"definately"}));
        WithEditorMenu(w.Editor(), int(w.Editor().Text().indexOf(QStringLiteral("R2D2"))) + 1, [&](QMenu& menu) {
            QVERIFY(Captions(menu).contains(QStringLiteral("=> Add to dictionary")));
        });

        // "Live spell check" off: tags only.
        w.SelectRow(0, false);
        w.Action(QStringLiteral("ActionLiveSpellCheck"))->trigger();
        QCOMPARE(MisspeltWords(w), QStringList());
        // The marks have to return on the switch alone; the row is not selected again and no text
        // changes.
        w.Action(QStringLiteral("ActionLiveSpellCheck"))->trigger();
        QCOMPARE(MisspeltWords(w), QStringList({"Teh", "jumpd"}));
        QVERIFY(w.close());
    }

    // Depends on the test before it, which put "mesage" into the personal words. A new window has
    // only the file on disk to learn that from.
    void personalWordsSurviveARestart()
    {
        TMainForm w(FIni);
        Open(w);
        w.SelectRow(1, false);
        QCOMPARE(MisspeltWords(w), QStringList({"recieve"})); // "mesage" was added, "recieve" only ignored
        QVERIFY(w.close());
    }

    void dialogReplaceAllIsOneUndoStep()
    {
        TMainForm w(FIni);
        Open(w);
        w.SelectRow(0, false);
        // Rows 0 and 5 both hold "Teh", so they show whether one "Replace all" reaches past the
        // current subtitle and whether one undo restores both.
        const QString before0 = w.Subtitles().Subtitle(0)->Text, before5 = w.Subtitles().Subtitle(5)->Text;
        const int undoBefore = w.Stacks().UndoCount();
        QStringList stops;
        // The dialog holds up the trigger() below until it is closed, so everything done in it is
        // queued beforehand. By the time trigger() returns, `stops` is complete.
        QTimer::singleShot(0, [&] {
            TSpellCheckForm* form = w.Spelling().Form();
            QVERIFY(form && form->isVisible());
            QCOMPARE(form->windowTitle(), QStringLiteral("Spell check"));
            QCOMPARE(form->Walk().Stop().Word, QStringLiteral("Teh"));
            // The status counts subtitles from 1 while rows count from 0, so the word in row 0 is
            // shown as 1/6.
            QCOMPARE(form->StatusLabel().text(), QStringLiteral("Subtitle 1/6 : 00:00:01.000 -> 00:00:03.000"));
            form->ReplaceBy().setText(QStringLiteral("The"));
            form->findChild<QPushButton*>("bttReplaceAll")->click();
            // Each "Ignore" moves the walk on without changing text, so the loop ends when no stop
            // is left and "Teh" remains the only word replaced.
            while (form->Walk().HasStop()) {
                stops << form->Walk().Stop().Word;
                // The row with the word is shown in the editor.
                QCOMPARE(w.ListModel().FocusedRow(), form->Walk().Stop().Row);
                form->findChild<QPushButton*>("bttIgnore")->click();
            }
            QCOMPARE(form->StatusLabel().text(), QStringLiteral("End of check."));
            form->findChild<QPushButton*>("bttClose")->click();
        });
        w.Action(QStringLiteral("ActionSpellCheck"))->trigger();
        // "Teh" of subtitle 6 went without a stop.
        QVERIFY(!stops.contains(QStringLiteral("Teh")));
        QVERIFY(stops.contains(QStringLiteral("jumpd")) && stops.contains(QStringLiteral("tomorow")));
        QCOMPARE(w.Subtitles().Subtitle(0)->Text, QStringLiteral("<i>The</i> quick brown fox\r\njumpd over the lazy dog."));
        QCOMPARE(w.Subtitles().Subtitle(5)->Text, QStringLiteral("<b>The</b> end: untill tomorow!"));
        QCOMPARE(w.Stacks().UndoCount(), undoBefore + 1);
        QVERIFY(w.windowTitle().endsWith(u'*'));
        // The walk may have ended on any row. Whichever has the focus, the editor must show its
        // stored text and not the one from before the replacement.
        QCOMPARE(w.Editor().Text(), w.Subtitles().Subtitle(w.ListModel().FocusedRow())->Text);
        w.Action(QStringLiteral("ActionUndo"))->trigger();
        QCOMPARE(w.Subtitles().Subtitle(0)->Text, before0);
        QCOMPARE(w.Subtitles().Subtitle(5)->Text, before5);
        QVERIFY(w.close());
    }

    void dictionaryMenuSwitchesInTheBackground()
    {
        const QString user = FDir.filePath(QStringLiteral("xdg/Orvelle/dict/"));
        // QFile::copy creates no folders, so this relies on the personal word list having been
        // written here by an earlier test. The files are in place before the window is made, so
        // that its menu can list them.
        for (const char* ext : {"aff", "dic"})
            QVERIFY(QFile::copy(QStringLiteral(ORV_FIXTURES "/spell/latin1/latin1_test.") + QLatin1String(ext),
                                user + QStringLiteral("broken.") + QLatin1String(ext)));
        TMainForm w(FIni);
        Open(w);
        QAction* fr = nullptr;
        for (QAction* item : w.Spelling().DictionaryItems())
            if (item->text() == QStringLiteral("fr.dic"))
                fr = item;
        QVERIFY(fr);
        // No events are processed between this and the checks that follow, so they see the state
        // right after the load has begun: the new item is already checked although nothing is
        // loaded yet.
        fr->trigger();
        // While it loads: no dictionary, the items and the dialog off.
        QVERIFY(!w.Spelling().Checker().IsLoaded());
        QVERIFY(fr->isChecked());
        for (QAction* item : w.Spelling().DictionaryItems())
            QVERIFY(!item->isEnabled());
        QVERIFY(!w.Action(QStringLiteral("ActionSpellCheck"))->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(w.Spelling().Checker().IsLoaded(), 20000);
        for (QAction* item : w.Spelling().DictionaryItems())
            QVERIFY(item->isEnabled());
        // The new name has to arrive in three places: the spelling commands, the project in memory
        // and the project file on disk.
        QCOMPARE(w.Spelling().DictionaryName(), QStringLiteral("fr.dic"));
        QCOMPARE(w.Project().Dictionary, QStringLiteral("fr.dic"));
        QCOMPARE(ProjectDictionary(), QStringLiteral("fr.dic"));

        // A dictionary that fails to load keeps both names and says why.
        QAction* broken = nullptr;
        for (QAction* item : w.Spelling().DictionaryItems())
            if (item->text() == QStringLiteral("broken.dic"))
                broken = item;
        QVERIFY(broken);
        // Removed only after the menu was built, so the item can still be chosen but its load has
        // to fail.
        QVERIFY(QFile::remove(FDir.filePath(QStringLiteral("xdg/Orvelle/dict/broken.aff"))));
        broken->trigger();
        // Waits for the item to be enabled again, which marks the end of a load whether it worked
        // or not. Waiting for IsLoaded() would run into the timeout, as it stays false here.
        QTRY_VERIFY_WITH_TIMEOUT(broken->isEnabled(), 20000);
        QVERIFY(!broken->isChecked());
        // The former dictionary is not loaded again after the failure. Only its name is kept, so
        // "fr.dic" below does not mean that words can be checked.
        QVERIFY(!w.Spelling().Checker().IsLoaded());
        QVERIFY(w.StatusText().contains(QStringLiteral("could not be loaded")));
        QCOMPARE(w.Spelling().DictionaryName(), QStringLiteral("fr.dic"));
        QCOMPARE(ProjectDictionary(), QStringLiteral("fr.dic"));
        QVERIFY(w.close());
        TIniFile settings;
        settings.LoadFromFile(FIni);
        // Read from disk after the window has closed: the choice of "fr.dic" was saved, and the
        // failed "broken.dic" left no trace.
        QCOMPARE(settings.ReadString(u"General", u"Dictionary", QString()), QStringLiteral("fr.dic"));
    }
};

// Supplies main() with an application object. The moc file is included after it because a class
// with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TSpellingTest)
#include "qtest_spelling.moc"
