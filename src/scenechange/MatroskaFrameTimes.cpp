// The Matroska/WebM frame-time walk: EBML header, the segment's level-1
// elements (Info and Tracks read, the rest skipped by seeking), and in each
// cluster its Timecode and the headers of its SimpleBlocks and BlockGroups.
// A block's payload is never read beyond its lacing header.
#include "scenechange/FrameTimeReaders.h"
#include "scenechange/MatroskaIds.h"

#include <cstring>
#include <limits>

namespace orv {

namespace {

using namespace mkv;

// These IDs cannot be children of a cluster, so meeting one tells ReadCluster that a cluster of
// unknown size is over. IdSegment and IdEbml belong here too: the cluster ends, then Run meets
// them and gives up.
bool IsLevel1(uint32_t id)
{
    switch (id) {
    case IdCluster:
    case IdInfo:
    case IdTracks:
    case 0x114D9B74: // SeekHead
    case 0x1C53BB6B: // Cues
    case 0x1254C367: // Tags
    case 0x1043A770: // Chapters
    case 0x1941A469: // Attachments
    case IdSegment:
    case IdEbml:
        return true;
    default:
        return false;
    }
}

// Codecs whose packets libavformat hands on with the block's timecode as
// their presentation time, unchanged by a parser.
bool IsPlainVideoCodec(const QByteArray& id)
{
    // Compared whole and with case. A codec that is missing here makes ReadTracks give up on the
    // file, so an addition must keep the rule above.
    static const char* const ids[] = {"V_MPEG4/ISO/AVC", "V_MPEGH/ISO/HEVC", "V_VP8", "V_VP9", "V_AV1",
                                      "V_MPEG4/ISO/ASP", "V_MPEG4/ISO/SP",   "V_MPEG4/ISO/AP", "V_MJPEG",
                                      "V_PRORES",        "V_FFV1"};
    for (const char* c : ids)
        if (id == c)
            return true;
    return false;
}

// One decoded header, in absolute file offsets. Head guarantees Data <= End <= the limit it was
// given, so loops can run until the position reaches End.
struct TElement {
    uint32_t Id = 0;
    int64_t Start = 0; // first byte of the ID
    int64_t Data = 0;  // first byte of the data
    int64_t End = 0;   // one past the data; the limit given for an unknown size
    // Accepted for the segment and for clusters; elsewhere it ends the walk, because there is no
    // end to seek to.
    bool Unknown = false;
};

// The fields of one TrackEntry. The defaults stand for elements the entry leaves out, and
// ReadTracks checks them for the chosen video track.
struct TTrack {
    uint64_t Number = 0, Type = 0, DefaultDuration = 0, CodecDelay = 0;
    double TimecodeScale = 1.0;
    QByteArray CodecId;
    // Set by the mere presence of ContentEncodings, whose content is not read.
    bool Encoded = false;
};

// Thrown inside the walk for anything it does not follow; caught at the top.
struct TGiveUp {};

// A walk over one file, used once. Times go into Out as blocks are met, so Out holds a partial
// list when GiveUp throws; ReadMatroskaFrameTimes cuts it back.
class TWalk {
public:
    TWalk(TFileReader& file, std::vector<int64_t>& out, const std::atomic<bool>* stop)
        : F(file), Out(out), Stop(stop)
    {
    }

    void Run();

private:
    [[noreturn]] static void GiveUp() { throw TGiveUp{}; }

    int Byte()
    {
        // A negative result means no byte came, which ends the walk here and spares the callers a
        // check.
        const int b = F.ReadByte();
        if (b < 0)
            GiveUp();
        return b;
    }

    // An element header at the current position, inside `limit`.
    TElement Head(int64_t limit)
    {
        TElement e;
        e.Start = F.Position();
        int b = Byte();
        int len = 1;
        // The leading zero bits of the first byte give the length: 0x1A has its first set bit at
        // 0x10, so the ID takes 4 bytes. The marker stays in the ID, as in MatroskaIds.h.
        while (len <= 4 && !(b & (0x80 >> (len - 1))))
            ++len;
        if (len > 4)
            GiveUp();
        uint32_t id = uint32_t(b);
        for (int i = 1; i < len; ++i)
            id = (id << 8) | uint32_t(Byte());
        e.Id = id;
        b = Byte();
        len = 1;
        // The size is coded the same way but loses its marker: 0x40 0x02 has length 2, the mask
        // 0x3F leaves 0, and the second byte makes the size 2.
        while (len <= 8 && !(b & (0x100 >> len)))
            ++len;
        if (len > 8)
            GiveUp();
        uint64_t v = uint64_t(b) & (0xFFu >> len);
        // All value bits set means an unknown size. In an 8-byte size the first byte has no value
        // bits, so both sides are 0 here and the other seven bytes decide.
        bool allOnes = v == (0xFFu >> len);
        for (int i = 1; i < len; ++i) {
            const int c = Byte();
            allOnes = allOnes && c == 0xFF;
            v = (v << 8) | uint64_t(c);
        }
        e.Data = F.Position();
        if (e.Data > limit)
            GiveUp();
        if (allOnes) {
            e.Unknown = true;
            e.End = limit;
        } else {
            // Compared before the addition and as unsigned; limit - e.Data cannot be negative
            // after the check above, and End cannot overflow.
            if (v > uint64_t(limit - e.Data))
                GiveUp(); // reaches past its parent or the end of the file
            e.End = e.Data + int64_t(v);
        }
        return e;
    }

