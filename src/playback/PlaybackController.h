#pragma once
// TPlaybackController: which renderer plays, the span that plays and its
// state. It owns the generations of the spans and receives the renderers'
// stop notifications (queued to the UI thread from whatever thread raised
// them; a stale one, for a span already replaced, is dropped there), hands a
// playing span over when the renderer in use changes, and reports the play
// position every 40 ms while a span runs. The waveform shows the play cursor
// it reports; the renderers themselves belong to the main window.
//
// UI thread only.
#include "model/Signal.h"
#include "playback/Renderer.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>

namespace orv {

class TPlaybackController {
public:
    TPlaybackController();
    ~TPlaybackController();
    TPlaybackController(const TPlaybackController&) = delete;
    TPlaybackController& operator=(const TPlaybackController&) = delete;

    // The renderer spans play through (borrowed; null: none). A span that
    // plays continues on the new one from where it is.
    TRenderer* Renderer() const { return FRenderer; }
    void SetRenderer(TRenderer* renderer);
    // Stops without notification and forgets the renderer (a project closes).
    void Reset();

    void PlayRange(int start, int stop, bool loop = false);
    void UpdatePlayRange(int start, int stop);
    // Ends the span; OnStopPlaying follows once the renderer reported it.
    void StopPlaying();
    void TogglePause();

    bool IsPlaying() const { return FIsPlaying; }
    // The span runs (not paused): the position timer ticks.
    bool PlayTimerRunning() const { return FTimerRunning; }
    uint64_t Generation() const { return FGeneration; }

    // The 40 ms timer's tick and the queued stop notification (tests call
    // them directly).
    void PlayTimerTick();
    void RendererStopped(uint64_t generation);

    // --- events ---
    TSignal<> OnStartPlaying;
    TSignal<> OnStopPlaying;
    // TogglePause paused (true) or resumed (false) the span that plays.
    TSignal<bool> OnPauseChanged;
    // The renderer's position in ms, every 40 ms while the span runs.
    TSignal<int> OnPosition;

private:
    void InstallStopHandler(TRenderer* r);
    void SetTimer(bool run);

    TRenderer* FRenderer = nullptr;
    bool FIsPlaying = false;
    bool FTimerRunning = false;
    uint64_t FGeneration = 0;
    QTimer FTimer;
    // Receives the stop notifications queued from any thread; deleting it
    // drops the ones still queued.
    std::unique_ptr<QObject> FPostTarget;
};

} // namespace orv
