/*
 * Exercises project files, form rules, command states, the status line, remuxing, and loading,
 * saving and backing up. The plain tests call one function or class and check what it returns or
 * what lands in a temporary folder. Those on TOpsFixture run TProjectOperations over a real
 * document, waveform core and player, then read the outcome from recorded messages, a scripted
 * answer and the files on disk. Their usual path is to write a project file, load it, edit, mark
 * the document modified and save; an unmodified document gives the backup and the closing question
 * nothing to do. Recorded messages pile up, so a test that counts them after several steps clears
 * the list in between.
 */
#include "app/CommandStates.h"
#include "app/FileChecks.h"
#include "app/ORVProject.h"
#include "app/ProjectFormRules.h"
#include "app/ProjectOperations.h"
#include "playback/PlaybackController.h"
#include "app/Remuxer.h"
#include "app/StatusLine.h"
#include "audio/AudioPeaks.h"
#include "config/IniFile.h"
#include "formats/SubtitleFiles.h"
#include "undo/UndoStacks.h"
#include "waveform/WAVDisplayCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../audio/WavMaker.h"
#include "../model/FullDisk.h"
#include <sys/stat.h>

using namespace orv;

namespace {

// Truncates a file that is already there and writes the bytes as they are, so "\r\n" stays two
// bytes on each platform. The folder must exist, because opening a file does not create it. A
// failed ASSERT returns from this helper only: the calling test is marked as failed but runs on.
void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives an empty array, just as an empty file does. Comparing with
// known content is therefore a stronger check than testing for emptiness.
QByteArray ReadFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives the same answer to each question until the test changes it, and counts the questions. It
// starts with Yes, so a test that wants edits dropped or the action stopped has to set No or
// Cancel first.
struct TScriptedAsk : IAskUser {
    TAnswer Answer = TAnswer::Yes;
    int Count = 0;
    TAnswer Ask(const QString&, const QString&, bool) override
    {
        ++Count;
        return Answer;
    }
};

// The operations over real objects, with recording message and question doubles.
struct TOpsFixture : ::testing::Test {
    // The order of these members matters: C++ builds them from top to bottom, and Doc is built
    // from Messages, Files from Doc, and Ops from nearly everything above it. Moving Ops up would
    // hand it objects that are not constructed yet.
    QTemporaryDir Dir;
    TORVProject Project;
    TRecordingMessageSink Messages;
    TScriptedAsk AskUser;
    TSubtitleDocument Doc{Messages};
    TSubtitleFiles& Files = Doc.Files();
    TWAVDisplayCore Wave;
    TPlaybackController Player;
    TAudioPeaks Peaks;
    TUndoStacks Stacks;
    TProjectOperations Ops{Project, Doc, Wave, Player, Peaks, Stacks, Messages, AskUser};
    QStringList Statuses;

    // GoogleTest builds a new fixture for each test, so the folder, document and status list start
    // out empty. Once the waveform core has its document, tests reach the same subtitles through
    // Wave.Subtitles() and through Doc.
    void SetUp() override
    {
        Wave.SetDocument(&Doc);
        Ops.OnStatus.Connect([this](const QString& s) { Statuses << s; });
    }
    // The name is taken as Latin-1, so a file name with other letters, Cyrillic for example, must
    // be built with QStringLiteral instead.
    QString Path(const char* name) const { return Dir.filePath(QString::fromLatin1(name)); }
    // The folder need not exist: one test passes a "bak" it never created and then finds the copy
    // inside it.
    void EnableBackupTo(const QString& folder)
    {
        Ops.EnableBackup = true;
        Ops.BackupFolder = folder;
    }
    // Flattens each message to "Title:Text", so one list comparison checks the number of messages,
    // their order, their kind and their wording together.
    QStringList Texts() const
    {
        QStringList t;
        for (const auto& m : Messages.Messages)
            t << m.Title + u':' + m.Text;
        return t;
    }
};

// Two cues, 1 to 2 s and 3 to 4 s, with CRLF line ends. Tests compare files with it byte for byte
// to show that nothing was written, so changing it also changes the counts and times they expect.
const QByteArray TwoSubs = "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nWorld\r\n\r\n";

} // namespace

// Everything is saved under folder "a", which is then renamed to "b". An absolute path in the file
// would still point into "a", so finding each path under "b" shows that it was stored relative to
// the project file.
TEST(ORVProjectTest, SavedPathsAreRelativeAndSurviveMovingTheFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("a/media"));
    TORVProject p;
    p.Filename = dir.filePath(QStringLiteral("a/x.orvprj"));
    p.SubtitlesFile = dir.filePath(QStringLiteral("a/x.srt"));
    p.WAVFile = dir.filePath(QStringLiteral("a/media/x.wav"));
    p.VideoSource = dir.filePath(QStringLiteral("a/media/Видео.mkv"));
    p.WAVMode = 2;
    p.FocusedTimeMs = 1234;
    TIniFile ini;
    p.WriteSaveKeys(ini, true);
    EXPECT_EQ(ini.ReadString(u"Orvelle", u"WAVFile", QString()), QStringLiteral("media/x.wav"));
    // The position was never set on this project, and a value left alone must not produce a key.
    EXPECT_FALSE(ini.ValueExists(u"Orvelle", u"TextPipePosition"));
    ini.SaveToFile(p.Filename);
    QDir(dir.path()).rename(QStringLiteral("a"), QStringLiteral("b"));

    TORVProject q;
    q.LoadFromINIFile(dir.filePath(QStringLiteral("b/x.orvprj")));
    EXPECT_EQ(q.SubtitlesFile, dir.filePath(QStringLiteral("b/x.srt")));
    EXPECT_EQ(q.WAVFile, dir.filePath(QStringLiteral("b/media/x.wav")));
    // Outside the code page: written as UTF-8 and read back as such.
    EXPECT_EQ(q.VideoSource, dir.filePath(QStringLiteral("b/media/Видео.mkv")));
    EXPECT_EQ(q.WAVMode, 2);
    EXPECT_EQ(q.FocusedTimeMs, 1234);
}

// The section is spelled "[orvelle]" here, so its keys are found only if section names match
// regardless of case.
TEST(ORVProjectTest, DefaultsWindowsPathsAndShowVO)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("w.orvprj"));
    WriteFile(f, "[orvelle]\r\nSubtitlesFile=subs\\w.srt\r\nSubtitlesVO=w-vo.srt\r\nShowVO=0\r\n");
    // Written on Windows: "\\" separates when that names the file.
    QDir(dir.path()).mkdir(QStringLiteral("subs"));
    WriteFile(dir.filePath(QStringLiteral("subs/w.srt")), "");
    TORVProject p;
    p.LoadFromINIFile(f);
    EXPECT_EQ(p.SubtitlesFile, dir.filePath(QStringLiteral("subs/w.srt")));
    // The file says ShowVO=0, yet the loaded project has to have it on.
    EXPECT_TRUE(p.ShowVO);
    // The file has no keys for the values from here on, so these are the defaults of a loaded
    // project: WAV mode 1, start position -1, vertical scaling 100 and audio track 1.
    EXPECT_EQ(p.WAVMode, 1);
    EXPECT_EQ(p.WAVDisplayerPositionStartMs, -1);
    EXPECT_EQ(p.WAVDisplayerVerticalScaling, 100);
    EXPECT_EQ(p.SelectedAudioTrackOnExtract, 1);
}

