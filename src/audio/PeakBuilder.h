#pragma once
// Peak data: one maximum and one minimum sample value per block of about
// 10 ms (sample rate / 100 samples of each channel), the ".peak" file that
// stores it, and the builder that computes it from PCM in one sequential pass.
// Plain data and functions, usable on any thread; a builder is used by one
// thread at a time.
#include "audio/WAVFile.h"
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <vector>

namespace orv {

// Full scale is -32768..32767 for every source width.
struct TPeak {
    int16_t Max = 0;
    int16_t Min = 0;
};

// What a ".peak" file holds.
struct TPeakData {
    int LengthMs = 0;
    int SampleRate = 0;
    int Channels = 0;
    int BitsPerSample = 0;  // of the WAV the peaks were made from
    int SamplesPerPeak = 0; // sample rate / 100, samples of one channel
    std::vector<TPeak> Peaks;

    int PeakCount() const { return int(Peaks.size()); }
};

// Sample rates below this give no sample per peak and are refused.
constexpr int MinPeakSampleRate = 100;

// Builds peaks from interleaved little-endian PCM as it lies in a WAV data
// chunk, fed in pieces of any size: integers of 1 to 4 bytes (8-bit
// unsigned, signed above; a width that is not a whole number of bytes, such
// as 20 bits, lies in the next larger one) or floats of 4 or 8 bytes.
// Integers wider than 16 bits keep their top 16 bits (value >> 8 for 24
// bits, >> 16 for 32), floats are rounded from value x 32767 and limited.
//
// A block is SamplesPerPeak x channels samples, channels not mixed. The last
// block may be short: its missing tail counts as zero bytes (silence for
// signed and float samples, the lowest value for unsigned 8 bits). A trailing
// part of a sample that does not make a whole sample is not a sample and is
// ignored. NaN and infinite float samples count as 0.
class TPeakBuilder {
public:
    // Throws TOrvError for a rate below MinPeakSampleRate, no channel or a
    // sample width it does not read.
    TPeakBuilder(int sampleRate, int channels, int bitsPerSample, TSampleCoding coding);

    void AddPcm(const char* data, qint64 bytes);
    // Flushes the last short block and normalises the peaks (gain 32768 / M,
    // M the largest magnitude seen; silence is left as it is).
    TPeakData Finish(int lengthMs);

    int SamplesPerPeak() const { return FSamplesPerPeak; }
    qint64 BlockBytes() const { return FBlockBytes; }
    // Peaks completed so far (the short last block counts only after Finish).
    int PeakCount() const { return int(FPeaks.size()); }
    // Those peaks as scanned, before normalisation.
    const std::vector<TPeak>& Peaks() const { return FPeaks; }
    int SampleRate() const { return FSampleRate; }
    int Channels() const { return FChannels; }
    // Number of peaks a data chunk of `dataBytes` gives.
    qint64 PeakCountFor(qint64 dataBytes) const;

private:
    enum TKind { kU8, kS16, kS24, kS32, kF32, kF64 };

    void AddBlocks(const char* data, qint64 blocks);
    // Folds whole samples of the current block; emits it when complete.
    void AddToBlock(const char* data, qint64 bytes);
    void StartBlock();
    void EmitBlock();
    TPeak BlockPeak() const;

    int FSampleRate;
    int FChannels;
    int FBitsPerSample;
    int FBytesPerSample;
    TKind FKind;
    int FSamplesPerPeak;
    qint64 FBlockBytes;
    // The block begun in an earlier AddPcm, as running extremes in the
    // source's own units (no block buffer: a header may ask for huge blocks).
    qint64 FBlockFill = 0;
    int FBlockHi = 0, FBlockLo = 0;       // integers
    double FBlockHiF = 0, FBlockLoF = 0;  // floats
    char FSampleTail[8] = {};             // a sample split between pieces
    int FTailBytes = 0;
    std::vector<TPeak> FPeaks;
    int FOverallMax = INT32_MIN; // over every sample scanned, full scale +-32768
    int FOverallMin = INT32_MAX;
};

// Multiplies every value by `gain` (rounded halves to even, limited to
// -32768..32767) and returns true, unless the gain is 1.1 or less: quiet
// material is not amplified by less than 10 %. A gain of exactly -1 means
// 32768 / M with M the largest of every maximum and every negated minimum;
// silence (M = 0) returns false.
bool NormalizePeaks(TPeakData& peaks, double gain);

// The ".peak" file of a WAV: its name with the extension replaced.
QString PeakFileNameFor(const QString& wavFileName);

// The file's bytes: 32-byte little-endian header ("PeakFile", version 256,
// length ms, rate, channels (16), bits (16), SamplesPerPeak, N), then N x
// (max, min) as signed 16-bit.
QByteArray SerializePeakFile(const TPeakData& peaks);
// Written under a temporary name and renamed on success; throws TFileError.
// `trailer` follows the peaks (readers of the format stop at N peaks).
void SavePeakFile(const QString& fileName, const TPeakData& peaks, const QByteArray& trailer = {});

// Parses a peak file. The magic and version are not checked. Throws
// TStreamReadError when the file is 32 bytes or shorter, when its header is
// unusable (rate, channels or SamplesPerPeak 0 or negative, N negative or
// above what the length implies) or when it holds fewer peaks than N says.
// Peaks that end before the length (a file made from a truncated capture)
// are followed by flat peaks up to the length, so that nothing is drawn
// there; when that would take more than a day of peaks, the length is cut
// to the peaks instead.
TPeakData ParsePeakFile(const QByteArray& bytes);
// Throws TFileError when the file cannot be read, else as ParsePeakFile.
TPeakData LoadPeakFile(const QString& fileName);

// Progress of a peak scan: Start (0), Progress (percent, reported when it
// changes) and Stop (0), which is raised on every exit path.
enum TPeakFileCreationEventType { pfcevtStart, pfcevtProgress, pfcevtStop };
using TPeakFileCreationEvent = std::function<void(TPeakFileCreationEventType type, int param)>;

// Scans an open WAV from its first sample byte, reading at most the data
// chunk. Throws TOrvError for a rate below 100 Hz and TFileError when the
// file cannot be read to the end of its data chunk (deleted, I/O error).
TPeakData CreatePeaks(TWAVFile& wav, const TPeakFileCreationEvent& onProgress = {});

// The one-peak shift at a cursor position (ms) over the audio's length:
// k = trunc(cursor / length x N). Forward inserts a zero peak at k and drops
// the last; backward removes peak k and zeroes the last two. Nothing changes
// when the cursor or length is 0, there are no peaks, or k >= N. Returns
// whether the peaks changed.
bool ShiftWaveform(TPeakData& peaks, int cursorMs, int lengthMs, bool forward);

} // namespace orv
