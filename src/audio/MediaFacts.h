#pragma once
// What the media information library reports about a video: the container,
// the first video stream and every audio track, in the words the extraction
// dialog and the project's media information show. Read on the thread that
// asks (the library handle lives only inside ReadMediaFacts).
#include <QList>
#include <QString>
#include <QStringList>

namespace orv {

struct TAudioTrackFacts {
    int StreamOrder = -1; // the container's stream index, -1 when not reported
    QString Id;           // the container's track id or PID, as text
    QString Format;       // "AC-3", "AAC", "PCM", ...
    QString Channels;     // "2 channels"
    QString BitRate;      // "192 kb/s"
    QString SamplingRate; // "48.0 kHz"
    QString Language;     // "French", or empty

    // "Audio: " followed by format, channels, bit rate, sampling rate and
    // "[language] ", each followed by a space (empty fields too, as the
    // dialog has always shown them).
    QString AudioLine() const;
};

struct TMediaFacts {
    bool Opened = false; // the library recognised something in the file
    QString ContainerFormat; // general "Format": "Matroska", "MPEG-4", ...
    bool HasVideo = false;
    QString VideoWidth, VideoHeight, VideoFrameRate, VideoCodec, VideoAspectRatio, VideoDuration;
    QList<TAudioTrackFacts> AudioTracks;

    // The dialog's description: "Container: ...", "Video: ...", the audio
    // lines of the first two tracks.
    QStringList DescriptionLines() const;
};

// The library is linked in, so it is always there; kept for the callers that
// asked before using it.
inline bool LoadMediaInfo() { return true; }

// Never throws; a file the library cannot open gives Opened == false.
TMediaFacts ReadMediaFacts(const QString& fileName);

} // namespace orv