TEST(ORVProjectTest, SkippedEntriesStartAtOneAndAreNotRepeated)
{
    QTemporaryDir dir;
    TORVProject p;
    p.Filename = dir.filePath(QStringLiteral("s.orvprj"));
    WriteFile(p.Filename, "[Orvelle]\n");
    EXPECT_FALSE(p.IsSkippedOnErrorCheck(QStringLiteral("too long")));
    // The entry goes into the project file at once: the test reads the file back below without
    // saving the project. The second call finds the text already listed and adds nothing.
    p.AddSkippedOnErrorCheck(QStringLiteral("too long"));
    p.AddSkippedOnErrorCheck(QStringLiteral("too long"));
    TIniFile ini;
    ini.LoadFromFile(p.Filename);
    EXPECT_EQ(ini.ReadString(u"Orvelle", u"SkippedSub001", QString()), QStringLiteral("too long"));
    // The fallback -9 can't be mistaken for a real count, so a key that was never written fails
    // the check instead of passing by chance.
    EXPECT_EQ(ini.ReadInteger(u"Orvelle", u"LastSkippedOnErrorCheck", -9), 1);
    EXPECT_FALSE(ini.ValueExists(u"Orvelle", u"SkippedSub002"));
    EXPECT_TRUE(p.IsSkippedOnErrorCheck(QStringLiteral("too long")));
}

// On Linux ":" and "\" are ordinary characters in a file name. None of these files exists, so the
// backslash has to stay as it is, unlike in the Windows path test, where turning it into a
// separator leads to a real file. The last name holds U+00C3 U+00A9; stored as the single bytes C3
// A9 these would read back as one UTF-8 letter, so the writer must keep the two cases apart.
TEST(ORVProjectTest, PathsComeBackAsTheyWereWritten)
{
    QTemporaryDir dir;
    TORVProject p;
    p.Filename = dir.filePath(QStringLiteral("p.orvprj"));
    p.WAVFile = dir.filePath(QStringLiteral("x:y.wav"));
    p.PeakFile = dir.filePath(QStringLiteral("back\\slash.peak"));
    p.VideoSource = dir.filePath(QStringLiteral("c:\\video.mkv"));
    // Lies outside the project folder and is absolute, so it has to survive without being tied to
    // the place of the project file.
    p.SubtitlesFile = QStringLiteral("/elsewhere/a:b\\c.srt");
    // A leading blank, 8-bit bytes that look like UTF-8, a trailing U+00A0.
    p.SubtitlesVO = dir.filePath(QStringLiteral(" \u00C3\u00A9\u00A0"));
    TIniFile ini;
    p.WriteSaveKeys(ini, true);
    ini.SaveToFile(p.Filename);
    TORVProject q;
    q.LoadFromINIFile(p.Filename);
    EXPECT_EQ(q.WAVFile, p.WAVFile);
    EXPECT_EQ(q.PeakFile, p.PeakFile);
    EXPECT_EQ(q.VideoSource, p.VideoSource);
    EXPECT_EQ(q.SubtitlesFile, p.SubtitlesFile);
    EXPECT_EQ(q.SubtitlesVO, p.SubtitlesVO);
}

TEST(ORVProjectTest, ANameStartingWithAByteOrderMarkKeepsIt)
{
    // Stored relative to the project, the value starts with the bytes of a
    // byte-order mark, which here belong to the name.
    QTemporaryDir dir;
    TORVProject p;
    p.Filename = dir.filePath(QStringLiteral("p.orvprj"));
    p.WAVFile = dir.filePath(QStringLiteral("\uFEFFsound.wav"));
    TIniFile ini;
    p.WriteSaveKeys(ini, true);
    ini.SaveToFile(p.Filename);
    TORVProject q;
    q.LoadFromINIFile(p.Filename);
    // A reader that drops a leading mark from the value would return "sound.wav" and fail here.
    EXPECT_EQ(q.WAVFile, p.WAVFile);
}

TEST(ORVProjectTest, SkippedTextsKeepTheirLineBreaksAndAreWrittenOnce)
{
    QTemporaryDir dir;
    TORVProject p;
    p.Filename = dir.filePath(QStringLiteral("s.orvprj"));
    // Entry 002 is taken although the counter says 1: it is not overwritten.
    WriteFile(p.Filename, "[Orvelle]\nLastSkippedOnErrorCheck=1\nSkippedSub001=first\nSkippedSub002=other\n");
    // Stored as "Hello|world": the line break becomes "|" and the trailing blank is dropped, since
    // an INI value is a single line.
    const QString twoLines = QStringLiteral("Hello\r\nworld ");
    // Adding it three times shows that the lookup converts the text in the same way as the writer.
    // If it compared the raw text, the second call would find no match and take entry 004.
    for (int i = 0; i < 3; ++i)
        p.AddSkippedOnErrorCheck(twoLines);
    EXPECT_TRUE(p.IsSkippedOnErrorCheck(twoLines));
    EXPECT_TRUE(p.IsSkippedOnErrorCheck(QStringLiteral("Hello|world")));
    // A blank is not a line break, so the two texts stay different entries.
    EXPECT_FALSE(p.IsSkippedOnErrorCheck(QStringLiteral("Hello world")));
    TIniFile ini;
    ini.LoadFromFile(p.Filename);
    EXPECT_EQ(ini.ReadString(u"Orvelle", u"SkippedSub003", QString()), QStringLiteral("Hello|world"));
    EXPECT_EQ(ini.ReadString(u"Orvelle", u"SkippedSub002", QString()), QStringLiteral("other"));
    // The counter goes from 1 straight to 3: entry 002 was taken, so 003 was the first free
    // number.
    EXPECT_EQ(ini.ReadInteger(u"Orvelle", u"LastSkippedOnErrorCheck", -9), 3);
    EXPECT_FALSE(ini.ValueExists(u"Orvelle", u"SkippedSub004"));

    // A huge counter costs nothing and does not overflow.
    WriteFile(p.Filename, "[Orvelle]\nLastSkippedOnErrorCheck=2147483647\nSkippedSub001=a\n");
    // 2147483647 is the largest 32-bit int. Entry 001 is still found without stepping through two
    // billion numbers.
    EXPECT_TRUE(p.IsSkippedOnErrorCheck(QStringLiteral("a")));
    EXPECT_FALSE(p.IsSkippedOnErrorCheck(QString())) << "an empty text is skipped only once forgotten";
    // No number follows the largest one, so "b" is not stored and the next lookup does not find
    // it.
    p.AddSkippedOnErrorCheck(QStringLiteral("b"));
    EXPECT_FALSE(p.IsSkippedOnErrorCheck(QStringLiteral("b")));
    WriteFile(p.Filename, "[Orvelle]\nLastSkippedOnErrorCheck=1\nSkippedSub001=\n");
    // An entry that exists with an empty value means that the empty text was skipped. Absent
    // entries above must not count as such, or every empty text would match.
    EXPECT_TRUE(p.IsSkippedOnErrorCheck(QString()));
}

