// A check run over 5,000 subtitles with the shipped plugins and with 20
// plugins (the shipped ones padded with copies), side by side with js102,
// Debian's SpiderMonkey 102 shell: the same plugin functions over the same
// subtitles (plain objects) in a plain script loop. Also the cost of one
// call of an empty plugin through the host and in the shell, and the error
// report filling its rows.
//
// Usage: bench_check [SHIPPED_PLUGIN_DIR] [JS102]
//        bench_check --runs N [PLUGIN_DIR]   (only our check runs, for a
//        profiler: N runs of the folder's plugins over the same subtitles)
#include "document/SubtitleDocument.h"
#include "model/TextUtils.h"
#include "scripting/ErrorCheck.h"
#include "scripting/ErrorReportForm.h"
#include "scripting/JavaScriptPlugin.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptObjects.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace orv;

namespace {

constexpr int SubtitleCount = 5000;
constexpr int Runs = 11;

// Texts with the defects the plugins look for, here and there.
QString TextOf(int i)
{
    static const char* const words[] = {"the", "night", "train", "leaves", "for", "Lisbon", "in", "ten", "minutes",
                                        "and", "nobody", "knows", "why", "we", "are", "still", "waiting", "here"};
    QString text;
    const int n = 3 + (i * 7) % 11;
    for (int w = 0; w < n; ++w)
        text += (w ? QStringLiteral(" ") : QString()) + QString::fromLatin1(words[(i * 13 + w * 5) % 18]);
    if (i % 3 == 0)
        text.insert(text.size() / 2, QStringLiteral("\r\n"));
    if (i % 17 == 0)
        text = QStringLiteral("<i>") + text + QStringLiteral("</i>");
    if (i % 29 == 0)
        text += QStringLiteral(" ");
    if (i % 41 == 0)
        text = QStringLiteral("<b>") + text;
    return text;
}

void Fill(TSubtitleDocument& doc)
{
    TDocumentEdit edit(doc);
    int t = 1000;
    for (int i = 0; i < SubtitleCount; ++i) {
        const int duration = 700 + (i * 37) % 5800;
        auto sub = doc.Factory().CreateSubtitle(t, t + duration);
        sub->Text = TextOf(i);
        edit.List().Append(std::move(sub));
        t += duration + ((i % 23 == 0) ? -150 : 40 + (i * 11) % 400);
    }
    edit.List().Sort();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The shell: the same subtitles as plain objects, and for each plugin, as
// our host does for a run, a fresh global in which the plugin's file runs and
// its HasError goes over every subtitle (the global and the subtitles are
// made before the clock starts). Prints the run's milliseconds (median of
// the runs), the findings, and the same loop once more over the plugins of
// the last run, warm.
QString ShellScript(const QString& dataFile, const QStringList& plugins)
{
    const auto quoted = [](const QString& t) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{t}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    };
    QStringList files;
    for (const QString& p : plugins)
        files << quoted(p);
    return QStringLiteral(R"(
var stubs = "var ORVCore = { CpsTarget: 18, MinimumDuration: 1000, MaximumDuration: 6000, MinimumBlank: 120," +
  " LAST_CORE_COL_IDX: 5 };" +
  "var SceneChange = { Contains: function(a, b) { return false; }, GetNext: function(t) { return -1; }," +
  " GetCount: function() { return 0; } };";
var data = read(%1);
var sources = [%2].map(function(f) { return read(f); });
var loop = "var found = 0;" +
  "for (var i = 0; i < Subs.length; i++) {" +
  "  var r = ORVPlugin.HasError(Subs[i], i > 0 ? Subs[i - 1] : undefined, i + 1 < Subs.length ? Subs[i + 1] : undefined);" +
  "  if (String(r) !== '') found++;" +
  "} found;";
var times = [], found = 0, globals = [], each = sources.map(function() { return []; });
for (var run = 0; run < %3; run++) {
  found = 0;
  var total = 0;
  globals = [];
  for (var p = 0; p < sources.length; p++) {
    var g = newGlobal();
    g.evaluate(stubs);
    g.evaluate(data);
    var t0 = dateNow();
    g.evaluate(sources[p]);
    found += g.evaluate(loop);
    var t = dateNow() - t0;
    total += t;
    each[p].push(t);
    globals.push(g);
  }
  times.push(total);
}
var median = function(v) { v = v.slice().sort(function(a, b) { return a - b; }); return v[v.length >> 1]; };
var warmEach = [];
var t1 = dateNow();
for (var p = 0; p < globals.length; p++) {
  var t2 = dateNow();
  globals[p].evaluate(loop);
  warmEach.push(dateNow() - t2);
}
var warm = dateNow() - t1;
print(median(times) + ' ' + found + ' ' + warm);
print(each.map(median).join(' '));
print(warmEach.join(' '));
)")
        .arg(quoted(dataFile), files.join(QStringLiteral(", ")))
        .arg(Runs);
}

struct TShellResult {
    double Ms = -1;
    int Found = -1;
    double WarmMs = -1;
    // Per plugin, in file order: the run's figure (median) and the warm loop.
    std::vector<double> PluginMs, PluginWarmMs;
};

std::vector<double> Numbers(const QByteArray& line)
{
    std::vector<double> v;
    for (const QByteArray& n : line.trimmed().split(' '))
        if (!n.isEmpty())
            v.push_back(n.toDouble());
    return v;
}

TShellResult RunShell(const QString& js102, const QString& script)
{
    QProcess p;
    p.start(js102, {script});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "js102 failed: %s\n", p.readAllStandardError().constData());
        return {};
    }
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> parts = lines.value(0).trimmed().split(' ');
    return {parts.value(0).toDouble(), parts.value(1).toInt(), parts.value(2).toDouble(), Numbers(lines.value(1)),
            Numbers(lines.value(2))};
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

