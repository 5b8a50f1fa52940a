// The spectrogram: its transform against tones of known frequency, the
// cache's header checks, reuse and rebuild of the cache, and the drawing of
// a page.
#include "../audio/WavMaker.h"
#include "model/Errors.h"
#include "spectrogram/SpectrogramBuilder.h"
#include "spectrogram/SpectrogramFile.h"
#include "spectrogram/SpectrogramJob.h"
#include "spectrogram/SpectrogramPainter.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cmath>
#include <sys/stat.h>
#include <utime.h>

using namespace orv;

namespace {

// Mono 16-bit sines (amplitude as a fraction of full scale) summed.
QByteArray ToneWav(int rate, double seconds, std::vector<std::pair<double, double>> tones)
{
    // The product is cut to whole samples.
    std::vector<int16_t> v(size_t(rate * seconds));
    for (size_t i = 0; i < v.size(); ++i) {
        double s = 0;
        for (auto [hz, amp] : tones)
            s += amp * std::sin(2 * M_PI * hz * double(i) / rate);
        // The amplitudes of the tones must not add up to more than 1, or the sum no longer fits 16
        // bits.
        v[i] = int16_t(std::lround(s * 32767));
    }
    test::TWavSpec spec;
    spec.Channels = 1;
    spec.Rate = uint32_t(rate);
    return test::MakeWav(spec, test::Samples16(v));
}

// The reader takes ownership of the buffer, so the result can outlive this function.
std::unique_ptr<TSpectrogramReader> ReaderOver(const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    // The data must be set before opening, because QBuffer ignores setData while it is open.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return std::make_unique<TSpectrogramReader>(std::move(buffer));
}

// Rows of column c whose value is at least `bright`.
std::vector<int> BrightRows(TSpectrogramReader& r, int c, int bright)
{
    // A column is one byte per row, with the lowest frequency in row 0, so the returned rows rise
    // in frequency.
    std::vector<uint8_t> col(size_t(r.Header().Rows));
    r.ReadColumns(c, 1, col.data());
    std::vector<int> rows;
    for (int i = 0; i < r.Header().Rows; ++i)
        if (col[size_t(i)] >= bright)
            rows.push_back(i);
    return rows;
}

class SpectrogramTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = Dir.filePath(name);
        // An EXPECT, since the ASSERT macros only work in functions that return void.
        EXPECT_TRUE(test::WriteFile(path, bytes));
        return path;
    }
    // GoogleTest builds a new fixture for each test, so each gets an empty folder, which is
    // deleted with its contents afterwards.
    QTemporaryDir Dir;
};

} // namespace

// The hop is a hundredth of a second, which makes a column 10 ms at each of these rates. The
// transform size is a power of two, and the rows are 256 unless half the transform is smaller, as
// at 100 Hz, where 16 / 2 leaves 8.
TEST(SpectrogramParams, FollowTheRate)
{
    struct { int Rate, Fft, Hop, Rows; } cases[] = {
        {48000, 2048, 480, 256}, {44100, 2048, 441, 256}, {8000, 512, 80, 256}, {100, 16, 1, 8},
    };
    for (auto c : cases) {
        const TSpectrogramParams p = SpectrogramParamsFor(c.Rate);
        EXPECT_EQ(p.FftSize, c.Fft) << c.Rate;
        EXPECT_EQ(p.HopSamples, c.Hop) << c.Rate;
        EXPECT_EQ(p.Rows, c.Rows) << c.Rate;
    }
    // 100 Hz is the lowest rate accepted; below it 10 ms would be less than one sample.
    EXPECT_THROW(SpectrogramParamsFor(99), TOrvError);
}

TEST_F(SpectrogramTest, OneToneIsOneBandAtItsFrequency)
{
    // Through the whole decode path: the WAV read by FFmpeg, mixed, cached.
    const QString wav = Write(QStringLiteral("tone.wav"), ToneWav(48000, 2.0, {{1000, 0.5}}));
    TSpectrogramOptions options;
    const TSpectrogramResult result = BuildSpectrogram(wav, options);
    ASSERT_TRUE(result.Reader) << result.Error.toStdString();
    TSpectrogramReader& r = *result.Reader;
    const TSpectrogramHeader& h = r.Header();
    // 96000 samples at 480 per hop.
    EXPECT_EQ(h.Columns, 200);
    EXPECT_EQ(h.LengthMs, 2000);
    // 1000 / 24000 * 256 = 10.67, cut to row 10, so the lit rows must lie within 9 to 11.
    const int toneRow = int(1000.0 / (h.SampleRate / 2.0) * h.Rows); // 93.75 Hz per row
    // A window of 2048 samples is a little over four hops long. Leaving out five columns at each
    // end avoids windows that the tone does not fill.
    for (int c = 5; c < h.Columns - 5; ++c) {
        // Lit at all (above -90 dBFS): only the rows next to 1 kHz.
        const std::vector<int> lit = BrightRows(r, c, 26);
        ASSERT_FALSE(lit.empty()) << "column " << c;
        EXPECT_GE(lit.front(), toneRow - 1) << "column " << c;
        EXPECT_LE(lit.back(), toneRow + 1) << "column " << c;
        std::vector<uint8_t> col(size_t(h.Rows));
        r.ReadColumns(c, 1, col.data());
        // -6 dBFS: 94 % of the way up the 100 dB scale.
        EXPECT_NEAR(*std::max_element(col.begin(), col.end()), 240, 3) << "column " << c;
    }
}

