#include "app/MediaCommands.h"

#include "app/LogForm.h"
#include "app/MainForm.h"
#include "app/MediaWaveform.h"
#include "waveform/WAVDisplayer.h"

#include <QMenu>

namespace orv {

TMediaCommands::TMediaCommands(TMainForm& window)
    : QObject(&window), FWindow(window),
      FWaveform(std::make_unique<TMediaWaveform>(window.Operations(), window.Waveform().Core()))
{
    FConnections += FWaveform->OnStatus.Connect(
        [this](const QString& text, int ms) { FWindow.ShowStatusMessage(text, ms); });
    FConnections += FWaveform->OnLog.Connect([this](const QString& text) { FWindow.LogWindow().LogQuiet(text); });
}

TMediaCommands::~TMediaCommands() = default;

void TMediaCommands::AddViewMenuItems(QMenu& menu)
{
    (void)menu;
}

} // namespace orv
