// Editing speed of the main window on a 5,000-subtitle project with a
// 2-hour peak file (bench/app/make-project.sh), on the offscreen platform:
// the real TMainForm opened through StartUp, each command run through its
// QAction as a menu or shortcut would. A time runs from trigger() until the
// event queue is drained, so the list's and the waveform's repaints and the
// status line are part of it (their paint events are counted to show it).
// Commands, 20 rounds each after one warm-up round, each followed by its undo:
//  - "Split at cursor": a subtitle's row selected, the cursor at its middle;
//  - "Merge": two neighbouring rows selected;
//  - "Delete": 1,000 consecutive rows selected.
// The rows move through the first two hours from round to round. Prints the
// median and the maximum in ms against a 60 Hz frame (16.7 ms).
// usage: bench_app_edits [PROJECT.orvprj]
#include "app/MainForm.h"
#include "app/SubtitleListModel.h"
#include "model/Messages.h"
#include "waveform/WAVDisplayer.h"

#include "WindowBenchSupport.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace orv;
using bench::Median;
using bench::TDrain;
using bench::TYesSayer;

namespace {

constexpr double FrameMs = 1000.0 / 60.0;
constexpr int Rounds = 20;
constexpr int DeletedRows = 1000;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench_app_edits: %s\n", what.c_str());
    std::exit(1);
}

// Counts the paint events of the widgets it watches.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

struct TSeries {
    explicit TSeries(const char* name) : Name(name) {}
    const char* Name;
    std::vector<double> Ms;
    int Paints = 0;
};

class TBench {
public:
    TBench(TMainForm& w, TDrain& drain, TPaintCounter& paints) : W(w), D(drain), P(paints) {}

    // Times one trigger of the named action; the action must be enabled and
    // must change the row count to expectRows.
    double Time(const char* actionName, int expectRows, TSeries* series)
    {
        QAction* a = W.Action(QString::fromLatin1(actionName));
        if (!a)
            Fail(std::string("no action ") + actionName);
        if (!a->isEnabled())
            Fail(std::string(actionName) + " is disabled");
        D.Run();
        const int paintsBefore = P.Paints;
        QElapsedTimer t;
        t.start();
        a->trigger();
        D.Run();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (W.ListModel().rowCount() != expectRows)
            Fail(std::string(actionName) + ": " + std::to_string(W.ListModel().rowCount()) + " rows, expected "
                 + std::to_string(expectRows));
        if (series) {
            series->Ms.push_back(ms);
            series->Paints += P.Paints - paintsBefore;
        }
        return ms;
    }

    // The user's view of a row: the row focused and in sight in the list,
    // its range selected and the waveform's page around it.
    void Show(int row)
    {
        TWAVDisplayCore& core = W.Waveform().Core();
        const TRange* sub = W.Subtitles().Items(row);
        core.SetPosition(std::max(0, sub->Start - core.PageSize() / 3));
        W.OpenSubtitle(row);
    }

