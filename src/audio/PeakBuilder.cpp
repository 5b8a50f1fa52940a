/*
 * Reduces PCM to peaks, one pair of 16-bit extremes for about every 10 ms with all channels taken
 * together, and stores them in small binary files. AddPcm accepts chunks cut at any byte: it sends
 * whole blocks to AddBlocks and pieces of blocks through AddToBlock and EmitBlock, and both routes
 * update the same overall extremes. Finish closes a short last block, normalises by those extremes
 * and resets the builder. On the file side, ParsePeakFile and LoadPeakFile share one header check
 * and one repair of missing peaks, and must agree with SerializePeakFile on the layout.
 */
#include "audio/PeakBuilder.h"
#include "model/Paths.h"
#include "model/AtomicFile.h"
#include "model/Errors.h"
#include "model/Rounding.h"
#include <QFile>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

static_assert(std::endian::native == std::endian::little, "PCM is scanned in place as little-endian");

namespace orv {

namespace {

// Eight bytes of signature, the version at 8, the length at 12, the rate at 16, channels at 20,
// bits at 22, samples per peak at 24 and the peak count at 28, which ends at 32.
constexpr int PeakFileHeaderSize = 32;
constexpr int PeakFileVersion = 256;

// The scan loops are written so that the compiler vectorises them: plain
// min/max reductions over a contiguous run, loads through memcpy because the
// data need not be aligned. Each folds n samples into hi/lo.
inline void Scan8(const unsigned char* p, qint64 n, int& hi, int& lo)
{
    // hi and lo must already lie within the sample type's range, as the starting values in
    // StartBlock and AddBlocks do; this narrowing would change anything else. The same holds for
    // Scan16.
    unsigned char h = uint8_t(hi), l = uint8_t(lo);
    for (qint64 i = 0; i < n; ++i) {
        h = std::max(h, p[i]);
        l = std::min(l, p[i]);
    }
    hi = h;
    lo = l;
}

inline void Scan16(const char* p, qint64 n, int& hi, int& lo)
{
    int16_t h = int16_t(hi), l = int16_t(lo);
    for (qint64 i = 0; i < n; ++i) {
        int16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        h = std::max(h, v);
        l = std::min(l, v);
    }
    hi = h;
    lo = l;
}

// The bytes FF FF FF become the word FFFFFF00, and the shift by 8 gives -1. The bytes 00 00 80
// give -8388608, the lowest 24-bit value.
inline void Scan24(const char* p, qint64 n, int& hi, int& lo)
{
    const auto* q = reinterpret_cast<const unsigned char*>(p);
    int32_t h = hi, l = lo;
    for (qint64 i = 0; i < n; ++i, q += 3) {
        // The three bytes in the top of a 32-bit word, shifted back with
        // their sign.
        const int32_t v = int32_t(uint32_t(q[0]) << 8 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 24) >> 8;
        h = std::max(h, v);
        l = std::min(l, v);
    }
    hi = h;
    lo = l;
}

inline void Scan32(const char* p, qint64 n, int& hi, int& lo)
{
    int32_t h = hi, l = lo;
    for (qint64 i = 0; i < n; ++i) {
        int32_t v;
        std::memcpy(&v, p + 4 * i, 4);
        h = std::max(h, v);
        l = std::min(l, v);
    }
    hi = h;
    lo = l;
}

// A sample that is not finite counts as 0 and still takes part, so a block of nothing but NaN ends
// with both extremes at 0. Going through double and back loses nothing for float samples.
template <typename F>
inline void ScanFloat(const char* p, qint64 n, double& hi, double& lo)
{
    F h = F(hi), l = F(lo);
    for (qint64 i = 0; i < n; ++i) {
        F v;
        std::memcpy(&v, p + sizeof(F) * size_t(i), sizeof(F));
        // NaN and infinities would make the comparisons meaningless.
        v = std::fabs(v) <= std::numeric_limits<F>::max() ? v : F(0);
        h = std::max(h, v);
        l = std::min(l, v);
    }
    hi = h;
    lo = l;
}

// 1.0 gives 32767 and -1.0 gives -32767. A sample of -1.5 rounds to a value below the 16-bit range
// and is limited to -32768.
inline int16_t FloatToPeak(double v)
{
    // Limited first: a huge sample would not fit the rounding's integer.
    const int64_t r = RoundHalfEven(std::clamp(v, -2.0, 2.0) * 32767.0);
    return int16_t(std::clamp<int64_t>(r, -32768, 32767));
}

// Moves the caller's pointer past the bytes written, so consecutive calls lay out consecutive
// fields.
void PutLE(char*& p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        *p++ = char((v >> (8 * i)) & 0xFF);
}

// Goes through uint8_t because a plain char may be signed: a byte of 80 hex would otherwise spread
// its sign over the higher bits. Unlike PutLE, it leaves the pointer where it was.
uint32_t GetLE(const char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(uint8_t(p[i])) << (8 * i);
    return v;
}

} // namespace

// The rate is divided as an integer: 44100 Hz gives 441 samples per peak, while 11025 Hz gives
// 110, so a peak there covers slightly less than 10 ms. Readers should use SamplesPerPeak rather
// than assume 100 peaks a second.
TPeakBuilder::TPeakBuilder(int sampleRate, int channels, int bitsPerSample, TSampleCoding coding)
    : FSampleRate(sampleRate), FChannels(channels), FBitsPerSample(bitsPerSample),
      FBytesPerSample((bitsPerSample + 7) / 8), FKind(kS16), FSamplesPerPeak(sampleRate / 100)
{
    // Under 100 Hz the samples per peak would be 0, and the block size that PeakCountFor and
    // AddPcm divide by would be 0 as well.
    if (sampleRate < MinPeakSampleRate)
        throw TOrvError(QStringLiteral("Sample rate below 100 Hz is not supported (%1 Hz)").arg(sampleRate));
    if (channels <= 0)
        throw TOrvError(QStringLiteral("The audio has no channel"));
    if (coding == TSampleCoding::Float) {
        if (bitsPerSample != 32 && bitsPerSample != 64)
            throw TOrvError(QStringLiteral("%1-bit float samples are not supported").arg(bitsPerSample));
        FKind = bitsPerSample == 32 ? kF32 : kF64;
    } else {
        if (bitsPerSample < 8 || bitsPerSample > 32)
            throw TOrvError(QStringLiteral("%1-bit integer samples are not supported").arg(bitsPerSample));
        // Indexed by the bytes a sample takes, so odd depths are scanned at the next whole width:
        // 12 bits take 2 bytes and use kS16, 20 bits take 3 and use kS24. The range check above
        // keeps the index within 0 to 3.
        static constexpr TKind byWidth[] = {kU8, kS16, kS24, kS32};
        FKind = byWidth[FBytesPerSample - 1];
    }
    // At most 2^31 x 65535 x 8 bytes: fits in 64 bits.
    FBlockBytes = qint64(FSamplesPerPeak) * FChannels * FBytesPerSample;
}

// Rounds up because Finish also emits a short last block; bytes short of a whole sample are not
// counted. For 16-bit stereo at 44100 Hz a block is 882 values, so 3528 bytes (1764 values) make 2
// peaks and 3530 bytes make 3.
qint64 TPeakBuilder::PeakCountFor(qint64 dataBytes) const
{
    const qint64 samples = dataBytes / FBytesPerSample;
    const qint64 perBlock = qint64(FSamplesPerPeak) * FChannels;
    return (samples + perBlock - 1) / perBlock;
}

// Run by AddToBlock when the first samples of a block arrive. Only the pair of extremes that FKind
// uses is set.
void TPeakBuilder::StartBlock()
{
    // Below (above) every value, so the first sample sets them; floats
    // start at -1.0 and 1.0.
    switch (FKind) {
    case kU8: FBlockHi = 0; FBlockLo = 255; break;
    case kS16: FBlockHi = INT16_MIN; FBlockLo = INT16_MAX; break;
    case kS24: FBlockHi = -(1 << 23); FBlockLo = (1 << 23) - 1; break;
    case kS32: FBlockHi = INT32_MIN; FBlockLo = INT32_MAX; break;
    // Samples may exceed this range. A block wholly above 1.0 keeps its low at 1.0, which
    // FloatToPeak turns into 32767, the same value it gives for anything louder.
    case kF32:
    case kF64: FBlockHiF = -1.0; FBlockLoF = 1.0; break;
    }
}

// Integer kinds keep their top 16 bits; unsigned 8-bit values are moved so that 128 becomes 0, 0
// becomes -32768 and 255 becomes 32512. AddBlocks repeats these formulas, so a change has to be
// made in both, or the peaks would depend on how the input was cut into chunks.
TPeak TPeakBuilder::BlockPeak() const
{
    switch (FKind) {
    case kU8: return TPeak{int16_t(FBlockHi * 256 - 32768), int16_t(FBlockLo * 256 - 32768)};
    case kS16: return TPeak{int16_t(FBlockHi), int16_t(FBlockLo)};
    case kS24: return TPeak{int16_t(FBlockHi >> 8), int16_t(FBlockLo >> 8)};
    case kS32: return TPeak{int16_t(FBlockHi >> 16), int16_t(FBlockLo >> 16)};
    case kF32:
    case kF64: return TPeak{FloatToPeak(FBlockHiF), FloatToPeak(FBlockLoF)};
    }
    return TPeak{};
}

// Folds n samples at p into the current block's extremes.
#define ORV_SCAN_BLOCK(p, n)                                                                   \
    switch (FKind) {                                                                           \
    case kU8: Scan8(reinterpret_cast<const unsigned char*>(p), n, FBlockHi, FBlockLo); break; \
    case kS16: Scan16(p, n, FBlockHi, FBlockLo); break;                                        \
    case kS24: Scan24(p, n, FBlockHi, FBlockLo); break;                                        \
    case kS32: Scan32(p, n, FBlockHi, FBlockLo); break;                                        \
    case kF32: ScanFloat<float>(p, n, FBlockHiF, FBlockLoF); break;                            \
    case kF64: ScanFloat<double>(p, n, FBlockHiF, FBlockLoF); break;                           \
    }

// Needs a block boundary (FBlockFill is 0) and exactly `blocks` whole blocks at `data`. It leaves
// the open block's fields alone and writes straight into the newly added end of FPeaks.
void TPeakBuilder::AddBlocks(const char* data, qint64 blocks)
{
    const qint64 n = FBlockBytes / FBytesPerSample;
    const qint64 step = FBlockBytes;
    const size_t first = FPeaks.size();
    FPeaks.resize(first + size_t(blocks));
    TPeak* out = FPeaks.data() + first;
    int overallHi = FOverallMax, overallLo = FOverallMin;
    // One loop per sample kind, its extremes in locals, so that the scan of
    // each block is inlined and vectorised.
    auto run = [&](auto peakOf) {
        for (qint64 b = 0; b < blocks; ++b) {
            const TPeak peak = peakOf(data + b * step);
            out[b] = peak;
            overallHi = std::max<int>(overallHi, peak.Max);
            overallLo = std::min<int>(overallLo, peak.Min);
        }
    };
    switch (FKind) {
    case kU8:
        run([n](const char* p) {
            int hi = 0, lo = 255;
            Scan8(reinterpret_cast<const unsigned char*>(p), n, hi, lo);
            return TPeak{int16_t(hi * 256 - 32768), int16_t(lo * 256 - 32768)};
        });
        break;
    case kS16:
        run([n](const char* p) {
            int hi = INT16_MIN, lo = INT16_MAX;
            Scan16(p, n, hi, lo);
            return TPeak{int16_t(hi), int16_t(lo)};
        });
        break;
    case kS24:
        run([n](const char* p) {
            int hi = -(1 << 23), lo = (1 << 23) - 1;
            Scan24(p, n, hi, lo);
            return TPeak{int16_t(hi >> 8), int16_t(lo >> 8)};
        });
        break;
    case kS32:
        run([n](const char* p) {
            int hi = INT32_MIN, lo = INT32_MAX;
            Scan32(p, n, hi, lo);
            return TPeak{int16_t(hi >> 16), int16_t(lo >> 16)};
        });
        break;
    case kF32:
    case kF64:
        run([n, f32 = FKind == kF32](const char* p) {
            double hi = -1.0, lo = 1.0;
            if (f32)
                ScanFloat<float>(p, n, hi, lo);
            else
                ScanFloat<double>(p, n, hi, lo);
            return TPeak{FloatToPeak(hi), FloatToPeak(lo)};
        });
        break;
    }
    // Written back once after the loop; the starting values came from the fields, so extremes of
    // earlier calls are kept.
    FOverallMax = overallHi;
    FOverallMin = overallLo;
}

// `bytes` must be a whole number of samples and no more than the block still lacks. Past that
// point FBlockFill would miss the equality test below and the block would not be emitted.
void TPeakBuilder::AddToBlock(const char* data, qint64 bytes)
{
    if (FBlockFill == 0)
        StartBlock();
    const qint64 n = bytes / FBytesPerSample;
    ORV_SCAN_BLOCK(data, n)
    FBlockFill += bytes;
    if (FBlockFill == FBlockBytes)
        EmitBlock();
}

#undef ORV_SCAN_BLOCK

// Setting the fill to 0 is what makes the next AddToBlock call StartBlock.
void TPeakBuilder::EmitBlock()
{
    const TPeak peak = BlockPeak();
    FPeaks.push_back(peak);
    FOverallMax = std::max<int>(FOverallMax, peak.Max);
    FOverallMin = std::min<int>(FOverallMin, peak.Min);
    FBlockFill = 0;
}

// With blocks of 1764 bytes (16-bit stereo at 44100 Hz), a first chunk of 5001 bytes gives 2 peaks
// from 3528 bytes, puts 1472 bytes into an open block and keeps 1 byte as the tail. A following
// chunk of 1000 bytes first completes that sample, then fills the block with 290 bytes, and leaves
// 708 in a new block and 1 in the tail.
void TPeakBuilder::AddPcm(const char* data, qint64 bytes)
{
    if (bytes <= 0)
        return;
    // Completes a sample that was split between two chunks. A very short chunk may still not be
    // enough, and then only the tail grows.
    if (FTailBytes > 0) {
        const int take = int(std::min<qint64>(bytes, FBytesPerSample - FTailBytes));
        std::memcpy(FSampleTail + FTailBytes, data, size_t(take));
        FTailBytes += take;
        data += take;
        bytes -= take;
        if (FTailBytes < FBytesPerSample)
            return;
        FTailBytes = 0;
        AddToBlock(FSampleTail, FBytesPerSample);
    }
    // Fills up the open block first, as AddBlocks may only start at a boundary. If the completed
    // sample above has just closed the block, this step is skipped.
    if (FBlockFill > 0) {
        const qint64 wholeSamples = bytes / FBytesPerSample * FBytesPerSample;
        const qint64 take = std::min(FBlockBytes - FBlockFill, wholeSamples);
        if (take > 0)
            AddToBlock(data, take);
        data += take;
        bytes -= take;
    }
    // False only when the chunk ran out of whole samples before the open block was full. Either
    // way less than one sample remains afterwards, which is what lets the rest fit in FSampleTail.
    if (FBlockFill == 0) {
        const qint64 blocks = bytes / FBlockBytes;
        if (blocks > 0)
            AddBlocks(data, blocks);
        data += blocks * FBlockBytes;
        bytes -= blocks * FBlockBytes;
        const qint64 wholeSamples = bytes / FBytesPerSample * FBytesPerSample;
        if (wholeSamples > 0)
            AddToBlock(data, wholeSamples);
        data += wholeSamples;
        bytes -= wholeSamples;
    }
    // Less than one sample is left.
    std::memcpy(FSampleTail, data, size_t(bytes));
    FTailBytes = int(bytes);
}

TPeakData TPeakBuilder::Finish(int lengthMs)
{
    if (FBlockFill > 0) {
        // The missing tail of the short last block counts as zero bytes.
        FBlockHi = std::max(FBlockHi, 0);
        FBlockLo = std::min(FBlockLo, 0);
        // BlockPeak reads just one of the two pairs, so widening the other as well has no effect
        // and saves a switch on the kind.
        FBlockHiF = std::max(FBlockHiF, 0.0);
        FBlockLoF = std::min(FBlockLoF, 0.0);
        EmitBlock();
    }
    // An incomplete last sample is dropped, in line with PeakCountFor.
    FTailBytes = 0;

    TPeakData data;
    data.LengthMs = lengthMs;
    data.SampleRate = FSampleRate;
    data.Channels = FChannels;
    data.BitsPerSample = FBitsPerSample;
    data.SamplesPerPeak = FSamplesPerPeak;
    data.Peaks = std::move(FPeaks);
    // A moved-from vector has no promised content, so it is cleared to let the builder start over.
    FPeaks.clear();
    if (!data.Peaks.empty()) {
        // The extremes were tracked along the way, so the peaks need not be scanned again. An m of
        // 16384 gives a gain of 2.0, while 30000 gives about 1.09, which NormalizePeaks turns
        // down. For silence m is 0 and the division is skipped.
        const int64_t m = std::max(std::abs(int64_t(FOverallMax)), std::abs(int64_t(FOverallMin)));
        if (m > 0)
            NormalizePeaks(data, 32768.0 / double(m));
    }
    // Both lie outside the range of a peak, so the first peak of the next run replaces them.
    FOverallMax = INT32_MIN;
    FOverallMin = INT32_MAX;
    return data;
}

// A gain of exactly -1.0 asks for the gain to be worked out from the peaks. Returns true only if
// the peaks were rescaled; silent or empty peaks, or a gain of 1.1 or less, leave them untouched.
bool NormalizePeaks(TPeakData& peaks, double gain)
{
    if (gain == -1.0) {
        int m = 0;
        // Compared as int because the negation of -32768 does not fit in 16 bits.
        for (const TPeak& p : peaks.Peaks)
            m = std::max({m, int(p.Max), -int(p.Min)});
        if (m == 0)
            return false;
        gain = 32768.0 / m;
    }
    // Also refuses NaN.
    if (!(gain > 1.1))
        return false;
    // Limited before the cast, or a full-scale positive peak would wrap round: 16384 at a gain of
    // 2.0 is 32768 and becomes 32767.
    auto scale = [gain](int16_t v) {
        return int16_t(std::clamp<int64_t>(RoundHalfEven(gain * v), -32768, 32767));
    };
    for (TPeak& p : peaks.Peaks) {
        p.Max = scale(p.Max);
        p.Min = scale(p.Min);
    }
    return true;
}

// Only a dot after the last slash starts an extension: "/a/take.wav" becomes "/a/take.peak", but
// "/a.b/take" becomes "/a.b/take.peak".
QString PeakFileNameFor(const QString& wavFileName)
{
    const qsizetype slash = wavFileName.lastIndexOf(u'/');
    const qsizetype dot = wavFileName.lastIndexOf(u'.');
    if (dot > slash && dot >= 0)
        return wavFileName.left(dot) + QStringLiteral(".peak");
    return wavFileName + QStringLiteral(".peak");
}

QByteArray SerializePeakFile(const TPeakData& peaks)
{
    const qint64 n = qint64(peaks.Peaks.size());
    // The array is not initialised, so the writes below must cover all of it: 32 header bytes and
    // 4 for each peak. Their order fixes the offsets that ParsePeakHeader reads.
    QByteArray bytes(PeakFileHeaderSize + 4 * n, Qt::Uninitialized);
    char* p = bytes.data();
    std::memcpy(p, "PeakFile", 8);
    p += 8;
    PutLE(p, PeakFileVersion, 4);
    PutLE(p, uint32_t(peaks.LengthMs), 4);
    PutLE(p, uint32_t(peaks.SampleRate), 4);
    PutLE(p, uint32_t(peaks.Channels), 2);
    PutLE(p, uint32_t(peaks.BitsPerSample), 2);
    PutLE(p, uint32_t(peaks.SamplesPerPeak), 4);
    PutLE(p, uint32_t(n), 4);
    for (const TPeak& peak : peaks.Peaks) {
        PutLE(p, uint16_t(peak.Max), 2);
        PutLE(p, uint16_t(peak.Min), 2);
    }
    return bytes;
}

// The trailer goes after the last peak. Readers take the number of peaks from the header, so they
// pass over it.
void SavePeakFile(const QString& fileName, const TPeakData& peaks, const QByteArray& trailer)
{
    WriteFileAtomically(fileName, SerializePeakFile(peaks) + trailer);
}

namespace {

// Validates the 32-byte header against the size of the whole file and
// returns the header fields with an empty peak array; n is the peak count.
TPeakData ParsePeakHeader(const char* p, qint64 fileSize, int32_t& n)
{
    // Comes before any access to p, since the buffer may be shorter than a header. A file holding
    // just the header is refused as well.
    if (fileSize <= PeakFileHeaderSize)
        throw TStreamReadError(QStringLiteral("The peak file has no peaks"));
    TPeakData data;
    data.LengthMs = int32_t(GetLE(p + 12, 4));
    data.SampleRate = int32_t(GetLE(p + 16, 4));
    data.Channels = int(GetLE(p + 20, 2));
    data.BitsPerSample = int(GetLE(p + 22, 2));
    data.SamplesPerPeak = int32_t(GetLE(p + 24, 4));
    n = int32_t(GetLE(p + 28, 4));
    if (data.SampleRate <= 0 || data.Channels <= 0 || data.SamplesPerPeak <= 0 || n < 0)
        throw TStreamReadError(QStringLiteral("The peak file's header is unusable"));
    // The 2 extra peaks leave room for rounding: 1000 ms at 44100 Hz with 441 samples per peak
    // allows up to 102. Computed in double, as the product could overflow an int.
    const double implied = double(data.LengthMs) / 1000.0 * data.SampleRate / data.SamplesPerPeak + 2.0;
    if (double(n) > implied)
        throw TStreamReadError(QStringLiteral("The peak file holds more peaks than its length allows"));
    // Bounds the memory reserved for the peaks by the real size of the file. More bytes than
    // needed are accepted, because a trailer may follow.
    if (qint64(n) * 4 > fileSize - PeakFileHeaderSize)
        throw TStreamReadError(QStringLiteral("The peak file is truncated"));
    return data;
}

// The caller must have made sure that q holds 4 * n bytes. Max comes before Min, as
// SerializePeakFile writes them.
void ParsePeaks(const char* q, int32_t n, TPeakData& data)
{
    data.Peaks.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i, q += 4) {
        data.Peaks[size_t(i)].Max = int16_t(GetLE(q, 2));
        data.Peaks[size_t(i)].Min = int16_t(GetLE(q + 2, 2));
    }
}

// A file whose peaks end before its length (made from a truncated capture)
// would show its last peak over the rest: the missing span gets flat peaks,
// or, when that would be more than a day of them (a header no audio backs),
// the length is cut to the peaks.
void FillMissingSpan(TPeakData& data)
{
    constexpr int64_t MaxFlatPeaks = int64_t(100) * 3600 * 24;
    const int64_t n = int64_t(data.Peaks.size());
    const int64_t perPeak = int64_t(1000) * data.SamplesPerPeak;
    // Rounded up: 10000 ms at 44100 Hz with 441 samples per peak expects 1000 peaks. If the file
    // holds 600, the other 400 are added below.
    const int64_t expected = data.LengthMs > 0 ? (int64_t(data.LengthMs) * data.SampleRate + perPeak - 1) / perPeak : 0;
    // One missing peak is put down to rounding and left alone.
    if (expected <= n + 1)
        return;
    if (expected - n <= MaxFlatPeaks)
        data.Peaks.resize(size_t(expected));
    else
        data.LengthMs = SaturateToInt(RoundHalfEven(double(n) * perPeak / data.SampleRate));
}

} // namespace

