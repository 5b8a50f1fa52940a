#include "app/MediaCommands.h"

#include "app/LogForm.h"
#include "app/MainForm.h"
#include "app/MediaWaveform.h"
#include "app/ProjectOperations.h"
#include "app/SubtitleListModel.h"
#include "waveform/WAVDisplayer.h"

#include <QAction>
#include <QMenu>

namespace orv {

TMediaCommands::TMediaCommands(TMainForm& window)
    : QObject(&window), FWindow(window),
      FWaveform(std::make_unique<TMediaWaveform>(window.Operations(), window.Waveform().Core()))
{
    FConnections
        += FWaveform->OnStatus.Connect([this](const QString& text, int ms) { FWindow.ShowStatusMessage(text, ms); });
    FConnections += FWaveform->OnLog.Connect([this](const QString& text) { FWindow.LogWindow().LogQuiet(text); });

    FFrameMode = new QAction(QStringLiteral("Times as frames"), this);
    FFrameMode->setObjectName(QStringLiteral("ActionShowFrames"));
    FFrameMode->setCheckable(true);
    FFrameMode->setEnabled(false);
    connect(FFrameMode, &QAction::toggled, this, [this] { ApplyFrameMode(); });
    FConnections += FWindow.Operations().OnProjectLoaded.Connect([this] { ProjectLoaded(); });
    FConnections += FWindow.Operations().OnProjectClosed.Connect([this] {
        StopFrameScan();
        FFrames.reset();
        FFrameMode->setEnabled(false);
        ApplyFrameMode();
    });
}

TMediaCommands::~TMediaCommands()
{
    StopFrameScan();
    FWindow.Waveform().Core().FrameSnap = nullptr;
}

void TMediaCommands::AddViewMenuItems(QMenu& menu)
{
    menu.addSeparator();
    menu.addAction(FFrameMode);
}

void TMediaCommands::ProjectLoaded()
{
    StopFrameScan();
    FFrames.reset();
    const TORVProject& p = FWindow.Project();
    if (p.VideoSource.isEmpty() || p.VideoStreamCount.isEmpty() || p.VideoStreamCount == u"0")
        return;
    FScanStop = false;
    FScan = std::thread([this, video = p.VideoSource] {
        auto frames = std::make_shared<const TFrameTimes>(ReadFrameTimes(video, &FScanStop));
        if (FScanStop)
            return;
        QMetaObject::invokeMethod(
            this, [this, frames] { FramesRead(frames); }, Qt::QueuedConnection);
    });
}

void TMediaCommands::StopFrameScan()
{
    FScanStop = true;
    if (FScan.joinable())
        FScan.join();
}

void TMediaCommands::FramesRead(std::shared_ptr<const TFrameTimes> frames)
{
    if (FScan.joinable())
        FScan.join();
    if (frames->Empty()) {
        FWindow.LogWindow().LogQuiet(QStringLiteral("No frame times: %1").arg(frames->Error));
        return;
    }
    FFrames = std::move(frames);
    FFrameMode->setEnabled(true);
    FWindow.LogWindow().LogQuiet(
        QStringLiteral("%1 frames read from %2.").arg(FFrames->TimesUs.size()).arg(FWindow.Project().VideoSource));
    ApplyFrameMode();
}

void TMediaCommands::ApplyFrameMode()
{
    TWAVDisplayCore& core = FWindow.Waveform().Core();
    std::shared_ptr<const TFrameTimes> frames = FFrameMode->isChecked() ? FFrames : nullptr;
    if (frames) {
        FWindow.ListModel().SetTimeText([frames](int ms) { return frames->Timecode(ms); });
        core.FrameSnap = [frames](int ms) { return frames->Snap(ms); };
    } else {
        FWindow.ListModel().SetTimeText({});
        core.FrameSnap = nullptr;
    }
}

} // namespace orv
