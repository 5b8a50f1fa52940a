#include "WavMaker.h"
#include "audio/WAVFile.h"
#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::test;

namespace {

class WAVFileTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Put(const QByteArray& bytes, const QString& name = QStringLiteral("a.wav"))
    {
        const QString path = Dir.filePath(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
};

QByteArray ListChunk()
{
    QByteArray b("LIST");
    Le(b, 4, 4);
    b.append("INFO");
    return b;
}

} // namespace

TEST_F(WAVFileTest, HeaderVariantsGiveTheirDataOffset)
{
    struct Case {
        const char* Name;
        TWavSpec Spec;
        qint64 Offset;
        uint16_t SampleTag;
    };
    TWavSpec extensible;
    extensible.FmtSize = 40;
    extensible.Tag = WaveFormatExtensible;
    extensible.SubFormatTag = 3;
    extensible.Bits = 32;
    TWavSpec oddPadded;
    oddPadded.FmtSize = 19;
    TWavSpec oddUnpadded = oddPadded;
    oddUnpadded.PadOddFmt = false;
    TWavSpec fmt18;
    fmt18.FmtSize = 18;
    const Case cases[] = {
        {"canonical", TWavSpec{}, 44, 1},
        {"fmt18", fmt18, 46, 1},
        {"extensible", extensible, 68, 3},
        {"odd fmt padded", oddPadded, 48, 1},
        {"odd fmt unpadded", oddUnpadded, 47, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TWAVFile wav;
        ASSERT_TRUE(wav.Open(Put(MakeWav(c.Spec, IndexSamples16(64)))));
        EXPECT_EQ(wav.GetDataOffset(), c.Offset);
        EXPECT_EQ(wav.GetDataSize(), 128);
        EXPECT_EQ(wav.GetSampleFormatTag(), c.SampleTag);
        EXPECT_FALSE(wav.IsDamaged());
        // The stream stands at the first sample.
        char first[2];
        ASSERT_EQ(wav.Read(first, 2), 2);
        EXPECT_EQ(first[0], 0);
        ASSERT_EQ(wav.Read(first, 2), 2);
        EXPECT_EQ(first[0], 1);
    }
}

TEST_F(WAVFileTest, RefusesBadHeadersAndUnaddressableFormats)
{
    struct Case {
        const char* Name;
        TWavSpec Spec;
    };
    auto with = [](auto change) {
        TWavSpec s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"LIST before data", with([](TWavSpec& s) { s.ChunkBeforeData = ListChunk(); })},
        {"zero channels", with([](TWavSpec& s) { s.Channels = 0; s.BlockAlign = 4; })},
        {"zero rate", with([](TWavSpec& s) { s.Rate = 0; })},
        {"zero block align", with([](TWavSpec& s) { s.BlockAlign = 0; })},
        {"4-bit ADPCM", with([](TWavSpec& s) { s.Bits = 4; s.Tag = 0x11; s.BlockAlign = 1; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TWAVFile wav;
        EXPECT_FALSE(wav.Open(Put(MakeWav(c.Spec, IndexSamples16(8)))));
        EXPECT_FALSE(wav.IsOpen());
        EXPECT_EQ(wav.GetDuration(), 0);
    }
    TWAVFile wav;
    EXPECT_FALSE(wav.Open(Dir.filePath(QStringLiteral("missing.wav"))));
    EXPECT_FALSE(wav.Open(Put("RIFX\x24\0\0\0WAVEfmt ", "rifx.wav")));
}

TEST_F(WAVFileTest, EveryTruncatedHeaderIsRefused)
{
    const QByteArray full = MakeWav(TWavSpec{}, QByteArray());
    ASSERT_EQ(full.size(), 44);
    for (int n = 0; n < 44; ++n) {
        SCOPED_TRACE(n);
        TWAVFile wav;
        EXPECT_FALSE(wav.Open(Put(full.left(n))));
    }
    TWAVFile wav;
    EXPECT_TRUE(wav.Open(Put(full)));
}

TEST_F(WAVFileTest, WrongRiffSizeOpensAsDamaged)
{
    TWavSpec s;
    s.RiffSize = 1000;
    TWAVFile wav;
    ASSERT_TRUE(wav.Open(Put(MakeWav(s, IndexSamples16(8)))));
    EXPECT_TRUE(wav.IsDamaged());
    EXPECT_EQ(DamagedWarningText(QStringLiteral("x.wav")),
              QStringLiteral("Warning, x.wav is damaged, loading may not work correctly."));
}

TEST_F(WAVFileTest, SampleCountAndDuration)
{
    TWAVFile wav;
    ASSERT_TRUE(wav.Open(Put(MakeWav(TWavSpec{}, QByteArray(176400, '\0')))));
    EXPECT_EQ(wav.GetSampleCount(), 88200);
    EXPECT_EQ(wav.GetDuration(), 1000);
    EXPECT_EQ(wav.GetChannels(), 2);
    EXPECT_EQ(wav.GetSamplesPerSec(), 44100);
    EXPECT_EQ(wav.GetBitsPerSample(), 16);
}

TEST_F(WAVFileTest, SizesAboveTwoGigabytesAreUnsigned)
{
    // A 2-hour 48 kHz stereo float header: 2.76 GB of data, beyond int32.
    TWavSpec s;
    s.Rate = 48000;
    s.Bits = 32;
    s.Tag = 3;
    s.DataSize = 2764800000u;
    TWAVFile wav;
    ASSERT_TRUE(wav.Open(Put(MakeWav(s, QByteArray(64, '\0')))));
    EXPECT_EQ(wav.GetDataSize(), 2764800000);
    EXPECT_EQ(wav.GetDuration(), 7200000);
    EXPECT_EQ(wav.GetDataSizeInFile(), 64);
}

TEST_F(WAVFileTest, ReadDataStopsAtTheDataChunk)
{
    TWavSpec s;
    s.ChunkAfterData = ListChunk();
    TWAVFile wav;
    ASSERT_TRUE(wav.Open(Put(MakeWav(s, IndexSamples16(4)))));
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(wav.ReadData(buf, 64), 8);
    EXPECT_EQ(buf[8], 'x');
    EXPECT_EQ(wav.ReadData(buf, 64), 0);
    // Read is not limited to the data chunk.
    EXPECT_EQ(wav.Read(buf, 64), 12);
    EXPECT_EQ(QByteArray(buf, 4), "LIST");
}

TEST_F(WAVFileTest, ExtractRangeWritesHeaderAndSpan)
{
    TWavSpec s;
    s.Rate = 48000;
    const int samples = 48000 * 2 * 3; // 3 s stereo
    TWAVFile wav;
    ASSERT_TRUE(wav.Open(Put(MakeWav(s, IndexSamples16(samples)))));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(wav.ExtractRangeToStream(1000, 2000, out), 192046);
    const QByteArray b = out.data();
    ASSERT_EQ(b.size(), 192046);
    EXPECT_EQ(b.left(4), "RIFF");
    EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(b.mid(38, 4), "data");
    auto le32 = [&](int at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8
                                  | uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24; };
    EXPECT_EQ(le32(4), 192000u + 38);
    EXPECT_EQ(le32(16), 18u);
    EXPECT_EQ(le32(42), 192000u);
    EXPECT_EQ(b.mid(20, 16), wav.GetWaveFormat().ToBytes().left(16));
    // The first sample of the span is sample 96000 (1 s of stereo).
    EXPECT_EQ(b.mid(46, 4), IndexSamples16(2, 96000));
    EXPECT_EQ(b.right(2), IndexSamples16(1, 96000 + 95999));

    // The cut opens as a WAV of one second.
    const QString cut = Dir.filePath(QStringLiteral("cut.wav"));
    ASSERT_TRUE(WriteFile(cut, b));
    TWAVFile again;
    ASSERT_TRUE(again.Open(cut));
    EXPECT_FALSE(again.IsDamaged());
    EXPECT_EQ(again.GetDuration(), 1000);
}

TEST_F(WAVFileTest, ExtractRangeClampsToTheDataAndRefusesEmptySpans)
{
    TWavSpec s;
    s.ChunkAfterData = ListChunk();
    TWAVFile wav;
    ASSERT_TRUE(wav.Open(Put(MakeWav(s, IndexSamples16(44100 * 2)))));
    struct Case {
        int Start, Stop;
        qint64 Bytes;
    };
    const Case cases[] = {
        {500, 0x7FFFFFFF, 88200 + 46}, // the second half only, no LIST bytes
        {-5000, 10, 1764 + 46},
        {2000, 3000, 0},               // beyond the data
        {700, 700, 0},
        {800, 700, 0},
        {0, 0x7FFFFFFF, 176400 + 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Start << ".." << c.Stop);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_EQ(wav.ExtractRangeToStream(c.Start, c.Stop, out), c.Bytes);
        EXPECT_EQ(out.data().size(), c.Bytes);
    }
}

TEST_F(WAVFileTest, ExtractFromTruncatedAndExtensibleFiles)
{
    // A capture cut short: the header announces 10 s, the file holds 0.5 s.
    TWavSpec truncated;
    truncated.DataSize = 1764000;
    TWAVFile wav;
    ASSERT_TRUE(wav.Open(Put(MakeWav(truncated, IndexSamples16(44100)))));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(wav.ExtractRangeToStream(0, 5000, out), 88200 + 46);

    TWavSpec ext;
    ext.FmtSize = 40;
    ext.Tag = WaveFormatExtensible;
    ASSERT_TRUE(wav.Open(Put(MakeWav(ext, IndexSamples16(4000)), QStringLiteral("ext.wav"))));
    QBuffer cut;
    cut.open(QIODevice::WriteOnly);
    ASSERT_GT(wav.ExtractRangeToStream(0, 10, cut), 46);
    const TWaveFormat f = TWaveFormat::FromBytes(cut.data().mid(20, 18));
    EXPECT_EQ(f.FormatTag, WaveFormatPcm);
    EXPECT_EQ(f.ExtraSize, 0);
}
