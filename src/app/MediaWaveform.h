#pragma once
// TMediaWaveform: the waveform of a project whose sound is a media file
// (WAVMode 3). When the project names the file, the peaks are read from the
// cache or built in the background (TMediaPeakJob); every poll hands the
// peaks so far to the waveform, which fills in from the left with a thin
// progress line, while the user plays, selects and types. Closing the
// project, or opening another, stops the decode at once. A file that cannot
// be decoded leaves the project without a waveform and says why in the
// status bar and the log. UI thread.
#include "audio/MediaPeaks.h"
#include "waveform/ArrivingPeaks.h"
#include "model/Signal.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace orv {

class TProjectOperations;
class TWAVDisplayCore;

class TMediaWaveform : public QObject {
    Q_OBJECT
public:
    TMediaWaveform(TProjectOperations& operations, TWAVDisplayCore& wave, QObject* parent = nullptr);
    ~TMediaWaveform() override;

    // A status-bar message with its duration in ms, and a log line.
    TSignal<QString, int> OnStatus;
    TSignal<QString> OnLog;
    // The peaks are complete (from the cache or the decode).
    TSignal<> OnPeaksComplete;

    void Start(const QString& media);
    void Stop();
    bool IsBuilding() const { return FBuilding; }
    const QString& Media() const { return FMedia; }
    // Takes what the job has published (the poll timer calls it).
    void PollNow();

    static constexpr int PollIntervalMs = 50;

private:
    TProjectOperations& FOps;
    TWAVDisplayCore& FWave;
    TMediaPeakJob FJob;
    TMediaPeakJob::TUpdate FUpdate;
    TArrivingPeaks FArriving;
    QTimer FPoll;
    QString FMedia;
    bool FBuilding = false;
    TConnections FConnections;
};

} // namespace orv
