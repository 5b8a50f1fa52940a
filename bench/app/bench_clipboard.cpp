// Clipboard paste and the silent-zones window on the desktop benchmark's
// project (bench/app/make-project.sh: 5,000 subtitles, a 2-hour peak
// file), on the offscreen platform, through the real TMainForm:
//  - "Copy" of all 5,000 rows (the private block and the SRT text);
//  - "Paste" of 5,000 subtitles copied from another project (times offset
//    by 700 ms, so each lands between two of the project's) into the
//    project's 5,000, and the "Undo" that takes them out again;
//  - "Update" of the "Silent zones" window over the 2-hour peaks (search
//    and list): with the default threshold and duration (the generated
//    film has no pause that quiet), and with threshold 2000 and 100 ms,
//    which list every one of its 3,600 dips.
// A time runs from trigger() until the event queue is drained, so the
// list's and the waveform's repaints are part of it. Prints the median and
// the maximum in ms against the targets (paste 100 ms, its undo 50 ms,
// Update 50 ms).
// usage: bench_app_clipboard [PROJECT.orvprj]
#include "app/MainForm.h"
#include "app/SilentZoneCommands.h"
#include "app/SilentZoneForm.h"
#include "app/SubtitleClipboard.h"
#include "app/SubtitleListModel.h"
#include "model/Messages.h"
#include "waveform/WAVDisplayer.h"

#include "WindowBenchSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

using namespace orv;
using bench::Median;
using bench::TDrain;
using bench::TYesSayer;

namespace {

constexpr int Rounds = 10;
constexpr int ZoneRounds = 20;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench_app_clipboard: %s\n", what.c_str());
    std::exit(1);
}

struct TResult {
    const char* Name;
    double Target;
    std::vector<double> Ms;
};

double TimeAction(TMainForm& w, TDrain& drain, const char* name, int expectRows)
{
    QAction* a = w.Action(QString::fromLatin1(name));
    if (!a || !a->isEnabled())
        Fail(std::string(name) + " is missing or disabled");
    drain.Run();
    QElapsedTimer t;
    t.start();
    a->trigger();
    drain.Run();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (expectRows >= 0 && w.ListModel().rowCount() != expectRows)
        Fail(std::string(name) + ": " + std::to_string(w.ListModel().rowCount()) + " rows, expected "
            + std::to_string(expectRows));
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        Fail("no temporary folder");
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(v, home.filePath(QString::fromLatin1(v)).toUtf8());
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(runtime)
        || !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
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
    w.StartUp({QFileInfo(project).absoluteFilePath()});
    TDrain drain;
    QElapsedTimer load;
    load.start();
    while (!(w.ListModel().rowCount() > 0 && w.Waveform().Core().HasData())) {
        if (load.elapsed() > 60000)
            Fail("the project did not load within 60 s");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    drain.Run();
    if (!messages.Messages.isEmpty())
        Fail("the project loaded with messages: " + messages.Messages.first().Text.toStdString());
    const int rows = w.ListModel().rowCount();

    // The other project's subtitles: the same count, 700 ms later.
    TRangeList other;
    std::vector<int> all;
    for (int i = 0; i < rows; ++i) {
        const TSubtitleRange* s = w.Subtitles().Subtitle(i);
        auto copy = std::make_unique<TSubtitleRange>();
        copy->Assign(*s);
        copy->Start = s->Start + 700;
        copy->Stop = s->Stop + 700;
        other.Append(std::move(copy));
        all.push_back(i);
    }
    const std::unique_ptr<QMimeData> otherData = SubtitleMimeData(other, all);

    w.show();
    w.activateWindow();
    w.List().setFocus();
    drain.Run();
    if (QApplication::focusWidget() != &w.List())
        Fail("the list did not take the focus");

    TResult copy{"Copy (5,000 rows)", 100, {}}, paste{"Paste 5,000 into 5,000", 100, {}},
        undo{"  Undo of the paste", 50, {}}, update{"Silent zones: Update", 50, {}},
        updateMany{"  the same, 3,600 zones", 50, {}};
    qsizetype copiedBytes = 0;
    for (int round = -1; round < Rounds; ++round) {
        TSubtitleListModel& m = w.ListModel();
        w.List().selectionModel()->select(QItemSelection(m.index(0, 0), m.index(rows - 1, m.columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const double c = TimeAction(w, drain, "ActionCopy", rows);
        copiedBytes = QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(SubtitleMimeType)).size()
            + QGuiApplication::clipboard()->text().size() * 2;
        auto* data = new QMimeData;
        for (const QString& f : otherData->formats())
            data->setData(f, otherData->data(f));
        QGuiApplication::clipboard()->setMimeData(data);
        w.List().clearSelection();
        const double p = TimeAction(w, drain, "ActionPaste", 2 * rows);
        const double u = TimeAction(w, drain, "ActionUndo", rows);
        if (round >= 0) {
            copy.Ms.push_back(c);
            paste.Ms.push_back(p);
            undo.Ms.push_back(u);
        }
    }

    TimeAction(w, drain, "ActionShowSilentZones", -1);
    TSilentZoneForm* form = w.SilentZones().Form();
    if (!form)
        Fail("no silent-zones window");
    int listed = 0, listedMany = 0;
    for (auto [series, threshold, duration, count] :
        {std::tuple{&update, 100, 500, &listed}, std::tuple{&updateMany, 2000, 100, &listedMany}}) {
        form->Threshold().setValue(threshold);
        form->Duration().setValue(duration);
        for (int round = -1; round < ZoneRounds; ++round) {
            drain.Run();
            QElapsedTimer t;
            t.start();
            form->UpdateButton().click();
            drain.Run();
            if (round >= 0)
                series->Ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        *count = form->List().count();
    }
    if (asks.Questions || !messages.Messages.isEmpty())
        Fail("a command asked a question or showed a message");

    std::printf("orvelle main window, %s platform, %d subtitles, %d ms of peaks (%d peaks)\n",
        qPrintable(QGuiApplication::platformName()), rows, w.Waveform().Core().Length(),
        w.Waveform().Core().Peaks().PeakCount());
    std::printf("copied: %lld bytes (private block and UTF-16 text); silent zones listed: %d, then %d\n\n",
        static_cast<long long>(copiedBytes), listed, listedMany);
    std::printf("| %-24s | %10s | %10s | %10s | %s |\n", "Command", "median ms", "max ms", "target ms", "ratio");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(26, '-').c_str(), std::string(12, '-').c_str(),
        std::string(12, '-').c_str(), std::string(12, '-').c_str(), std::string(7, '-').c_str());
    for (const TResult* r : {&copy, &paste, &undo, &update, &updateMany}) {
        const double med = Median(r->Ms);
        const double max = *std::max_element(r->Ms.begin(), r->Ms.end());
        std::printf("| %-24s | %10.2f | %10.2f | %10.0f | %5.2f |\n", r->Name, med, max, r->Target, med / r->Target);
    }
    std::printf("\nratio: median over target (below 1 meets it)\n");
    return 0;
}
