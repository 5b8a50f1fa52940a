// The text pipe: its tasks driven without the window (auto-colorize,
// auto-delete, delete all before, stale positions, Clear), Replace as one
// step, and in the main window its menus, its ".orvscript" with the project
// (colours kept, written only when changed, removed when emptied), plain
// "Save as" and the settings.
#include "app/MainForm.h"
#include "app/SubtitleListModel.h"
#include "app/TextPipe.h"
#include "app/TextPipeCommands.h"
#include "config/IniFile.h"
#include "waveform/WAVDisplayer.h"

#include "DocumentUndoHost.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using namespace orv;

namespace {

// Stands in for the window when the pipe functions are driven directly. It holds the document and
// only records which rows it was asked to open, so a test can check that request without an
// editor.
struct THost : test::TDocumentUndoHost {
    std::vector<int> Opened;
    void OpenSubtitle(int i) override { Opened.push_back(i); }
    // InsertSorted chooses the place by time, so the row of a subtitle follows from its start and
    // not from the order of the calls. The list takes ownership.
    void Add(int start, int stop, const QString& text)
    {
        auto s = std::make_unique<TSubtitleRange>();
        s->Start = start;
        s->Stop = stop;
        s->Text = text;
        Doc.Subtitles().InsertSorted(std::move(s));
    }
    // Puts all texts in row order into one string, so that a single comparison covers their
    // number, order and content.
    QString Texts() const
    {
        QStringList t;
        for (int i = 0; i < Doc.Subtitles().Count(); ++i)
            t << Doc.Subtitles().Subtitle(i)->Text;
        return t.join(u'|');
    }
};

// Text in one run of the default colour. Line breaks are written as a bare "\n", the form in which
// the pipe's content is compared throughout.
TRichText Plain(const QString& text)
{
    TRichText t;
    t.Append(text, DefaultColor);
    return t;
}

QString PipeText(const TTextPipe& pipe)
{
    return pipe.Content().PlainText();
}

// Selects the line (with its break) that starts with the text.
void SelectLine(TTextPipe& pipe, const QString& start)
{
    const QString all = PipeText(pipe);
    // Finds the first occurrence anywhere, not only at the start of a line, so the text passed in
    // must not occur earlier in the pipe.
    const qsizetype at = all.indexOf(start);
    QVERIFY(at >= 0);
    const qsizetype end = all.indexOf(u'\n', at);
    // The second argument is a length. For "second" in "first line\nsecond line\nthird line\n",
    // `at` is 11 and the break is at 22, so 12 characters are selected. A last line without a
    // break is taken up to the end.
    pipe.SetSelection(int(at), int((end < 0 ? all.size() : end + 1) - at));
}

// A missing file and an empty one both give an empty array, so tests that care about the
// difference ask QFile::exists instead.
QByteArray ReadFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& name, const QByteArray& bytes)
{
    // Opened without the text flag, so the bytes, "\r\n" included, reach the disk unchanged. The
    // file is closed when `f` goes out of scope.
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList Captions(const QList<QAction*>& actions)
{
    QStringList captions;
    for (QAction* a : actions)
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return captions;
}

} // namespace