QStringList PluginFiles(const QString& folder)
{
    TJavaScriptPluginEnumerator e(folder);
    e.Reset();
    return e.Files();
}

struct TOurRun {
    double Ms = 0; // median of the runs
    int Rows = 0;
    std::vector<TErrorReportItem> Items; // of the last run
    double MajorGcs = 0, MinorGcs = 0; // a run's collections, on average
};

TOurRun OurRun(TSubtitleDocument& doc, const QString& folder)
{
    TConfigObject config([&] { return LoadPluginInfos(folder, {}); });
    TErrorChecker checker(doc, config, folder);
    checker.OnLog.Connect([](const QString& l) { std::fprintf(stderr, "log: %s\n", qPrintable(l)); });
    std::vector<double> times;
    TOurRun run;
    const TScriptEngine::TGcCounts before = TScriptEngine::GcCounts();
    for (int r = 0; r < Runs; ++r) {
        QElapsedTimer t;
        t.start();
        TCheckResult result = checker.Check();
        times.push_back(t.nsecsElapsed() / 1e6);
        run.Rows = int(result.Items.size());
        run.Items = std::move(result.Items);
    }
    run.Ms = Median(times);
    const TScriptEngine::TGcCounts after = TScriptEngine::GcCounts();
    run.MajorGcs = double(after.Major - before.Major) / Runs;
    run.MinorGcs = double(after.Minor - before.Minor) / Runs;
    return run;
}

// The plugins of the folder once loaded: the calls alone, cold (the first
// pass) and warm (the second), in total and per plugin.
struct TOurCalls {
    double ColdMs = 0, WarmMs = 0;
    std::vector<double> PluginColdMs, PluginWarmMs;
    double LoadMs = 0; // loading them all, once
};

