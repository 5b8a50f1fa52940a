// TWAVFile::Open and everything that trusts its header: duration, sample
// count, the span cut and the peak scan, on arbitrary bytes.
#include "audio/PeakBuilder.h"
#include "audio/WAVFile.h"
#include "model/Errors.h"
#include <QBuffer>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstring>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QStringLiteral("/tmp/fuzz_wav_open_%1.wav").arg(getpid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    orv::TWAVFile wav;
    if (!wav.Open(path))
        return 0;
    (void)wav.GetDuration();
    (void)wav.GetSampleCount();
    // Spans taken from the first bytes, as a remote peer would choose them.
    int32_t start = 0, stop = 0x7FFFFFFF;
    if (size >= 8) {
        std::memcpy(&start, data, 4);
        std::memcpy(&stop, data + 4, 4);
    }
    for (auto [a, b] : {std::pair{start, stop}, std::pair{0, 0x7FFFFFFF}, std::pair{-1000, 10}}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const qint64 n = wav.ExtractRangeToStream(a, b, out);
        if (n != 0 && n != out.data().size())
            __builtin_trap();
    }
    if (!wav.Open(path))
        __builtin_trap();
    try {
        const orv::TPeakData peaks = orv::CreatePeaks(wav);
        (void)orv::SerializePeakFile(peaks);
    } catch (const orv::TOrvError&) {
    }
    return 0;
}