TEST_F(SpectrogramTest, TwoTonesTwoBandsAndSilenceIsDark)
{
    // 500 Hz for the first second, silence, then 5 kHz at a tenth of the level.
    std::vector<int16_t> v(size_t(16000 * 3));
    // Samples 16000 to 31999 match neither branch and keep the 0 they were created with.
    for (size_t i = 0; i < v.size(); ++i) {
        if (i < 16000)
            v[i] = int16_t(std::lround(16000 * std::sin(2 * M_PI * 500 * double(i) / 16000)));
        else if (i >= 32000)
            v[i] = int16_t(std::lround(1600 * std::sin(2 * M_PI * 5000 * double(i) / 16000)));
    }
    test::TWavSpec spec;
    spec.Channels = 1;
    spec.Rate = 16000;
    const QString wav = Write(QStringLiteral("two.wav"), test::MakeWav(spec, test::Samples16(v)));
    const TSpectrogramResult result = BuildSpectrogram(wav, {});
    ASSERT_TRUE(result.Reader) << result.Error.toStdString();
    TSpectrogramReader& r = *result.Reader;
    // The rows divide the range from 0 to half the sample rate evenly.
    const double hzPerRow = 8000.0 / r.Header().Rows;
    // At 10 ms per column, 50 and 250 are the middles of the first and third second, well away
    // from where the sound changes. The quieter tone is near -26 dBFS, or about 188, so a
    // threshold of 40 finds both.
    const std::vector<int> low = BrightRows(r, 50, 40), high = BrightRows(r, 250, 40);
    ASSERT_FALSE(low.empty());
    ASSERT_FALSE(high.empty());
    // A tone lights several neighbouring rows, so the middle of the band is compared, with two
    // rows of tolerance.
    EXPECT_NEAR((low.front() + low.back()) / 2.0 * hzPerRow, 500, 2 * hzPerRow);
    EXPECT_NEAR((high.front() + high.back()) / 2.0 * hzPerRow, 5000, 2 * hzPerRow);
    EXPECT_TRUE(BrightRows(r, 150, 1).empty()); // digital silence: nothing at all
}

// Follows one WAV through a first build, a reuse, a rebuild after its time changed, and a build
// with caching off. The steps build on each other: each starts from the cache file that the one
// before left behind.
TEST_F(SpectrogramTest, CacheIsReusedAndRebuiltWhenTheSourceChanges)
{
    const QString wav = Write(QStringLiteral("a.wav"), ToneWav(8000, 1.0, {{1000, 0.5}}));
    TSpectrogramResult first = BuildSpectrogram(wav, {});
    ASSERT_TRUE(first.Reader) << first.Error.toStdString();
    EXPECT_FALSE(first.FromCache);
    EXPECT_EQ(first.CacheFile, Dir.filePath(QStringLiteral("a.wav.spectrogram")));
    EXPECT_TRUE(QFile::exists(first.CacheFile));
    // The WAV and its cache. Hidden files are counted so that a temporary with a leading dot would
    // show up too.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left

    const TSpectrogramResult again = BuildSpectrogram(wav, {});
    ASSERT_TRUE(again.Reader);
    EXPECT_TRUE(again.FromCache);

    // Same size, another time: the cache no longer describes it.
    struct utimbuf times {1000000000, 1000000000};
    // Changes only the file's time; its bytes and size stay as they were.
    ASSERT_EQ(::utime(QFile::encodeName(wav).constData(), &times), 0);
    EXPECT_TRUE(FindValidSpectrogramCache(wav).isEmpty());
    const TSpectrogramResult rebuilt = BuildSpectrogram(wav, {});
    ASSERT_TRUE(rebuilt.Reader);
    EXPECT_FALSE(rebuilt.FromCache);
    // The new cache carries the changed time, which is why the lookup below accepts it again under
    // the same name.
    EXPECT_EQ(rebuilt.Reader->Header().Source, SpectrogramSourceOf(wav));
    EXPECT_EQ(FindValidSpectrogramCache(wav), first.CacheFile);

    // Without writing, a missing cache is computed in memory only.
    QFile::remove(first.CacheFile);
    TSpectrogramOptions noCache;
    noCache.WriteCache = false;
    const TSpectrogramResult memory = BuildSpectrogram(wav, noCache);
    ASSERT_TRUE(memory.Reader);
    // An empty name tells the caller that the result exists in memory only.
    EXPECT_TRUE(memory.CacheFile.isEmpty());
    EXPECT_FALSE(QFile::exists(first.CacheFile));
}

