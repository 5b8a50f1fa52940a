#pragma once
// TVideoWindow: the video window of the main window. It owns the picture
// surface (TMpvVideoWidget on the video renderer), the detached window and
// the TVideoWindowModel that decides, and carries out the window side of
// the model's requests: it moves the surface between the docked panel (the
// main window's widget, given here) and the detached window, shows and
// hides them, sizes them, and remembers the panel's size once a drag has
// settled. The program side (status line, subtitle refresh, the waveform's
// renderer, saving the project) goes to the On... hooks the main window
// sets. UI thread only. The video renderer outlives it; destroy it before
// the panel and the main window.
//
// The main window binds its commands to Model(): ActionShowHideVideo to
// ShowHideVideo, ActionDetachVideo to DetachVideo, ActionShowHideSubs to
// ShowHideSubs, the three frame commands and the size presets likewise.
#include "model/Signal.h"
#include "playback/VideoWindowModel.h"
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QWidget;

namespace orv {

class TDetachedVideoForm;
class TMpvRenderer;
class TMpvVideoWidget;

class TVideoWindow : public QObject, public IVideoWindowHost {
    Q_OBJECT
public:
    // panel: the docked host (PanelVideo); mainWindow: the detached window's
    // owner, whose caption it takes.
    TVideoWindow(TMpvRenderer& videoRenderer, QWidget* panel, QWidget* mainWindow);
    ~TVideoWindow() override;

    TVideoWindowModel& Model() { return FModel; }
    TDetachedVideoForm& DetachedForm() { return *FForm; }
    TMpvVideoWidget& VideoWidget() { return *FVideo; }
    QWidget* Panel() const { return FPanel; }

    TSignal<QString> OnShowStatus;
    TSignal<TSubtitleRefresh> OnRefreshSubtitles;
    TSignal<bool> OnPlayThroughVideoRenderer; // (video)
    TSignal<bool> OnVideoResolutionEnabled;
    TSignal<> OnRedrawWaveform;
    TSignal<> OnSaveProject;
    // The docked sizes go through the main window's splitters; without a
    // listener the panel is resized directly.
    TSignal<int, int> OnSetPanelSize; // (width, height)
    TSignal<int> OnSetPanelWidth;

    // --- IVideoWindowHost ---
    void SetPanelVisible(bool visible) override;
    void SetDetachedVisible(bool visible) override;
    void HostVideoInPanel() override;
    void HostVideoInDetached() override;
    QRect DetachedBounds() const override;
    void SetDetachedBounds(const QRect& bounds) override;
    QRect DetachedScreenBounds() const override;
    void SetPanelSize(int width, int height) override;
    void SetPanelWidth(int width) override;
    void ShowStatus(const QString& text) override;
    void RefreshSubtitlesOnVideo(TSubtitleRefresh how) override;
    void PlayThroughVideoRenderer(bool video) override;
    void SetVideoResolutionEnabled(bool enabled) override;
    void RedrawWaveform() override;
    void SaveProject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RenewVideoWidget();
    TMpvRenderer& FRenderer;
    QPointer<QWidget> FPanel;
    QWidget* FMainWindow;
    // Parented to the main window's widgets, which may go first.
    QPointer<TDetachedVideoForm> FForm;
    QPointer<TMpvVideoWidget> FVideo;
    TVideoWindowModel FModel;
    // Resize events come by the dozen while a splitter is dragged.
    QTimer FPanelSizeTimer;
    // The panel's width while shown, or as last asked for (0: none yet).
    int FPanelWidth = 0;
};

} // namespace orv
