// The ".peak" loader and what runs on loaded peaks: normalisation, the
// silent-zone search and the one-peak shift.
#include "audio/PeakBuilder.h"
#include "audio/SilentZones.h"
#include "model/Errors.h"
#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    orv::TPeakData peaks;
    try {
        peaks = orv::ParsePeakFile(bytes);
    } catch (const orv::TStreamReadError&) {
        return 0;
    }
    // A file that loads must save to the same header and peaks.
    // The magic and version are not checked; everything after them is kept.
    const qsizetype used = 32 + 4 * qsizetype(peaks.Peaks.size());
    if (orv::SerializePeakFile(peaks).mid(12) != bytes.left(used).mid(12))
        __builtin_trap();
    orv::NormalizePeaks(peaks, -1);
    (void)orv::FindSilentZones(peaks, 100);
    (void)orv::FindSilentZones(peaks, 32767, 1);
    orv::ShiftWaveform(peaks, peaks.LengthMs / 2, peaks.LengthMs, true);
    orv::ShiftWaveform(peaks, peaks.LengthMs / 2, peaks.LengthMs, false);
    return 0;
}