TEST_F(SpectrogramTest, UnwritableFolderFallsBackToTheUserCache)
{
    // Root ignores the permission bits, so the write beside the WAV would succeed and the fallback
    // would not be reached.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes everywhere";
    QDir(Dir.path()).mkdir(QStringLiteral("ro"));
    // The WAV has to be written before the folder loses its write permission on the next line.
    const QString wav = Write(QStringLiteral("ro/a.wav"), ToneWav(8000, 0.5, {{1000, 0.5}}));
    ASSERT_EQ(::chmod(QFile::encodeName(Dir.filePath(QStringLiteral("ro"))).constData(), 0555), 0);
    // Points the user cache into the test's own folder, so the real one is not touched and the
    // resulting path can be checked.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("cache"))));
    const TSpectrogramResult r = BuildSpectrogram(wav, {});
    // The variable and the permissions are put back before the first ASSERT. A failed check leaves
    // the test at once, and the temporary folder could not be deleted while `ro` is read-only.
    qunsetenv("XDG_CACHE_HOME");
    ::chmod(QFile::encodeName(Dir.filePath(QStringLiteral("ro"))).constData(), 0755);
    ASSERT_TRUE(r.Reader) << r.Error.toStdString();
    EXPECT_TRUE(r.CacheFile.startsWith(Dir.filePath(QStringLiteral("cache/Orvelle/spectrograms/"))))
        << r.CacheFile.toStdString();
}

// Failures come back as a result without a reader and with a message, not as an exception. This
// holds for a file that is not audio despite its name and for one that does not exist.
TEST_F(SpectrogramTest, SourcesThatGiveNoSpectrogramSayWhy)
{
    const QString text = Write(QStringLiteral("notes.wav"), QByteArray("not audio at all\n"));
    for (const QString& source : {text, Dir.filePath(QStringLiteral("missing.wav"))}) {
        const TSpectrogramResult r = BuildSpectrogram(source, {});
        EXPECT_FALSE(r.Reader);
        EXPECT_FALSE(r.Error.isEmpty()) << source.toStdString();
    }
    // A failed build must not leave a cache beside the source.
    EXPECT_FALSE(QFile::exists(text + QStringLiteral(".spectrogram")));
}

TEST_F(SpectrogramTest, JobStoppedEarlyKeepsNoCache)
{
    // 20 seconds make 2000 columns, which gives Stop a chance to arrive while the job is still
    // working.
    const QString wav = Write(QStringLiteral("long.wav"), ToneWav(48000, 20.0, {{440, 0.3}}));
    TSpectrogramJob job;
    job.Start(wav);
    job.Stop();
    // Stop returns only once the job has ended, so the state can be read without waiting.
    EXPECT_NE(job.State(), TSpectrogramState::Running);
    // The job may have finished before Stop took effect. Its cache and result are then legitimate,
    // so these checks apply only to a job that was really stopped.
    if (job.State() == TSpectrogramState::Stopped) {
        EXPECT_FALSE(QFile::exists(wav + QStringLiteral(".spectrogram")));
        EXPECT_FALSE(job.TakeResult().Reader);
    }
    // Holds in both cases: temporaries carry "orvtmp" in their names and must be gone whether the
    // job finished or was stopped.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("orvtmp")).size(), 0);
    // The same job object can be started again after a stop.
    job.Start(wav);
    // The limit is 60 seconds, given in milliseconds.
    ASSERT_TRUE(job.WaitForFinished(60000));
    EXPECT_EQ(job.State(), TSpectrogramState::Done);
    EXPECT_TRUE(job.TakeResult().Reader);
    EXPECT_EQ(job.Permille(), 1000);
}

