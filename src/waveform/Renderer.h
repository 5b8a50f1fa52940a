#pragma once
// TRenderer: what the waveform display plays through. The playback subsystem
// implements it on its media engine; TClockRenderer is a stand-in driven by a
// clock. Called on the UI thread.
//
// Every span carries a generation number chosen by the caller (PlayRange,
// TakeOverFrom); the stop notification reports the generation of the span
// that ended, so a notification that was posted for an earlier span and
// arrives after a later one began can be recognised and dropped.
//
// OnStopPlaying may be raised on any thread (a completion thread when a span
// ends by itself, the caller's thread for Stop(true)); the receiver queues it
// to the UI thread and must not call back into the renderer from inside it.
// Set it only while no span plays.
#include <cstdint>
#include <functional>
#include <string>

namespace orv {

class TRenderer {
public:
    virtual ~TRenderer() = default;

    std::function<void(TRenderer* sender, uint64_t generation)> OnStopPlaying;

    // Plays [start, stop] ms, from the start again at the stop when looping.
    // Returns whether playback started.
    virtual bool PlayRange(int start, int stop, bool loop, uint64_t generation) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // New bounds for the span that plays; the position is not changed.
    virtual void UpdatePlayRange(int start, int stop) {}
    virtual int GetPosition() = 0;
    virtual int GetDuration() = 0;
    // Ends the span; raises OnStopPlaying (with the span's generation) only
    // when notifyStop is set.
    virtual void Stop(bool notifyStop) = 0;
    virtual bool IsOpen() = 0;
    // Percent; 100 is normal speed.
    virtual void SetRate(int rate) {}
    // Percent, 0 to 100.
    virtual void SetVolume(int volume) = 0;
    // Continues other's span (position, bounds, loop) from where it is, left
    // paused, under the given generation.
    virtual void TakeOverFrom(TRenderer& other, uint64_t generation) = 0;

    // Running, respectively paused within a span.
    virtual bool IsPlaying() const { return false; }
    virtual bool IsPaused() const { return false; }

    // Video-only operations; a renderer without pictures ignores them.
    // Stops and shows the frame at the time (ms), leaving the renderer stopped.
    virtual void ShowImageAt(int timeMs) {}
    // Draws the current frame again (after the overlay's file changed).
    virtual void RefreshFrame() {}
    // Frames per second of the picture under the overlay; -1.0 when unknown.
    virtual double GetVideoFPS() { return -1.0; }
    // The subtitle file drawn over the picture (absolute path); empty: none.
    virtual void SetSubtitleFilename(const std::string& utf8Path) {}
    virtual void HideSubtitle(bool hide) {}
};

} // namespace orv
