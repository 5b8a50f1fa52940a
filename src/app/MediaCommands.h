#pragma once
// TMediaCommands: media files in the main window. It builds the waveform of
// a project whose sound is a media file (TMediaWaveform) and shows its
// messages in the status bar and the log; and it offers frame-exact timing
// for a project with a video: the frames' presentation times are read in the
// background by a scan of the container's packets when the project opens,
// and the View item "Times as frames" then shows the list's times as
// HH:MM:SS:FF and snaps the times the waveform's mouse and the play cursor
// set to the start of the frame shown there; the waveform's ruler and the
// time boxes then show HH:MM:SS:FF too, and the boxes take it typed. The
// option is a setting (remembered across runs) with its own shortcut,
// Ctrl+Shift+T by default. It also brings the "Shift wave form" commands'
// work on whichever peaks the waveform shows (a WAV's or a media file's).
// The main window constructs it after its parts, adds its View items and
// its actions and calls its settings. UI thread (the scan has its own,
// joined when the project closes).
#include "app/CommandStates.h"
#include "model/Signal.h"
#include "scenechange/FrameTimes.h"

#include <QList>
#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

class QAction;
class QMenu;

namespace orv {

class TAudioPeaks;
class TIniFile;
class TMainForm;
class TMediaWaveform;

class TMediaCommands : public QObject {
    Q_OBJECT
public:
    explicit TMediaCommands(TMainForm& window);
    ~TMediaCommands() override;

    TMediaWaveform& Waveform() { return *FWaveform; }
    void AddViewMenuItems(QMenu& menu);
    QList<QAction*> Actions() const;
    void LoadSettings(const TIniFile& ini);
    void SaveSettings(TIniFile& ini) const;
    // WaveformPeaksComplete: the waveform shows peaks that are all there.
    void CollectFacts(TCommandFacts& facts) const;

    // "Shift wave form forward/backward" at `cursorMs`: a silent frame put
    // in (or taken out) there, in the WAV's peaks (`wavPeaks`) or, in a
    // project whose sound is a media file, in the media's. Says why in the
    // status bar when the cursor is not inside the waveform.
    void ShiftWaveform(TAudioPeaks& wavPeaks, int cursorMs, bool forward);

    // "ActionShowFrames", enabled once the frames of the video are known.
    QAction* FrameModeAction() const { return FFrameMode; }
    // The frames of the open project's video (null until read, or none).
    const TFrameTimes* Frames() const { return FFrames.get(); }
    bool FrameScanRunning() const { return FScan.joinable(); }

private:
    void ProjectLoaded();
    void StopFrameScan();
    void FramesRead(std::shared_ptr<const TFrameTimes> frames);
    void ApplyFrameMode();

    TMainForm& FWindow;
    std::unique_ptr<TMediaWaveform> FWaveform;
    QAction* FFrameMode = nullptr;
    std::thread FScan;
    std::atomic<bool> FScanStop{false};
    std::shared_ptr<const TFrameTimes> FFrames;
    TConnections FConnections;
};

} // namespace orv
