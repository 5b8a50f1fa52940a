#pragma once
// Audio extraction from a video: opens the file with FFmpeg's libraries,
// lists its audio streams, and decodes the chosen one on a worker thread into
// a WAV file (plain 16-bit PCM, "fmt " followed by "data"), a ".peak" file
// built from the same decoded samples in the same pass, or both.
//
// The object is used by one thread (the dialog's, or the command line's);
// the worker thread it starts only touches the decoding state and publishes
// progress, state and the error text through atomics and a lock. The worker
// is joined by Stop, Close and the destructor. Outputs are written under
// temporary names and appear only when the whole stream was decoded and both
// files were complete; Stop, a failure or destruction leave no output.
//
// The samples are written in the order they are decoded: a timestamp that
// jumps (recordings joined into one transport stream) does not end the
// audio, and, like an input that ends before its announced length, is
// reported in Warnings().
#include <QString>
#include <QStringList>
#include <QList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace orv {

class TPeakBuilder;

// Demuxers that open further paths or URLs named inside the file (playlists,
// stream descriptions, image sequences): a file the user picked as media must
// never make us read anything else. `names`: FFmpeg's comma-separated list.
bool IsRefusedDemuxer(const char* names);

// The dialog's three outputs (the tags of its radio buttons).
enum TExtractionType : int {
    etOnlyPeak = 0,       // only the ".peak" file
    etNoConversion = 1,   // WAV and ".peak" at the source rate and channels
    etFastConversion = 2, // WAV and ".peak", mono at half the sample rate
};

enum class TExtractorState { Idle, Running, Succeeded, Failed, Stopped };

// One audio stream of the opened file, in FFmpeg's terms.
struct TAudioStreamInfo {
    int StreamIndex = -1; // index among all the container's streams
    int64_t StreamId = 0; // the container's track id or PID (0 when none)
    QString CodecName;    // "ac3", "aac", ...
    int SampleRate = 0;
    int Channels = 0;
};

class TAudioExtractor {
public:
    TAudioExtractor();
    ~TAudioExtractor();
    TAudioExtractor(const TAudioExtractor&) = delete;
    TAudioExtractor& operator=(const TAudioExtractor&) = delete;

    // Opens the file (a local file only: absolute path, the file protocol
    // only, no playlist demuxers) and lists its audio streams. StreamNumber
    // is 1-based, 0 meaning 1; it is kept for the caller and does not limit
    // the list. Returns true when at least one audio stream exists; otherwise
    // GetErrorMessage says why.
    bool Open(const QString& fileName, int streamNumber = 1);
    // Index is 0-based among the audio streams; the stream to decode.
    bool SelectAudioStream(int index);
    // Starts the worker. False (and GetErrorMessage) when nothing is open,
    // no stream is selected or no output can be written.
    bool Run();
    // Asks the worker to stop and waits for it; the outputs are discarded.
    void Stop();
    // 0 to 1000 along the stream's duration; 0 when the duration is unknown.
    int GetProgress() const;
    // True once a started run has ended, whatever the outcome.
    bool IsFinished() const;
    // Waits at most timeoutMs for the run to end; returns IsFinished().
    bool WaitForFinished(int timeoutMs);
    TExtractorState GetState() const;
    // The reason of the last failure, for an "Error" box.
    QString GetErrorMessage() const;
    // What the last run noticed without failing (timestamp jumps, an input
    // that ends early, damaged frames skipped), one sentence each.
    QStringList Warnings() const;
    // Stops a running worker and forgets the file.
    void Close();
    // One line per element of the pipeline: "name - id - path (version)".
    void GetFilters(QStringList& list) const;

    const QList<TAudioStreamInfo>& AudioStreams() const { return FStreams; }
    int AudioPinCount() const { return int(FStreams.size()); }
    // Media duration in microseconds, 0 when unknown.
    int64_t DurationUs() const { return FDurationUs; }
    const QString& FileName() const { return FFileName; }
    // The last FFmpeg error code (0 when none).
    int LastResult() const { return FLastResult.load(); }

