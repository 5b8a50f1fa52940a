// What scripts see: ORVCore, the subtitle objects, SceneChange, the general
// script's hooks, columns and commands, and how script changes are settled.
#include "ScriptTestSupport.h"

#include "model/ColorFont.h"
#include "scenechange/SceneChangeWrapper.h"
#include "scripting/GeneralScript.h"

namespace orv {
namespace {

using test::TLogLines;
using test::TPluginDir;
using test::TScriptDocument;

// Runs `body` as the HasError of a plugin for the first subtitle and
// returns its result.
struct TProbe {
    // Members are destroyed in reverse order, so the plugin goes before the log that listens to it
    // and before the folder its script was written to.
    TPluginDir Dir;
    TLogLines Log;
    // Stays loaded after Run returns, so a test can call the same plugin again through it.
    std::unique_ptr<TJavaScriptPlugin> Plugin;
    // `doc` may be null or empty. `top` is script text placed before the plugin object, so it runs
    // while the plugin loads and not when HasError is called.
    QString Run(TScriptDocument* doc, const QByteArray& body, const QByteArray& top = {})
    {
        Plugin = std::make_unique<TJavaScriptPlugin>();
        Log.Listen(Plugin->OnLog);
        const QString path =
            Dir.Write("probe.js", top + "\nvar ORVPlugin = { HasError: function(c, p, n) {\n" + body + "\n} };");
        // Returned as text so that a script that fails to load shows up as a mismatch in the
        // caller's comparison.
        if (!Plugin->LoadPlugin(path))
            return QStringLiteral("(not loaded)");
        // Without a subtitle to pass, the script gets `dummy`, which belongs to no document and
        // therefore has the Index -1.
        TSubtitleRange* first = doc && doc->Doc.Count() ? doc->Sub(0) : nullptr;
        TSubtitleRange dummy;
        // The script's `p` is null in every run, `n` is the second subtitle if there is one, and
        // the last argument is the position of the first.
        return Plugin->CallHasError(first ? first : &dummy, nullptr, doc && doc->Doc.Count() > 1 ? doc->Sub(1) : nullptr, 0);
    }
};

TEST(ScriptObjects, CoreReadsTheDocument)
{
    TScriptDocument doc({{0, 1000, "a"}, {2000, 3000, "b"}, {4000, 5000, "c"}});
    TProbe p;
    // GetSubAt counts from 0 but Index counts from 1, so the first subtitle answers with Index 1.
    EXPECT_EQ(p.Run(&doc, "var s = ORVCore.GetSubAt(0); return ORVCore.GetSubCount() + ':' + s.Index + ':' + s.Text;"),
              "3:1:a");
    // Stepping past the last subtitle, asking for position -1 or 3 of three, and passing null to
    // GetNext each give null. The expression starts with a string, so the comparisons are appended
    // as the word "true".
    EXPECT_EQ(p.Run(&doc, "var s = ORVCore.GetNext(ORVCore.GetFirst()); return s.Text + ORVCore.GetPrevious(s).Text +"
                          " (ORVCore.GetNext(ORVCore.GetSubAt(2)) === null) + (ORVCore.GetSubAt(-1) === null) +"
                          " (ORVCore.GetSubAt(3) === null) + (ORVCore.GetNext(null) === null);"),
              "batruetruetruetrue");
    // The leading empty string makes the column numbers 0, 4 and 5 join as text instead of adding
    // up to 9.
    EXPECT_EQ(p.Run(&doc, "return '' + ORVCore.INDEX_COL_IDX + ORVCore.TEXT_COL_IDX + ORVCore.LAST_CORE_COL_IDX + "
                          "' ' + ORVCore.CpsTarget + ' ' + ORVCore.MinimumBlank;"),
              "045 18 120");
    EXPECT_EQ(p.Run(&doc, "return ORVCore.GetSelectedCount() + ':' + (ORVCore.GetFirstSelected() === null);"), "0:true");
}

// Objects given out by GetSubAt come from a pool of ten that is used in turn. A script that holds
// one while it fetches ten more finds its object describing another subtitle.
TEST(ScriptObjects, ElevenSubtitleObjectsShareTenWrappers)
{
    TScriptDocument doc;
    for (int i = 0; i < 12; ++i)
        doc.Add(i * 1000, i * 1000 + 500, QString::number(i + 1));
    TProbe p;
    // GetSubAt(0) takes the first wrapper, i = 1 to 9 take the other nine, and i = 10 takes the
    // first again. `first` then shows the subtitle at position 10, whose text and Index are both
    // 11.
    EXPECT_EQ(p.Run(&doc, "var first = ORVCore.GetSubAt(0); for (var i = 1; i < 11; i++) ORVCore.GetSubAt(i);\n"
                          "return first.Text + ':' + first.Index;"),
              "11:11");
}

TEST(ScriptObjects, IconsAndColours)
{
    TScriptDocument doc;
    for (int i = 0; i < 6; ++i)
        doc.Add(i * 1000, i * 1000 + 500, "s");
    // Adding subtitles may have set the flag; clearing it here makes the last check of the test
    // speak for the marks alone.
    doc.Doc.SetModified(false);
    TProbe p;
    // These positions count from 1: position 0 does nothing, position 1 is Sub(0), and icon 7 at
    // position 2 is refused, which leaves Sub(1) with icon 0.
    p.Run(&doc, "ORVCore.SetSubIcon(0, 1); ORVCore.SetSubIcon(1, 1); ORVCore.SetSubIcon(2, 7); return '';");
    EXPECT_EQ(doc.Sub(0)->IconIndex, 1);
    EXPECT_EQ(doc.Sub(1)->IconIndex, 0);
    // Colours are numbers written as text, hexadecimal after a `$` and decimal otherwise, so
    // '$0000FF' and '255' are equal. The range 2 to 5 counts from 1 and includes both ends, giving
    // Sub(1) to Sub(4). A range reaching past the six subtitles, or a text that is no number,
    // colours nothing, so Sub(0) stays 0.
    p.Run(&doc, "ORVCore.SetSubColor(2, 5, '$0000FF'); ORVCore.SetSubColor(5, 2, '255'); "
                "ORVCore.SetSubColor(1, 7, '255'); ORVCore.SetSubColor(1, 1, 'red'); return '';");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(doc.Sub(i)->MarkColor, (i >= 1 && i <= 4) ? 0x0000FFu : 0u) << i;
    p.Run(&doc, "ORVCore.ResetSubColor(); return '';");
    EXPECT_EQ(doc.Sub(2)->MarkColor, 0u);
    EXPECT_FALSE(doc.Doc.Modified()) << "marks are not the subtitles' content";
}

TEST(ScriptObjects, ArgumentCountsAndUnknownProperties)
{
    TScriptDocument doc({{0, 1000, "a"}});
    TProbe p;
    // A call with the wrong number of arguments returns undefined and logs a message, but does not
    // throw: the second call and the return still run.
    EXPECT_EQ(p.Run(&doc, "var r = ORVCore.GetSubAt();\nvar q = ORVCore.GetSubCount(1, 2);\n"
                          "return typeof r + typeof q;"),
              "undefinedundefined");
    // An ASSERT, because the next two checks index into the list.
    ASSERT_EQ(p.Log.Lines.size(), 2);
    EXPECT_EQ(p.Log.Lines[0], "Not enough parameters in probe.js at line 3");
    EXPECT_EQ(p.Log.Lines[1], "Too many parameters in probe.js at line 4");
    // Writing an unknown property does throw. The function ends there, and HasError's result is
    // the empty text instead of 'went on'.
    EXPECT_EQ(p.Run(&doc, "c.Colour = 3;\nreturn 'went on';"), "");
    EXPECT_TRUE(p.Log.All().contains("Can't set none existing property Colour on a native object.")) << p.Log.All().toStdString();
    // Known but read-only properties behave differently again: the write is dropped, the script
    // continues, and the old values 1 and 18 are read back.
    EXPECT_EQ(p.Run(&doc, "c.Index = 7; ORVCore.CpsTarget = 1; return c.Index + ':' + ORVCore.CpsTarget;"), "1:18");
}

// Runs the script with no engine behind ORVCore, both while loading, through `top`, and inside
// HasError.
TEST(ScriptObjects, CallsBeforeTheProgramIsWiredAreHarmless)
{
    // ORVCore() is shared by the tests in this program, so its engine is saved here and put back
    // at the end. The check in between is an EXPECT, which lets the test reach that restore when
    // it fails.
    TORVCoreEngineIntf* wired = ORVCore().Engine;
    ORVCore().Engine = nullptr;
    TProbe p;
    EXPECT_EQ(p.Run(nullptr, "return ORVCore.GetSubCount() + ':' + (ORVCore.GetFirst() === null) + ':' +"
                             " ORVCore.GetCursorPosition() + ':' + c.Index;",
                    "ORVCore.SetSubColor(1, 1, '1'); ORVCore.RegisterJavascriptAction('a', 'b', 'c');"),
              "0:true:0:-1");
    ORVCore().Engine = wired;
}

TEST(ScriptObjects, SceneChanges)
{
    TSceneChangeWrapper scenes;
    scenes.SetSceneChanges({1000, 5000, 9000});
    SetScriptSceneChanges(&scenes);
    TProbe p;
    // GetNext and GetPrevious give -1 when nothing is found. GetNext accepts a change exactly at
    // the given time (5000 gives 5000, 5001 gives 9000). Contains includes the end of its range,
    // so 2000 to 5000 finds the change at 5000, while 5001 to 8999 lies between two changes.
    EXPECT_EQ(p.Run(nullptr, "return [SceneChange.GetCount(), SceneChange.GetAt(1), SceneChange.GetAt(3),"
                             " SceneChange.GetNext(5000), SceneChange.GetNext(5001), SceneChange.GetNext(9001),"
                             " SceneChange.GetPrevious(4999), SceneChange.GetPrevious(999),"
                             " SceneChange.Contains(2000, 5000), SceneChange.Contains(5001, 8999)].join(',');"),
              "3,5000,-1,5000,9000,-1,1000,-1,true,false");
    // Takes the list away while `scenes` still exists. Without one the count is 0, and Contains is
    // false even for a range that would cover all three times.
    SetScriptSceneChanges(nullptr);
    EXPECT_EQ(p.Run(nullptr, "return SceneChange.GetCount() + ':' + SceneChange.Contains(0, 100000);"), "0:false");
}

TEST(ScriptObjects, WritesAreSettledOnceTheRunEnds)
{
    TScriptDocument doc({{0, 1000, "a"}, {2000, 3000, "b"}, {4000, 5000, "c"}});
    TProbe p;
    std::vector<TScriptChange> changes;
    {
        // With true, writes through pool wrappers are collected for Finish instead of being
        // applied.
        TScriptRun run(true);
        // One write goes through the plugin's own wrapper `c` and one through a pool wrapper; both
        // store the value that is already there.
        p.Run(&doc, "c.Start = c.Start; ORVCore.GetSubAt(1).Start = 2000; return '';");
        changes = run.Finish();
    }
    EXPECT_TRUE(changes.empty()) << "writing the value a subtitle has changes nothing";
    EXPECT_FALSE(doc.Doc.Modified());
    {
        TScriptRun run(true);
        // Pool wrappers record; the plugin's own wrappers do not (no fix run).
        p.Run(&doc, "var s = ORVCore.GetSubAt(2); s.Start = 500; s.Text = 'moved';\n"
                    "ORVCore.GetSubAt(1).Stop = 3500; c.Text = 'first';\nreturn '';");
        changes = run.Finish();
    }
    // The recorded changes are handed back unapplied; the others stay and
    // the list is sorted once.
    ASSERT_EQ(changes.size(), 2u);
    // `c` is the plugin's own wrapper, so this write reached the document directly and set its
    // modified flag.
    EXPECT_EQ(doc.Sub(0)->Text, "first");
    EXPECT_TRUE(doc.Doc.Modified());
    // The list is ordered by position, not by time of writing: the script wrote to the third
    // subtitle first. Index counts from 0 here, unlike the Index a script reads.
    EXPECT_EQ(changes[0].Index, 1);
    EXPECT_EQ(changes[0].NewStop, 3500);
    EXPECT_EQ(doc.Sub(1)->Stop, 3000);
    // The two writes to this subtitle, Start and then Text, arrive as one entry that holds the old
    // and the new values.
    EXPECT_EQ(changes[1].Index, 2);
    EXPECT_EQ(changes[1].OldStart, 4000);
    EXPECT_EQ(changes[1].NewStart, 500);
    EXPECT_EQ(changes[1].NewText, "moved");
    EXPECT_EQ(doc.Sub(2)->Text, "c");

    doc.Doc.SetModified(false);
    {
        // With false, nothing is held back: the write changes the subtitle at once, and only the
        // sorting waits for the end of the run.
        TScriptRun run(false);
        p.Run(&doc, "ORVCore.GetSubAt(2).Start = 500; return '';");
    }
    // Start 500 falls between 0 and 2000, so the former third subtitle is now at position 1.
    EXPECT_EQ(doc.Sub(1)->Start, 500) << "sorted after the run";
    EXPECT_EQ(doc.Sub(1)->Text, "c");
    EXPECT_TRUE(doc.Doc.Modified());
}

// The position passed to a plugin call is only a hint. The text a script reads must come from the
// subtitle itself, even when the position is wrong, negative or far out of range, and when the
// text changed since the last call.
TEST(ScriptObjects, TextsFollowTheSubtitleWhateverPositionItIsGiven)
{
    TScriptDocument doc({{0, 1000, "a"}, {2000, 3000, "<i>b</i>"}, {4000, 5000, "c"}});
    TProbe p;
    // Loads the plugin that the calls below reuse; its script returns the text and the text
    // without tags.
    ASSERT_EQ(p.Run(&doc, "return c.Text + '|' + c.StrippedText;"), "a|a");
    // One run: the texts' script strings are kept from call to call.
    TScriptRun run;
    const auto call = [&](int sub, int position) {
        return p.Plugin->CallHasError(doc.Sub(sub), nullptr, nullptr, position);
    };
    // QString copies share their data until one is changed. Assigning this copy gives Sub(1) the
    // very buffer of Sub(2), so equal data does not prove that it is the same subtitle.
    const QString shared = doc.Sub(2)->Text;
    const struct {
        int Sub, Position;
        const char* Change; // the subtitle's new text, before the call
        const char* Expected;
    } cases[] = {
        {0, 0, nullptr, "a|a"},
        {1, 0, nullptr, "<i>b</i>|b"}, // the position is wrong
        {0, 0, nullptr, "a|a"},
        {0, 0, "<u>d</u>", "<u>d</u>|d"}, // changed behind the script's back
        {0, 0, "a", "a|a"},
        {0, -1, nullptr, "a|a"},
        {0, -1, "e", "e|e"},
        {1, 1, nullptr, "<i>b</i>|b"},
        {1, 1, "c", "c|c"}, // another subtitle's text, the same data
        {2, 1, nullptr, "c|c"},
        {2, 5000000, nullptr, "c|c"},
    };
    for (const auto& c : cases) {
        // The comparison looks at the characters, not the pointers, and picks the shared copy only
        // for "c"; other texts get a buffer of their own.
        if (c.Change)
            doc.Sub(c.Sub)->Text = c.Change == QLatin1String("c") ? shared : QString::fromUtf8(c.Change);
        EXPECT_EQ(call(c.Sub, c.Position), c.Expected) << c.Sub << " at " << c.Position;
    }
}

// A script can store a subtitle object in a global and use it in a later hook, after the subtitle
// was deleted. The object must then be empty and must not point at freed memory.
TEST(ScriptObjects, AKeptObjectLetsGoOfAFreedSubtitle)
{
    TScriptDocument doc({{0, 1000, "a"}, {2000, 3000, "b"}});
    TPluginDir dir;
    TSimpleJavascriptWrapper general;
    TLogLines log;
    log.Listen(general.OnLog);
    ASSERT_TRUE(general.LoadGeneralScript(dir.Write("general.js", R"(
var kept = null;
var seen = "";
var ORVPlugin = {
  OnSubtitleModification: function(c) { if (kept === null) kept = ORVCore.GetSubAt(0); },
  OnSelectedSubtitle: function(c) { seen = kept.Text + ":" + kept.Index + ":" + kept.Start; kept.Text = "x"; SetStatusBarText(seen); }
};)")));
    QStringList status;
    // The status bar text is how the script hands what it read back to the test.
    auto connection = general.OnSetStatusBarText.Connect([&](const QString& t) { status << t; });
    // The first hook call makes the script keep an object for the subtitle "a" at position 0.
    general.CallHook(TSimpleJavascriptWrapper::hkSubtitleModification, doc.Sub(1), doc.Sub(0), nullptr, 1);
    {
        // The edit is closed by its scope, so the removal is complete before the next hook runs.
        TDocumentEdit edit(doc.Doc);
        edit.Remove(0);
    }
    general.CallHook(TSimpleJavascriptWrapper::hkSelectedSubtitle, doc.Sub(0), nullptr, nullptr, 0);
    // Empty text, Index -1 and Start 0 are what an object without a subtitle answers.
    EXPECT_EQ(status, QStringList({":-1:0"}));
    // "b" has moved to position 0, where "a" was. The script's write of "x" to the kept object
    // must not land on it.
    EXPECT_EQ(doc.Sub(0)->Text, "b");
    EXPECT_TRUE(log.Lines.isEmpty()) << log.All().toStdString();
}

TEST(ScriptObjects, GeneralScriptColumnsAndCommands)
{
    TScriptDocument doc({{0, 1000, "one"}, {2000, 3000, "two"}});
    TPluginDir dir;
    TSimpleJavascriptWrapper general;
    TLogLines log;
    log.Listen(general.OnLog);
    ASSERT_TRUE(general.LoadGeneralScript(dir.Write("general.js", R"(
var ORVPlugin = {
  OnSelectedSubtitle: function(c) {},
  GetExtraColumnsCount: function() { return 2; },
  GetColumnTitle: function(i) { return i == 6 ? "Len" : i == 7 ? "Colour" : "core" + i; },
  GetColumnSize: function(i) { return 30 + i; },
  IsColumnBGColorized: function(i) { return i == 7; },
  HasColumnCustomText: function(i) { return i == 6 || i == 4; },
  GetColumnText: function(i, c) { c.Text = "changed"; return i == 6 ? "" + c.Text.length : "[" + c.Text + "]"; },
  GetColumnBGColor: function(i, c) { return 0x102030; }
};
var JSUpper = { onExecute: function() { var s = ORVCore.GetFirst(); s.Text = s.Text.toUpperCase(); } };
var notACommand = 3;
)")));
    // Columns 0 to 5 are the core ones, so two extra columns get the numbers 6 and 7.
    EXPECT_EQ(general.ExtraColumnCount, 2);
    EXPECT_EQ(general.GetColumnTitleAt(6), "Len");
    EXPECT_EQ(general.GetColumnTitleAt(3), "core3");
    // Column 8 is past the last extra column: the script would answer "core8", but its answer is
    // not used.
    EXPECT_EQ(general.GetColumnTitleAt(8), "");
    EXPECT_EQ(general.GetColumnSizeAt(7), 37);
    // The script would give 30 + 99 = 129; a column that does not exist has the default width 50.
    EXPECT_EQ(general.GetColumnSizeAt(99), 50);
    EXPECT_TRUE(general.IsColumnBGColorizedAt(7));
    // A script may also supply the text of a core column, here column 4.
    EXPECT_TRUE(general.HasColumnCustomTextAt(4));
    EXPECT_FALSE(general.HasColumnCustomTextAt(5));
    // The script sees its own write during the call: "changed" has 7 letters.
    EXPECT_EQ(general.CallGetColumnText(6, doc.Sub(0), nullptr, doc.Sub(1), 0), "7");
    EXPECT_EQ(doc.Sub(0)->Text, "one") << "a column's question changes nothing";
    // Script colours and the program's colours have red and blue in opposite places, so 0x102030
    // arrives as 0x302010.
    EXPECT_EQ(general.CallGetColumnBGColor(7, doc.Sub(0), nullptr, doc.Sub(1), 0), 0x302010u);

    {
        TScriptRun run;
        EXPECT_TRUE(general.ExecuteAction("JSUpper"));
    }
    EXPECT_EQ(doc.Sub(0)->Text, "ONE");
    // The name must be a single identifier; script code passed in its place is not run. A global
    // without onExecute and an unknown name are refused too.
    EXPECT_FALSE(general.ExecuteAction("JSUpper.onExecute(); JSUpper"));
    EXPECT_FALSE(general.ExecuteAction("notACommand"));
    EXPECT_FALSE(general.ExecuteAction("missing"));
    EXPECT_TRUE(TSimpleJavascriptWrapper::IsScriptIdentifier("$a_1"));
    EXPECT_FALSE(TSimpleJavascriptWrapper::IsScriptIdentifier("1a"));
    EXPECT_FALSE(TSimpleJavascriptWrapper::IsScriptIdentifier("a b"));
}

TEST(ScriptObjects, NoExtraColumnsMeansNoCustomTextAnywhere)
{
    TPluginDir dir;
    TSimpleJavascriptWrapper general;
    ASSERT_TRUE(general.LoadGeneralScript(dir.Write("general.js", R"(
var ORVPlugin = {
  OnSubtitleModification: function(c) {},
  GetExtraColumnsCount: function() { return 0; },
  HasColumnCustomText: function(i) { return true; },
  IsColumnBGColorized: function(i) { return true; }
};)")));
    // Covers the six core columns and the two numbers that extra columns would take first. The
    // script says yes to each, but with a count of 0 its answers are not used.
    for (int c = 0; c < 8; ++c) {
        EXPECT_FALSE(general.HasColumnCustomTextAt(c));
        EXPECT_FALSE(general.IsColumnBGColorizedAt(c));
    }
}

TEST(ScriptObjects, GeneralScriptWithoutHooksDoesNotLoad)
{
    TPluginDir dir;
    TSimpleJavascriptWrapper general;
    // Column functions alone are not enough for a general script to load; the next script has a
    // hook and does.
    EXPECT_FALSE(general.LoadGeneralScript(dir.Write("general.js", "var ORVPlugin = { GetExtraColumnsCount: function() { return 1; } };")));
    TSimpleJavascriptWrapper huge;
    EXPECT_TRUE(huge.LoadGeneralScript(dir.Write("huge.js", "var ORVPlugin = { OnSelectedSubtitle: function() {},\n"
                                                            " GetExtraColumnsCount: function() { return 1e9; } };")));
    // A count of 1e9 is cut to the limit, and the script still loads.
    EXPECT_EQ(huge.ExtraColumnCount, TSimpleJavascriptWrapper::MaxExtraColumns);
}

TEST(ScriptObjects, TheShippedGeneralScriptLoads)
{
    TScriptDocument doc({{0, 1000, "A short line"}, {1200, 1500, "Far too many characters for this"}});
    TSimpleJavascriptWrapper general;
    TLogLines log;
    log.Listen(general.OnLog);
    ASSERT_TRUE(general.LoadGeneralScript(QStringLiteral(ORV_SOURCE_DIR "/data/jsplugin/general/general_plugin.js")))
        << log.All().toStdString();
    EXPECT_TRUE(log.Lines.isEmpty()) << log.All().toStdString();
    EXPECT_EQ(general.GetColumnTitleAt(6), "CPS");
    // 12 characters shown for 1000 ms make 12 characters per second.
    EXPECT_EQ(general.CallGetColumnText(6, doc.Sub(0), nullptr, doc.Sub(1), 0), "12");
    EXPECT_EQ(general.CallGetColumnBGColor(6, doc.Sub(0), nullptr, doc.Sub(1), 0), 0xFFFFFFu);
    // 32 characters in 300 ms are about 107 per second, far above the first subtitle's 12, and get
    // a coloured background. SwapRedBlue turns the script's colour into the program's order.
    EXPECT_EQ(general.CallGetColumnBGColor(6, doc.Sub(1), doc.Sub(0), nullptr, 1), SwapRedBlue(0xFF8080));
    // Column 7 shows the 32 characters of the second text.
    EXPECT_EQ(general.CallGetColumnText(7, doc.Sub(1), doc.Sub(0), nullptr, 1), "32");
}

} // namespace
} // namespace orv
