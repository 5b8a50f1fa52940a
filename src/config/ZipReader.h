#pragma once
// A small reader of zip archives (stored and deflated entries, no ZIP64, no
// encryption) over zlib, and the safe extraction that first-run seeding uses.
// The whole archive is read into memory: it is meant for the small archives
// shipped with the program. Every offset and size read from the archive is
// checked against the bytes that remain. Use from one thread.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace orv {

class TZipReader {
public:
    struct TEntry {
        QString Name;          // as stored, "/" or "\" separated
        uint16_t Method = 0;   // 0 stored, 8 deflated
        uint32_t Crc = 0;
        uint32_t CompressedSize = 0;
        uint32_t Size = 0;
        uint32_t LocalOffset = 0;
        bool IsDirectory = false;
        bool IsSymlink = false; // a Unix symlink entry: never extracted
    };

    // Largest entry that is unpacked (bytes).
    static constexpr uint32_t MaxEntrySize = 256u << 20;

    // Throws TFileError when the file cannot be read or is not a zip archive
    // this reader understands.
    void Open(const QString& fileName);
    void OpenBytes(QByteArray bytes, const QString& label);

    const std::vector<TEntry>& Entries() const { return FEntries; }
    // The entry's bytes, checked against its size and CRC; throws TFileError.
    QByteArray Extract(const TEntry& entry) const;

private:
    QByteArray FBytes;
    QString FLabel;
    std::vector<TEntry> FEntries;
};

struct TZipExtractResult {
    QStringList Written;  // files written, relative to the destination
    QStringList Refused;  // entries refused, with the reason
};

// Unpacks `zipFile` into the existing folder `destFolder`, overwriting files.
// Entries with absolute names, ".." parts, control characters, a path that
// would leave the folder or pass through a symlink, and symlink entries are
// refused (listed in Refused) and the rest is still unpacked; no symlink is
// followed or created. Folders are created 0700, files 0600. Throws
// TFileError when the archive cannot be read at all.
TZipExtractResult ExtractZipSafely(const QString& zipFile, const QString& destFolder);

} // namespace orv
