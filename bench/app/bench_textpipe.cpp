// Speed of the text pipe and of "Create Karaoke", on the offscreen platform.
//  - Opening a 5,000-line pipe with colours: the ".orvscript" bytes read
//    (RTF), loaded into the pipe, and laid out in a shown pane (the event
//    queue drained), as a project's load does; target under 200 ms.
//  - Writing it back as RTF, as the project's save does.
//  - "Create Karaoke" on 5,000 selected rows as one undo step, and its Undo;
//    target under 100 ms.
//  - A start-only shift of those 5,000 rows, which carries their syllables
//    into the new times, and its Undo; against the same rows without karaoke.
// 10 rounds each after a warm-up; prints the median and the maximum in ms.
// usage: bench_textpipe
#include "app/Karaoke.h"
#include "app/TextPipe.h"
#include "model/Messages.h"
#include "textpipe/RichText.h"
#include "undo/UndoableSubTask.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace orv;

namespace {

constexpr int Rounds = 10;
constexpr int Lines = 5000;

struct THost : TUndoHost {
    TRecordingMessageSink Messages;
    TSubtitleDocument Doc{Messages};
    TSubtitleDocument& Document() override { return Doc; }
    const TRange* WaveformSelectedSubtitle() const override { return nullptr; }
    void WaveformSelection(int& s, int& e) const override { s = e = 0; }
    void SetWaveformSelection(int, int) override { }
    void SelectSubtitle(int, bool) override { }
    void OpenSubtitle(int) override { }
    void ShowFocusedSubtitle() override { }
    void AddSceneChanges(const QList<int>&) override { }
    QList<int> RemoveSceneChanges(int, int) override { return {}; }
};

void Report(const char* what, std::vector<double> ms, double target)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-46s median %8.2f ms  max %8.2f ms  (target %.0f ms)\n", what, ms[ms.size() / 2], ms.back(), target);
}

std::vector<double> Time(const std::function<void()>& setup, const std::function<void()>& run)
{
    std::vector<double> ms;
    for (int i = 0; i <= Rounds; ++i) {
        setup();
        QElapsedTimer t;
        t.start();
        run();
        if (i > 0)
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // A transcript of 5,000 lines (about 200 KB), every other line coloured
    // as used pieces are, some with accents.
    TRichText rich;
    for (int i = 0; i < Lines; ++i) {
        const QString line
            = QStringLiteral("Line %1: a sentence of a film's transcript, déjà vu, and more words.\n").arg(i);
        rich.Append(line, i % 2 ? (i % 4 == 1 ? PipeOddRowColor : PipeEvenRowColor) : DefaultColor);
    }
    const QByteArray rtf = WriteRtf(rich);
    std::printf("pipe: %d lines, %lld bytes of RTF\n", Lines, static_cast<long long>(rtf.size()));

    TTextPipe pipe;
    QTextEdit pane;
    pane.setDocument(&pipe.Document());
    TScopedConnection follow = pipe.OnDocumentReplaced.Connect([&] { pane.setDocument(&pipe.Document()); });
    pane.resize(400, 600);
    pane.show();
    Report("open: read RTF, load, lay out in the pane",
        Time(
            [&] {
                pipe.Load(TRichText());
                QApplication::processEvents();
            },
            [&] {
                pipe.Load(ReadPipeFile(rtf));
                QApplication::processEvents();
            }),
        200);
    if (pipe.Content() != rich)
        std::printf("  (the pipe does not hold what was written!)\n");
    Report("save: the pipe's content written as RTF", Time([] {}, [&] { (void)WriteRtf(pipe.Content()); }), 200);

    THost host;
    for (int i = 0; i < Lines; ++i) {
        auto s = std::make_unique<TSubtitleRange>();
        s->Start = i * 1500;
        s->Stop = s->Start + 1200;
        s->Text = QStringLiteral("Some/thing to sing\r\nal/ong with");
        host.Doc.Subtitles().InsertSorted(std::move(s));
    }
    std::vector<int> rows(Lines);
    for (int i = 0; i < Lines; ++i)
        rows[size_t(i)] = i;
    TUndoStacks stacks;
    std::vector<double> undo;
    Report("Create Karaoke on 5,000 rows (one step)",
        Time(
            [&] {
                if (stacks.CanUndo()) {
                    QElapsedTimer t;
                    t.start();
                    stacks.Undo();
                    undo.push_back(double(t.nsecsElapsed()) / 1e6);
                }
            },
            [&] { CreateKaraokeCommand(host, stacks, rows); }),
        100);
    Report("its Undo", undo, 100);

    // A start-only shift of every row, with the karaoke just made and
    // without any: what carrying the syllables costs.
    auto shift = [&](const char* what) {
        std::vector<std::unique_ptr<TUndoableDelayTask>> tasks;
        std::vector<double> revert;
        Report(what,
            Time(
                [&] {
                    if (!tasks.empty()) {
                        QElapsedTimer t;
                        t.start();
                        tasks.back()->Revert();
                        revert.push_back(double(t.nsecsElapsed()) / 1e6);
                    }
                    tasks.push_back(std::make_unique<TUndoableDelayTask>(host, 100, skStartOnly));
                    tasks.back()->SetCapacity(Lines);
                    for (const int r : rows)
                        tasks.back()->AddIndex(r);
                },
                [&] { tasks.back()->Apply(); }),
            100);
        Report("its Undo", revert, 100);
        tasks.back()->Revert();
    };
    // The last round left the karaoke made.
    stacks.Clear();
    shift("Shift start of 5,000 karaoke rows");
    ClearKaraokeCommand(host, stacks, rows);
    shift("Shift start of 5,000 rows without karaoke");
    return 0;
}
