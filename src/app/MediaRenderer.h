#pragma once
// TMediaRenderer: a TRenderer the main window opens on a file (the project's
// audio renderer on the WAV file or the video's audio, the video renderer on
// the video). UI thread.
#include <string>
#include "waveform/Renderer.h"

#include <QString>

namespace orv {

class TMediaRenderer : public TRenderer {
public:
    // audioTrack is 1-based; audioOnly keeps only the sound of a video.
    // False (and closed) when the file cannot be played.
    virtual bool Open(const QString& fileName, bool audioOnly, int audioTrack) = 0;
    virtual void Close() = 0;
    virtual QString FileName() const = 0;
    // Video size in pixels, 0 x 0 without video.
    virtual int VideoWidth() const { return 0; }
    virtual int VideoHeight() const { return 0; }
    // The owner's timer: a renderer without a completion thread of its own
    // ends or loops its span here.
    virtual void Poll() {}
};

} // namespace orv
