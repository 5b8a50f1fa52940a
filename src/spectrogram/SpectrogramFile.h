#pragma once
// The ".spectrogram" cache file: the short-time spectrum of a source's audio,
// one column of rows per hop. docs/spectrogram-file.md describes the format.
//
// Everything read from a file is checked before use: the header's fields
// against their ranges, the column count against the file's size, every
// read against what the device returned. Plain data and functions; a reader
// belongs to one thread.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orv {

constexpr int SpectrogramHeaderBytes = 64;
constexpr uint32_t SpectrogramFileVersion = 2;
// Columns per column of the overview that follows the columns.
constexpr int SpectrogramOverviewFactor = 64;

// The identity of the source a cache was made from.
struct TSpectrogramSource {
    int64_t Size = -1;   // -1: the file cannot be read
    int64_t MTimeNs = 0; // modification time, ns since the epoch
    bool operator==(const TSpectrogramSource&) const = default;
};
// Size and modification time of a file as they are now.
TSpectrogramSource SpectrogramSourceOf(const QString& fileName);

struct TSpectrogramHeader {
    TSpectrogramSource Source;
    int SampleRate = 0;  // of the decoded audio
    int FftSize = 0;     // transform length, a power of two
    int HopSamples = 0;  // samples between column starts
    int Rows = 0;        // values per column, row 0 the lowest frequencies
    int Columns = 0;
    int LengthMs = 0;    // the audio's duration
    int RangeDb = 0;     // value 0 is -RangeDb dBFS or less, 255 is 0 dBFS
    int OverviewFactor = SpectrogramOverviewFactor; // columns per overview column

    // Overview column k holds, per row, the largest value of columns
    // [k x OverviewFactor, (k + 1) x OverviewFactor).
    int64_t OverviewColumns() const { return (int64_t(Columns) + OverviewFactor - 1) / OverviewFactor; }

    // Time of the start of column c, in ms.
    double ColumnMs(int64_t c) const { return double(c) * HopSamples * 1000.0 / SampleRate; }
    // Upper frequency of row r (exclusive), in Hz; rows split 0..rate/2 evenly.
    double RowTopHz(int r) const { return double(r + 1) * SampleRate / 2.0 / Rows; }
};

QByteArray SerializeSpectrogramHeader(const TSpectrogramHeader& header);
// The header from the first 64 bytes of a file of `fileSize` bytes. Throws
// TStreamReadError when the magic or version differ, a field is out of its
// range, or the file does not hold exactly the columns the header counts.
TSpectrogramHeader ParseSpectrogramHeader(QByteArrayView bytes, int64_t fileSize);

// Reads columns from an open cache (a file, or bytes in memory).
class TSpectrogramReader {
public:
    // Takes the device (open for reading); throws TStreamReadError as
    // ParseSpectrogramHeader, or when the header cannot be read.
    explicit TSpectrogramReader(std::unique_ptr<QIODevice> device);
    // Opens a file; throws TFileError when it cannot be opened, else as above.
    static std::unique_ptr<TSpectrogramReader> Open(const QString& fileName);

    const TSpectrogramHeader& Header() const { return FHeader; }
    // Columns [first, first + count) into out (count x Rows bytes); columns
    // outside the file are zero. Throws TStreamReadError when the device
    // returns less than the file held when it was opened.
    void ReadColumns(int64_t first, int count, uint8_t* out);
    // The same over the overview's columns.
    void ReadOverviewColumns(int64_t first, int count, uint8_t* out);

private:
    void Read(int64_t offset, int64_t columns, int64_t first, int count, uint8_t* out);
    std::unique_ptr<QIODevice> FDevice;
    TSpectrogramHeader FHeader;
};

// Where a source's cache lies: beside it as "<source>.spectrogram", or in
// the per-user cache folder ($XDG_CACHE_HOME/Orvelle/spectrograms/, default
// ~/.cache/Orvelle/spectrograms/) under a hash of the source's absolute name.
QString SpectrogramCacheBeside(const QString& source);
QString SpectrogramCacheInUserFolder(const QString& source);
// The cache to write: beside the source when that folder can be written,
// else the per-user one (its folder created, 0700); empty when neither can.
QString SpectrogramCacheForWriting(const QString& source);
// The first cache (beside, then per-user) whose header is valid and whose
// source stamp matches the source as it is now; empty when none.
QString FindValidSpectrogramCache(const QString& source);

} // namespace orv