    uint64_t UInt(const TElement& e)
    {
        // Expects the position at e.Data and leaves it at e.End. An empty element yields 0.
        if (e.Unknown || e.End - e.Data > 8)
            GiveUp();
        uint64_t v = 0;
        for (int64_t i = e.Data; i < e.End; ++i)
            v = (v << 8) | uint64_t(Byte());
        return v;
    }

    double Float(const TElement& e)
    {
        const int64_t n = e.End - e.Data;
        if (e.Unknown || (n != 4 && n != 8 && n != 0))
            GiveUp();
        // UInt assembles the big-endian bytes into an integer, whose bits are then copied into the
        // floating type: 0x3F800000 becomes 1.0.
        const uint64_t bits = UInt(e);
        if (n == 0)
            return 0;
        if (n == 4) {
            const uint32_t b = uint32_t(bits);
            float f;
            std::memcpy(&f, &b, 4);
            return f;
        }
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }

    QByteArray Bytes(const TElement& e, int64_t max)
    {
        // The cap is tested before the allocation, so a size claimed by the file cannot ask for a
        // huge buffer.
        if (e.Unknown || e.End - e.Data > max)
            GiveUp();
        QByteArray b(qsizetype(e.End - e.Data), Qt::Uninitialized);
        if (F.Read(b.data(), b.size()) != b.size())
            GiveUp();
        return b;
    }

    void Skip(const TElement& e)
    {
        if (e.Unknown)
            GiveUp();
        // The seek is absolute, so it is right however much of the element has been read.
        F.Seek(e.End, TSeekOrigin::Begin);
    }

    void ReadEbmlHeader();
    void ReadInfo(const TElement& info);
    void ReadTracks(const TElement& tracks);
    void ReadCluster(const TElement& cluster);
    void ReadBlock(int64_t data, int64_t end, uint64_t clusterTime, bool haveClusterTime, uint64_t duration);
    void Emit(int64_t ticks);
    bool KnownTrack(uint64_t n) const
    {
        for (const uint64_t t : Numbers)
            if (t == n)
                return true;
        return false;
    }