// FileNameUsable has to find out whether a name can be written without leaving a trace: a file
// that exists keeps its bytes, and a new name is free again afterwards. Blank names and names in a
// folder that does not exist are refused.
TEST(FileChecksTest, UsableNameNeverDeletesAnExistingFile)
{
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("locked.srt"));
    WriteFile(locked, "keep me");
    ::chmod(QFile::encodeName(locked).constData(), 0);
    // The result is not checked because it depends on the user running the test. What counts is
    // that the file and its content are still there.
    FileNameUsable(locked); // root can read it anyway; others cannot
    EXPECT_TRUE(QFile::exists(locked));
    ::chmod(QFile::encodeName(locked).constData(), 0644);
    EXPECT_EQ(ReadFile(locked), QByteArray("keep me"));
    const QString fresh = dir.filePath(QStringLiteral("new.srt"));
    EXPECT_TRUE(FileNameUsable(fresh));
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_FALSE(FileNameUsable(QStringLiteral("  ")));
    EXPECT_FALSE(FileNameUsable(dir.filePath(QStringLiteral("no/such/dir/x.srt"))));
}

// Each row spoils one value of an otherwise good form and names the single message and the field
// to focus. The "good" row has no expected text, which stands for an accepted form: Ok is true,
// the focus is None and the sink stays empty.
TEST(ProjectFormRulesTest, RefusesBadNamesInOrder)
{
    QTemporaryDir dir;
    struct TCase {
        const char* Name;
        QString Subtitle, Project;
        int Mode;
        QString Expected;
        TFormField Focus;
    };
    const QString sub = dir.filePath(QStringLiteral("a.srt"));
    const QString prj = dir.filePath(QStringLiteral("a.orvprj"));
    const std::vector<TCase> cases = {
        {"extension", dir.filePath(QStringLiteral("a.txt")), prj, 0, "Error:Invalid file extension.", TFormField::Subtitle},
        {"blank subtitle", QString(), prj, 0, "Error:The subtitle file name is missing or is invalid.", TFormField::Subtitle},
        {"blank project", sub, QString(), 0, "Error:The project file name is missing or is invalid.", TFormField::Project},
        {"project in missing folder", sub, dir.filePath(QStringLiteral("x/y/a.orvprj")), 0,
         "Error:The project file name is missing or is invalid.", TFormField::Project},
        {"missing wav", sub, prj, 1, QStringLiteral("Error:The WAV file \"%1\" doesn't exist.").arg(dir.filePath(QStringLiteral("gone.wav"))),
         TFormField::WAV},
        {"good", sub, prj, 0, QString(), TFormField::None},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingMessageSink sink;
        TProjectFormValues v;
        v.SubtitlesFile = c.Subtitle;
        v.ProjectFile = c.Project;
        v.WAVMode = c.Mode;
        // Each row names this absent WAV file. The "good" row still passes because mode 0 does not
        // use it, while the "missing wav" row fails with mode 1.
        v.WAVFile = dir.filePath(QStringLiteral("gone.wav"));
        bool extracted = false;
        // The last argument is the callback that would extract the audio. It only records that it
        // was called, and none of these forms may get that far.
        const TFormCheck r = ValidateProjectForm(v, true, false, false, sink, [&](int) { return extracted = true; });
        EXPECT_EQ(r.Ok, c.Expected.isEmpty());
        EXPECT_EQ(r.Focus, c.Focus);
        EXPECT_FALSE(extracted);
        // ASSERT rather than EXPECT, because the lines below index Messages[0], which does not
        // exist when nothing was reported.
        ASSERT_EQ(sink.Messages.size(), c.Expected.isEmpty() ? 0 : 1);
        if (!c.Expected.isEmpty()) {
            EXPECT_EQ(sink.Messages[0].Title + u':' + sink.Messages[0].Text, c.Expected);
        }
    }
}

// Facts are added in steps, and the states are computed anew after each one, so a change in the
// result comes from the facts just set. A project with a focused row is enough for karaoke and for
// replacing from the pipe; adding also needs a waveform selection, and inserting a marker needs a
// subtitle under the cursor.
TEST(CommandStatesTest, KaraokeAndTextPipe)
{
    TCommandFacts f;
    auto s = ComputeCommandStates(f);
    for (const char* n : {"pmiCreateKaraokeClick", "ActionInsertKaraokeMarker", "ActionPlaceKaraokeCursorsAtEnd",
                          "ActionAddSubFromPipe", "ActionReplaceFromPipe", "ActionSaveTextPipeAs",
                          "ActionScrollTextPipeUp"})
        EXPECT_FALSE(s[QLatin1String(n)]) << n;
    EXPECT_TRUE(s["ActionLoadTextPipe"]) << "the pipe needs no project";
    EXPECT_TRUE(s["ActionShowHideTextPipe"]);
    f.ProjectOpen = true;
    f.SubtitleCount = 2;
    f.FocusedRow = 1;
    f.SelectedRows = 1;
    f.PipeHasSelection = true;
    s = ComputeCommandStates(f);
    EXPECT_TRUE(s["pmiCreateKaraokeClick"]);
    EXPECT_TRUE(s["ActionReplaceFromPipe"]);
    EXPECT_FALSE(s["ActionAddSubFromPipe"]) << "empty waveform selection";
    EXPECT_FALSE(s["ActionInsertKaraokeMarker"]) << "no subtitle under the cursor";
    // A selection of 10 is long enough to add from the pipe, whereas ActionSetSubtitleTime needs
    // at least 100.
    f.SelectionLength = 10;
    f.SubtitleUnderCursor = true;
    f.PipeVisible = true;
    s = ComputeCommandStates(f);
    EXPECT_TRUE(s["ActionAddSubFromPipe"]);
    EXPECT_TRUE(s["ActionInsertKaraokeMarker"]);
    EXPECT_TRUE(s["ActionScrollTextPipeDown"]);
    // Timing mode with editing switched off takes nothing from the pipe.
    f.TimingMode = f.DisableSubtitleEdition = true;
    s = ComputeCommandStates(f);
    EXPECT_FALSE(s["ActionAddSubFromPipe"]);
    EXPECT_FALSE(s["pmiClearKaraokeClick"]);
}

TEST(CommandStatesTest, Rules)
{
    TCommandFacts none;
    auto s = ComputeCommandStates(none);
    EXPECT_TRUE(s["ActionNewProject"]);
    EXPECT_FALSE(s["ActionSave"]);
    EXPECT_FALSE(s["ActionClose"]);
    // Each listed command must have a state even when no fact is set. A command added to the list
    // without a rule fails here.
    for (const QString& n : CommandNames())
        EXPECT_TRUE(s.contains(n)) << n.toStdString();

    TCommandFacts f;
    f.ProjectOpen = true;
    f.SubtitleCount = 3;
    f.SelectedRows = 1;
    f.FirstSelectedRow = 0;
    // Rows count from 0. With three subtitles and the first one focused there is no previous row
    // to merge with, but there is a next one.
    f.FocusedRow = 0;
    s = ComputeCommandStates(f);
    EXPECT_FALSE(s["ActionSave"]);
    EXPECT_TRUE(s["ActionClose"]);
    EXPECT_FALSE(s["ActionPlay"]) << "no renderer";
    EXPECT_FALSE(s["ActionMerge"]) << "one row is no merge";
    EXPECT_FALSE(s["ActionMergeWithPrevious"]);
    EXPECT_TRUE(s["ActionMergeWithNext"]);
    EXPECT_TRUE(s["ActionDelete"]);
    EXPECT_FALSE(s["ActionSetSubtitleTime"]) << "empty selection";
    // Each change opens its own command: the dirty flag Save, the second selected row Merge, the
    // open audio renderer Play. A length of 99 stays one below the limit for setting a subtitle's
    // time, and the 100 further down just meets it.
    f.Dirty = true;
    f.SelectedRows = 2;
    f.SelectionLength = 99;
    f.AudioRendererOpen = true;
    s = ComputeCommandStates(f);
    EXPECT_TRUE(s["ActionSave"]);
    EXPECT_TRUE(s["ActionMerge"]);
    EXPECT_TRUE(s["ActionPlay"]);
    EXPECT_FALSE(s["ActionSetSubtitleTime"]) << "below 100 ms";
    f.SelectionLength = 100;
    // States are a snapshot of the facts, so they have to be computed again after each change; the
    // older map in s still says false.
    EXPECT_TRUE(ComputeCommandStates(f)["ActionSetSubtitleTime"]);
    EXPECT_TRUE(ComputeCommandStates(f)["RemuxMatroskaFileButton"]);
    // A running remux switches off these three controls, although RemuxMatroskaFileButton was on
    // with the same facts just before.
    f.RemuxRunning = true;
    s = ComputeCommandStates(f);
    for (const char* n : {"RemuxMatroskaFileButton", "bttOk", "bttCreateNewProject"})
        EXPECT_FALSE(s[QLatin1String(n)]) << n;
}

