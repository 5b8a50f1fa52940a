/*
 * Reads the descriptive parts of a Matroska file into records and finds its first cluster.
 * TEbmlReader decodes headers and values and keeps a stack of open elements; TMatroskaReader maps
 * child IDs to record fields on top of it. ReadMaster opens a nested element and ReadChildren
 * loops while the position lies inside the innermost open one. ReadMatroska reads level-1 elements
 * up to the first cluster, then follows the seek entries for kinds still empty. Unreadable values
 * are thrown as errors, while broken structure comes back as false through the nested calls.
 */
#include "scenechange/MatroskaReader.h"
#include "scenechange/MatroskaIds.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace orv {

namespace {

using namespace mkv;

QString Hex(uint64_t v)
{
    return QString::number(v, 16).toUpper();
}

QString Num(int64_t v)
{
    return QString::number(v);
}

// Builds the error without throwing it; the callers throw. The tail is appended right after the
// position.
TMatroskaError ReadError(const char* what, const char* name, int64_t position, const char* tail = "")
{
    return TMatroskaError(QStringLiteral("%1 %2 : read error at position %3%4")
                              .arg(QLatin1String(what), QLatin1String(name), Num(position), QLatin1String(tail)));
}

// Leading and trailing characters up to and including the space go.
QByteArray Trimmed(const QByteArray& bytes)
{
    qsizetype b = 0, e = bytes.size();
    // The cast matters: where char is signed, bytes from 0x80 up would be negative, count as
    // blanks and eat into UTF-8 text. NULs at either end go as well, so a padded DocType still
    // compares equal.
    while (b < e && static_cast<unsigned char>(bytes[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(bytes[e - 1]) <= 0x20)
        --e;
    return bytes.mid(b, e - b);
}

} // namespace

// ---------------------------------------------------------------- EBML

bool TEbmlReader::ReadID(TEbmlElement& e)
{
    // Stored before any byte is read, so messages can name the element's place even when reading
    // its header fails.
    e.Position = FFile.Position();
    uint32_t v = 0;
    for (int n = 1; n <= 4; ++n) {
        const int b = FFile.ReadByte();
        if (b < 0)
            return false;
        v = (v << 8) | uint32_t(b);
        // After n bytes the length marker sits at bit 7n. For 0x42 0x86, bit 7 of 0x42 is clear,
        // then bit 14 of 0x4286 is set, so the ID is 0x4286 with length 2. The marker stays part
        // of the ID.
        if (v & (uint32_t(1) << (7 * n))) {
            e.ID = v;
            e.IDLength = n;
            return true;
        }
    }
    // Four bytes without a marker are no ID this reader accepts.
    return false;
}

bool TEbmlReader::ReadSize(TEbmlElement& e)
{
    // Must follow ReadID on the same element, because the total length and the log line use its
    // Position, ID and IDLength.
    uint64_t v = 0;
    for (int n = 1; n <= 8; ++n) {
        const int b = FFile.ReadByte();
        if (b < 0)
            return false;
        v = (v << 8) | uint64_t(b);
        // The marker is found as in ReadID but removed from the value: 0x40 0x02 gives 0x4002, and
        // without 0x4000 the size is 2.
        const uint64_t marker = uint64_t(1) << (7 * n);
        if (v & marker) {
            e.SizeLength = n;
            if (n == 1 && v == 0xFF) {
                // Unknown size: the element reaches to the end of the file.
                const int64_t left = FFile.Size() - FFile.Position();
                e.DataSize = left > 0 ? uint64_t(left) : 0;
                if (LogActive())
                    LogLine(QStringLiteral("Element with ID %1 at position %2 is of unknown length")
                                .arg(Hex(e.ID), Num(e.Position)));
            } else {
                e.DataSize = v & ~marker;
            }
            // Counts the header too, so that Position + TotalLength is the first byte after the
            // element, which InsideCurrent relies on.
            e.TotalLength = e.IDLength + e.SizeLength + int64_t(e.DataSize);
            return true;
        }
    }
    return false;
}

bool TEbmlReader::ReadElement(TEbmlElement& e)
{
    // Leaves the position at the first data byte, where the Read methods and SkipElement expect
    // it.
    return ReadID(e) && ReadSize(e);
}

void TEbmlReader::SkipElement(const TEbmlElement& e)
{
    if (LogActive())
        LogLine(QStringLiteral("Skipping element with ID %1 at position %2").arg(Hex(e.ID), Num(e.Position)));
    // The seek is relative, so nothing of the data may have been read yet; otherwise it would land
    // past the element's end.
    FFile.Seek(int64_t(e.DataSize), TSeekOrigin::Current);
}

QByteArray TEbmlReader::ReadData(const TEbmlElement& e, const char* name, const char* what, const char* tail)
{
    // The size is checked against the rest of the file before anything is allocated, so a size the
    // file cannot hold becomes an error and not a huge buffer.
    const int64_t left = FFile.Size() - FFile.Position();
    if (left < 0 || e.DataSize > uint64_t(left))
        throw ReadError(what, name, e.Position, tail);
    // A value over the limit is no error: it is passed over and reads as empty, with the position
    // after it, so the caller goes on with the next child.
    if (e.DataSize > MaxValueBytes) {
        if (LogActive())
            LogLine(QStringLiteral("Skipping the %1 bytes of %2 at position %3")
                        .arg(QString::number(e.DataSize), QLatin1String(name), Num(e.Position)));
        FFile.Seek(int64_t(e.DataSize), TSeekOrigin::Current);
        return {};
    }
    QByteArray bytes(qsizetype(e.DataSize), Qt::Uninitialized);
    if (FFile.Read(bytes.data(), bytes.size()) != bytes.size())
        throw ReadError(what, name, e.Position, tail);
    return bytes;
}

uint64_t TEbmlReader::ReadUInt(const TEbmlElement& e, const char* name)
{
    // Checked before the seek below, which could otherwise move past the end of the file.
    const int64_t left = FFile.Size() - FFile.Position();
    if (left < 0 || e.DataSize > uint64_t(left))
        throw ReadError("ReadValueUINT", name, e.Position);
    // Of more than 8 bytes the last 8 count.
    if (e.DataSize > 8)
        FFile.Seek(int64_t(e.DataSize - 8), TSeekOrigin::Current);
    const int n = int(std::min<uint64_t>(e.DataSize, 8));
    unsigned char b[8];
    if (FFile.Read(b, n) != n)
        throw ReadError("ReadValueUINT", name, e.Position);
    // The bytes are stored most significant first: 0x01 0xE0 gives 480.
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b[i];
    if (LogActive())
        LogValue(name, QString::number(v));
    return v;
}

QByteArray TEbmlReader::ReadString(const TEbmlElement& e, const char* name)
{
    // The caller gets the trimmed bytes as they are stored; Latin-1 is applied for the log alone.
    const QByteArray s = Trimmed(ReadData(e, name, "ReadValueString"));
    if (LogActive())
        LogValue(name, QString::fromLatin1(s));
    return s;
}

double TEbmlReader::ReadFloat(const TEbmlElement& e, const char* name)
{
    // Any other length is thrown as an error, an empty value included, before data is read.
    if (e.DataSize != 4 && e.DataSize != 8)
        throw TMatroskaError(
            QStringLiteral("ReadValueFloat %1 : Float wrong length (%2) at position %3 (length must be 4 or 8).")
                .arg(QLatin1String(name), QString::number(e.DataSize), Num(e.Position)));
    const QByteArray bytes = ReadData(e, name, "ReadValueFloat");
    // The big-endian bytes are gathered into an integer whose bits are then reinterpreted:
    // 0x3F800000 is 1.0 as a 4-byte float.
    uint64_t v = 0;
    for (const char c : bytes)
        v = (v << 8) | static_cast<unsigned char>(c);
    const double d = e.DataSize == 4 ? double(std::bit_cast<float>(uint32_t(v))) : std::bit_cast<double>(v);
    if (LogActive())
        LogValue(name, QString::number(d, 'g', 17));
    return d;
}

QByteArray TEbmlReader::ReadBinary(const TEbmlElement& e, const char* name)
{
    // The bytes are neither trimmed nor logged; the last argument ends the error message with a
    // full stop.
    return ReadData(e, name, "ReadValueBinary", ".");
}

bool TEbmlReader::ReadHeader()
{
    // Starts from the beginning of the file wherever the position was. Failures are thrown, and on
    // success the position is at the element after the header.
    FFile.Seek(0, TSeekOrigin::Begin);
    TEbmlElement e;
    if (!ReadID(e))
        throw TMatroskaError(QStringLiteral("TEbmlReader.ReaderHeader : Can't read EBML header."));
    if (e.ID != IdEbml)
        throw TMatroskaError(QStringLiteral("TEbmlReader.ReaderHeader : EBML header ID not found (found 0x%1)").arg(Hex(e.ID)));
    if (!ReadSize(e))
        throw TMatroskaError(QStringLiteral("TEbmlReader.ReaderHeader : Can't read EBML header length."));
    // Resets the header so that values from an earlier call do not survive for children this file
    // leaves out.
    FHeader = TEbmlHeader();
    // The element must be on the stack before the loop, since InsideCurrent tests the innermost
    // open one.
    EnterElement(e);
    while (InsideCurrent()) {
        TEbmlElement c;
        if (!ReadElement(c))
            throw TMatroskaError(
                QStringLiteral("TEbmlReader.ReaderHeader : Error while reading element at position %1.").arg(Num(c.Position)));
        switch (c.ID) {
        case 0x4286: FHeader.EBMLVersion = ReadUInt(c, "EBMLVersion"); break;
        case 0x42F7: FHeader.EBMLReadVersion = ReadUInt(c, "EBMLReadVersion"); break;
        case 0x42F2: FHeader.EBMLMaxIDLength = ReadUInt(c, "EBMLMaxIDLength"); break;
        case 0x42F3: FHeader.EBMLMaxSizeLength = ReadUInt(c, "EBMLMaxSizeLength"); break;
        case 0x4287: FHeader.DocTypeVersion = ReadUInt(c, "DocTypeVersion"); break;
        case 0x4285: FHeader.DocTypeReadVersion = ReadUInt(c, "DocTypeReadVersion"); break;
        case 0x4282: FHeader.DocType = ReadString(c, "DocType"); break;
        default: SkipElement(c); break;
        }
    }
    LeaveElement();
    return true;
}

void TEbmlReader::LeaveUntil(uint32_t id)
{
    // Changes the stack and not the file position. The element with this ID stays open; if there
    // is none, the stack ends up empty.
    while (!FOpen.empty() && FOpen.back().ID != id)
        FOpen.pop_back();
}

bool TEbmlReader::InsideCurrent() const
{
    if (FOpen.empty())
        return false;
    const TEbmlElement& e = FOpen.back();
    // An element at 100 with a 2-byte header and 10 data bytes has a TotalLength of 12, so
    // positions below 112 are inside. An empty element is over as soon as its header has been
    // read.
    return FFile.Position() < e.Position + e.TotalLength;
}

void TEbmlReader::LogLine(const QString& text)
{
    if (!LogActive())
        return;
    // Four spaces for each level below the first. The lower bound of 0 covers an empty stack, for
    // which Depth() - 1 is negative.
    FLog.WriteLine(QString(std::max(0, Depth() - 1) * 4, u' ') + text);
}

void TEbmlReader::LogLine(const char* text)
{
    // Tested before the conversion, so no string is built when nothing is logged.
    if (LogActive())
        LogLine(QString::fromLatin1(text));
}

void TEbmlReader::LogValue(const char* name, const QString& value)
{
    if (!LogActive())
        return;
    FLog.WriteValue(QString(std::max(0, Depth() - 1) * 4, u' ') + QLatin1String(name), value);
}

// ---------------------------------------------------------------- Matroska

TMatroskaReader::TMatroskaReader(TFileReader& file, TLogWriterIntf& log) : FEbml(file, log), FLog(log) {}

// Drives the loop over the children of the innermost open element. The callback answers Read once
// it has consumed the child's data to the end, Skip while it has consumed none of it, and Failed
// to stop. An unreadable child header also ends the loop with false.
template <class F> bool TMatroskaReader::ReadChildren(F&& onChild)
{
    TEbmlElement c;
    while (FEbml.InsideCurrent()) {
        if (!FEbml.ReadElement(c))
            return false;
        switch (onChild(c)) {
        case TChild::Read:
            break;
        case TChild::Skip:
            FEbml.SkipElement(c);
            break;
        case TChild::Failed:
            return false;
        }
    }
    return true;
}

// Opens the element for the time body runs, so that ReadChildren inside it stops at this element's
// end. The position must be at the start of the data.
template <class F> bool TMatroskaReader::ReadMaster(const TEbmlElement& e, const char* heading, F&& body)
{
    // Logged before the element is opened, so the heading is indented less than the children under
    // it.
    FEbml.LogLine(heading);
    // Chapter atoms and simple tags call themselves through here, so this limit also bounds the
    // recursion that a file can cause.
    if (FEbml.Depth() >= TEbmlReader::MaxDepth) {
        if (FEbml.LogActive())
            FEbml.LogLine(QStringLiteral("Element with ID %1 at position %2 is nested too deeply")
                              .arg(Hex(e.ID), Num(e.Position)));
        return false;
    }
    FEbml.EnterElement(e);
    const bool ok = body();
    // After a failure the element stays open, and so do those around it as false travels outward.
    // LeaveAll or LeaveUntil clears them at the top.
    if (ok)
        FEbml.LeaveElement();
    return ok;
}

// A value child: the record's field of that name, read and logged under it.
#define ORV_UINT(id, record, field) \
    case id: record.field = FEbml.ReadUInt(c, #field); return TChild::Read
// These macros need the lambda's element to be named c, and they return from that lambda. #field
// makes the logged name follow the member's name, so renaming a member changes the log.
#define ORV_STR(id, record, field) \
    case id: record.field = FEbml.ReadString(c, #field); return TChild::Read
#define ORV_FLOAT(id, record, field) \
    case id: record.field = FEbml.ReadFloat(c, #field); return TChild::Read

bool TMatroskaReader::ReadInfo()
{
    // Children may come in any order, and those missing leave the record's own values in place.
    TMatroskaSegmentInfo& i = FInfo;
    return ReadChildren([&](const TEbmlElement& c) {
        switch (c.ID) {
        case 0x2AD7B1: i.TimecodeScale = FEbml.ReadUInt(c, "TimecodeScale"); return TChild::Read;
        // Still in ticks here, because TimecodeScale may come after it; ReadMatroska converts it
        // to milliseconds once reading is done.
        case 0x4489: i.Duration = FEbml.ReadFloat(c, "Duration"); return TChild::Read;
        case 0x7BA9: i.Title = FEbml.ReadString(c, "Title"); return TChild::Read;
        case 0x4D80: i.MuxingApp = FEbml.ReadString(c, "MuxingApp"); return TChild::Read;
        case 0x5741: i.WritingApp = FEbml.ReadString(c, "WritingApp"); return TChild::Read;
        case 0x4461: i.DateUTC = FEbml.ReadUInt(c, "DateUTC"); return TChild::Read;
        case 0x7384: i.SegmentFilename = FEbml.ReadString(c, "SegmentFilename"); return TChild::Read;
        case 0x3C83AB: i.PrevFilename = FEbml.ReadString(c, "PrevFilename"); return TChild::Read;
        case 0x3E83BB: i.NextFilename = FEbml.ReadString(c, "NextFilename"); return TChild::Read;
        default: return TChild::Skip;
        }
    });
}

bool TMatroskaReader::ReadSeekHead()
{
    return ReadChildren([&](const TEbmlElement& c) {
        // Answered before anything is read, as Skip demands.
        if (c.ID != 0x4DBB)
            return TChild::Skip;
        TMatroskaSeekEntry s;
        const bool ok = ReadMaster(c, "MetaSeek seek Info :", [&] {
            return ReadChildren([&](const TEbmlElement& v) {
                switch (v.ID) {
                // The stored ID bytes are read as one number and so compare directly with the
                // constants: 1C 53 BB 6B becomes IdCues.
                case 0x53AB: s.SeekID = FEbml.ReadUInt(v, "SeekID"); return TChild::Read;
                // Counted from the first data byte of the segment, not from the start of the file.
                case 0x53AC: s.SeekPosition = FEbml.ReadUInt(v, "SeekPosition"); return TChild::Read;
                default: return TChild::Skip;
                }
            });
        });
        if (!ok)
            return TChild::Failed;
        // Reached when the whole entry could be read; a broken one is not kept.
        FSeekEntries.push_back(s);
        return TChild::Read;
    });
}

bool TMatroskaReader::ReadTrackEntry(TMatroskaTrackEntry& t)
{
    // The Video and Audio children write into the same flat record as the entry itself, each
    // through a loop of its own.
    return ReadChildren([&](const TEbmlElement& c) {
        switch (c.ID) {
            ORV_UINT(0xD7, t, TrackNumber);
            ORV_UINT(0x73C5, t, TrackUID);
            ORV_UINT(0x83, t, TrackType);
            ORV_UINT(0xB9, t, FlagEnabled);
            ORV_UINT(0x88, t, FlagDefault);
            ORV_UINT(0x55AA, t, FlagForced);
            ORV_UINT(0x9C, t, FlagLacing);
            ORV_UINT(0x6DE7, t, MinCache);
            ORV_UINT(0x6DF8, t, MaxCache);
            ORV_UINT(0x23E383, t, DefaultDuration);
            ORV_FLOAT(0x23314F, t, TrackTimecodeScale);
            ORV_UINT(0x55EE, t, MaxBlockAdditionID);
            ORV_STR(0x536E, t, Name);
            ORV_STR(0x22B59C, t, Language);
            ORV_STR(0x86, t, CodecID);
            ORV_STR(0x258688, t, CodecName);
            ORV_STR(0x3A9697, t, CodecSettings);
            ORV_STR(0x3B4040, t, CodecInfoURL);
            ORV_STR(0x26B240, t, CodecDownloadURL);
            ORV_UINT(0xAA, t, CodecDecodeAll);
            ORV_UINT(0x6FAB, t, TrackOverlay);
        case 0x63A2:
            // Kept raw; ReadTracks takes the FourCC or the format tag out of it once the entry is
            // complete.
            t.CodecPrivate = FEbml.ReadBinary(c, "CodecPrivate");
            return TChild::Read;
        case 0xE0:
            return ReadMaster(c, "Video :", [&] {
                       // This c hides the outer one on purpose: the macros then read the child of
                       // Video and not the Video element again.
                       return ReadChildren([&](const TEbmlElement& c) {
                           switch (c.ID) {
                               ORV_UINT(0xB0, t, PixelWidth);
                               ORV_UINT(0xBA, t, PixelHeight);
                               ORV_UINT(0x54B0, t, DisplayWidth);
                               ORV_UINT(0x54BA, t, DisplayHeight);
                           default: return TChild::Skip;
                           }
                       });
                   })
                       ? TChild::Read
                       : TChild::Failed;
        case 0xE1:
            // On failure ReadMaster gives false, which has to become Failed so that the loop over
            // the entry stops too.
            return ReadMaster(c, "Audio :", [&] {
                       return ReadChildren([&](const TEbmlElement& c) {
                           switch (c.ID) {
                               ORV_FLOAT(0xB5, t, SamplingFrequency);
                               ORV_FLOAT(0x78B5, t, OutputSamplingFrequency);
                               ORV_UINT(0x9F, t, Channels);
                               ORV_UINT(0x6264, t, BitDepth);
                           default: return TChild::Skip;
                           }
                       });
                   })
                       ? TChild::Read
                       : TChild::Failed;
        default:
            return TChild::Skip;
        }
    });
}

bool TMatroskaReader::ReadTracks()
{
    return ReadChildren([&](const TEbmlElement& c) {
        if (c.ID != 0xAE)
            return TChild::Skip;
        TMatroskaTrackEntry t;
        if (!ReadMaster(c, "TrackEntry :", [&] { return ReadTrackEntry(t); }))
            return TChild::Failed;
        // Derived values wait until the entry has been read, since its children have no fixed
        // order. The pixel size steps in when both display values are 0; a single one that is
        // given stays as it is.
        if (t.DisplayWidth == 0 && t.DisplayHeight == 0) {
            t.DisplayWidth = t.PixelWidth;
            t.DisplayHeight = t.PixelHeight;
        }
        if (t.OutputSamplingFrequency == 0)
            t.OutputSamplingFrequency = t.SamplingFrequency;
        const auto* p = reinterpret_cast<const unsigned char*>(t.CodecPrivate.constData());
        // For this codec ID the private data is a BITMAPINFOHEADER, whose compression code lies at
        // offset 16, least significant byte first: the bytes 58 56 49 44 give 0x44495658. The size
        // test comes before p is read.
        if (t.TrackType == 1 && t.CodecID == "V_MS/VFW/FOURCC" && t.CodecPrivate.size() >= 20)
            t.FourCC = uint32_t(p[16]) | uint32_t(p[17]) << 8 | uint32_t(p[18]) << 16 | uint32_t(p[19]) << 24;
        // Here the private data starts with the two-byte format tag of a WAVEFORMATEX, low byte
        // first: 55 00 gives 0x0055.
        if (t.TrackType == 2 && t.CodecID == "A_MS/ACM" && t.CodecPrivate.size() >= 2)
            t.FormatTag = uint16_t(p[0] | p[1] << 8);
        // Has to come last, as t is moved from here and p points into its data.
        FTracks.push_back(std::move(t));
        return TChild::Read;
    });
}

bool TMatroskaReader::ReadChapterAtom(TMatroskaChapterAtom& a)
{
    // Atoms nest through recursion, each level filling its own record; ReadMaster's depth check
    // ends it with false.
    return ReadChildren([&](const TEbmlElement& c) {
        switch (c.ID) {
            ORV_UINT(0x73C4, a, ChapterUID);
            ORV_UINT(0x91, a, ChapterTimeStart);
            ORV_UINT(0x92, a, ChapterTimeEnd);
            ORV_UINT(0x98, a, ChapterFlagHidden);
            ORV_UINT(0x4598, a, ChapterFlagEnabled);
            ORV_UINT(0x63C3, a, ChapterPhysicalEquiv);
        case 0x8F:
            return ReadMaster(c, "Chapter track number :", [&] {
                       return ReadChildren([&](const TEbmlElement& c) {
                           // Past 32 numbers the rest are skipped, which bounds the list without
                           // failing the chapter.
                           if (c.ID != 0x89 || a.ChapterTracks.size() >= 32)
                               return TChild::Skip;
                           a.ChapterTracks.push_back(FEbml.ReadUInt(c, "ChapterTrackNumber"));
                           return TChild::Read;
                       });
                   })
                       ? TChild::Read
                       : TChild::Failed;
        case 0x80: {
            // A chapter can have several displays, so each element fills a new record that is
            // added when complete.
            TMatroskaChapterDisplay d;
            const bool ok = ReadMaster(c, "Chapter Display :", [&] {
                return ReadChildren([&](const TEbmlElement& c) {
                    switch (c.ID) {
                        ORV_STR(0x85, d, ChapString);
                        ORV_STR(0x437C, d, ChapLanguage);
                        ORV_STR(0x437E, d, ChapCountry);
                    default: return TChild::Skip;
                    }
                });
            });
            if (!ok)
                return TChild::Failed;
            a.Displays.push_back(std::move(d));
            return TChild::Read;
        }
        case 0xB6: {
            // The nested atom is owned by this pointer until it has been read in full. If that
            // fails, it is dropped and the failure passes up to the edition.
            auto nested = std::make_unique<TMatroskaChapterAtom>();
            if (!ReadMaster(c, "Chapter Atom :", [&] { return ReadChapterAtom(*nested); }))
                return TChild::Failed;
            a.Atoms.push_back(std::move(nested));
            return TChild::Read;
        }
        default:
            return TChild::Skip;
        }
    });
}

bool TMatroskaReader::ReadChapters()
{
    return ReadChildren([&](const TEbmlElement& c) {
        if (c.ID != 0x45B9)
            return TChild::Skip;
        // Held locally until complete: a failure anywhere inside discards the edition together
        // with the atoms already read into it.
        auto edition = std::make_unique<TMatroskaEdition>();
        TMatroskaEdition& ed = *edition;
        const bool ok = ReadMaster(c, "Edition entry :", [&] {
            return ReadChildren([&](const TEbmlElement& c) {
                switch (c.ID) {
                    ORV_UINT(0x45BC, ed, EditionUID);
                    ORV_UINT(0x45BD, ed, EditionFlagHidden);
                    ORV_UINT(0x45DB, ed, EditionFlagDefault);
                    ORV_UINT(0x45DD, ed, EditionManaged);
                case 0xB6: {
                    auto atom = std::make_unique<TMatroskaChapterAtom>();
                    // Top-level atoms are read by the same method as nested ones, which then
                    // handles the levels below.
                    if (!ReadMaster(c, "Chapter Atom :", [&] { return ReadChapterAtom(*atom); }))
                        return TChild::Failed;
                    ed.Atoms.push_back(std::move(atom));
                    return TChild::Read;
                }
                default:
                    return TChild::Skip;
                }
            });
        });
        if (!ok)
            return TChild::Failed;
        FEditions.push_back(std::move(edition));
        return TChild::Read;
    });
}

bool TMatroskaReader::ReadAttachments()
{
    return ReadChildren([&](const TEbmlElement& c) {
        if (c.ID != 0x61A7)
            return TChild::Skip;
        // One record per attached file, moved into the list after its children have been read.
        TMatroskaAttachedFile f;
        const bool ok = ReadMaster(c, "Attached file :", [&] {
            return ReadChildren([&](const TEbmlElement& c) {
                switch (c.ID) {
                    ORV_STR(0x467E, f, FileDescription);
                    ORV_STR(0x466E, f, FileName);
                    ORV_STR(0x4660, f, FileMimeType);
                    ORV_UINT(0x46AE, f, FileUID);
                case 0x465C:
                    // The bytes themselves are never read.
                    f.DataPosition = c.DataPosition();
                    // Together with the position this is enough to fetch the attachment later.
                    f.DataSize = c.DataSize;
                    // Skip is right although two fields were filled: the position is still at the
                    // start of the data, where SkipElement must begin.
                    return TChild::Skip;
                default:
                    return TChild::Skip;
                }
            });
        });
        if (!ok)
            return TChild::Failed;
        FAttachments.push_back(std::move(f));
        return TChild::Read;
    });
}

bool TMatroskaReader::ReadSimpleTag(TMatroskaSimpleTag& t)
{
    // Works like ReadChapterAtom: nested tags recurse within ReadMaster's depth limit and are
    // owned by their parent.
    return ReadChildren([&](const TEbmlElement& c) {
        switch (c.ID) {
            ORV_STR(0x45A3, t, TagName);
            ORV_STR(0x447A, t, TagLanguage);
            ORV_STR(0x4487, t, TagString);
            ORV_UINT(0x44B4, t, TagDefault);
        case 0x67C8: {
            auto nested = std::make_unique<TMatroskaSimpleTag>();
            if (!ReadMaster(c, "SimpleTag :", [&] { return ReadSimpleTag(*nested); }))
                return TChild::Failed;
            t.Tags.push_back(std::move(nested));
            return TChild::Read;
        }
        default:
            return TChild::Skip;
        }
    });
}

bool TMatroskaReader::ReadTags()
{
    return ReadChildren([&](const TEbmlElement& c) {
        if (c.ID != 0x7373)
            return TChild::Skip;
        // As with editions, the tag joins FTags after it has been read in full, so a failure
        // leaves no half-filled tag behind.
        auto tag = std::make_unique<TMatroskaTag>();
        TMatroskaTag& g = *tag;
        const bool ok = ReadMaster(c, "Tag :", [&] {
            return ReadChildren([&](const TEbmlElement& c) {
                switch (c.ID) {
                case 0x63C0: {
                    // A reference into the tag, so the macros below store straight into its
                    // target.
                    TMatroskaTagTarget& t = g.Target;
                    return ReadMaster(c, "Targets :", [&] {
                               return ReadChildren([&](const TEbmlElement& c) {
                                   switch (c.ID) {
                                       ORV_UINT(0x68CA, t, TargetTypeValue);
                                       ORV_STR(0x63CA, t, TargetType);
                                       ORV_UINT(0x63C5, t, TrackUID);
                                       ORV_UINT(0x63C9, t, EditionUID);
                                       ORV_UINT(0x63C4, t, ChapterUID);
                                       ORV_UINT(0x63C6, t, AttachmentUID);
                                   default: return TChild::Skip;
                                   }
                               });
                           })
                               ? TChild::Read
                               : TChild::Failed;
                }
                case 0x67C8: {
                    // The tree of simple tags is built on its own and then handed to the tag.
                    auto simple = std::make_unique<TMatroskaSimpleTag>();
                    if (!ReadMaster(c, "SimpleTag :", [&] { return ReadSimpleTag(*simple); }))
                        return TChild::Failed;
                    g.SimpleTags.push_back(std::move(simple));
                    return TChild::Read;
                }
                default:
                    return TChild::Skip;
                }
            });
        });
        if (!ok)
            return TChild::Failed;
        FTags.push_back(std::move(tag));
        return TChild::Read;
    });
}

bool TMatroskaReader::ReadCues()
{
    return ReadChildren([&](const TEbmlElement& c) {
        if (c.ID != 0xBB)
            return TChild::Skip;
        uint64_t time = 0; // a cue point without CueTime is at 0
        const bool ok = ReadMaster(c, "Cue point :", [&] {
            return ReadChildren([&](const TEbmlElement& c) {
                // The time is all that is taken from a cue point; its other children, such as the
                // track positions, are skipped.
                if (c.ID != 0xB3)
                    return TChild::Skip;
                time = FEbml.ReadUInt(c, "CueTime");
                return TChild::Read;
            });
        });
        if (!ok)
            return TChild::Failed;
        // Stored in the file's own ticks, without applying TimecodeScale.
        FCuePoints.push_back(time);
        return TChild::Read;
    });
}

#undef ORV_UINT
#undef ORV_STR
#undef ORV_FLOAT

bool TMatroskaReader::ReadLevel1(const TEbmlElement& e, bool& known)
{
    // Two answers are needed: known false means the ID is not handled here and its data is
    // untouched, so the caller can skip it. Known true with a false result means that reading
    // broke off somewhere inside.
    known = true;
    switch (e.ID) {
    case IdInfo: return ReadMaster(e, "Segment Info :", [&] { return ReadInfo(); });
    case IdSeekHead: return ReadMaster(e, "MetaSeek Info :", [&] { return ReadSeekHead(); });
    case IdTracks: return ReadMaster(e, "Tracks :", [&] { return ReadTracks(); });
    case IdChapters: return ReadMaster(e, "Chapters :", [&] { return ReadChapters(); });
    case IdAttachments: return ReadMaster(e, "Attachments :", [&] { return ReadAttachments(); });
    case IdTags: return ReadMaster(e, "Tags :", [&] { return ReadTags(); });
    case IdCues: return ReadMaster(e, "Cues :", [&] { return ReadCues(); });
    default: known = false; return false;
    }
}

void TMatroskaReader::CompleteFromSeekHead()
{
    struct TTarget {
        uint32_t Id;
        bool Empty;
    };
    // Needs the segment's data start and the seek entries from the first pass. Emptiness is noted
    // once here, so kinds already read ahead of the first cluster are not read twice.
    const TTarget targets[] = {{IdChapters, FEditions.empty()},
                               {IdAttachments, FAttachments.empty()},
                               {IdTags, FTags.empty()},
                               {IdCues, FCuePoints.empty()}};
    TFileReader& file = FEbml.File();
    try {
        for (const TTarget& t : targets) {
            if (!t.Empty)
                continue;
            const TMatroskaSeekEntry* entry = nullptr;
            // The first entry for an ID is the one used; later duplicates are ignored.
            for (const TMatroskaSeekEntry& s : FSeekEntries)
                if (s.SeekID == t.Id) {
                    entry = &s;
                    break;
                }
            if (!entry)
                continue;
            // A target at or past the end of the file (a file cut short, or a
            // position that would overflow) is not followed.
            const uint64_t size = uint64_t(std::max<int64_t>(file.Size(), 0));
            // The first test keeps the sum in the second from wrapping, as both terms are then
            // limited by real file positions. With a size of 1000 and data starting at 50, an
            // entry of 960 passes the first test and fails the second.
            if (entry->SeekPosition >= size || uint64_t(FSegmentDataStart) + entry->SeekPosition >= size) {
                if (FEbml.LogActive())
                    FEbml.LogLine(QStringLiteral("The seek entry for ID %1 points past the end of the file (%2)")
                                      .arg(Hex(t.Id), QString::number(entry->SeekPosition)));
                continue;
            }
            file.Seek(FSegmentDataStart + int64_t(entry->SeekPosition), TSeekOrigin::Begin);
            TEbmlElement e;
            // A seek entry may be stale, so the element found there must carry the expected ID
            // before it is parsed.
            if (!FEbml.ReadElement(e) || e.ID != t.Id)
                continue;
            bool known = false;
            // The result is not used: records completed before a failure stay in the lists.
            ReadLevel1(e, known);
            FEbml.LeaveUntil(t.Id);
            FEbml.LeaveElement();
        }
    } catch (const TOrvError& error) {
        // The try block surrounds the whole loop, so an error caught here also ends the search for
        // the remaining targets. What was read so far is kept, and ReadMatroska goes on.
        FEbml.LogLine(error.Message());
    }
}

bool TMatroskaReader::ReadMatroska()
{
    // Returns true when a cluster was found, with the position at its header. A false result may
    // still leave records that were read before the failure.
    if (!FEbml.ReadHeader()) {
        FEbml.LogLine("Incomplete header");
        return false;
    }
    const TEbmlHeader& h = FEbml.Header();
    // The match is exact, so "webm" is refused here although the frame-time walk takes it.
    if (h.DocType != "matroska") {
        FEbml.LogLine(QStringLiteral("Wrong DocType (%1)").arg(QString::fromLatin1(h.DocType)));
        return false;
    }
    if (h.DocTypeReadVersion > 2) {
        FEbml.LogLine(QStringLiteral("Wrong DocTypeReadVersion (%1)").arg(QString::number(h.DocTypeReadVersion)));
        return false;
    }
    TEbmlElement segment;
    if (!FEbml.ReadElement(segment) || segment.ID != IdSegment) {
        FEbml.LogLine("Segment not found");
        return false;
    }
    FSegmentPosition = segment.Position;
    FSegmentTotalLength = segment.TotalLength;
    // Seek positions are relative to this offset, so it must be set before CompleteFromSeekHead
    // runs.
    FSegmentDataStart = segment.DataPosition();
    // Opened so that the loop below is bounded by the segment's end.
    FEbml.EnterElement(segment);

    bool found = false;
    TEbmlElement c;
    while (FEbml.InsideCurrent()) {
        if (!FEbml.ReadElement(c))
            break;
        // The descriptive elements normally come before the first cluster, so the scan ends here
        // and leaves the rest to the seek head. The position recorded is that of the cluster's
        // header, not of its data.
        if (c.ID == IdCluster) {
            FFirstClusterPosition = c.Position;
            found = true;
            break;
        }
        bool known = false;
        const bool ok = ReadLevel1(c, known);
        // An unhandled element still has its data ahead and can be skipped. After a failed one the
        // position is somewhere inside it, where no header can be expected, so the scan stops and
        // no cluster is found.
        if (!known)
            FEbml.SkipElement(c);
        else if (!ok)
            break;
    }
    if (!found) {
        // Clears the segment and whatever a failed ReadMaster left open.
        FEbml.LeaveAll();
        return false;
    }
    // Only the segment is open again for what the seek head points at.
    FEbml.LeaveUntil(IdSegment);
    CompleteFromSeekHead();
    // Turns ticks of TimecodeScale ns into milliseconds: 1000 ticks at 100000 ns are 100 ms. It
    // must happen once, after Info has been read completely.
    if (FInfo.Duration > 0)
        FInfo.Duration = FInfo.Duration * double(FInfo.TimecodeScale) / 1000000.0;
    // Following the seek entries may have moved the position anywhere, so it is set back to the
    // first cluster for the caller.
    FEbml.File().Seek(FFirstClusterPosition, TSeekOrigin::Begin);
    FEbml.LeaveAll();
    return true;
}

} // namespace orv
