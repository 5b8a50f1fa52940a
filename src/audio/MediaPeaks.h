#pragma once
// The peaks of any audio or video file FFmpeg reads, built in the background
// and cached.
//
// The cache is a ".peak" file (the format of PeakBuilder.h) followed by a
// 24-byte stamp: "OrvSrc01", then the source's size and its modification
// time in nanoseconds (signed 64-bit little-endian). It lies beside the
// media as "<media file name>.peak", or, when that folder cannot be
// written, in the per-user cache folder ($XDG_CACHE_HOME/Orvelle/peaks/,
// default ~/.cache/Orvelle/peaks/) under a hash of the media's absolute
// path. A cache whose stamp does not match the source (or has none) is not
// used and is rebuilt; a cache is written under a temporary name and only
// when the whole track was decoded.
//
// TMediaPeakJob is used by one thread (the window's); its own thread reads
// the cache or runs the decode (TAudioExtractor), and publishes the peaks as
// they arrive.
#include "audio/PeakBuilder.h"
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace orv {

// The identity of a source file as a cache records it.
struct TSourceStamp {
    int64_t Size = -1;
    int64_t MTimeNs = 0;
    bool operator==(const TSourceStamp&) const = default;
};
// Size and modification time of a file; Size -1 when it cannot be read.
TSourceStamp SourceStampOf(const QString& fileName);
QByteArray SerializeSourceStamp(const TSourceStamp& stamp);
// The stamp at the end of a cache file's bytes, if it has one.
std::optional<TSourceStamp> ParseSourceStamp(const QByteArray& fileBytes);

// "<media>.peak" beside the media.
QString MediaPeakFileBeside(const QString& mediaFileName);
// The per-user cache's name for the media (the folder is not created).
QString MediaPeakFileInUserCache(const QString& mediaFileName);
// Where a new cache goes: beside the media when that folder is writable,
// else the per-user cache (its folder created, mode 0700). Empty when
// neither can be written.
QString MediaPeakFileForWriting(const QString& mediaFileName);
// The peaks of a cache (beside the media, else in the user cache) whose
// stamp matches the media as it is now.
std::optional<TPeakData> LoadMediaPeakCache(const QString& mediaFileName, QString* cacheFile = nullptr);

enum class TMediaPeakState { Idle, Running, Done, Failed, Stopped };

class TMediaPeakJob {
public:
    TMediaPeakJob() = default;
    ~TMediaPeakJob();
    TMediaPeakJob(const TMediaPeakJob&) = delete;
    TMediaPeakJob& operator=(const TMediaPeakJob&) = delete;

    // Stops a running job, then starts on `media` (audio track from 1).
    void Start(const QString& media, int audioTrack = 1);
    // Asks the decode to stop and waits for the thread; nothing is cached.
    void Stop();

    struct TUpdate {
        TMediaPeakState State = TMediaPeakState::Idle;
        // Once the format is known: rate, channels, SamplesPerPeak and the
        // expected length; when Done, every peak too (normalised).
        TPeakData Peaks;
        bool HasFormat = false;
        // While running: the peaks completed since the previous poll, as
        // scanned (not normalised), and the largest magnitude of all the
        // peaks so far (32768 / it is the gain that normalises them).
        std::vector<TPeak> NewPeaks;
        int Magnitude = 0;
        int Permille = 0; // progress along the track
        bool FromCache = false;
        QString CacheFile; // the cache read or written (empty when none)
        QString Error; // why Failed
        QStringList Warnings; // damaged stretches, an unwritable cache
    };
    // Takes what happened since the last call: the state, the new peaks,
    // the finished peaks once (moved out). Costs what is new, never a copy
    // of every peak. Returns false when nothing changed since the last call.
    bool Poll(TUpdate& update);
    TMediaPeakState State() const;
    // Waits at most timeoutMs for the job to end; true when it has.
    bool WaitForFinished(int timeoutMs);

private:
    void Work(QString media, int track);
    void Publish(const TPeakBuilder& builder);

    std::thread FThread;
    std::atomic<bool> FStop{false};
    mutable std::mutex FLock;
    // guarded by FLock
    TUpdate FShared;
    std::vector<TPeak> FRaw; // as scanned, not yet polled
    size_t FPublished = 0; // peaks of the builder taken so far
    int FRawMagnitude = 0; // the largest magnitude in FRaw
    int FDurationMs = 0;
    uint64_t FVersion = 0, FPolledVersion = 0;
};

} // namespace orv