TEST(StatusLineTest, TotalAndCharactersPerSecond)
{
    EXPECT_EQ(StatusLineText(QStringLiteral("Hello\r\nyou"), 0, 0, true, 2000),
              QStringLiteral("Line: 1, Column: 1 | Total: 8, Char/s: 5"));
    // A duration of 0 has no rate; -1 says so and avoids a division by zero.
    EXPECT_EQ(CharactersPerSecond(QStringLiteral("{\\i1}ab"), 0), -1);
    EXPECT_EQ(TotalCharacters(QStringLiteral("<i>ab</i>")), 2);
    // 10 characters in 4 s: 2.5 rounds to 2 (half to even).
    EXPECT_EQ(CharactersPerSecond(QStringLiteral("abcdefghij"), 4000), 2);
}

// Counts the characters of each line without tags. "you{\i1" gives 3 and the next line "}x" gives
// 1, because the tag opened on the line before runs on up to its brace.
TEST(StatusLineTest, LineCounterFromTheFirstVisibleLine)
{
    const QString text = QStringLiteral("<i>Hello</i>\r\n\r\nyou{\\i1\r\n}x\r\n");
    // A line break inside a tag still ends the line; the empty last line is 0.
    EXPECT_EQ(LineCounterText(text, 0), QStringLiteral("5\n0\n3\n1\n0"));
    // Skips the first two lines, "Hello" and the empty one, so the numbers start with the 3 of
    // "you". Even an empty text has one line, which gives a single 0.
    EXPECT_EQ(LineCounterText(text, 2), QStringLiteral("3\n1\n0"));
    EXPECT_EQ(LineCounterText(QString(), 0), QStringLiteral("0"));
}

// Shell scripts take the place of mkvmerge and write to their second argument, which is where
// RunRemux passes the output name. Success takes both an accepted exit code and an output file
// written by this very run.
TEST(RemuxTest, FailedRunIsAnErrorAndLeavesNoOutput)
{
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("v.mkv"));
    WriteFile(video, "not a video");
    const QString out = RemuxOutputName(video);
    EXPECT_EQ(out, dir.filePath(QStringLiteral("v-remuxed.mkv")));
    WriteFile(out, "stale output of an earlier run");
    // A stand-in that writes a partial file and fails.
    const QString fake = dir.filePath(QStringLiteral("mkvmerge"));
    WriteFile(fake, "#!/bin/sh\necho partial > \"$2\"\nexit 2\n");
    // The script needs the execute right to start. Setting it once is enough, because the later
    // WriteFile calls truncate the same file and leave its mode alone.
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TRemuxResult r = RunRemux(fake, video, out);
    EXPECT_FALSE(r.Ok);
    // Neither the stale output from before nor the partial file of the failed run may remain, or
    // it could pass for a finished video.
    EXPECT_FALSE(QFile::exists(out));
    // Warnings (exit 1) with a file written in this run are a success.
    WriteFile(fake, "#!/bin/sh\necho done > \"$2\"\nexit 1\n");
    r = RunRemux(fake, video, out);
    EXPECT_TRUE(r.Ok) << r.Error.toStdString();
    // Exit 0 without an output file is not.
    WriteFile(fake, "#!/bin/sh\nexit 0\n");
    // The file written by the run before is still on disk at this point, so the failure also shows
    // that an older output does not count as a result.
    r = RunRemux(fake, video, out);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(RunRemux(QString(), video, out).Ok);
}

TEST(RemuxTest, ASecondRunWhileOneRunsIsRefused)
{
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("v.mkv"));
    WriteFile(video, "video");
    const QString runs = dir.filePath(QStringLiteral("runs.log"));
    const QString fake = dir.filePath(QStringLiteral("mkvmerge"));
    // The script logs each start, and its short sleep keeps the first run busy long enough for the
    // callback below to be called.
    WriteFile(fake, QStringLiteral("#!/bin/sh\necho run >> '%1'\nsleep 0.3\necho done > \"$2\"\n").arg(runs).toUtf8());
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString out = RemuxOutputName(video);
    TRemuxResult second;
    bool runningSeen = false;
    const TRemuxResult first = RunRemux(fake, video, out, [&] {
        runningSeen = runningSeen || RemuxRunning();
        // The callback can come many times during a run. The second run is tried just once: after
        // the refusal its Error is filled and the condition no longer holds.
        if (second.Error.isEmpty() && !second.Ok)
            second = RunRemux(fake, video, out);
    });
    EXPECT_TRUE(first.Ok) << first.Error.toStdString();
    EXPECT_FALSE(second.Ok);
    EXPECT_EQ(second.Error, QStringLiteral("A remux is already running."));
    EXPECT_TRUE(runningSeen);
    EXPECT_FALSE(RemuxRunning());
    // One "run" in the log shows that the refused call was turned away before it started a
    // process, and so could not write to the same output.
    EXPECT_EQ(ReadFile(runs), "run\n");
    EXPECT_EQ(ReadFile(out), "done\n");
}

// A missing WAV or peak file is only a warning and the project still opens; a missing project file
// is an error and the load returns false. Mode 1 asks for the WAV file. Mode 2 asks for the peak
// file, and the WAV file that is gone too adds no message. The last subtitle stops at 4000 ms and
// the expected length is 64000, so the display runs 60 s past it.
TEST_F(TOpsFixture, LoadOrderMessagesAndModeSwitch)
{
    WriteFile(Path("p.srt"), TwoSubs);
    WriteFile(Path("p.orvprj"), "[Orvelle]\nWAVMode=1\nWAVFile=gone.wav\nSubtitlesFile=p.srt\n");
    ASSERT_TRUE(Ops.LoadProject(Path("p.orvprj")));
    EXPECT_EQ(Wave.Subtitles().Count(), 2);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Warning:Can't open WAV file : %1").arg(Path("gone.wav"))});
    EXPECT_EQ(Statuses, (QStringList{"Loading waveform...", "Loading subtitles...", "Loading reference VO/Other...",
                                     "Project loaded."}));
    // No audio: the display's length follows the last subtitle.
    EXPECT_EQ(Wave.Length(), 64000);
    EXPECT_FALSE(Doc.Modified());

    Messages.Messages.clear();
    WriteFile(Path("q.orvprj"), "[Orvelle]\nWAVMode=2\nPeakFile=gone.peak\nWAVFile=gone.wav\n");
    ASSERT_TRUE(Ops.LoadProject(Path("q.orvprj")));
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Warning:Can't open peak file : %1").arg(Path("gone.peak"))});

    Messages.Messages.clear();
    EXPECT_FALSE(Ops.LoadProject(Path("none.orvprj")));
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Error:The project file %1 doesn't exist.").arg(Path("none.orvprj"))});
}

