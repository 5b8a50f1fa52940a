// Playback latencies and precisions of TMpvRenderer with silent outputs
// (ao=null, vo=null), on long generated media:
//  - start: PlayRange until the core reports the sound moving after the seek
//    (audio-pts first differs from where the seek landed), in wall time.
//    audio-pts is the written audio less the output's delay, computed when
//    read; time-pos is only updated when the core's loop runs (every ~50 ms
//    with ao=null), so it is shown beside it;
//  - span end: the stop requested against the position reached once the
//    stop notification has arrived (the span is paused then, so the position
//    no longer moves), by audio-pts and by time-pos, signed, in ms;
//  - frame: ShowImageAt until the core has finished the seek and reports a
//    frame at or after the time, less than one frame later.
// Spans and times are drawn from a fixed seed, so every run plays the same
// places. Prints median, 95th percentile and maximum of each.
#include "playback/MpvRenderer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace orv;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct TStats {
    double Median = 0, P95 = 0, Max = 0, Min = 0;
    size_t Count = 0;
};

// Nearest-rank percentiles.
TStats Summarise(std::vector<double> v)
{
    TStats s;
    s.Count = v.size();
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    auto rank = [&](double p) {
        const size_t k = size_t(std::ceil(p * double(v.size())));
        return v[std::clamp<size_t>(k, 1, v.size()) - 1];
    };
    s.Median = rank(0.5);
    s.P95 = rank(0.95);
    s.Max = v.back();
    s.Min = v.front();
    return s;
}

void PrintRow(const char* what, const TStats& s, const char* unit)
{
    std::printf("  %-44s %9.2f %9.2f %9.2f %9.2f  %s  (n=%zu)\n", what, s.Median, s.P95, s.Max, s.Min, unit,
                s.Count);
}

void PrintHeader()
{
    std::printf("  %-44s %9s %9s %9s %9s\n", "", "median", "p95", "max", "min");
}

// Stop notifications, raised on the completion thread.
struct TStops {
    std::mutex Lock;
    std::condition_variable Cv;
    uint64_t Last = 0;
    Clock::time_point At;

    void Attach(TRenderer& r)
    {
        r.OnStopPlaying = [this](TRenderer*, uint64_t g) {
            const auto now = Clock::now();
            std::lock_guard lk(Lock);
            Last = g;
            At = now;
            Cv.notify_all();
        };
    }
    std::optional<Clock::time_point> WaitFor(uint64_t generation, std::chrono::milliseconds deadline)
    {
        std::unique_lock lk(Lock);
        if (!Cv.wait_for(lk, deadline, [&] { return Last == generation; }))
            return std::nullopt;
        return At;
    }
};

std::optional<double> Seconds(const TMpvRenderer& r, const char* property)
{
    const QVariant v = r.Property(property);
    if (!v.isValid())
        return std::nullopt;
    return v.toDouble();
}

struct TSpanResults {
    std::vector<double> StartDelay;   // ms, PlayRange to the first moving position
    std::vector<double> SeekDone;     // ms, PlayRange to the seek's playback restart
    std::vector<double> EndError;     // ms, reached audio-pts - requested stop
    std::vector<double> EndErrorTimePos; // ms, reached time-pos - requested stop
    std::vector<double> WallDuration; // ms, first movement to the notification, less the span
    int Failures = 0;
};

// Plays `count` spans of 0.5 to 3 s at random places of the file.
TSpanResults PlaySpans(TMpvRenderer& r, int count, uint32_t seed)
{
    // Files without sound have no audio-pts.
    const char* clock = r.Property("current-tracks/audio/id").isValid() ? "audio-pts" : "time-pos";
    TSpanResults res;
    TStops stops;
    stops.Attach(r);
    const int duration = r.GetDuration();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> length(500, 3000);
    std::uniform_int_distribution<int> where(1000, std::max(1001, duration - 5000));
    for (int i = 0; i < count; ++i) {
        const int start = where(rng);
        const int stop = start + length(rng);
        const uint64_t generation = uint64_t(i) + 1;
        const auto t0 = Clock::now();
        if (!r.PlayRange(start, stop, false, generation)) {
            std::fprintf(stderr, "PlayRange(%d, %d) failed: %s\n", start, stop, qPrintable(r.LastError()));
            ++res.Failures;
            continue;
        }
        // The start: poll the core until the seek has completed and the
        // position has moved from where it landed.
        std::optional<Clock::time_point> restarted, moved;
        double landed = 0;
        const auto until = t0 + 5s;
        while (Clock::now() < until) {
            if (!restarted) {
                if (!r.SeekPending()) {
                    restarted = Clock::now();
                    landed = Seconds(r, clock).value_or(-1);
                }
            } else if (const auto p = Seconds(r, clock); p && *p != landed) {
                moved = Clock::now();
                break;
            }
            std::this_thread::sleep_for(100us);
        }
        const auto ended = stops.WaitFor(generation, std::chrono::milliseconds(stop - start + 5000));
        if (!restarted || !moved || !ended) {
            std::fprintf(stderr, "span %d [%d, %d]: %s\n", i, start, stop,
                         !restarted ? "the seek did not complete"
                         : !moved   ? "the position did not move"
                                    : "no stop notification");
            ++res.Failures;
            r.Stop(false);
            continue;
        }
        // Paused by the completion thread before it notified.
        const auto reached = Seconds(r, clock);
        const auto reachedTimePos = Seconds(r, "time-pos");
        if (!reached || !reachedTimePos) {
            ++res.Failures;
            continue;
        }
        res.SeekDone.push_back(Ms(*restarted - t0));
        res.StartDelay.push_back(Ms(*moved - t0));
        res.EndError.push_back(*reached * 1000.0 - stop);
        res.EndErrorTimePos.push_back(*reachedTimePos * 1000.0 - stop);
        res.WallDuration.push_back(Ms(*ended - *moved) - (stop - start));
    }
    r.OnStopPlaying = nullptr;
    return res;
}