TOurCalls OurCalls(TSubtitleDocument& doc, const QString& folder)
{
    TOurCalls calls;
    TScriptRun run;
    TJavaScriptPluginEnumerator plugins(folder);
    std::vector<std::unique_ptr<TJavaScriptPlugin>> loaded;
    std::unique_ptr<TJavaScriptPlugin> plugin;
    QElapsedTimer load;
    load.start();
    while (plugins.GetNextPlugin(plugin))
        loaded.push_back(std::move(plugin));
    calls.LoadMs = load.nsecsElapsed() / 1e6;
    TRangeList& list = doc.Subtitles();
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<double>& each = pass ? calls.PluginWarmMs : calls.PluginColdMs;
        QElapsedTimer t;
        t.start();
        for (auto& pl : loaded) {
            QElapsedTimer tp;
            tp.start();
            // As a check run makes them.
            pl->RunCalls([&] {
                for (int i = 0; i < SubtitleCount; ++i)
                    pl->CallHasError(list.Subtitle(i), i > 0 ? list.Subtitle(i - 1) : nullptr,
                                     i + 1 < SubtitleCount ? list.Subtitle(i + 1) : nullptr, i);
            });
            each.push_back(tp.nsecsElapsed() / 1e6);
        }
        (pass ? calls.WarmMs : calls.ColdMs) = t.nsecsElapsed() / 1e6;
    }
    return calls;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int profileRuns = 0;
    if (args.value(0) == u"--runs") {
        profileRuns = std::max(1, args.value(1).toInt());
        args = args.mid(2);
    }
    const QString shipped = !args.isEmpty() ? args[0] : QStringLiteral(ORV_SOURCE_DIR "/data/jsplugin");
    const QString js102 = args.size() > 1 ? args[1] : QStringLiteral("js102");
    TScriptEngineScope engine;
    QTemporaryDir tmp;

    TRecordingMessageSink sink;
    TSubtitleDocument doc(sink);
    Fill(doc);
    TDocumentCoreEngine coreEngine(doc);
    if (profileRuns > 0) {
        TConfigObject config([&] { return LoadPluginInfos(shipped, {}); });
        TErrorChecker checker(doc, config, shipped);
        const auto cpu = [] {
            timespec ts{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
        };
        QElapsedTimer t;
        t.start();
        const double cpu0 = cpu();
        size_t rows = 0;
        for (int r = 0; r < profileRuns; ++r)
            rows += checker.Check().Items.size();
        // The thread's own time: a busy machine adds less to it than to the clock's.
        std::printf("%d runs, %zu rows, %.2f ms a run (%.2f ms of the thread's time)\n", profileRuns, rows,
                    t.nsecsElapsed() / 1e6 / profileRuns, (cpu() - cpu0) / profileRuns);
        return 0;
    }

    // The subtitles for the shell, as the plugins see them.
    QJsonArray subs;
    for (int i = 0; i < doc.Count(); ++i) {
        const TSubtitleRange* s = doc.Subtitle(i);
        subs.append(QJsonObject{{"Index", i + 1},
                                {"Start", s->Start},
                                {"Stop", s->Stop},
                                {"Text", s->Text},
                                {"StrippedText", StripTags(s->Text)}});
    }
    const QString dataFile = tmp.filePath(QStringLiteral("subs.js"));
    Write(dataFile, "var Subs = " + QJsonDocument(subs).toJson(QJsonDocument::Compact) + ";\n");

    // Folders: the shipped plugins, twenty (padded with renamed copies),
    // one empty plugin.
    const QString twenty = tmp.filePath(QStringLiteral("twenty/"));
    const QString empty = tmp.filePath(QStringLiteral("empty/"));
    QDir().mkpath(twenty);
    QDir().mkpath(empty);
    const QStringList shippedFiles = PluginFiles(shipped);
    for (int i = 0; i < 20; ++i) {
        const QString from = shippedFiles[i % shippedFiles.size()];
        QFile f(from);
        f.open(QIODevice::ReadOnly);
        QByteArray text = f.readAll();
        if (i >= shippedFiles.size())
            text += "\nORVPlugin.Name += \" (copy " + QByteArray::number(i) + ")\";\n";
        Write(twenty + QStringLiteral("p%1.js").arg(i, 2, 10, QLatin1Char('0')), text);
    }
    Write(empty + QStringLiteral("empty.js"), "var ORVPlugin = { Name: \"Empty\", HasError: function(c, p, n) { return \"\"; } };\n");

    std::printf("%d subtitles, median of %d runs; a run loads every plugin afresh\n\n", SubtitleCount, Runs);
    std::printf("| plugins | our check run | per call | js102, same work | per call | ratio | warm loop: ours | js102 | "
                "ratio | rows |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    std::vector<TErrorReportItem> lastItems;
    double emptyOursWarm = 0, emptyShellWarm = 0;
    TOurCalls shippedCalls;
    TShellResult shippedShell;
    double shippedOurs = 0;
    for (const auto& [label, folder] : {std::pair{QStringLiteral("shipped"), shipped + u'/'},
                                        std::pair{QStringLiteral("20"), twenty}, std::pair{QStringLiteral("empty"), empty}}) {
        TOurRun ours = OurRun(doc, folder);
        if (label == u"20")
            lastItems = std::move(ours.Items);
        const TOurCalls calls = OurCalls(doc, folder);
        const QStringList files = PluginFiles(folder);
        const QString script = tmp.filePath(QStringLiteral("run-%1.js").arg(label));
        Write(script, ShellScript(dataFile, files).toUtf8());
        const TShellResult shell = RunShell(js102, script);
        const double n = double(files.size()) * SubtitleCount;
        std::printf("| %s (%lld) | %.1f ms | %.2f us | %.1f ms | %.2f us | %.2f | %.1f ms | %.1f ms | %.2f | %d (shell %d) |\n",
                    qPrintable(label), qlonglong(files.size()), ours.Ms, ours.Ms * 1000 / n, shell.Ms,
                    shell.Ms * 1000 / n, shell.Ms > 0 ? ours.Ms / shell.Ms : 0.0, calls.WarmMs, shell.WarmMs,
                    shell.WarmMs > 0 ? calls.WarmMs / shell.WarmMs : 0.0, ours.Rows, shell.Found);
        std::fprintf(stderr, "%s: collections per run: %.1f whole-heap, %.1f nursery\n", qPrintable(label),
                     ours.MajorGcs, ours.MinorGcs);
        if (label == u"shipped") {
            shippedCalls = calls;
            shippedShell = shell;
            shippedOurs = ours.Ms;
        }
        if (label == u"empty") {
            emptyOursWarm = calls.WarmMs * 1000 / SubtitleCount;
            emptyShellWarm = shell.WarmMs * 1000 / SubtitleCount;
        }
    }
    std::printf("\nEmpty plugin, one warm call: %.3f us through the host, %.3f us in the js102 loop: "
                "host overhead %.3f us per call\n",
                emptyOursWarm, emptyShellWarm, emptyOursWarm - emptyShellWarm);

    // Where the time goes: each shipped plugin alone in a run of its own
    // (so each pays for what a run makes once, such as the texts' script
    // strings), and its calls over the loaded plugin, cold and warm.
    std::printf("\nEach shipped plugin alone (ms; run: a check run of that plugin only)\n\n");
    std::printf("| plugin | ours: run | cold calls | warm calls | js102: run | warm | ratio: run | warm |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (int i = 0; i < shippedFiles.size(); ++i) {
        const QString name = shippedFiles[i].mid(shippedFiles[i].lastIndexOf(u'/') + 1);
        const QString single = tmp.filePath(QStringLiteral("single-%1/").arg(i));
        QDir().mkpath(single);
        QFile::copy(shippedFiles[i], single + name);
        const double run = OurRun(doc, single).Ms;
        const TOurCalls calls = OurCalls(doc, single);
        const double shellRun = size_t(i) < shippedShell.PluginMs.size() ? shippedShell.PluginMs[size_t(i)] : -1;
        const double shellWarm =
            size_t(i) < shippedShell.PluginWarmMs.size() ? shippedShell.PluginWarmMs[size_t(i)] : -1;
        std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n", qPrintable(name), run,
                    calls.ColdMs, calls.WarmMs, shellRun, shellWarm, shellRun > 0 ? run / shellRun : 0.0,
                    shellWarm > 0 ? calls.WarmMs / shellWarm : 0.0);
    }
    // What a run costs besides the calls: loading the plugins, their
    // parameters, the report rows, the run's set-up and settling.
    {
        const QString none = tmp.filePath(QStringLiteral("none/"));
        QDir().mkpath(none);
        const double noPlugin = OurRun(doc, none).Ms;
        double shellWarm = 0;
        for (double v : shippedShell.PluginWarmMs)
            shellWarm += v;
        std::printf("\nShipped run apart from the warm calls: ours %.1f ms (run %.1f - warm calls %.1f; loading the "
                    "plugins alone %.1f ms, cold calls %.1f ms), js102 %.1f ms (run %.1f - warm %.1f); a run with no "
                    "plugin %.2f ms\n",
                    shippedOurs - shippedCalls.WarmMs, shippedOurs, shippedCalls.WarmMs, shippedCalls.LoadMs,
                    shippedCalls.ColdMs, shippedShell.Ms - shellWarm, shippedShell.Ms, shellWarm, noPlugin);
    }

    // The report filling its rows and painting the first screen.
    {
        TErrorReportForm form(doc);
        form.resize(420, 600);
        form.show();
        while (lastItems.size() < 5000 && !lastItems.empty())
            lastItems.push_back(lastItems[lastItems.size() % 97]);
        lastItems.resize(std::min<size_t>(lastItems.size(), 5000));
        std::vector<double> times;
        for (int r = 0; r < Runs; ++r) {
            std::vector<TErrorReportItem> items = lastItems;
            QElapsedTimer t;
            t.start();
            form.SetErrors(std::move(items));
            form.List().grab();
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("Error report: %zu rows set and painted in %.1f ms\n", lastItems.size(), Median(times));
    }
    return 0;
}