// For a file already in memory. The header check throws before anything is read from an array that
// is too short, and ParsePeaks relies on its check of the peak count.
TPeakData ParsePeakFile(const QByteArray& bytes)
{
    int32_t n = 0;
    TPeakData data = ParsePeakHeader(bytes.constData(), bytes.size(), n);
    ParsePeaks(bytes.constData() + PeakFileHeaderSize, n, data);
    FillMissingSpan(data);
    return data;
}

// Reads the header and the peaks only, so a trailer stays unread. Throws TFileError when opening
// or reading fails and TStreamReadError when the content is unusable.
TPeakData LoadPeakFile(const QString& fileName)
{
    QFile file;
    if (const QString why = OpenFileForReading(file, fileName); !why.isEmpty())
        throw TFileError(QStringLiteral("Cannot open %1: %2").arg(fileName, why));
    const qint64 size = file.size();
    // Stays zeroed when the file is too short to read a header from; ParsePeakHeader then throws
    // because of the size without looking at it.
    char header[PeakFileHeaderSize] = {};
    if (size > PeakFileHeaderSize && file.read(header, PeakFileHeaderSize) != PeakFileHeaderSize)
        throw TFileError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    int32_t n = 0;
    TPeakData data = ParsePeakHeader(header, size, n);
    const QByteArray body = file.read(qint64(n) * 4);
    // The size was checked against the header, but the read can still fail or the file can have
    // shrunk since.
    if (body.size() != qint64(n) * 4)
        throw TFileError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    ParsePeaks(body.constData(), n, data);
    FillMissingSpan(data);
    return data;
}

// Moves the waveform from the cursor on by a single peak, later if `forward` and earlier
// otherwise. The number of peaks stays the same. Returns false, with nothing changed, for an empty
// waveform or a cursor outside it.
bool ShiftWaveform(TPeakData& peaks, int cursorMs, int lengthMs, bool forward)
{
    const qint64 n = qint64(peaks.Peaks.size());
    if (cursorMs <= 0 || lengthMs <= 0 || n == 0)
        return false;
    // The cursor's share of the length, applied to the peak count: 2500 ms of 10000 ms with 1000
    // peaks is index 250. The product is taken in 64 bits, as it can exceed an int.
    const qint64 k = qint64(cursorMs) * n / lengthMs;
    if (k >= n)
        return false;
    auto& v = peaks.Peaks;
    if (forward) {
        // The flat peak goes in at the cursor and the last peak falls off the end.
        v.insert(v.begin() + k, TPeak{});
        v.pop_back();
    } else {
        v.erase(v.begin() + k);
        v.push_back(TPeak{});
        // With a single peak there is no second last one, and n - 2 would be negative.
        if (n > 1)
            v[size_t(n - 2)] = TPeak{};
    }
    return true;
}

} // namespace orv
