#pragma once
// TMpvMediaRenderer: the program's renderers on libmpv, as the main window
// opens them (TMediaRenderer over one TMpvRenderer core). The video
// renderer draws the subtitle overlay. Owned by the main window; UI thread
// (the core's completion thread raises OnStopPlaying, forwarded as is).
#include "app/MediaRenderer.h"
#include "playback/MpvRenderer.h"

namespace orv {

class TMpvMediaRenderer : public TMediaRenderer {
public:
    explicit TMpvMediaRenderer(TMpvRendererOptions options = {});
    ~TMpvMediaRenderer() override;

    TMpvRenderer& Mpv() { return FMpv; }

    bool Open(const QString& fileName, bool audioOnly, int audioTrack) override;
    void Close() override { FMpv.Close(); }
    QString FileName() const override { return FMpv.FileName(); }
    int VideoWidth() const override { return FMpv.PictureWidth(); }
    int VideoHeight() const override { return FMpv.PictureHeight(); }

    bool PlayRange(int start, int stop, bool loop, uint64_t generation) override
    {
        return FMpv.PlayRange(start, stop, loop, generation);
    }
    void Pause() override { FMpv.Pause(); }
    void Resume() override { FMpv.Resume(); }
    void UpdatePlayRange(int start, int stop) override { FMpv.UpdatePlayRange(start, stop); }
    int GetPosition() override { return FMpv.GetPosition(); }
    int GetDuration() override { return FMpv.GetDuration(); }
    void Stop(bool notifyStop) override { FMpv.Stop(notifyStop); }
    bool IsOpen() override { return FMpv.IsOpen(); }
    void SetRate(int rate) override { FMpv.SetRate(rate); }
    void SetVolume(int volume) override { FMpv.SetVolume(volume); }
    // Hand-over works between two of these only.
    void TakeOverFrom(TRenderer& other, uint64_t generation) override;
    bool IsPlaying() const override { return FMpv.IsPlaying(); }
    bool IsPaused() const override { return FMpv.IsPaused(); }
    void ShowImageAt(int timeMs) override { FMpv.ShowImageAt(timeMs); }
    void RefreshFrame() override { FMpv.RefreshFrame(); }
    double GetVideoFPS() override { return FMpv.GetVideoFPS(); }
    void SetSubtitleFilename(const std::string& utf8Path) override { FMpv.SetSubtitleFilename(utf8Path); }
    void HideSubtitle(bool hide) override { FMpv.HideSubtitle(hide); }

private:
    TMpvRenderer FMpv;
};

} // namespace orv