// The first tests work in memory only. The window tests share the demo project in FDir and run in
// the order declared, so the later one finds the project as the earlier one left it.
class TTextPipeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        for (const char* f : {"demo.srt", "demo.wav", "demo.peak"})
            QVERIFY(QFile::copy(
                QStringLiteral(ORV_SOURCE_DIR "/data/demo/") + QLatin1String(f), FDir.filePath(QLatin1String(f))));
        // The names carry no folder, so they have to be found beside the project, where the copies
        // were just made.
        WriteFile(FDir.filePath(QStringLiteral("demo.orvprj")),
            "[Orvelle]\r\nWAVFile=demo.wav\r\nPeakFile=demo.peak\r\nWAVMode=1\r\nSubtitlesFile=demo.srt\r\n");
        WriteFile(FDir.filePath(QStringLiteral("script.txt")), "first line\r\nsecond line\r\nthird line\r\n");
    }

    void autoDeleteTwoLinesAndUndo()
    {
        THost h;
        TUndoStacks stacks;
        TTextPipe pipe;
        pipe.Load(Plain(QStringLiteral("first line\nsecond line\nthird line\n")));
        SelectLine(pipe, QStringLiteral("first"));
        // The selection includes the line break. It is deleted from the pipe with the line, but
        // the subtitle gets the text without it.
        QVERIFY(AddSubtitleFromPipe(h, stacks, pipe, paDelete, -1, 1000, 2000));
        SelectLine(pipe, QStringLiteral("second"));
        QVERIFY(AddSubtitleFromPipe(h, stacks, pipe, paDelete, 0, 3000, 4000));
        QCOMPARE(h.Texts(), QStringLiteral("first line|second line"));
        QCOMPARE(PipeText(pipe), QStringLiteral("third line\n"));
        // One undo reverses both halves, the new subtitle and the deletion in the pipe.
        QVERIFY(stacks.Undo());
        QCOMPARE(PipeText(pipe), QStringLiteral("second line\nthird line\n"));
        QCOMPARE(h.Texts(), QStringLiteral("first line"));
        QVERIFY(stacks.Undo());
        QCOMPARE(PipeText(pipe), QStringLiteral("first line\nsecond line\nthird line\n"));
        QCOMPARE(h.Doc.Subtitles().Count(), 0);
        // Redo deletes again the very lines.
        QVERIFY(stacks.Redo());
        QCOMPARE(PipeText(pipe), QStringLiteral("second line\nthird line\n"));
        // No pipe selection, or an empty span: nothing.
        pipe.SetSelection(0, 0);
        // With a length of 0 nothing is selected, so the call returns false and adds neither a
        // subtitle nor an undo step.
        QVERIFY(!AddSubtitleFromPipe(h, stacks, pipe, paDelete, -1, 5000, 6000));
        pipe.SetSelection(0, 3);
        QVERIFY(!AddSubtitleFromPipe(h, stacks, pipe, paDelete, -1, 5000, 5000));
    }

    void autoDeleteAllBeforeAndUndo()
    {
        THost h;
        TUndoStacks stacks;
        TTextPipe pipe;
        pipe.Load(Plain(QStringLiteral("one\ntwo\nthree\nfour\n")));
        SelectLine(pipe, QStringLiteral("three"));
        // Only "three\n" is selected, at 8 with length 6, but the deletion starts at 0 and takes
        // the 14 characters up to the end of the selection. The subtitle still gets the selected
        // text alone.
        QVERIFY(AddSubtitleFromPipe(h, stacks, pipe, paDeleteAllBefore, -1, 0, 1000));
        QCOMPARE(h.Texts(), QStringLiteral("three"));
        QCOMPARE(PipeText(pipe), QStringLiteral("four\n"));
        QVERIFY(stacks.Undo());
        QCOMPARE(PipeText(pipe), QStringLiteral("one\ntwo\nthree\nfour\n"));
        // Undo brings back the selection as well as the text. SelectedText() gives the break as
        // "\r\n", unlike the content, which has "\n".
        QCOMPARE(pipe.SelectedText(), QStringLiteral("three\r\n"));
        // Text typed since in the span: redo leaves the pipe alone (nothing
        // typed is lost), the subtitle part still comes back.
        pipe.Insert(1, QStringLiteral("typed"));
        QVERIFY(stacks.Redo());
        QCOMPARE(PipeText(pipe), QStringLiteral("otypedne\ntwo\nthree\nfour\n"));
        QCOMPARE(h.Texts(), QStringLiteral("three"));
        // The redo deleted nothing from the pipe, so this undo must insert nothing there;
        // otherwise the lines would appear twice.
        QVERIFY(stacks.Undo());
        QCOMPARE(PipeText(pipe), QStringLiteral("otypedne\ntwo\nthree\nfour\n"));
        QCOMPARE(h.Doc.Subtitles().Count(), 0);
    }

    void colorizeByTheFocusedRowAndUndo()
    {
        THost h;
        h.Add(0, 500, QStringLiteral("a"));
        h.Add(600, 900, QStringLiteral("b"));
        TUndoStacks stacks;
        TTextPipe pipe;
        TRichText start;
        // A colour other than the default, so that undo can be seen to restore the colour that was
        // there before and not simply to reset it.
        start.Append(u"green line\n", 0x00FF00);
        start.Append(u"plain line\n", DefaultColor);
        pipe.Load(start);
        SelectLine(pipe, QStringLiteral("green"));
        QVERIFY(AddSubtitleFromPipe(h, stacks, pipe, paColorize, 1, 1000, 2000)); // odd row
        SelectLine(pipe, QStringLiteral("plain"));
        QVERIFY(AddSubtitleFromPipe(h, stacks, pipe, paColorize, 0, 3000, 4000)); // even row
        QCOMPARE(pipe.ColorAt(0), PipeOddRowColor);
        // "green line\n" is 11 characters long, so index 11 is the first character of the second
        // line.
        QCOMPARE(pipe.ColorAt(11), PipeEvenRowColor);
        QCOMPARE(PipeText(pipe), QStringLiteral("green line\nplain line\n"));
        QVERIFY(stacks.Undo());
        QCOMPARE(pipe.ColorAt(11), DefaultColor);
        QVERIFY(stacks.Undo());
        QCOMPARE(pipe.ColorAt(0), 0x00FF00);
        // The two subtitles added at the start remain; the two made from the pipe are gone along
        // with their colours.
        QCOMPARE(h.Doc.Subtitles().Count(), 2);
        // No row focused: the even colour.
        pipe.SetSelection(0, 5);
        QCOMPARE(CreatePipeTask(pipe, paColorize, -1)->Kind(), paColorize);
        QVERIFY(AddSubtitleFromPipe(h, stacks, pipe, paColorize, -1, 5000, 6000));
        QCOMPARE(pipe.ColorAt(0), PipeEvenRowColor);
    }

    void clearOrLoadVoidsThePipeTasks()
    {
        THost h;
        TUndoStacks stacks;
        TTextPipe pipe;
        pipe.Load(Plain(QStringLiteral("alpha\nbeta\n")));
        SelectLine(pipe, QStringLiteral("alpha"));
        QVERIFY(AddSubtitleFromPipe(h, stacks, pipe, paDelete, -1, 0, 1000));
        // The steps on the undo stack hold positions in the old content. After Clear() they must
        // no longer touch the pipe, or "alpha" would be put into the middle of the new text, while
        // their subtitle half goes on working in both directions.
        pipe.Clear();
        pipe.Insert(0, QStringLiteral("new text"));
        QVERIFY(stacks.Undo());
        QCOMPARE(PipeText(pipe), QStringLiteral("new text"));
        QCOMPARE(h.Doc.Subtitles().Count(), 0);
        QVERIFY(stacks.Redo());
        QCOMPARE(PipeText(pipe), QStringLiteral("new text"));
        QCOMPARE(h.Texts(), QStringLiteral("alpha"));
        // Positions past the end are clamped.
        pipe.Colorize(5, 1000, 0x123456);
        QCOMPARE(pipe.ColorAt(6), 0x123456);
        // The pipe holds 8 characters. The colouring above stops at their end, and the negative
        // start counts as 0 here, which gives the first three characters.
        QCOMPARE(pipe.Text(-5, 3), QStringLiteral("new"));
    }

    void replaceIsOneStepAndOpensTheNextRow()
    {
        THost h;
        h.Add(0, 500, QStringLiteral("old one"));
        h.Add(600, 900, QStringLiteral("old two"));
        TUndoStacks stacks;
        TTextPipe pipe;
        pipe.Load(Plain(QStringLiteral("  {\\k20}new\n{\\k30}one  \nnext\n")));
        // The 24 characters are the first two lines with both breaks, 12 each. The spaces at the
        // outer ends are dropped from the subtitle, and the break between the lines becomes
        // "\r\n".
        pipe.SetSelection(0, 24);
        QVERIFY(ReplaceSubtitleFromPipe(h, stacks, pipe, paDelete, 0));
        QCOMPARE(h.Doc.Subtitles().Subtitle(0)->Text, QStringLiteral("{\\k20}new\r\n{\\k30}one"));
        // The karaoke tags count in hundredths of a second, so {\\k20} ends 200 ms after the
        // start. The second syllable lasts 300 ms and ends at 500, the subtitle's stop, and gets
        // no entry of its own.
        QCOMPARE(h.Doc.Subtitles().Subtitle(0)->KaraokeTimes, QList<int>{200});
        QCOMPARE(PipeText(pipe), QStringLiteral("next\n"));
        // After row 0 is replaced the host is asked to open row 1, so that one replacement can
        // follow another.
        QCOMPARE(h.Opened, std::vector<int>{1});
        QVERIFY(stacks.Undo());
        QCOMPARE(h.Texts(), QStringLiteral("old one|old two"));
        QVERIFY(h.Doc.Subtitles().Subtitle(0)->KaraokeTimes.isEmpty());
        QCOMPARE(PipeText(pipe), QStringLiteral("  {\\k20}new\n{\\k30}one  \nnext\n"));
        // Text, karaoke times and pipe all came back with one undo, and nothing else was put on
        // the stack.
        QVERIFY(!stacks.CanUndo());
        QVERIFY(!ReplaceSubtitleFromPipe(h, stacks, pipe, paDelete, -1));
        // The last row opens nothing further.
        h.Opened.clear();
        pipe.SetSelection(0, 3);
        QVERIFY(ReplaceSubtitleFromPipe(h, stacks, pipe, paColorize, 1));
        QVERIFY(h.Opened.empty());
    }

    void strippedSrtKeepsTwoLineTexts()
    {
        // Numbers, timing lines and blank lines go, while the break within a subtitle stays. The
        // result ends without a break.
        QCOMPARE(SrtTextsOnly("1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\nTwo\r\n\r\n2\r\n00:00:03,000 --> "
                              "00:00:04,000\r\nThree\r\n"),
            QStringLiteral("One\r\nTwo\r\nThree"));
        QCOMPARE(SrtTextsOnly("no timing here\r\n"), QString());
    }

    void windowMenusAndProjectFile()
    {
        const QString project = FDir.filePath(QStringLiteral("demo.orvprj"));
        // The companion file lies beside the project under the same base name, and the project
        // file itself does not name it.
        const QString script = FDir.filePath(QStringLiteral("demo.orvscript"));
        const QString ini = FDir.filePath(QStringLiteral("pipe.ini"));
        {
            // The first window lives in its own block, so it is closed and destroyed before the
            // second one reads the same project and settings.
            TRecordingMessageSink messages;
            // The factory hands back no renderer, as nothing here needs playback or video.
            TMainForm w(ini, nullptr, [](bool) { return std::unique_ptr<TRenderer>(); });
            w.MessageOverride = &messages;
            w.StartUp({project});
            TTextPipeCommands& tp = w.TextPipe();
            QCOMPARE(tp.Pane().objectName(), QStringLiteral("MemoTextPipe"));
            QVERIFY(!tp.Visible());
            QCOMPARE(tp.Splitter().widget(0), &tp.Pane());
            QCOMPARE(Captions(tp.PipeMenu().actions()),
                (QStringList{"Add subtitle from pipe", "Replace subtitle from pipe", "Load text pipe...", "-",
                    "Auto-colorize text", "Auto-delete text", "Auto-delete all text before", "-", "Hide Text Pipe"}));
            QMenu* sub = nullptr;
            for (QAction* m : w.menuBar()->actions())
                if (m->menu() && m->text() == QStringLiteral("Edit"))
                    for (QAction* a : m->menu()->actions())
                        if (a->menu() && a->text() == QStringLiteral("Text pipe"))
                            sub = a->menu();
            QVERIFY(sub);
            QCOMPARE(Captions(sub->actions()),
                (QStringList{"Show/Hide Text Pipe", "Load text pipe...", "Save text pipe as...", "Clear text pipe"}));

            // Load: the pipe shows, the source is kept.
            tp.OpenFileOverride = [&](const QStringList& filters, int& index) {
                index = 0;
                return filters.size() == 5 ? FDir.filePath(QStringLiteral("script.txt")) : QString();
            };
            w.Action(QStringLiteral("ActionLoadTextPipe"))->trigger();
            QVERIFY(tp.Visible());
            QCOMPARE(w.Project().TextPipeSource, FDir.filePath(QStringLiteral("script.txt")));
            QVERIFY(!w.Action(QStringLiteral("ActionAddSubFromPipe"))->isEnabled());

            // Add from the pipe over a waveform selection: coloured, one step.
            w.SelectRow(1, false);
            tp.Pipe().SetSelection(0, 10);
            // The span from 200 to 900 lies before the demo's first subtitle, so the new one
            // becomes row 0 and the 12 subtitles grow to 13.
            w.Waveform().Core().SetSelection(200, 900);
            QVERIFY(w.Action(QStringLiteral("ActionAddSubFromPipe"))->isEnabled());
            w.Action(QStringLiteral("ActionAddSubFromPipe"))->trigger();
            QCOMPARE(w.Subtitles().Count(), 13);
            QCOMPARE(w.Subtitles().Subtitle(0)->Text, QStringLiteral("first line"));
            QCOMPARE(tp.Pipe().ColorAt(0), PipeOddRowColor);

            // The project's save writes the pipe with its colours.
            w.Operations().SaveProject(false);
            QVERIFY(ReadFile(script).startsWith("{\\rtf1"));
            // The project in memory holds the full path, while the file gets the name relative to
            // its folder.
            QVERIFY(ReadFile(project).contains("TextPipeSource=script.txt"));
            // A save with the pipe unchanged does not write it again.
            QVERIFY(QFile::remove(script));
            w.Operations().SaveProject(true);
            QVERIFY(!QFile::exists(script));
            w.SelectRow(2, false);
            // Selects "second", which starts at 11. Replacing row 2 gives it the even colour, and
            // this change of colour alone, with the text the same, must make the next save write
            // the pipe.
            tp.Pipe().SetSelection(11, 6);
            w.Action(QStringLiteral("ActionReplaceFromPipe"))->trigger();
            QCOMPARE(w.Subtitles().Subtitle(2)->Text, QStringLiteral("second"));
            QCOMPARE(w.ListModel().FocusedRow(), 3);
            w.Operations().SaveProject(true);
            QVERIFY(QFile::exists(script));

            // "Save as" plain text loses the colours.
            tp.SaveFileOverride = [&](const QStringList& filters, int& index, const QString& proposed) {
                index = 0;
                return filters.size() == 2 && !proposed.isEmpty() ? FDir.filePath(QStringLiteral("plain.txt"))
                                                                  : QString();
            };
            w.Action(QStringLiteral("ActionSaveTextPipeAs"))->trigger();
            QCOMPARE(ReadFile(FDir.filePath(QStringLiteral("plain.txt"))),
                QByteArray("first line\r\nsecond line\r\nthird line\r\n"));
            QCOMPARE(w.Project().TextPipeSource, FDir.filePath(QStringLiteral("plain.txt")));
            // Differs from the default, so the second window can only have it from the settings
            // file.
            tp.SetAutoOption(paDelete);
            // The settings are written at exit.
            w.Doc().SetModified(false);
            QVERIFY(w.close());
        }
        // A new window on the project: the pipe and its colours are back, the
        // settings too.
        {
            TRecordingMessageSink messages;
            TMainForm w(ini, nullptr, [](bool) { return std::unique_ptr<TRenderer>(); });
            w.MessageOverride = &messages;
            w.StartUp({project});
            TTextPipeCommands& tp = w.TextPipe();
            QCOMPARE(tp.AutoOption(), paDelete);
            QVERIFY(tp.Visible());
            QCOMPARE(PipeText(tp.Pipe()), QStringLiteral("first line\nsecond line\nthird line\n"));
            QCOMPARE(tp.Pipe().ColorAt(0), PipeOddRowColor);
            QCOMPARE(tp.Pipe().ColorAt(11), PipeEvenRowColor);
            // Only "second", at 11 to 16, was coloured by the replacement, so index 20 in the same
            // line still has the default colour.
            QCOMPARE(tp.Pipe().ColorAt(20), DefaultColor);

            // Plain text reloaded: no colours.
            QVERIFY(tp.LoadFile(FDir.filePath(QStringLiteral("plain.txt")), false));
            QCOMPARE(tp.Pipe().ColorAt(0), DefaultColor);

            // Emptied: the stale companion file goes at the next save.
            w.Action(QStringLiteral("ActionClearTextPipe"))->trigger();
            QVERIFY(tp.Pipe().Blank());
            w.Operations().SaveProject(true);
            QVERIFY(!QFile::exists(script));
            // Typed into the pipe alone (the subtitles unchanged): kept when
            // the project closes.
            tp.Pipe().Insert(0, QStringLiteral("typed"));
            // Marks the subtitles as unchanged, so that the typed text in the pipe is the only
            // reason left to save when the project closes.
            w.Doc().SetModified(false);
            w.Operations().CloseProject();
            QVERIFY(ReadRtf(ReadFile(script)).Text.PlainText().startsWith(QStringLiteral("typed")));
            QVERIFY(tp.Pipe().Blank());
            // Loaded with no project open, the pipe stays for the project
            // opened next (which has no pipe of its own now).
            QVERIFY(QFile::remove(script));
            QVERIFY(tp.LoadFile(FDir.filePath(QStringLiteral("script.txt")), false));
            QVERIFY(w.Operations().LoadProject(project));
            QCOMPARE(PipeText(tp.Pipe()), QStringLiteral("first line\nsecond line\nthird line\n"));
            w.Doc().SetModified(false);
        }
    }

    void malformedScriptLoadsAsPlainTextAndIsKept()
    {
        const QString project = FDir.filePath(QStringLiteral("demo.orvprj"));
        const QString script = FDir.filePath(QStringLiteral("demo.orvscript"));
        // Begins like RTF, but its groups are never closed, so reading it as RTF fails and the raw
        // characters are shown as the text.
        WriteFile(script, "{\\rtf1 broken {group");
        TRecordingMessageSink messages;
        // Uses a settings file of its own, so the options the earlier test saved play no part.
        TMainForm w(
            FDir.filePath(QStringLiteral("bad.ini")), nullptr, [](bool) { return std::unique_ptr<TRenderer>(); });
        w.MessageOverride = &messages;
        w.StartUp({project});
        QCOMPARE(PipeText(w.TextPipe().Pipe()), QStringLiteral("{\\rtf1 broken {group"));
        // Unchanged: a save leaves the file as it was.
        w.Operations().SaveProject(true);
        QCOMPARE(ReadFile(script), QByteArray("{\\rtf1 broken {group"));
        w.Doc().SetModified(false);
    }

private:
    // One folder for all tests of the class. It is removed, with everything written into it, when
    // the test object is destroyed.
    QTemporaryDir FDir;
};

QTEST_MAIN(TTextPipeTest)
#include "qtest_textpipe.moc"
