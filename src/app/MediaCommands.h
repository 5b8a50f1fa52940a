#pragma once
// TMediaCommands: media files in the main window. It builds the waveform of
// a project whose sound is a media file (TMediaWaveform) and shows its
// messages in the status bar and the log; and it offers frame-exact timing
// for a project with a video: the frames' presentation times are read in the
// background by a scan of the container's packets when the project opens,
// and the View item "Times as frames" then shows the list's times as
// HH:MM:SS:FF and snaps the times the waveform's mouse and the play cursor
// set to the start of the frame shown there. The main window constructs it
// after its parts and adds its View items. UI thread (the scan has its own,
// joined when the project closes).
#include "model/Signal.h"
#include "scenechange/FrameTimes.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

class QAction;
class QMenu;

namespace orv {

class TMainForm;
class TMediaWaveform;

class TMediaCommands : public QObject {
    Q_OBJECT
public:
    explicit TMediaCommands(TMainForm& window);
    ~TMediaCommands() override;

    TMediaWaveform& Waveform() { return *FWaveform; }
    void AddViewMenuItems(QMenu& menu);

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