TEST_F(TOpsFixture, AudioThatDidNotLoadOrIsDamagedIsSaid)
{
    WriteFile(Path("bad.wav"), "RIFF\x10\0\0\0WAVEjunkjunkjunk");
    test::TWavSpec slow;
    // A rate of 50 is below the 100 Hz minimum, so this file is refused for its rate even though
    // it was built by the WAV maker.
    slow.Rate = 50;
    WriteFile(Path("slow.wav"), test::MakeWav(slow, QByteArray(400, '\x10')));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_FIXTURES "/audio/truncated-capture-header-says-10s.wav"),
                            Path("cut.wav")));
    struct TCase {
        const char* Wav;
        QString Expected; // the one box, "Title:Text"
        bool Loaded;
    };
    const TCase cases[] = {
        {"bad.wav", QStringLiteral("Warning:Can't open WAV file : %1\n\nCannot open \"%1\": ").arg(Path("bad.wav")), false},
        {"slow.wav", QStringLiteral("Error:Sample rate below 100 Hz is not supported: %1").arg(Path("slow.wav")), false},
        {"cut.wav", QStringLiteral("Warning:Warning, %1 is damaged, loading may not work correctly.").arg(Path("cut.wav")),
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Wav);
        Messages.Messages.clear();
        WriteFile(Path("a.orvprj"), QByteArray("[Orvelle]\nWAVMode=1\nWAVFile=") + c.Wav + "\n");
        ASSERT_TRUE(Ops.LoadProject(Path("a.orvprj")));
        ASSERT_EQ(Texts().size(), 1) << Texts().join(u'|').toStdString();
        // Compares only the start, because the message for bad.wav goes on with the reason the
        // file could not be opened.
        EXPECT_TRUE(Texts()[0].startsWith(c.Expected)) << Texts()[0].toStdString();
        // Damage is only a warning: cut.wav still ends up with data, while the two files before it
        // leave the waveform empty.
        EXPECT_EQ(Wave.HasData(), c.Loaded);
    }
    // A project that names no WAV file says so rather than naming nothing.
    Messages.Messages.clear();
    WriteFile(Path("none.orvprj"), "[Orvelle]\nWAVMode=1\n");
    ASSERT_TRUE(Ops.LoadProject(Path("none.orvprj")));
    EXPECT_EQ(Texts(), QStringList{"Warning:Can't open WAV file : (the project names no file)"});
}

TEST_F(TOpsFixture, AProjectFileThatIsNoneOrAVideoThatIsNoneIsSaid)
{
    QByteArray noise;
    // Gives the same bytes on each run, with values from 0 to 250, zero included: i = 0 gives 13
    // and i = 1 gives 151. No section header is among them.
    for (int i = 0; i < 3000; ++i)
        noise.append(char((i * 7919 + 13) % 251));
    WriteFile(Path("noise.orvprj"), noise);
    EXPECT_FALSE(Ops.LoadProject(Path("noise.orvprj")));
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Error:The file \"%1\" is not a project file: it has no [Orvelle] "
                                                  "section.").arg(Path("noise.orvprj"))});
    EXPECT_FALSE(Ops.HasProject());
    // A load that fails must not write to the file, which may be something else of the user's that
    // was picked by mistake.
    EXPECT_EQ(ReadFile(Path("noise.orvprj")), noise);

    WriteFile(Path("notes.txt"), "not a video\n");
    test::TWavSpec spec;
    WriteFile(Path("sound.wav"), test::MakeWav(spec, QByteArray(44100 * 4, '\x01')));
    // Three different failures, and in each one the project still loads with a single warning that
    // gives the reason. The sound file can be read, so it is refused only for having no video
    // stream.
    const struct {
        const char* Video;
        const char* Why;
    } cases[] = {
        {"gone.mkv", "doesn't exist."},
        {"notes.txt", "is not a media file that can be read."},
        {"sound.wav", "holds no video stream."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Video);
        Messages.Messages.clear();
        WriteFile(Path("v.orvprj"), QByteArray("[Orvelle]\nWAVMode=0\nVideoSource=") + c.Video + "\n");
        ASSERT_TRUE(Ops.LoadProject(Path("v.orvprj")));
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("Warning:The video file \"%1\" %2 The project opens without video.")
                                           .arg(Path(c.Video), QLatin1String(c.Why))});
    }
}

