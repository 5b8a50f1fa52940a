// The spectrogram's two costs:
//   bench_spectrogram build MEDIA    the whole track decoded and transformed
//                                    into a fresh cache (printed in seconds;
//                                    run.sh sets it beside ffmpeg's decode)
//   bench_spectrogram page CACHE     a 10-second page, 1200 x 260 pixels,
//                                    drawn from the cache (Google Benchmark),
//                                    at the start, the middle and the end,
//                                    a 5-minute page (the most columns read
//                                    in one piece) and a whole-file page
//                                    (from the overview)
#include "spectrogram/SpectrogramFile.h"
#include "spectrogram/SpectrogramJob.h"
#include "spectrogram/SpectrogramPainter.h"
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

QString GCache;

void DrawPage(benchmark::State& state, double fraction, double pageMs)
{
    auto reader = orv::TSpectrogramReader::Open(GCache);
    const orv::TSpectrogramHeader& h = reader->Header();
    QImage image(1200, 260, QImage::Format_RGB32);
    const double start = std::max(0.0, (h.LengthMs - pageMs) * fraction);
    for (auto _ : state) {
        orv::DrawSpectrogram(*reader, image, 0, image.width(), {start, pageMs / image.width(), 0, image.height()});
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "build") == 0) {
        const QString media = QString::fromLocal8Bit(argv[2]);
        QFile::remove(orv::SpectrogramCacheBeside(media));
        const auto t0 = std::chrono::steady_clock::now();
        const orv::TSpectrogramResult r = orv::BuildSpectrogram(media, {});
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!r.Reader) {
            std::fprintf(stderr, "bench_spectrogram: %s\n", qPrintable(r.Error));
            return 1;
        }
        std::printf("%.3f s, %d columns, cache %s\n", s, r.Reader->Header().Columns, qPrintable(r.CacheFile));
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "page") == 0) {
        GCache = QString::fromLocal8Bit(argv[2]);
        benchmark::RegisterBenchmark("page_10s_start", [](benchmark::State& s) { DrawPage(s, 0, 10000); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("page_10s_middle", [](benchmark::State& s) { DrawPage(s, 0.5, 10000); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("page_10s_end", [](benchmark::State& s) { DrawPage(s, 1, 10000); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("page_300s_middle", [](benchmark::State& s) { DrawPage(s, 0.5, 300000); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("page_2h_whole", [](benchmark::State& s) { DrawPage(s, 0, 7200000); })
            ->Unit(benchmark::kMillisecond);
        int n = argc - 2;
        benchmark::Initialize(&n, argv + 2);
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    }
    std::fprintf(stderr, "usage: bench_spectrogram build MEDIA | page CACHE [benchmark options]\n");
    return 2;
}
