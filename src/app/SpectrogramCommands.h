#pragma once
// TSpectrogramCommands: the spectrogram in the main window's waveform area.
// "Show/Hide spectrogram" (View menu, Ctrl+Shift+G by default) switches the
// waveform area between the waveform and the spectrogram of the project's
// audio: the WAV when the project has one, else its video or media file.
// The spectrogram comes from its cache, or is computed in the background
// (progress in the status bar; the waveform stays usable meanwhile) and
// cached; the subtitle ranges and cursors are drawn over it as over the
// waveform. Closing the project or opening another stops a computation at
// once; nothing half-built is kept. Without audio the command does nothing
// but say so.
//
// The main window constructs it after the waveform, adds its action and menu
// item. UI thread.
#include "app/CommandStates.h"
#include "model/Signal.h"
#include "spectrogram/SpectrogramJob.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

class QAction;
class QMenu;

namespace orv {

class TMainForm;
class TSpectrogramReader;

class TSpectrogramCommands : public QObject {
    Q_OBJECT
public:
    explicit TSpectrogramCommands(TMainForm& window);
    ~TSpectrogramCommands() override;

    QList<QAction*> Actions() const;
    void AddMenuItems(QMenu& menu) const;

    // ActionShowHideSpectrogram.
    void ToggleVisible();
    bool IsVisible() const { return FVisible; }
    // The file the spectrogram is (being) made of; empty when none.
    const QString& Source() const { return FSource; }
    // A spectrogram is on screen.
    bool IsShown() const { return FReader != nullptr; }
    bool IsComputing() const { return FJob.State() == TSpectrogramState::Running; }
    // The cache in use (empty when none or in memory).
    const QString& CacheFile() const { return FCacheFile; }
    bool CameFromCache() const { return FFromCache; }

private:
    // The project's audio as a file the decoder reads.
    QString ProjectSource() const;
    void Refresh();
    void Poll();
    void Show(std::shared_ptr<TSpectrogramReader> reader);
    void Clear();
    void UpdateStates(const TCommandFacts& facts);

    TMainForm& FWindow;
    QAction* FToggle = nullptr;
    bool FVisible = false;
    QString FSource;
    QString FCacheFile;
    bool FFromCache = false;
    TSpectrogramJob FJob;
    std::shared_ptr<TSpectrogramReader> FReader;
    QTimer FPoll;
    int FLastPermille = -1;
    TConnections FConnections;
};

} // namespace orv