// Each file is named by a project but cannot be read as subtitles. The project opens with an empty
// list, and saving that list would destroy the file, so SubtitlesRefused() blocks each way of
// writing until a load or reload succeeds.
TEST_F(TOpsFixture, SubtitlesThatWereNotUnderstoodAreNeverWrittenOver)
{
    QDir(Dir.path()).mkpath(QStringLiteral("project"));
    QDir(Dir.path()).mkpath(QStringLiteral("notes"));
    WriteFile(Path("notes/notes.txt"), "Call the studio on Monday.\nBring the drives.\n");
    WriteFile(Path("project/plain.srt"), "Just a letter, no timing at all.\r\n");
    WriteFile(Path("project/plain.ssa"), "Just a letter, no sections at all.\r\n");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_FIXTURES "/srt/binary.srt"), Path("project/binary.srt")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_FIXTURES "/srt/utf16le-without-bom-cyrillic.srt"), Path("project/u16.srt")));
    test::TWavSpec spec;
    WriteFile(Path("project/renamed.srt"), test::MakeWav(spec, QByteArray(8000, '\0')));
    // Backups are on so that the check for an absent "bak" folder below means something.
    EnableBackupTo(Path("bak"));
    const struct {
        const char* File;
        const char* Why;
    } cases[] = {
        {"../notes/notes.txt", "is not read as subtitles"},
        {"plain.srt", "no timing line"},
        {"plain.ssa", "is not an SSA/ASS file"},
        {"binary.srt", "binary data"},
        {"renamed.srt", "binary data"},
        {"u16.srt", "UTF-16 text without a byte-order mark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const QString file = QFileInfo(Path("project/") + QLatin1String(c.File)).absoluteFilePath();
        const QByteArray before = ReadFile(file);
        Messages.Messages.clear();
        WriteFile(Path("project/p.orvprj"), QByteArray("[Orvelle]\nWAVMode=0\nSubtitlesFile=") + c.File + "\n");
        ASSERT_TRUE(Ops.LoadProject(Path("project/p.orvprj")));
        ASSERT_EQ(Messages.Messages.size(), 1);
        EXPECT_EQ(Messages.Messages[0].Title, QStringLiteral("Error"));
        const QString& text = Messages.Messages[0].Text;
        EXPECT_TRUE(text.contains(file) && text.contains(QLatin1String(c.Why))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Save does not write over it"))) << text.toStdString();
        EXPECT_TRUE(Ops.SubtitlesRefused());
        EXPECT_EQ(Doc.Count(), 0);

        // Typed into the empty list: neither Save, nor the automatic backup,
        // nor the question at closing writes over the file.
        {
            // The inner block ends the edit before anything is saved. The edit itself marks the
            // document as modified, so MarkModified() is not needed here.
            TDocumentEdit edit(Doc);
            edit.List().Append(Doc.Factory().CreateRange(1000, 2000));
        }
        Messages.Messages.clear();
        Ops.Save();
        ASSERT_EQ(Messages.Messages.size(), 1);
        EXPECT_TRUE(Messages.Messages[0].Text.startsWith(QStringLiteral("The subtitles are not saved: \"%1\"").arg(file)));
        EXPECT_TRUE(Doc.Modified());
        EXPECT_TRUE(Ops.BackupNow().isEmpty());
        // Yes means save, and saving is refused. The check then has to return false, as the typed
        // line would otherwise be lost when the window closes.
        AskUser.Answer = TAnswer::Yes;
        EXPECT_FALSE(Ops.CheckUnsavedChanges()) << "still unsaved: the window stays";
        // The file layer refuses on its own as well, so code that calls SaveSubtitles without
        // going through TProjectOperations is stopped too.
        EXPECT_THROW(Doc.Files().SaveSubtitles(file, file, nullptr, false, true, true), TFileError);
        EXPECT_EQ(ReadFile(file), before);
        EXPECT_FALSE(QFileInfo::exists(Path("bak"))) << "no backup either";
        // The typed line is still unsaved when the next round loads its project. A question about
        // it now drops the line, where Yes would fail as it did above.
        AskUser.Answer = TAnswer::No;
    }

    // Repaired on disk and reloaded, it is the project's file again.
    WriteFile(Path("project/plain.srt"), TwoSubs);
    WriteFile(Path("project/p.orvprj"), "[Orvelle]\nWAVMode=0\nSubtitlesFile=plain.srt\n");
    ASSERT_TRUE(Ops.LoadProject(Path("project/p.orvprj")));
    WriteFile(Path("project/plain.srt"), "garbage\n");
    // The reload reads "garbage" and is refused. The two subtitles already in memory stay, but
    // they may not be saved over the file until a later reload understands it.
    Ops.Reload(0);
    EXPECT_TRUE(Ops.SubtitlesRefused());
    EXPECT_EQ(Doc.Count(), 2) << "a refused reload leaves the list as it was";
    WriteFile(Path("project/plain.srt"), TwoSubs);
    Ops.Reload(0);
    EXPECT_FALSE(Ops.SubtitlesRefused());
    Ops.MarkModified();
    Ops.Save();
    EXPECT_FALSE(Doc.Modified());
}

// Nothing at all, blank lines, a UTF-8 mark and a UTF-16 mark each count as an empty list and not
// as an unreadable file, so there is no message and Save is allowed.
TEST_F(TOpsFixture, BlankSubtitleFilesAreEmptyListsThatSave)
{
    // The UTF-16 sample needs its explicit length of 6: it contains zero bytes, and without the
    // length it would end at the first one.
    for (const QByteArray& blank : {QByteArray(), QByteArray(" \r\n\r\n"), QByteArray("\xEF\xBB\xBF\r\n"),
                                    QByteArray("\xFF\xFE\x0D\x00\x0A\x00", 6)}) {
        Messages.Messages.clear();
        WriteFile(Path("b.srt"), blank);
        WriteFile(Path("b.orvprj"), "[Orvelle]\nWAVMode=0\nSubtitlesFile=b.srt\n");
        ASSERT_TRUE(Ops.LoadProject(Path("b.orvprj")));
        EXPECT_TRUE(Messages.Messages.isEmpty()) << Texts().join(u'|').toStdString();
        EXPECT_FALSE(Ops.SubtitlesRefused());
        {
            TDocumentEdit edit(Doc);
            edit.List().Append(Doc.Factory().CreateRange(1000, 2000));
        }
        Ops.Save();
        EXPECT_FALSE(Doc.Modified());
        // The search is for plain 8-bit text, so it also shows that the file that began as UTF-16
        // is not written back as UTF-16.
        EXPECT_TRUE(ReadFile(Path("b.srt")).contains("00:00:01,000 --> 00:00:02,000"));
    }
}

TEST_F(TOpsFixture, SaveCopiesTheOldFileToTheBackupFolderFirst)
{
    WriteFile(Path("p.srt"), TwoSubs);
    WriteFile(Path("p.orvprj"), "[Orvelle]\nWAVMode=0\nSubtitlesFile=p.srt\n");
    ASSERT_TRUE(Ops.LoadProject(Path("p.orvprj")));
    EnableBackupTo(Path("bak"));
    // The text is changed directly in the subtitle, past TDocumentEdit, so the test has to call
    // MarkModified() itself before saving.
    Wave.Subtitles().Subtitle(0)->Text = QStringLiteral("Changed");
    Ops.MarkModified();
    Ops.Save();
    // The copy holds the old text, which is possible only if it was made before the new file was
    // written. p.srt becomes p.bak.
    EXPECT_EQ(ReadFile(Path("bak/p.bak")), TwoSubs);
    EXPECT_TRUE(ReadFile(Path("p.srt")).contains("Changed"));
    Ops.EnableBackup = false;
    Wave.Subtitles().Subtitle(0)->Text = QStringLiteral("Again");
    Ops.MarkModified();
    Ops.Save();
    // With backups still on, this second save would have replaced the copy with the "Changed"
    // version.
    EXPECT_EQ(ReadFile(Path("bak/p.bak")), TwoSubs) << "off: the copy is left as it was";
}

TEST_F(TOpsFixture, ProjectAndSubtitleFilesGetTheUsersModes)
{
    // The umask belongs to the whole process, so it is fixed here to make the result predictable
    // and put back at the end. A new file asked for with 0666 gets 0666 without 022, which is
    // 0644.
    const mode_t old = ::umask(022);
    auto mode = [](const QString& f) {
        struct stat st {};
        ::stat(QFile::encodeName(f).constData(), &st);
        return st.st_mode & 0777;
    };
    TProjectFormValues v;
    v.ProjectFile = Path("n.orvprj");
    v.SubtitlesFile = Path("n.srt");
    ASSERT_TRUE(Ops.NewProject(v));
    EXPECT_EQ(mode(Path("n.orvprj")), 0644u);
    {
        TDocumentEdit edit(Doc);
        edit.List().Append(Doc.Factory().CreateRange(1000, 2000));
    }
    Ops.Save();
    EXPECT_EQ(mode(Path("n.srt")), 0644u);
    // Modes the user chose stay.
    ::chmod(QFile::encodeName(Path("n.orvprj")).constData(), 0640);
    ::chmod(QFile::encodeName(Path("n.srt")).constData(), 0664);
    // Both modes differ from the 0644 a new file would get, and 0664 has a group write bit that
    // the umask would take away. They survive only if saving carries over the mode of the file it
    // replaces.
    Ops.MarkModified();
    Ops.Save();
    EXPECT_EQ(mode(Path("n.orvprj")), 0640u);
    EXPECT_EQ(mode(Path("n.srt")), 0664u);
    WriteFile(Path("m.srt"), TwoSubs);
    Ops.OpenFromCommandLine({Path("m.srt")}, false, QString());
    EXPECT_EQ(mode(Path("m.orvprj")), 0644u);
    ::umask(old);
}

TEST_F(TOpsFixture, SaveWritesSubtitlesAndProjectAndNothingWithoutProject)
{
    Ops.SaveProject(false); // no project file: nothing, no error
    EXPECT_TRUE(Messages.Messages.isEmpty());
    WriteFile(Path("p.srt"), TwoSubs);
    // The skipped entry stands for keys that an ordinary save does not set; rewriting the project
    // must keep them.
    WriteFile(Path("p.orvprj"), "[Orvelle]\nWAVMode=0\nSubtitlesFile=p.srt\nSkippedSub001=kept\n");
    ASSERT_TRUE(Ops.LoadProject(Path("p.orvprj")));
    Wave.Subtitles().Subtitle(0)->Text = QStringLiteral("Changed");
    Ops.MarkModified();
    Ops.Save();
    EXPECT_FALSE(Doc.Modified());
    EXPECT_TRUE(ReadFile(Path("p.srt")).contains("Changed"));
    TIniFile ini;
    ini.LoadFromFile(Path("p.orvprj"));
    EXPECT_EQ(ini.ReadString(u"Orvelle", u"SubtitlesFile", QString()), QStringLiteral("p.srt"));
    EXPECT_EQ(ini.ReadString(u"Orvelle", u"SkippedSub001", QString()), QStringLiteral("kept"));
}

TEST_F(TOpsFixture, ReadOnlyProjectShowsErrorUnlessSilent)
{
    WriteFile(Path("r.orvprj"), "[Orvelle]\nWAVMode=0\n");
    ASSERT_TRUE(Ops.LoadProject(Path("r.orvprj")));
    ::chmod(QFile::encodeName(Path("r.orvprj")).constData(), 0444);
    const QByteArray before = ReadFile(Path("r.orvprj"));
    // The argument means silent: with true the failure is not shown, with false it gives the error
    // box. The file stays untouched both times.
    Ops.SaveProject(true);
    EXPECT_TRUE(Messages.Messages.isEmpty());
    Ops.SaveProject(false);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Error:The project file %1 can't be saved because it's in read only mode.")
                                       .arg(Path("r.orvprj"))});
    EXPECT_EQ(ReadFile(Path("r.orvprj")), before);
}