    void SelectRows(int first, int count)
    {
        TSubtitleListModel& m = W.ListModel();
        QItemSelectionModel* s = W.List().selectionModel();
        s->setCurrentIndex(m.index(first, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        s->select(QItemSelection(m.index(first, 0), m.index(first + count - 1, m.columnCount() - 1)),
                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (int(m.SelectedRows().size()) != count)
            Fail("selection of " + std::to_string(count) + " rows has " + std::to_string(m.SelectedRows().size()));
    }

    void Split(int row, TSeries* split, TSeries* undo)
    {
        const int n = W.ListModel().rowCount();
        Show(row);
        const TRange* sub = W.Subtitles().Items(row);
        const int start = sub->Start, stop = sub->Stop;
        W.Waveform().Core().SetCursorPos(sub->MiddleTime());
        Time("ActionSplitAtCursor", n + 1, split);
        Time("ActionUndo", n, undo);
        const TRange& after = *W.Subtitles().Items(row);
        if (after.Start != start || after.Stop != stop)
            Fail("undo of the split did not restore row " + std::to_string(row));
    }

    void Merge(int row, TSeries* merge, TSeries* undo)
    {
        const int n = W.ListModel().rowCount();
        Show(row);
        SelectRows(row, 2);
        const int stop = W.Subtitles().Items(row + 1)->Stop;
        Time("ActionMerge", n - 1, merge);
        if (W.Subtitles().Items(row)->Stop != stop)
            Fail("merge did not extend row " + std::to_string(row));
        Time("ActionUndo", n, undo);
    }

    void Delete(int row, TSeries* del, TSeries* undo)
    {
        const int n = W.ListModel().rowCount();
        Show(row);
        SelectRows(row, DeletedRows);
        Time("ActionDelete", n - DeletedRows, del);
        Time("ActionUndo", n, undo);
    }

private:
    TMainForm& W;
    TDrain& D;
    TPaintCounter& P;
};

} // namespace

int main(int argc, char** argv)
{
    // Nothing the window writes (configuration, backups, working copies)
    // reaches the user's folders.
    QTemporaryDir home;
    if (!home.isValid())
        Fail("no temporary folder");
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(v, home.filePath(QString::fromLatin1(v)).toUtf8());
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(runtime) || !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        Fail("no runtime folder");
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVELLE_AO", "null");

    QApplication app(argc, argv);
    setlocale(LC_NUMERIC, "C");
    const QString project = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                     : QStringLiteral(ORV_SOURCE_DIR "/bench/data/app/film-5000.orvprj");
    if (!QFileInfo(project).isFile())
        Fail(project.toStdString() + " not found: run bench/app/make-project.sh first");

    TRecordingMessageSink messages;
    TYesSayer asks;
    TMainForm w(home.filePath(QStringLiteral("Orvelle.ini")));
    w.MessageOverride = &messages;
    w.AskOverride = &asks;
    QElapsedTimer load;
    load.start();
    w.StartUp({QFileInfo(project).absoluteFilePath()});
    TDrain drain;
    while (!(w.ListModel().rowCount() > 0 && w.Waveform().Core().HasData())) {
        if (load.elapsed() > 60000)
            Fail("the project did not load within 60 s");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    drain.Run();
    const double loadMs = double(load.nsecsElapsed()) / 1e6;
    for (const auto& m : messages.Messages)
        std::fprintf(stderr, "message: %s: %s\n", qPrintable(m.Title), qPrintable(m.Text));
    if (!messages.Messages.isEmpty())
        Fail("the project loaded with messages");
    const int rows = w.ListModel().rowCount();
    if (rows < 2 * DeletedRows + 200)
        Fail("the project has only " + std::to_string(rows) + " subtitles");

    TPaintCounter paints;
    w.List().viewport()->installEventFilter(&paints);
    w.Waveform().installEventFilter(&paints);

    TSeries split{"Split at cursor"}, splitUndo{"  Undo of the split"};
    TSeries merge{"Merge (2 rows)"}, mergeUndo{"  Undo of the merge"};
    TSeries del{"Delete (1,000 rows)"}, delUndo{"  Undo of the delete"};
    TBench b(w, drain, paints);
    // Rows 100 .. 2,149 lie within the first 2 hours of the generated film.
    for (int round = -1; round < Rounds; ++round) {
        const bool timed = round >= 0;
        const int r = std::max(round, 0);
        b.Split(100 + 97 * r, timed ? &split : nullptr, timed ? &splitUndo : nullptr);
        b.Merge(150 + 97 * r, timed ? &merge : nullptr, timed ? &mergeUndo : nullptr);
        b.Delete(100 + 50 * r, timed ? &del : nullptr, timed ? &delUndo : nullptr);
    }
    if (asks.Questions)
        Fail("a command asked a question");
    if (!messages.Messages.isEmpty())
        Fail("a command showed a message: " + messages.Messages.first().Text.toStdString());

    std::printf("orvelle main window, %s platform, %dx%d, %d subtitles, %d ms of peaks\n",
                qPrintable(QGuiApplication::platformName()), w.width(), w.height(), rows,
                w.Waveform().Core().Length());
    std::printf("loaded through StartUp in %.0f ms (offscreen)\n", loadMs);
    std::printf("%d rounds per command after one warm-up round; trigger() until the event queue is drained\n\n",
                Rounds);
    std::printf("| %-22s | %10s | %10s | %13s | %s |\n", "Command", "median ms", "max ms", "< 16.7 ms", "paints");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(24, '-').c_str(), std::string(12, '-').c_str(),
                std::string(12, '-').c_str(), std::string(15, '-').c_str(), std::string(8, '-').c_str());
    for (const TSeries* s : {&split, &splitUndo, &merge, &mergeUndo, &del, &delUndo}) {
        const double med = Median(s->Ms);
        const double max = *std::max_element(s->Ms.begin(), s->Ms.end());
        const char* verdict = max < FrameMs ? "yes" : med < FrameMs ? "median only" : "no";
        std::printf("| %-22s | %10.2f | %10.2f | %13s | %6.1f |\n", s->Name, med, max, verdict,
                    double(s->Paints) / double(s->Ms.size()));
    }
    std::printf("\npaints: paint events of the list and the waveform per command\n");
    return 0;
}
