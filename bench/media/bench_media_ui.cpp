// The desktop program's side of a media file's waveform, without a window:
// the background job started as opening a project starts it, polled every
// 50 ms as TMediaWaveform polls it, each poll handing the peaks so far to
// the waveform core and redrawing a 1280 x 300 waveform as the widget would.
// Prints the time to the first peaks on screen, the time to the whole peak
// file and the longest poll (the UI thread's stall), for each file given.
// usage: bench_media_ui MEDIA...   (the caches are removed first)
#include "audio/MediaPeaks.h"
#include "document/SubtitleDocument.h"
#include "model/Messages.h"
#include "waveform/ArrivingPeaks.h"
#include "waveform/WAVDisplayCore.h"
#include "waveform/WaveformPainter.h"

#include <QFile>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace orv;
using TClock = std::chrono::steady_clock;

static double Ms(TClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QString media = QString::fromLocal8Bit(argv[i]);
        QFile::remove(MediaPeakFileBeside(media));
        QFile::remove(MediaPeakFileInUserCache(media));
        TRecordingMessageSink sink;
        TSubtitleDocument doc{sink};
        TWAVDisplayCore core;
        core.SetDocument(&doc);
        TWaveformPainter painter(core);
        core.OnUpdateView.Connect([&](int flags) { painter.UpdateView(flags); });
        core.SetClientSize(1280, 300);
        core.ZoomRange(0, 15000);
        TArrivingPeaks arriving(core);
        TMediaPeakJob job;
        TMediaPeakJob::TUpdate u;
        const auto start = TClock::now();
        double first = -1, longest = 0;
        int polls = 0;
        job.Start(media);
        for (;;) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(50) * (polls + 1));
            ++polls;
            const auto t0 = TClock::now();
            if (job.Poll(u)) {
                arriving.Take(u);
                if (first < 0 && core.HasData())
                    first = Ms(TClock::now() - start);
            }
            longest = std::max(longest, Ms(TClock::now() - t0));
            if (u.State != TMediaPeakState::Running)
                break;
        }
        if (u.State != TMediaPeakState::Done) {
            std::printf("%s: %s\n", argv[i], qPrintable(u.Error));
            continue;
        }
        std::printf(
            "%s: first waveform %.0f ms, whole peak file %.2f s (%d peaks), longest poll %.2f ms over %d polls\n",
            argv[i], first, Ms(TClock::now() - start) / 1000.0, core.Peaks().PeakCount(), longest, polls);
    }
    return 0;
}