// Choosing another subtitle file would replace the edited list, so the question has to come before
// the project takes over any value. Cancel leaves the path, the edit and the modified mark as they
// were; No drops the edit and loads the other file.
TEST_F(TOpsFixture, CancelInPropertiesKeepsTheEditsAndTheFile)
{
    WriteFile(Path("p.srt"), TwoSubs);
    WriteFile(Path("other.srt"), "1\r\n00:00:09,000 --> 00:00:10,000\r\nOther\r\n\r\n");
    WriteFile(Path("p.orvprj"), "[Orvelle]\nWAVMode=0\nSubtitlesFile=p.srt\n");
    ASSERT_TRUE(Ops.LoadProject(Path("p.orvprj")));
    Wave.Subtitles().Subtitle(0)->Text = QStringLiteral("Edited");
    Ops.MarkModified();
    TProjectFormValues v;
    v.ProjectFile = Project.Filename;
    v.SubtitlesFile = Path("other.srt");
    v.WAVMode = 0;
    AskUser.Answer = TAnswer::Cancel;
    Ops.ApplyProperties(v);
    EXPECT_EQ(Project.SubtitlesFile, Path("p.srt"));
    EXPECT_EQ(Wave.Subtitles().Subtitle(0)->Text, QStringLiteral("Edited"));
    EXPECT_TRUE(Doc.Modified());
    AskUser.Answer = TAnswer::No;
    Ops.ApplyProperties(v);
    EXPECT_EQ(Project.SubtitlesFile, Path("other.srt"));
    EXPECT_EQ(Wave.Subtitles().Subtitle(0)->Text, QStringLiteral("Other"));
}

// Both an AVI and an MKV share the subtitle's base name, and the MKV has to win. Their content is
// just "x", so the choice rests on the names.
TEST_F(TOpsFixture, CommandLineSubtitleCreatesProjectWithTheMkv)
{
    WriteFile(Path("m.srt"), TwoSubs);
    WriteFile(Path("m.avi"), "x");
    WriteFile(Path("m.mkv"), "x");
    Ops.OpenFromCommandLine({Path("m.srt")}, false, QString());
    EXPECT_EQ(Project.Filename, Path("m.orvprj"));
    EXPECT_EQ(Project.VideoSource, Path("m.mkv"));
    EXPECT_EQ(Project.WAVMode, 0);
    EXPECT_EQ(Wave.Subtitles().Count(), 2);
}

// An unmodified document is not asked about, hence the count of 0. Cancel stops the caller, while
// No and Yes let it go on. Yes comes last because it saves and clears the mark, after which there
// is nothing left to ask.
TEST_F(TOpsFixture, UnsavedQuestionAnswers)
{
    WriteFile(Path("p.srt"), TwoSubs);
    WriteFile(Path("p.orvprj"), "[Orvelle]\nWAVMode=0\nSubtitlesFile=p.srt\n");
    ASSERT_TRUE(Ops.LoadProject(Path("p.orvprj")));
    EXPECT_TRUE(Ops.CheckUnsavedChanges());
    EXPECT_EQ(AskUser.Count, 0);
    Ops.MarkModified();
    AskUser.Answer = TAnswer::Cancel;
    EXPECT_FALSE(Ops.CheckUnsavedChanges());
    AskUser.Answer = TAnswer::No;
    EXPECT_TRUE(Ops.CheckUnsavedChanges());
    AskUser.Answer = TAnswer::Yes;
    EXPECT_TRUE(Ops.CheckUnsavedChanges());
    EXPECT_FALSE(Doc.Modified());
}

