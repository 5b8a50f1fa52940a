#pragma once
// TWAVFile: a RIFF/WAVE file opened for reading. Validates the header
// ("RIFF", "WAVE", "fmt " directly followed by "data"; no chunk search),
// exposes the wave format and where the samples lie, reads sample bytes
// sequentially and cuts a time span out into a self-contained WAV file.
// It does not decode samples. One object is used by one thread at a time;
// any number of objects may read the same file on different threads. It
// shows nothing: a file whose RIFF size does not match its length opens and
// reports IsDamaged(), and UI callers show DamagedWarningText().
#include <QFile>
#include <QIODevice>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>

namespace orv {

// The 18-byte format record as it lies in the "fmt " chunk (little-endian).
struct TWaveFormat {
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    uint16_t ExtraSize = 0;

    static constexpr int Size = 18;
    QByteArray ToBytes() const;
    // Reads min(18, bytes.size()) bytes; missing fields stay 0.
    static TWaveFormat FromBytes(QByteArrayView bytes);
};

constexpr uint16_t WaveFormatPcm = 1;
constexpr uint16_t WaveFormatIeeeFloat = 3;
constexpr uint16_t WaveFormatExtensible = 0xFFFE;

// "Warning, <file> is damaged, loading may not work correctly."
QString DamagedWarningText(const QString& fileName);

class TWAVFile {
public:
    TWAVFile();
    ~TWAVFile();
    TWAVFile(const TWAVFile&) = delete;
    TWAVFile& operator=(const TWAVFile&) = delete;

    // Closes a previously open file first. False for a missing or unreadable
    // file, wrong tags, a truncated header, another chunk between "fmt " and
    // "data", and for formats that cannot be addressed: no channel, no sample
    // rate, no block align or fewer than 8 bits per sample. On success the
    // stream stands at the first sample byte.
    bool Open(const QString& fileName);
    void Close();
    bool IsOpen() const { return FOpen; }
    // RIFF size + 8 differs from the file's length (typical of truncated
    // captures); the file is open all the same.
    bool IsDamaged() const { return FDamaged; }
    const QString& FileName() const { return FFileName; }

    // Reads the next bytes of the file, not limited to the data chunk. A
    // short read at the end of the file leaves the rest of the buffer as it
    // was. Returns the bytes read, -1 on an I/O error.
    qint64 Read(char* buffer, qint64 count);
    // Same, but reads at most the bytes left in the data chunk.
    qint64 ReadData(char* buffer, qint64 count);
    // Bytes of the data chunk after the current position (0 when beyond).
    qint64 DataRemaining() const;

    qint64 GetSampleCount() const; // data size / (bits / 8); all channels
    int GetBitsPerSample() const { return FFormat.BitsPerSample; }
    int GetChannels() const { return FFormat.Channels; }
    int GetSamplesPerSec() const { return int(std::min<uint32_t>(FFormat.SamplesPerSec, INT32_MAX)); }
    const TWaveFormat& GetWaveFormat() const { return FFormat; }
    // The format tag that describes the samples: the subformat's for an
    // extensible file, else the format tag.
    uint16_t GetSampleFormatTag() const { return FSampleFormatTag; }
    // Milliseconds, rounded halves to even; 0 when not open.
    int GetDuration() const;
    qint64 GetDataOffset() const { return FDataOffset; }
    qint64 GetDataSize() const { return FDataSize; }
    // The part of the data chunk the file really holds: shorter than the
    // header says in a truncated capture, or one written while streaming.
    qint64 GetDataSizeInFile() const;

    // Writes [startMs, stopMs) as a WAV file: a 46-byte header (an 18-byte
    // format record) and the samples. Both ends are rounded to bytes, lowered
    // to the block align and clamped to the data chunk. Returns the bytes
    // written, or 0 (nothing written) when the span is empty. An extensible
    // source is written with its subformat's tag and no extra bytes. Throws
    // TFileError when the source cannot be read or the output written.
    qint64 ExtractRangeToStream(int startMs, int stopMs, QIODevice& output);

private:
    std::unique_ptr<QFile> FFile;
    QString FFileName;
    TWaveFormat FFormat;
    uint16_t FSampleFormatTag = 0;
    qint64 FDataOffset = 0;
    qint64 FDataSize = 0; // unsigned 32-bit in the file
    bool FOpen = false;
    bool FDamaged = false;
};

} // namespace orv
