#pragma once
// TSpectrogramBuilder: the short-time spectrum of mono audio fed in pieces of
// any size, written as a ".spectrogram" file (SpectrogramFile.h) while it is
// computed, so that two hours of audio never sit in memory.
//
// Column c describes the hop [c x hop, (c + 1) x hop) samples: a periodic
// Blackman-Harris window of FftSize samples centred on the middle of that hop (samples
// before the start and after the end count as silence), FFmpeg's real
// transform (av_tx), and per row the strongest bin of the rows' even share
// of 0 .. rate/2, in dB against a full-scale sine, mapped linearly from
// -RangeDb (0) to 0 dBFS (255). Columns = ceil(samples / hop). The
// overview (the largest value of every OverviewFactor columns) is kept in
// memory, 1/64 of the columns, and written after them at the end.
//
// One thread at a time.
#include "spectrogram/SpectrogramFile.h"
#include <QIODevice>
#include <cstdint>
#include <memory>
#include <vector>

namespace orv {

struct TSpectrogramParams {
    int FftSize = 0;
    int HopSamples = 0;
    int Rows = 0;
    int RangeDb = 0;
};
// The transform for a sample rate: about 40 ms windows (the next power of
// two), a hop of 10 ms (rate / 100, as the peaks), 256 rows (fewer for tiny
// transforms), 100 dB. Throws TOrvError below 100 Hz.
TSpectrogramParams SpectrogramParamsFor(int sampleRate);

class TSpectrogramBuilder {
public:
    // Writes a provisional header to `out` (open for writing, seekable) at
    // once; the columns follow as they are complete. Throws TOrvError when
    // the transform cannot be set up.
    TSpectrogramBuilder(int sampleRate, QIODevice& out, const TSpectrogramSource& source);
    ~TSpectrogramBuilder();
    TSpectrogramBuilder(const TSpectrogramBuilder&) = delete;
    TSpectrogramBuilder& operator=(const TSpectrogramBuilder&) = delete;

    // Samples in -1 .. 1.
    void AddMono(const float* samples, int64_t count);
    // Interleaved signed 16-bit frames, channels averaged.
    void AddInterleaved16(const int16_t* samples, int64_t frames, int channels);
    // Writes the last columns and the final header. Throws TFileError when
    // the device refused a write.
    TSpectrogramHeader Finish(int lengthMs);

    const TSpectrogramParams& Params() const { return FParams; }
    int SampleRate() const { return FRate; }
    int64_t ColumnsWritten() const { return FColumns; }

private:
    struct TTransform; // FFmpeg's state
    void EmitReadyColumns();
    void EmitColumn(const float* window);
    void FlushOut();

    int FRate;
    TSpectrogramParams FParams;
    QIODevice& FOut;
    TSpectrogramSource FSource;
    std::unique_ptr<TTransform> FTx;
    std::vector<float> FWindow;     // window coefficients
    std::vector<float> FPowerEdges; // power at which each value starts (1..255)
    std::vector<float> FSamples;    // from FStart; FSamples[0] is sample FStart
    size_t FNext = 0;               // index in FSamples of the next window
    int64_t FInput = 0;             // samples fed
    int64_t FColumns = 0;           // columns emitted
    QByteArray FPending;            // columns not yet written
    QByteArray FOverview;           // the overview so far, written at the end
    bool FFinished = false;
};

} // namespace orv
