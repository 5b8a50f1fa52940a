#pragma once
// TMediaCommands: media files in the main window. It builds the waveform of
// a project whose sound is a media file (TMediaWaveform) and shows its
// messages in the status bar and the log. The main window constructs it
// after its parts and adds its View items. UI thread.
#include "model/Signal.h"

#include <QObject>
#include <memory>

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

private:
    TMainForm& FWindow;
    std::unique_ptr<TMediaWaveform> FWaveform;
    TConnections FConnections;
};

} // namespace orv