TEST(SpectrogramBuilder, ColumnsCoverEveryHop)
{
    // No samples, a single one, the values around one hop of 480, exactly ten hops, and a longer
    // run that ends inside a hop.
    for (int samples : {0, 1, 479, 480, 481, 4800, 100000}) {
        QBuffer out;
        // Finish completes the header at the start of the output, and the test reads the bytes
        // back, so the buffer is opened for both directions.
        out.open(QIODevice::ReadWrite);
        TSpectrogramBuilder b(48000, out, {});
        std::vector<float> zeros(size_t(samples), 0.0f);
        // In uneven pieces.
        for (int at = 0; at < samples; at += 777)
            b.AddMono(zeros.data() + at, std::min(777, samples - at));
        // The argument is the length in milliseconds: 48 samples make one at 48 kHz.
        const TSpectrogramHeader h = b.Finish(samples / 48);
        // Rounded up, so a hop that is only partly filled still gets its column: 480 samples give
        // 1, 481 give 2, and none give 0.
        EXPECT_EQ(h.Columns, (samples + 479) / 480) << samples;
        // The overview columns follow the normal ones. For 100000 samples there are 209 columns
        // and, at 64 to one, 4 overview columns, so 213 * 256 = 54528 bytes come after the header.
        EXPECT_EQ(out.size(), SpectrogramHeaderBytes + (int64_t(h.Columns) + h.OverviewColumns()) * h.Rows) << samples;
        EXPECT_EQ(ParseSpectrogramHeader(out.data(), out.size()).Columns, h.Columns);
        // Silence is stored as 0 throughout, in the columns and in the overview.
        EXPECT_EQ(out.data().mid(SpectrogramHeaderBytes).count('\0'), out.size() - SpectrogramHeaderBytes);
    }
}

TEST(SpectrogramFile, HeadersThatDoNotHoldAreRefused)
{
    TSpectrogramHeader h;
    h.Source = {1234, 5678};
    h.SampleRate = 8000;
    h.FftSize = 512;
    h.HopSamples = 80;
    h.Rows = 4;
    h.Columns = 3;
    h.LengthMs = 30;
    h.RangeDb = 100;
    // Three columns of four rows, and their one overview column.
    const QByteArray good = SerializeSpectrogramHeader(h) + QByteArray(12, 'x') + QByteArray(4, 'o');
    const TSpectrogramHeader back = ParseSpectrogramHeader(good, good.size());
    EXPECT_EQ(back.Source, h.Source);
    EXPECT_EQ(back.Columns, 3);
    EXPECT_EQ(back.Rows, 4);
    // Not set above, so this is the header's default. Three columns need one overview column,
    // since a group that is not full still counts.
    EXPECT_EQ(back.OverviewFactor, 64);
    EXPECT_EQ(back.OverviewColumns(), 1);

    // Returns a copy of the good bytes with the 32-bit little-endian field at offset `at`
    // replaced; `good` itself does not change, because writing through data() detaches the copy.
    auto with = [&](int at, uint32_t v) {
        QByteArray b = good;
        qToLittleEndian(v, reinterpret_cast<uchar*>(b.data() + at));
        return b;
    };
    // Each entry departs from `good` in one place, so a refusal can be put down to the rule it
    // names. The limits are tried just outside: hop 513 for a transform of 512, 257 rows where
    // half the transform is 256, and 4 columns where the data holds 3.
    struct { const char* What; QByteArray Bytes; } bad[] = {
        {"short", good.left(63)},
        {"magic", QByteArray("ORVSPECX") + good.mid(8)},
        {"version", with(8, 1)},
        {"header size", with(12, 65)},
        {"rate", with(32, 99)},
        {"fft not a power of two", with(36, 500)},
        {"hop over fft", with(40, 513)},
        {"hop 0", with(40, 0)},
        {"rows 0", with(44, 0)},
        {"rows over half the fft", with(44, 257)},
        {"columns beyond the data", with(48, 4)},
        {"no overview", good.left(good.size() - 4)},
        {"huge columns", with(48, 0xFFFFFFFF)},
        {"range", with(56, 0)},
        {"overview factor", with(60, 1)},
        {"overview factor that leaves data over", with(60, 2)},
        {"data cut", good.left(good.size() - 1)},
        {"data padded", good + 'x'},
    };
    for (const auto& b : bad)
        EXPECT_THROW(ParseSpectrogramHeader(b.Bytes, b.Bytes.size()), TStreamReadError) << b.What;
    // A reader over a file that shrank after it was opened: an error, not garbage.
    auto r = ReaderOver(good);
    // Filled with 0xEE so that a byte the reader leaves alone is not taken for a 0 it wrote.
    std::vector<uint8_t> out(size_t(5 * 4), 0xEE);
    // Reads columns -1 to 3 of a file that has 0 to 2. Column 0 therefore starts at byte 4, and
    // bytes 16 to 19 belong to column 3, past the end.
    r->ReadColumns(-1, 5, out.data());
    EXPECT_EQ(out[0], 0);   // before the start
    EXPECT_EQ(out[4], 'x'); // column 0
    EXPECT_EQ(out[19], 0);  // after the end
    r->ReadOverviewColumns(0, 2, out.data());
    EXPECT_EQ(out[0], 'o');
    // Still held 'x' from the read above, so the 0 shows that a column past the end is written as
    // dark and not skipped.
    EXPECT_EQ(out[4], 0);
}

