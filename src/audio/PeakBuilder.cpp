#include "audio/PeakBuilder.h"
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

constexpr int PeakFileHeaderSize = 32;
constexpr int PeakFileVersion = 256;

// The scan loops are written so that the compiler vectorises them: plain
// min/max reductions over a contiguous block, loads through memcpy because
// the block need not be aligned.
inline TPeak ScanBlock8(const unsigned char* p, qint64 n, int& overallMax, int& overallMin)
{
    unsigned char hi = 0, lo = 255;
    for (qint64 i = 0; i < n; ++i) {
        hi = std::max(hi, p[i]);
        lo = std::min(lo, p[i]);
    }
    TPeak peak{int16_t(int(hi) * 256 - 32768), int16_t(int(lo) * 256 - 32768)};
    overallMax = std::max<int>(overallMax, peak.Max);
    overallMin = std::min<int>(overallMin, peak.Min);
    return peak;
}

inline TPeak ScanBlock16(const char* p, qint64 n, int& overallMax, int& overallMin)
{
    int16_t hi = std::numeric_limits<int16_t>::min(), lo = std::numeric_limits<int16_t>::max();
    for (qint64 i = 0; i < n; ++i) {
        int16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
    overallMax = std::max<int>(overallMax, hi);
    overallMin = std::min<int>(overallMin, lo);
    return TPeak{hi, lo};
}

inline int16_t FloatToPeak(float v)
{
    const int64_t r = RoundHalfEven(double(v) * 32767.0);
    return int16_t(std::clamp<int64_t>(r, -32768, 32767));
}

inline TPeak ScanBlockFloat(const char* p, qint64 n, int& overallMax, int& overallMin)
{
    float hi = -1.0f, lo = 1.0f;
    for (qint64 i = 0; i < n; ++i) {
        float v;
        std::memcpy(&v, p + 4 * i, 4);
        // NaN and infinities would make the comparisons meaningless.
        v = std::fabs(v) <= std::numeric_limits<float>::max() ? v : 0.0f;
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
    TPeak peak{FloatToPeak(hi), FloatToPeak(lo)};
    overallMax = std::max<int>(overallMax, peak.Max);
    overallMin = std::min<int>(overallMin, peak.Min);
    return peak;
}

void PutLE(char*& p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        *p++ = char((v >> (8 * i)) & 0xFF);
}

uint32_t GetLE(const char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(uint8_t(p[i])) << (8 * i);
    return v;
}

} // namespace

TPeakBuilder::TPeakBuilder(int sampleRate, int channels, int bitsPerSample)
    : FSampleRate(sampleRate), FChannels(channels), FBitsPerSample(bitsPerSample),
      FBytesPerSample(bitsPerSample / 8), FSamplesPerPeak(sampleRate / 100)
{
    if (sampleRate < MinPeakSampleRate)
        throw TOrvError(QStringLiteral("Sample rate below 100 Hz is not supported (%1 Hz)").arg(sampleRate));
    if (channels <= 0)
        throw TOrvError(QStringLiteral("The audio has no channel"));
    if (bitsPerSample < 8)
        throw TOrvError(QStringLiteral("%1 bits per sample are not supported").arg(bitsPerSample));
    FBlockBytes = qint64(FSamplesPerPeak) * FChannels * FBytesPerSample;
    FPartial.reserve(size_t(FBlockBytes));
}

qint64 TPeakBuilder::PeakCountFor(qint64 dataBytes) const
{
    const qint64 samples = dataBytes / FBytesPerSample;
    const qint64 perBlock = qint64(FSamplesPerPeak) * FChannels;
    return (samples + perBlock - 1) / perBlock;
}

void TPeakBuilder::AddBlocks(const char* data, qint64 blocks)
{
    const qint64 n = FBlockBytes / FBytesPerSample;
    const size_t first = FPeaks.size();
    FPeaks.resize(first + size_t(blocks));
    TPeak* out = FPeaks.data() + first;
    int hi = FOverallMax, lo = FOverallMin;
    switch (FBitsPerSample) {
    case 8:
        for (qint64 b = 0; b < blocks; ++b)
            out[b] = ScanBlock8(reinterpret_cast<const unsigned char*>(data + b * FBlockBytes), n, hi, lo);
        break;
    case 16:
        for (qint64 b = 0; b < blocks; ++b)
            out[b] = ScanBlock16(data + b * FBlockBytes, n, hi, lo);
        break;
    case 32:
        for (qint64 b = 0; b < blocks; ++b)
            out[b] = ScanBlockFloat(data + b * FBlockBytes, n, hi, lo);
        break;
    default: // other widths: a flat line of the right length
        hi = std::max(hi, 0);
        lo = std::min(lo, 0);
        break;
    }
    FOverallMax = hi;
    FOverallMin = lo;
}

void TPeakBuilder::AddPcm(const char* data, qint64 bytes)
{
    if (bytes <= 0)
        return;
    FTotalBytes += bytes;
    if (!FPartial.empty()) {
        const qint64 take = std::min<qint64>(bytes, FBlockBytes - qint64(FPartial.size()));
        FPartial.insert(FPartial.end(), data, data + take);
        data += take;
        bytes -= take;
        if (qint64(FPartial.size()) < FBlockBytes)
            return;
        AddBlocks(FPartial.data(), 1);
        FPartial.clear();
    }
    const qint64 blocks = bytes / FBlockBytes;
    if (blocks > 0)
        AddBlocks(data, blocks);
    data += blocks * FBlockBytes;
    bytes -= blocks * FBlockBytes;
    FPartial.assign(data, data + bytes);
}

TPeakData TPeakBuilder::Finish(int lengthMs)
{
    const qint64 wholeSampleBytes = (qint64(FPartial.size()) / FBytesPerSample) * FBytesPerSample;
    if (wholeSampleBytes > 0) {
        // The missing tail of the short last block counts as zero bytes.
        std::vector<char> block(size_t(FBlockBytes), 0);
        std::memcpy(block.data(), FPartial.data(), size_t(wholeSampleBytes));
        AddBlocks(block.data(), 1);
    }
    FPartial.clear();

    TPeakData data;
    data.LengthMs = lengthMs;
    data.SampleRate = FSampleRate;
    data.Channels = FChannels;
    data.BitsPerSample = FBitsPerSample;
    data.SamplesPerPeak = FSamplesPerPeak;
    data.Peaks = std::move(FPeaks);
    FPeaks.clear();
    if (!data.Peaks.empty()) {
        const int m = std::max(std::abs(FOverallMax), std::abs(FOverallMin));
        if (m > 0)
            NormalizePeaks(data, 32768.0 / m);
    }
    FOverallMax = INT32_MIN;
    FOverallMin = INT32_MAX;
    FTotalBytes = 0;
    return data;
}

bool NormalizePeaks(TPeakData& peaks, double gain)
{
    if (gain == -1.0) {
        int m = 0;
        for (const TPeak& p : peaks.Peaks)
            m = std::max({m, int(p.Max), -int(p.Min)});
        if (m == 0)
            return false;
        gain = 32768.0 / m;
    }
    // Also refuses NaN.
    if (!(gain > 1.1))
        return false;
    auto scale = [gain](int16_t v) {
        return int16_t(std::clamp<int64_t>(RoundHalfEven(gain * v), -32768, 32767));
    };
    for (TPeak& p : peaks.Peaks) {
        p.Max = scale(p.Max);
        p.Min = scale(p.Min);
    }
    return true;
}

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

void SavePeakFile(const QString& fileName, const TPeakData& peaks)
{
    WriteFileAtomically(fileName, SerializePeakFile(peaks));
}

namespace {

// Validates the 32-byte header against the size of the whole file and
// returns the header fields with an empty peak array; n is the peak count.
TPeakData ParsePeakHeader(const char* p, qint64 fileSize, int32_t& n)
{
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
    const double implied = double(data.LengthMs) / 1000.0 * data.SampleRate / data.SamplesPerPeak + 2.0;
    if (double(n) > implied)
        throw TStreamReadError(QStringLiteral("The peak file holds more peaks than its length allows"));
    if (qint64(n) * 4 > fileSize - PeakFileHeaderSize)
        throw TStreamReadError(QStringLiteral("The peak file is truncated"));
    return data;
}

void ParsePeaks(const char* q, int32_t n, TPeakData& data)
{
    data.Peaks.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i, q += 4) {
        data.Peaks[size_t(i)].Max = int16_t(GetLE(q, 2));
        data.Peaks[size_t(i)].Min = int16_t(GetLE(q + 2, 2));
    }
}

} // namespace