    // Set before Run. DestinationFile is the WAV to write; the peak file is
    // PeakFile, or DestinationFile with its extension replaced by ".peak".
    QString DestinationFile;
    QString PeakFile;
    int ConversionType = etNoConversion;
    // Beside ConversionType (etFastConversion is Mono and HalfRate): all
    // channels mixed down to one, half the sample rate, or one channel of
    // the source alone written as mono: a name ("left", "right", "centre",
    // "lfe", "back-left", ..., or the short names "FL", "FC", ...) or its
    // number from 1. Checked against the stream's channels by
    // CheckChannel and again when decoding starts.
    bool Mono = false;
    bool HalfRate = false;
    QString Channel;
    // The end of the refusal of a WAV over 4 GB: what to choose instead.
    // The dialog's options by default; the command line names its own.
    QString TooLargeAdvice = QStringLiteral(
        "Choose \"Convert to reduce file size (Mono + Sample rate divided by 2)\" or \"Only create peak file\".");
    // A forward jump of the timestamps that ends before the announced end
    // (a damaged stretch the demuxer skipped) becomes silence of its length,
    // so that what follows stays at its time, instead of counting as a jump
    // to run on without a gap. For the waveform of a single file.
    bool SilenceForSkippedStretches = false;
    // Bytes written after the peaks of the peak file (a cache's stamp).
    QByteArray PeakFileTrailer;
    // Called on the worker thread whenever peaks were completed, with the
    // builder (its peaks as scanned, not yet normalised). Set before Run.
    std::function<void(const TPeakBuilder& builder)> OnPeaks;
    // Write the WAV only (the command line's --wav); types 1 and 2.
    bool WithoutPeakFile = false;
    // Largest data chunk the WAV may get: its sizes are unsigned 32-bit.
    // Tests lower it to reach the limit with small media.
    uint64_t MaxWavDataBytes = 0xFFFFFFFFull - 36;
    // No file at all: the decoded samples (interleaved signed 16-bit, in
    // the order and with the timing the WAV would get) go only to OnPcm.
    bool PcmOnly = false;
    // Called on the worker thread with each piece of decoded samples, before
    // they reach the outputs. Set before Run.
    std::function<void(const int16_t* samples, int64_t frames, int rate, int channels)> OnPcm;

    // Format and container flags of the media information library; kept
    // for the opener, they choose nothing since FFmpeg decodes everything.
    bool HasAC3 = false, HasPCM = false, HasDTS = false, HasAAC = false, HasMpegAudio = false, HasFLAC = false;
    bool IsMatroska = false, IsAVI = false, IsMP4 = false, IsFLV = false, IsMPEG = false;

    // Empty when Channel is empty or names a channel of the selected
    // stream (as the container describes it), else why not.
    QString CheckChannel() const;

    QString ResolvedPeakFile() const;
    bool WritesWav() const { return !PcmOnly && ConversionType != etOnlyPeak; }
    bool WritesPeak() const { return !PcmOnly && (ConversionType == etOnlyPeak || !WithoutPeakFile); }

private:
    struct TDemuxer; // FFmpeg's demuxer state

    void Work();
    void Finish(TExtractorState state, const QString& error = QString());
    void Warn(const QString& text);
    void JoinWorker();

    std::unique_ptr<TDemuxer> FDemuxer;
    QList<TAudioStreamInfo> FStreams;
    int FSelected = -1;
    int64_t FDurationUs = 0;
    QString FFileName;
    std::atomic<int> FLastResult{0}; // written by the worker too

    std::thread FWorker;
    std::atomic<bool> FStopRequested{false};
    std::atomic<int> FProgress{0};
    mutable std::mutex FLock;
    std::condition_variable FFinishedCond;
    // guarded by FLock
    TExtractorState FState = TExtractorState::Idle;
    QString FError;
    QStringList FWarnings;
};

} // namespace orv