TEST_F(TOpsFixture, BackupIsUTF8WhenNeededWithoutChangingTheFlag)
{
    EXPECT_EQ(TProjectOperations::BackupIntervalMs(0), 0);
    EXPECT_EQ(TProjectOperations::BackupIntervalMs(5), 300000);
    // 40000 minutes are 2,400,000,000 ms, more than an int can hold, so the interval stops at
    // INT_MAX instead of wrapping to a negative number.
    EXPECT_EQ(TProjectOperations::BackupIntervalMs(40000), INT_MAX);
    WriteFile(Path("p.srt"), TwoSubs);
    WriteFile(Path("p.orvprj"), "[Orvelle]\nWAVMode=0\nSubtitlesFile=p.srt\n");
    ASSERT_TRUE(Ops.LoadProject(Path("p.orvprj")));
    EXPECT_TRUE(Ops.BackupNow().isEmpty()) << "nothing changed";
    Wave.Subtitles().Subtitle(0)->Text = QStringLiteral("Привет");
    Ops.MarkModified();
    QDir(Dir.path()).mkdir(QStringLiteral("bak"));
    Ops.BackupFolder = Path("bak");
    const QString written = Ops.BackupNow();
    EXPECT_EQ(written, Path("bak/p.bak"));
    // The Cyrillic text makes the backup UTF-8 with a byte-order mark. That choice is for the copy
    // alone: the project keeps its own encoding flag, and the document stays modified, since a
    // backup is not a save.
    EXPECT_TRUE(ReadFile(written).startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(QString::fromUtf8(ReadFile(written)).contains(QStringLiteral("Привет")));
    EXPECT_FALSE(Project.IsUTF8);
    EXPECT_TRUE(Doc.Modified());
}

TEST_F(TOpsFixture, WorkingCopyIsPrivatePerProjectAndGoesWithIt)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    // Points the runtime folder at a temporary one before the first working copy is written, so
    // the copies land where the test can look at them.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QDir(Dir.path()).mkpath(QStringLiteral("a"));
    QDir(Dir.path()).mkpath(QStringLiteral("b"));
    QStringList copies;
    for (const char* folder : {"a", "b"}) {
        // Two projects whose subtitle files share a name.
        const QString base = Dir.filePath(QString::fromLatin1(folder)) + u'/';
        WriteFile(base + "p.srt", TwoSubs);
        WriteFile(base + "p.orvprj", "[Orvelle]\nWAVMode=0\nSubtitlesFile=p.srt\n");
        // Loading the second project closes the first one, which is what removes the first working
        // copy.
        ASSERT_TRUE(Ops.LoadProject(base + "p.orvprj"));
        const QString copy = Ops.WriteWorkingCopy();
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_TRUE(ReadFile(copy).contains("World"));
        EXPECT_TRUE(copy.startsWith(runtime.path() + "/Orvelle/")) << copy.toStdString();
        EXPECT_TRUE(copy.endsWith(".srt"));
        copies << copy;
    }
    EXPECT_NE(copies[0], copies[1]);
    EXPECT_FALSE(QFileInfo::exists(copies[0])) << "removed when its project closed";
    struct stat st {};
    // lstat does not follow a symbolic link, so the folder itself must be a real directory. The
    // mask 0077 then checks that neither the group nor others have any right to it.
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(copies[1]).path()).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);
    Ops.CloseProject();
    EXPECT_FALSE(QFileInfo::exists(copies[1]));
    // Hidden files are listed too, so a leftover dot file beside the subtitles would be noticed.
    EXPECT_EQ(QDir(Dir.filePath(QStringLiteral("b"))).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"p.orvprj", "p.srt"}))
        << "nothing beside the user's file";
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

TEST_F(TOpsFixture, SaveOnAFullDiskKeepsTheFileAndTheModifiedMark)
{
    // The first function prepares the files, the second acts on the full disk and returns what
    // went wrong as text, with an empty string for success. Problems are collected rather than
    // returned at the first one, so a failure shows all of them.
    const auto run = test::RunOnFullDisk(
        [](const QString& dir) {
            WriteFile(dir + "/p.srt", TwoSubs);
            WriteFile(dir + "/p.orvprj", "[Orvelle]\nWAVMode=0\nSubtitlesFile=p.srt\n");
        },
        [this](const QString& dir) -> std::string {
            if (!Ops.LoadProject(dir + "/p.orvprj"))
                return "not loaded";
            Wave.Subtitles().Subtitle(0)->Text = QStringLiteral("Changed");
            Ops.MarkModified();
            std::string found;
            // Save() reports the full disk by throwing. It is caught here so that the modified
            // mark and the old file can be checked afterwards.
            try {
                Ops.Save();
            } catch (const TOrvError& e) {
                if (!e.Message().contains("No space left on device") || !e.Message().contains(dir + "/p.srt"))
                    found += "message: " + e.Message().toStdString() + "; ";
            }
            if (!Doc.Modified())
                found += "the modified mark was cleared; ";
            if (ReadFile(dir + "/p.srt") != TwoSubs)
                found += "the subtitle file changed; ";
            return found;
        });
    if (run.Skipped)
        GTEST_SKIP() << run.Failure;
    EXPECT_EQ(run.Failure, "");
}

// The file outside really exists, so it is ignored for where it lies and not because it can't be
// found. Two loads must therefore give one applied preset, the one inside the folder.
TEST_F(TOpsFixture, PresetOutsideThePresetsFolderIsIgnored)
{
    QDir(Dir.path()).mkdir(QStringLiteral("presets"));
    WriteFile(Path("presets/mine.ini"), "[Misc]\n");
    WriteFile(Path("evil.ini"), "[Misc]\n");
    Ops.PresetsPath = Path("presets");
    QStringList applied;
    Ops.OnApplyPreset.Connect([&](const QString& f) { applied << f; });
    WriteFile(Path("a.orvprj"), "[Orvelle]\nWAVMode=0\nPresets=../evil.ini\n");
    ASSERT_TRUE(Ops.LoadProject(Path("a.orvprj")));
    WriteFile(Path("b.orvprj"), "[Orvelle]\nWAVMode=0\nPresets=mine.ini\n");
    ASSERT_TRUE(Ops.LoadProject(Path("b.orvprj")));
    ASSERT_EQ(applied.size(), 1);
    EXPECT_TRUE(applied[0].endsWith(QStringLiteral("presets/mine.ini")));
}

TEST_F(TOpsFixture, MicroDvdFramesAreTimedAtTheProjectsVideoRate)
{
    // demo.mp4 is 25 frames a second; the file has no rate line of its own.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/data/demo/demo.mp4"), Path("v.mp4")));
    WriteFile(Path("m.sub"), "{25}{50}One|two\r\n{100}{150}Three\r\n");
    WriteFile(Path("with.orvprj"), "[Orvelle]\nWAVMode=0\nVideoSource=v.mp4\nSubtitlesFile=m.sub\n");
    ASSERT_TRUE(Ops.LoadProject(Path("with.orvprj")));
    ASSERT_EQ(Doc.Subtitles().Count(), 2);
    // Frame 25 at 25 frames a second is 1000 ms, and frame 150 is 6000 ms. The "|" in the first
    // text is MicroDVD's line break and becomes CRLF.
    EXPECT_EQ(Doc.Subtitles()[0]->Start, 1000);
    EXPECT_EQ(Doc.Subtitles()[1]->Stop, 6000);
    EXPECT_EQ(Doc.Subtitles().Subtitle(0)->Text, "One\r\ntwo");
    Ops.CloseProject();

    // Without a video nothing gives the rate: the file is refused, not guessed.
    WriteFile(Path("without.orvprj"), "[Orvelle]\nWAVMode=0\nSubtitlesFile=m.sub\n");
    Messages.Messages.clear();
    Ops.LoadProject(Path("without.orvprj"));
    EXPECT_EQ(Doc.Subtitles().Count(), 0);
    bool said = false;
    for (const auto& m : Messages.Messages)
        said = said || m.Text.contains(QStringLiteral("gives no frame rate"));
    EXPECT_TRUE(said);
}

TEST(CommandStatesTest, WaveformShiftsNeedAllThePeaks)
{
    TCommandFacts f;
    // Both facts hold during the loop, so only the completeness of the peaks changes. The shifts
    // must follow it, while Play works with partial peaks too.
    f.ProjectOpen = f.AudioRendererOpen = true;
    for (const bool complete : {false, true}) {
        f.WaveformPeaksComplete = complete;
        const auto s = ComputeCommandStates(f);
        EXPECT_EQ(s["ActionShiftForwardWaveForm"], complete);
        EXPECT_EQ(s["ActionShiftBackwardWaveForm"], complete);
        EXPECT_TRUE(s["ActionPlay"]);
    }
    // The peaks are still complete from the last round, so this shows that shifting also needs the
    // open audio renderer.
    f.AudioRendererOpen = false;
    EXPECT_FALSE(ComputeCommandStates(f)["ActionShiftForwardWaveForm"]);
}