TPeakData ParsePeakFile(const QByteArray& bytes)
{
    int32_t n = 0;
    TPeakData data = ParsePeakHeader(bytes.constData(), bytes.size(), n);
    ParsePeaks(bytes.constData() + PeakFileHeaderSize, n, data);
    return data;
}

TPeakData LoadPeakFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TFileError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    const qint64 size = file.size();
    char header[PeakFileHeaderSize] = {};
    if (size > PeakFileHeaderSize && file.read(header, PeakFileHeaderSize) != PeakFileHeaderSize)
        throw TFileError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    int32_t n = 0;
    TPeakData data = ParsePeakHeader(header, size, n);
    const QByteArray body = file.read(qint64(n) * 4);
    if (body.size() != qint64(n) * 4)
        throw TFileError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    ParsePeaks(body.constData(), n, data);
    return data;
}

bool ShiftWaveform(TPeakData& peaks, int cursorMs, int lengthMs, bool forward)
{
    const qint64 n = qint64(peaks.Peaks.size());
    if (cursorMs <= 0 || lengthMs <= 0 || n == 0)
        return false;
    const qint64 k = qint64(cursorMs) * n / lengthMs;
    if (k >= n)
        return false;
    auto& v = peaks.Peaks;
    if (forward) {
        v.insert(v.begin() + k, TPeak{});
        v.pop_back();
    } else {
        v.erase(v.begin() + k);
        v.push_back(TPeak{});
        if (n > 1)
            v[size_t(n - 2)] = TPeak{};
    }
    return true;
}

} // namespace orv