TEST(SpectrogramPainter, PixelsShowTheStrongestValueTheyCover)
{
    // 2 rows, 100 columns of 10 ms; column 37 lights the upper row.
    TSpectrogramHeader h;
    h.SampleRate = 8000;
    h.FftSize = 512;
    h.HopSamples = 80;
    h.Rows = 2;
    h.Columns = 100;
    h.LengthMs = 1000;
    h.RangeDb = 100;
    // 100 columns of 2 rows, then 2 overview columns of 2 rows.
    QByteArray data(200 + 2 * 2, '\0');
    // A value lies at column * rows + row, and row 1 is the higher frequency, drawn in the upper
    // half.
    data[37 * 2 + 1] = char(200);
    data[90 * 2] = char(100);
    // The overview: columns 0-63 and 64-99, as the builder makes it.
    data[200 + 1] = char(200);
    // Column 90 belongs to the second overview column, and its value is in row 0.
    data[200 + 2] = char(100);
    auto r = ReaderOver(SerializeSpectrogramHeader(h) + data);
    QImage img(20, 10, QImage::Format_RGB32);
    // A colour set beforehand makes pixels that the drawing does not touch recognisable.
    img.fill(Qt::green);
    // 50 ms per pixel: column 37 lies in pixel 7, column 90 in pixel 18.
    DrawSpectrogram(*r, img, 0, 20, {0, 50, 2, 6});
    // The band starts at y = 2 and is 6 pixels high, so y 2 to 4 show the upper row and y 5 to 7
    // the lower. Pixel 7 covers 350 to 400 ms, columns 35 to 39, and shows the one bright value
    // among them instead of an average.
    EXPECT_EQ(img.pixel(7, 2), SpectrogramColour(200)); // upper half of the band
    EXPECT_EQ(img.pixel(7, 7), SpectrogramColour(0));
    EXPECT_EQ(img.pixel(18, 7), SpectrogramColour(100));
    // The neighbour covers columns 30 to 34 and stays dark: the bright column must not spill over.
    EXPECT_EQ(img.pixel(6, 2), SpectrogramColour(0));
    EXPECT_EQ(img.pixel(7, 1), QColor(Qt::green).rgb()); // outside the band: untouched
    // y = 8 is the first line below the band.
    EXPECT_EQ(img.pixel(7, 8), QColor(Qt::green).rgb());
    // Zoomed far out (a page over 32,768 columns) the overview is drawn:
    // at 200 s per pixel both of its columns fall in pixel 0; past the end
    // is dark. Further out still, pixels sample the overview's columns.
    QImage wide(3, 4, QImage::Format_RGB32);
    // Three pixels of 200 s are 600 s, or 60000 columns of 10 ms, which is over the limit for
    // reading the columns themselves.
    DrawSpectrogram(*r, wide, 0, 3, {0, 200000, 0, 4});
    EXPECT_EQ(wide.pixel(0, 0), SpectrogramColour(200));
    EXPECT_EQ(wide.pixel(0, 3), SpectrogramColour(100));
    // Pixel 1 starts at 200 s, long after the one second of data has ended.
    EXPECT_EQ(wide.pixel(1, 3), SpectrogramColour(0));
    // One pixel now spans 3e8 / 640 = 468750 overview columns, and the bright value at the start
    // must still show in pixel 0.
    DrawSpectrogram(*r, wide, 0, 3, {0, 3e8, 0, 4});
    EXPECT_EQ(wide.pixel(0, 0), SpectrogramColour(200));
    EXPECT_EQ(wide.pixel(1, 0), SpectrogramColour(0));
    // The two ends of the colour scale: 0 is almost black with a trace of blue, 255 a pale yellow.
    EXPECT_EQ(SpectrogramColour(0), qRgb(0, 0, 4));
    EXPECT_EQ(SpectrogramColour(255), qRgb(0xFC, 0xFD, 0xBF));
}