    TFileReader& F;
    std::vector<int64_t>& Out;
    const std::atomic<bool>* Stop;
    // This value holds when Info has no TimecodeScale: 1000000 ns make a tick of 1 ms.
    uint64_t Scale = 1000000; // ns per tick
    bool HaveTracks = false;
    TTrack Video;
    bool HaveVideo = false;
    // The numbers of all track entries, video or not. ReadBlock needs them to tell another track's
    // block from a broken one.
    std::vector<uint64_t> Numbers;
};

void TWalk::ReadEbmlHeader()
{
    const TElement h = Head(F.Size());
    if (h.Id != IdEbml || h.Unknown)
        GiveUp();
    QByteArray docType;
    // Children cannot reach past h.End and are consumed to their own end, so the position lands
    // exactly on h.End. The loops over other sized elements rely on the same.
    while (F.Position() < h.End) {
        const TElement c = Head(h.End);
        switch (c.Id) {
        case IdDocType: docType = Bytes(c, 64); break;
        // Head copes with IDs of up to 4 bytes and sizes of up to 8, so a header announcing more
        // is refused, as is a newer read version.
        case IdEbmlReadVersion:
            if (UInt(c) > 1)
                GiveUp();
            break;
        case IdEbmlMaxIdLength:
            if (UInt(c) > 4)
                GiveUp();
            break;
        case IdEbmlMaxSizeLength:
            if (UInt(c) > 8)
                GiveUp();
            break;
        default: Skip(c);
        }
    }
    // The string may carry trailing NULs.
    while (docType.endsWith('\0'))
        docType.chop(1);
    if (docType != "matroska" && docType != "webm")
        GiveUp();
}

void TWalk::ReadInfo(const TElement& info)
{
    if (info.Unknown)
        GiveUp();
    while (F.Position() < info.End) {
        const TElement c = Head(info.End);
        if (c.Id == IdTimecodeScale) {
            // Zero must not get through, since ReadBlock divides by Scale.
            Scale = UInt(c);
            // libavformat keeps the stream's time base in 32 bits.
            if (Scale == 0 || Scale > std::numeric_limits<uint32_t>::max())
                GiveUp();
        } else {
            Skip(c);
        }
    }
}

void TWalk::ReadTracks(const TElement& tracks)
{
    // A second Tracks element would change the track choice after blocks may have been timed.
    if (tracks.Unknown || HaveTracks)
        GiveUp();
    HaveTracks = true;
    std::vector<uint64_t>& numbers = Numbers;
    while (F.Position() < tracks.End) {
        const TElement entry = Head(tracks.End);
        if (entry.Id != IdTrackEntry) {
            Skip(entry);
            continue;
        }
        if (entry.Unknown)
            GiveUp();
        TTrack t;
        while (F.Position() < entry.End) {
            const TElement c = Head(entry.End);
            switch (c.Id) {
            case IdTrackNumber: t.Number = UInt(c); break;
            case IdTrackType: t.Type = UInt(c); break;
            case IdCodecId: t.CodecId = Bytes(c, 256); break;
            case IdDefaultDuration: t.DefaultDuration = UInt(c); break;
            case IdTrackTimecodeScale: t.TimecodeScale = Float(c); break;
            case IdCodecDelay: t.CodecDelay = UInt(c); break;
            case IdContentEncodings:
                t.Encoded = true;
                Skip(c);
                break;
            default: Skip(c);
            }
        }
        while (t.CodecId.endsWith('\0'))
            t.CodecId.chop(1);
        // Tracks that are not chosen, even those without a codec, are recorded so that their
        // blocks are passed over rather than refused.
        numbers.push_back(t.Number);
        // libavformat makes no stream of a track without a codec.
        if (!HaveVideo && t.Type == 1 && !t.CodecId.isEmpty()) {
            Video = t;
            HaveVideo = true;
        }
    }
    if (!HaveVideo)
        GiveUp();
    // What the times depend on, exactly as libavformat would read them.
    if (Video.Number == 0 || !IsPlainVideoCodec(Video.CodecId) || Video.Encoded || Video.CodecDelay != 0
        || Video.TimecodeScale != 1.0 || Video.DefaultDuration > (uint64_t(1) << 40))
        GiveUp();
    // The list includes the chosen track itself, so the count must be exactly 1; a shared number
    // would make its blocks ambiguous.
    int same = 0;
    for (const uint64_t n : numbers)
        same += n == Video.Number;
    if (same != 1)
        GiveUp();
}

void TWalk::Emit(int64_t ticks)
{
    // A tick is Scale/10^9 seconds: 40 ticks at Scale 1000000 become 40000 us.
    int64_t us = 0;
    if (!TicksToUs(ticks, Scale, 1000000000, us))
        GiveUp();
    Out.push_back(us);
}

void TWalk::ReadBlock(int64_t data, int64_t end, uint64_t clusterTime, bool haveClusterTime, uint64_t duration)
{
    // The position may lie past the block, as ReadCluster finishes a BlockGroup before calling. It
    // is left anywhere on return, and the callers seek to the element's end.
    F.Seek(data, TSeekOrigin::Begin);
    // The track number, as an EBML number of up to 8 bytes.
    int b = Byte();
    int len = 1;
    while (len <= 8 && !(b & (0x100 >> len)))
        ++len;
    if (len > 8)
        GiveUp();
    uint64_t track = uint64_t(b) & (0xFFu >> len);
    for (int i = 1; i < len; ++i)
        track = (track << 8) | uint64_t(Byte());
    // libavformat refuses such a block and resynchronises, losing what
    // follows it in the cluster: not ours to follow.
    if (end - data < len + 3 || !KnownTrack(track))
        GiveUp();
    // Leaves before the block time and lacing are looked at, so those of other tracks do not
    // matter.
    if (track != Video.Number)
        return;
    // The block's own time is an offset from the cluster's, so a block ahead of the Timecode
    // cannot be timed.
    if (!haveClusterTime)
        GiveUp();
    const int16_t blockTime = int16_t(uint16_t((Byte() << 8) | Byte()));
    const int flags = Byte();
    // Bits 1 and 2 select the lacing: flags 0x04 give 2, laces of equal size.
    const int lacing = (flags & 0x06) >> 1;
    int64_t left = end - F.Position();
    uint64_t laces = 1;
    if (lacing != 0) {
        if (left <= 0)
            GiveUp();
        // The byte stores the number of laces less one, so laces runs from 1 to 256.
        laces = uint64_t(Byte()) + 1;
        --left;
        // The lace sizes are checked as libavformat checks them: a block it
        // would refuse is not ours to time.
        if (lacing == 1) { // Xiph
            uint64_t total = 0;
            // The last lace has no stored size; it takes what is left.
            for (uint64_t n = 0; n + 1 < laces; ++n) {
                int v = 0;
                // A size is the sum of its bytes up to the first one below 255: 255 then 45 is
                // 300.
                do {
                    if (uint64_t(left) <= total)
                        GiveUp();
                    v = Byte();
                    total += uint64_t(v);
                    --left;
                } while (v == 0xFF);
            }
            if (uint64_t(left) < total)
                GiveUp();
        } else if (lacing == 2) { // fixed
            // With 4 laces, 100 bytes left pass and 102 do not.
            if (uint64_t(left) % laces != 0)
                GiveUp();
        } else { // EBML
            const int64_t start = F.Position();
            auto number = [&](bool isSigned) -> int64_t {
                if (F.Position() >= end)
                    GiveUp();
                const int first = Byte();
                int n = 1;
                while (n <= 8 && !(first & (0x100 >> n)))
                    ++n;
                if (n > 8)
                    GiveUp();
                uint64_t v = uint64_t(first) & (0xFFu >> n);
                for (int i = 1; i < n; ++i) {
                    if (F.Position() >= end)
                        GiveUp();
                    v = (v << 8) | uint64_t(Byte());
                }
                if (!isSigned) {
                    if (v > uint64_t(std::numeric_limits<int32_t>::max()))
                        GiveUp();
                    return int64_t(v);
                }
                // Signed numbers are stored with a bias, 63 for one byte: 0xC0 loses its marker,
                // leaves 64 and means +1, while 62 means -1.
                return int64_t(v) - ((int64_t(1) << (7 * n - 1)) - 1);
            };
            // The first size is absolute and those after it are differences from the one before,
            // which is why a running size may turn negative and is checked.
            int64_t size = number(false);
            int64_t total = size;
            for (uint64_t n = 1; n + 1 < laces; ++n) {
                size += number(true);
                if (size < 0 || size > std::numeric_limits<int32_t>::max())
                    GiveUp();
                total += size;
            }
            left -= F.Position() - start;
            if (left < total)
                GiveUp();
        }
    }
    // DefaultDuration is in ns per frame, so a block of 2 laces at 40000000 ns lasts 80 ticks of 1
    // ms. ReadTracks caps it at 2^40, so the product with at most 256 laces stays within 2^48.
    if (duration == 0 && Video.DefaultDuration != 0)
        duration = Video.DefaultDuration * laces / Scale;
    // No time for a block before the cluster's start.
    if (blockTime < 0 && clusterTime < uint64_t(-int64_t(blockTime)))
        return;
    // Keeps the conversion to int64_t and the sums below far from overflow.
    if (clusterTime > (uint64_t(1) << 53))
        GiveUp();
    int64_t t = int64_t(clusterTime) + blockTime;
    bool timed = true;
    for (uint64_t n = 0; n < laces && timed; ++n) {
        // Taking differences of rounded running totals loses no tick: 100 ticks over 3 laces give
        // 33, 33 and 34.
        const uint64_t laceDuration = duration * (n + 1) / laces - duration * n / laces;
        Emit(t);
        if (laceDuration == 0)
            timed = false; // the following laces have no time of their own
        else if (laceDuration > (uint64_t(1) << 40))
            GiveUp();
        else
            t += int64_t(laceDuration);
    }
}

void TWalk::ReadCluster(const TElement& cluster)
{
    uint64_t clusterTime = 0;
    bool haveTime = false;
    while (F.Position() < cluster.End) {
        // Kept so that the header of an element that ends this cluster can be read again by Run.
        const int64_t at = F.Position();
        const TElement c = Head(cluster.End);
        if (IsLevel1(c.Id)) {
            // Ends a cluster of unknown size; inside a sized one it is broken.
            if (!cluster.Unknown)
                GiveUp();
            F.Seek(at, TSeekOrigin::Begin);
            return;
        }
        switch (c.Id) {
        case IdClusterTimecode:
            clusterTime = UInt(c);
            haveTime = true;
            break;
        case IdSimpleBlock:
            if (c.Unknown)
                GiveUp();
            // A SimpleBlock carries no duration, so 0 lets ReadBlock fall back on DefaultDuration.
            ReadBlock(c.Data, c.End, clusterTime, haveTime, 0);
            F.Seek(c.End, TSeekOrigin::Begin);
            break;
        case IdBlockGroup: {
            if (c.Unknown)
                GiveUp();
            // The block is located first and read after the loop, because its BlockDuration may
            // come later in the group. -1 means no Block was found.
            int64_t blockData = -1, blockEnd = -1;
            uint64_t duration = 0;
            while (F.Position() < c.End) {
                const TElement g = Head(c.End);
                if (g.Id == IdBlock) {
                    if (blockData >= 0)
                        GiveUp();
                    blockData = g.Data;
                    blockEnd = g.End;
                    Skip(g);
                } else if (g.Id == IdBlockDuration) {
                    duration = UInt(g);
                } else {
                    Skip(g);
                }
            }
            if (blockData >= 0)
                ReadBlock(blockData, blockEnd, clusterTime, haveTime, duration);
            F.Seek(c.End, TSeekOrigin::Begin);
            break;
        }
        case IdVoid:
        case IdCrc32:
        default: Skip(c);
        }
    }
}

void TWalk::Run()
{
    ReadEbmlHeader();
    // For a segment of unknown size, End becomes the file size and the loop below runs to the end
    // of the file.
    const TElement segment = Head(F.Size());
    if (segment.Id != IdSegment)
        GiveUp();
    // A segment cut short, or followed by another, is left to libavformat.
    if (!segment.Unknown && segment.End != F.Size())
        GiveUp();
    int clusters = 0;
    while (F.Position() < segment.End) {
        const TElement e = Head(segment.End);
        switch (e.Id) {
        case IdInfo:
            if (HaveTracks)
                GiveUp(); // read after the time base was fixed
            ReadInfo(e);
            break;
        case IdTracks: ReadTracks(e); break;
        case IdCluster:
            if (!HaveTracks)
                GiveUp();
            // The stop flag may be null and is looked at once in 64 clusters. A stop takes the
            // same way out as a file that is not followed.
            if ((++clusters & 63) == 0 && Stop && Stop->load(std::memory_order_relaxed))
                GiveUp();
            ReadCluster(e);
            // After a cluster of unknown size the position is already at the next level-1 header;
            // e.End is then the segment's end and would jump over the rest.
            if (!e.Unknown)
                F.Seek(e.End, TSeekOrigin::Begin);
            break;
        case IdSegment:
        case IdEbml: GiveUp();
        default: Skip(e);
        }
    }
    // Tracks without any cluster are a success with no times added.
    if (!HaveTracks)
        GiveUp();
}

} // namespace

bool TicksToUs(int64_t ticks, uint64_t num, uint64_t den, int64_t& us)
{
    // One tick is num/den seconds. The result is rounded to the nearest microsecond, and us is
    // left alone when false is returned.
    if (den == 0)
        return false;
    // ticks * num * 10^6 / den, exact in 128 bits for the values allowed.
    if (num > (uint64_t(1) << 40) || ticks > (int64_t(1) << 60) || ticks < -(int64_t(1) << 60))
        return false;
    // At most 2^60 * 2^40 * 2^20 = 2^120 in magnitude, which fits the signed 128 bits.
    const __int128 n = __int128(ticks) * __int128(num) * 1000000;
    const __int128 d = __int128(den);
    const __int128 half = d / 2;
    // Division truncates toward zero, so negatives are rounded by magnitude: 2.5 goes to 3 and
    // -2.5 to -3.
    const __int128 q = n >= 0 ? (n + half) / d : -((-n + half) / d);
    // Half the range is allowed, so the difference of two results cannot overflow either.
    if (q > std::numeric_limits<int64_t>::max() / 2 || q < std::numeric_limits<int64_t>::min() / 2)
        return false;
    us = int64_t(q);
    return true;
}

bool ReadMatroskaFrameTimes(TFileReader& file, std::vector<int64_t>& timesUs, const std::atomic<bool>* stop)
{
    // Times are appended to what the list already holds. When the walk gives up, the list returns
    // to this size and the result is false, for a stop as well as for a file that is not followed.
    const size_t before = timesUs.size();
    try {
        file.Seek(0, TSeekOrigin::Begin);
        TWalk(file, timesUs, stop).Run();
        return true;
    } catch (const TGiveUp&) {
        timesUs.resize(before);
        return false;
    }
}

} // namespace orv
