/*
 * Turns audio samples into columns of byte levels and streams them to a device. The constructor
 * prepares the transform, the window and the level thresholds, and writes a placeholder header.
 * The feeding calls append to one sample buffer and emit the columns whose windows are complete;
 * these reach the device through a pending buffer, while the overview grows beside them in memory.
 * Finish comes last: it pads the tail with silence, writes the remaining columns and the overview,
 * then goes back to replace the header.
 */
#include "spectrogram/SpectrogramBuilder.h"
#include "model/Errors.h"
#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

namespace orv {

namespace {
constexpr int DefaultRows = 256;
constexpr int DefaultRangeDb = 100;
// Columns are written in batches of about 1 MiB: with 256 rows that is 4096 columns, some 41
// seconds of audio.
constexpr qsizetype FlushBytes = 1 << 20;
} // namespace

// Owns the FFmpeg context and both buffers. The null defaults let the destructor clean up a
// half-finished setup, as when the constructor throws after one allocation failed.
struct TSpectrogramBuilder::TTransform {
    AVTXContext* Ctx = nullptr;
    av_tx_fn Fn = nullptr;
    float* In = nullptr;            // FftSize + 2 floats, aligned
    AVComplexFloat* Out = nullptr;  // FftSize / 2 + 1 values, aligned
    ~TTransform()
    {
        av_tx_uninit(&Ctx);
        av_free(In);
        av_free(Out);
    }
};

TSpectrogramParams SpectrogramParamsFor(int sampleRate)
{
    if (sampleRate < 100)
        throw TOrvError(QStringLiteral("A spectrogram needs a sample rate of at least 100 Hz (this audio has %1 Hz).")
                            .arg(sampleRate));
    TSpectrogramParams p;
    p.FftSize = 16;
    // At 48000 Hz the target is 1920 samples, which gives 2048; at 100 Hz it is 4, so the minimum
    // of 16 stays and Rows drops to 8. The 64-bit product keeps high rates from overflowing.
    while (p.FftSize < 65536 && p.FftSize < int64_t(sampleRate) * 4 / 100)
        p.FftSize *= 2;
    p.HopSamples = std::max(1, sampleRate / 100);
    p.Rows = std::min(DefaultRows, p.FftSize / 2);
    p.RangeDb = DefaultRangeDb;
    return p;
}

TSpectrogramBuilder::TSpectrogramBuilder(int sampleRate, QIODevice& out, const TSpectrogramSource& source)
    : FRate(sampleRate), FParams(SpectrogramParamsFor(sampleRate)), FOut(out), FSource(source),
      FTx(std::make_unique<TTransform>())
{
    const int n = FParams.FftSize;
    const float scale = 1.0f;
    const int r = av_tx_init(&FTx->Ctx, &FTx->Fn, AV_TX_FLOAT_RDFT, 0, n, &scale, 0);
    FTx->In = static_cast<float*>(av_malloc(sizeof(float) * size_t(n + 2)));
    FTx->Out = static_cast<AVComplexFloat*>(av_malloc(sizeof(AVComplexFloat) * size_t(n / 2 + 1)));
    if (r < 0 || !FTx->Fn || !FTx->In || !FTx->Out)
        throw TOrvError(QStringLiteral("The spectrum transform of %1 samples cannot be set up.").arg(n));
    FWindow.resize(size_t(n));
    // Four-term Blackman-Harris: side lobes below -92 dB, so a tone stays
    // one narrow band over the whole 100 dB scale.
    constexpr double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
    for (int i = 0; i < n; ++i) {
        const double x = 2.0 * M_PI * i / n;
        FWindow[size_t(i)] = float(a0 - a1 * std::cos(x) + a2 * std::cos(2 * x) - a3 * std::cos(3 * x));
    }
    // A full-scale sine gives |X| = a0 x n / 2 in its bin through this window.
    const double ref = a0 * double(n) / 2.0;
    FPowerEdges.resize(255);
    // Each threshold lies half a step below its value's nominal level, so levels round to the
    // nearest value. With a 100 dB range, value 1 starts near -99.8 dB and 255 near -0.2 dB.
    // Comparing powers avoids a logarithm per row.
    for (int v = 1; v <= 255; ++v) {
        const double db = (v - 0.5) / 255.0 * FParams.RangeDb - FParams.RangeDb;
        FPowerEdges[size_t(v - 1)] = float(ref * ref * std::pow(10.0, db / 10.0));
    }
    // The first window is centred on the middle of the first hop.
    FSamples.assign(size_t(n / 2 - FParams.HopSamples / 2), 0.0f);
    // Columns and length are not known yet. Finish overwrites this header from position 0, so the
    // device must stand at its start here and both headers must serialise to the same size.
    TSpectrogramHeader h;
    h.Source = FSource;
    h.SampleRate = FRate;
    h.FftSize = n;
    h.HopSamples = FParams.HopSamples;
    h.Rows = FParams.Rows;
    h.RangeDb = FParams.RangeDb;
    const QByteArray head = SerializeSpectrogramHeader(h);
    if (FOut.write(head) != head.size())
        throw TFileError(QStringLiteral("Cannot write the spectrogram: %1").arg(FOut.errorString()));
}

TSpectrogramBuilder::~TSpectrogramBuilder() = default;

void TSpectrogramBuilder::AddMono(const float* samples, int64_t count)
{
    if (count <= 0 || FFinished)
        return;
    FSamples.insert(FSamples.end(), samples, samples + count);
    FInput += count;
    EmitReadyColumns();
}

void TSpectrogramBuilder::AddInterleaved16(const int16_t* samples, int64_t frames, int channels)
{
    if (frames <= 0 || channels <= 0 || FFinished)
        return;
    const size_t at = FSamples.size();
    FSamples.resize(at + size_t(frames));
    float* dst = FSamples.data() + at;
    // One factor does both the 16-bit scaling and the channel average: a stereo frame of 16384 and
    // 0 becomes 16384 / 65536 = 0.25.
    const float k = 1.0f / (32768.0f * float(channels));
    if (channels == 1) {
        for (int64_t i = 0; i < frames; ++i)
            dst[i] = float(samples[i]) * k;
    } else {
        for (int64_t i = 0; i < frames; ++i) {
            int sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += samples[i * channels + c];
            dst[i] = float(sum) * k;
        }
    }
    FInput += frames;
    EmitReadyColumns();
}

void TSpectrogramBuilder::EmitReadyColumns()
{
    const size_t n = size_t(FParams.FftSize), hop = size_t(FParams.HopSamples);
    // At 48 kHz the buffer begins with 784 zeros, so the first window of 2048 is complete after
    // 1264 real samples.
    while (FNext + n <= FSamples.size()) {
        EmitColumn(FSamples.data() + FNext);
        FNext += hop;
    }
    // Drop what no window needs any more, once it is worth the move.
    if (FNext >= (1u << 16)) {
        // Erasing shifts the whole remaining tail, so it waits until at least 65536 samples are
        // used up. FNext indexes the buffer and has to restart at 0 with it.
        FSamples.erase(FSamples.begin(), FSamples.begin() + std::ptrdiff_t(FNext));
        FNext = 0;
    }
}

void TSpectrogramBuilder::EmitColumn(const float* window)
{
    const int n = FParams.FftSize;
    float* in = FTx->In;
    const float* w = FWindow.data();
    for (int i = 0; i < n; ++i)
        in[i] = window[i] * w[i];
    FTx->Fn(FTx->Ctx, FTx->Out, in, sizeof(float));
    const int bins = n / 2;
    const int rows = FParams.Rows;
    const qsizetype at = FPending.size();
    FPending.resize(at + rows);
    auto* col = reinterpret_cast<uint8_t*>(FPending.data() + at);
    const AVComplexFloat* x = FTx->Out;
    const float* edges = FPowerEdges.data();
    for (int r = 0; r < rows; ++r) {
        // Rows is at most n / 2, so each row gets at least one bin. With 1024 bins and 256 rows,
        // row 0 takes bins 0 to 3. The last output bin, at half the sample rate, is left out.
        const int b0 = int(int64_t(r) * bins / rows), b1 = int(int64_t(r + 1) * bins / rows);
        float p = 0;
        for (int b = b0; b < b1; ++b)
            p = std::max(p, x[b].re * x[b].re + x[b].im * x[b].im);
        // The number of thresholds at or below the power is the value itself: 0 for silence, 255
        // once all are reached.
        col[r] = uint8_t(std::upper_bound(edges, edges + 255, p) - edges);
    }
    // The overview column this one belongs to: started by its first column.
    const int factor = SpectrogramOverviewFactor;
    // FColumns still holds this column's own index here; incrementing it earlier would shift the
    // overview groups by one.
    if (FColumns % factor == 0) {
        FOverview.append(reinterpret_cast<const char*>(col), rows);
    } else {
        auto* o = reinterpret_cast<uint8_t*>(FOverview.data() + FOverview.size() - rows);
        for (int r = 0; r < rows; ++r)
            o[r] = std::max(o[r], col[r]);
    }
    ++FColumns;
    if (FPending.size() >= FlushBytes)
        FlushOut();
}

void TSpectrogramBuilder::FlushOut()
{
    if (FPending.isEmpty())
        return;
    if (FOut.write(FPending) != FPending.size())
        throw TFileError(QStringLiteral("Cannot write the spectrogram: %1").arg(FOut.errorString()));
    FPending.clear();
}

TSpectrogramHeader TSpectrogramBuilder::Finish(int lengthMs)
{
    FFinished = true;
    const int64_t hop = FParams.HopSamples, n = FParams.FftSize;
    // Rounds up so that a partial last hop gets a column: 1000 samples with a hop of 480 give 3.
    // No input gives none.
    const int64_t columns = (FInput + hop - 1) / hop;
    if (columns > INT32_MAX)
        throw TOrvError(QStringLiteral("The audio is too long for a spectrogram."));
    // Silence after the end, so that the last windows are whole.
    const int64_t needed = int64_t(FNext) + (columns - FColumns - 1) * hop + n;
    // For those 1000 samples the buffer holds 1784 values and three windows need 2 x 480 + 2048 =
    // 3008, so 1224 zeros are added. With no column left the formula would count one hop too few,
    // hence the first test.
    if (columns > FColumns && needed > int64_t(FSamples.size()))
        FSamples.resize(size_t(needed), 0.0f);
    while (FColumns < columns) {
        EmitColumn(FSamples.data() + FNext);
        FNext += size_t(hop);
    }
    // The pending columns must go out before the overview, which follows them in the file.
    FlushOut();
    if (FOut.write(FOverview) != FOverview.size())
        throw TFileError(QStringLiteral("Cannot write the spectrogram: %1").arg(FOut.errorString()));
    TSpectrogramHeader h;
    h.Source = FSource;
    h.SampleRate = FRate;
    h.FftSize = int(n);
    h.HopSamples = int(hop);
    h.Rows = FParams.Rows;
    h.Columns = int(columns);
    h.LengthMs = std::max(0, lengthMs);
    h.RangeDb = FParams.RangeDb;
    const QByteArray head = SerializeSpectrogramHeader(h);
    // Only now are the column count and length known, so the header is written again over the
    // provisional one.
    if (!FOut.seek(0) || FOut.write(head) != head.size())
        throw TFileError(QStringLiteral("Cannot write the spectrogram: %1").arg(FOut.errorString()));
    FSamples.clear();
    FSamples.shrink_to_fit();
    return h;
}

} // namespace orv