struct TFrameResults {
    std::vector<double> Latency; // ms, ShowImageAt until the frame is reported
    std::vector<double> Offset;  // ms, frame time - requested time
    int Failures = 0;
};

// Jumps to `count` random times and waits for the frame at each.
TFrameResults ShowFrames(TMpvRenderer& r, int count, uint32_t seed)
{
    TFrameResults res;
    const double fps = r.Property("container-fps").toDouble();
    const double frameMs = fps > 0 ? 1000.0 / fps : 40.0;
    const int duration = r.GetDuration();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> where(1000, std::max(1001, duration - 5000));
    for (int i = 0; i < count; ++i) {
        const int t = where(rng);
        const auto t0 = Clock::now();
        r.ShowImageAt(t);
        std::optional<double> shown;
        const auto until = t0 + 5s;
        while (Clock::now() < until) {
            if (!r.SeekPending()) {
                const auto p = Seconds(r, "time-pos");
                if (p && std::abs(*p * 1000.0 - t) < frameMs) {
                    shown = *p;
                    break;
                }
            }
            std::this_thread::sleep_for(100us);
        }
        if (!shown) {
            std::fprintf(stderr, "frame at %d ms: not shown in time (position %.3f s)\n", t,
                         Seconds(r, "time-pos").value_or(-1));
            ++res.Failures;
            continue;
        }
        res.Latency.push_back(Ms(Clock::now() - t0));
        res.Offset.push_back(*shown * 1000.0 - t);
    }
    return res;
}

bool Verdict(const char* what, bool met)
{
    std::printf("  target %-50s %s\n", what, met ? "MET" : "MISSED");
    return met;
}

TMpvRendererOptions Silent()
{
    TMpvRendererOptions o;
    o.AudioOutput = QStringLiteral("null");
    o.VideoOutput = QStringLiteral("null");
    return o;
}

int RunFile(const QString& file, bool audioOnly, int spans, bool& targetsMet)
{
    std::printf("\n== %s (%s, %lld bytes)\n", qPrintable(QFileInfo(file).fileName()),
                audioOnly ? "audio-only renderer" : "video renderer", qlonglong(QFileInfo(file).size()));
    TMpvRenderer r(Silent());
    const auto t0 = Clock::now();
    if (!r.Open(file, audioOnly)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(file), qPrintable(r.LastError()));
        return 1;
    }
    std::printf("  open: %.1f ms, duration %d ms\n", Ms(Clock::now() - t0), r.GetDuration());
    const TSpanResults s = PlaySpans(r, spans, 20240611);
    PrintHeader();
    PrintRow("PlayRange -> seek completed", Summarise(s.SeekDone), "ms");
    PrintRow("PlayRange -> position moving (start delay)", Summarise(s.StartDelay), "ms");
    PrintRow("span end: reached - requested stop", Summarise(s.EndError), "ms");
    PrintRow("  the same by time-pos", Summarise(s.EndErrorTimePos), "ms");
    std::vector<double> absEnd;
    for (double e : s.EndError)
        absEnd.push_back(std::abs(e));
    const TStats endAbs = Summarise(absEnd);
    PrintRow("span end: |reached - requested stop|", endAbs, "ms");
    PrintRow("wall time of the span - its length", Summarise(s.WallDuration), "ms");
    if (s.Failures)
        std::printf("  failures: %d of %d spans\n", s.Failures, spans);
    int rc = s.Failures ? 1 : 0;
    if (!audioOnly) {
        const TFrameResults f = ShowFrames(r, spans, 7);
        PrintRow("ShowImageAt -> frame reported", Summarise(f.Latency), "ms");
        PrintRow("frame time - requested time", Summarise(f.Offset), "ms");
        if (f.Failures) {
            std::printf("  failures: %d of %d frames\n", f.Failures, spans);
            rc = 1;
        }
    } else {
        const TStats start = Summarise(s.StartDelay);
        targetsMet &= Verdict("span end within 5 ms (every span)", endAbs.Count && endAbs.Max <= 5.0);
        targetsMet &= Verdict("start under 100 ms (every span)", start.Count && start.Max < 100.0);
    }
    return rc;
}

// The renderer forwards the core's error log as debug messages; with ao=null
// every start logs one ("start() while paused"), which would bury the table.
void DropDebug(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(DropDebug);
    QCoreApplication app(argc, argv);
    // libmpv needs the C numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    QString wav, video;
    int spans = 100;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--wav"))
            wav = args[i + 1];
        else if (args[i] == QLatin1String("--video"))
            video = args[i + 1];
        else if (args[i] == QLatin1String("--spans"))
            spans = std::max(1, args[i + 1].toInt());
    }
    if (wav.isEmpty() && video.isEmpty()) {
        std::fprintf(stderr, "usage: bench_playback [--spans N] [--wav FILE] [--video FILE]\n");
        return 2;
    }
    int rc = 0;
    bool targetsMet = true;
    if (!wav.isEmpty())
        rc |= RunFile(wav, true, spans, targetsMet);
    if (!video.isEmpty())
        rc |= RunFile(video, false, spans, targetsMet);
    return rc;
}
