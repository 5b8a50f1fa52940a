#pragma once
// The presentation times of every frame of a video, read from the container
// by a scan of its packets without decoding (exact for variable frame rates),
// and the arithmetic of frame-exact timing over them.
#include <QString>
#include <atomic>
#include <optional>
#include <cstdint>
#include <vector>

namespace orv {

struct TFrameTimes {
    // Presentation times in microseconds as the container stores them,
    // sorted, without duplicates.
    std::vector<int64_t> TimesUs;
    QString Error; // why there are none (not a video, unreadable, stopped)

    bool Empty() const { return TimesUs.empty(); }
    // The frame shown at `ms`: the one with the greatest presentation time
    // not after it; -1 before the first frame.
    int FrameAt(int ms) const;
    // Frame i's time in ms, rounded to the nearest (halves to even).
    int FrameMs(int i) const;
    // `ms` moved to the start of the frame shown at it (the first frame's
    // time before the first frame; unchanged without frames).
    int Snap(int ms) const;
    // "HH:MM:SS:FF": the second the frame shown at `ms` starts in, and FF
    // its rank among the frames that start in that second.
    QString Timecode(int ms) const;
    // A typed "HH:MM:SS:FF" (FF counted as Timecode counts it): the start
    // of that frame in ms; nothing for another text, or for a frame that
    // does not start in that second.
    std::optional<int> ReadTimecode(QStringView text) const;
    // The frames per second of lengths as timecodes: the mean rate rounded
    // (25 for 25 fps, 30 for 29.97); 25 with fewer than two frames.
    int NominalRate() const;
    // The length of [start, stop] as "HH:MM:SS:FF": the frames from the one
    // shown at start to the one shown at stop, NominalRate to a second.
    QString LengthTimecode(int start, int stop) const;
    // A typed length "HH:MM:SS:FF" after `start`: the start of the frame
    // that many frames after the one shown there (the last frame at most).
    std::optional<int> ReadLengthTimecode(QStringView text, int start) const;
};

// Reads the times of the first video stream (an attached cover picture is
// no video). A local file only; playlists and stream descriptions are
// refused. `stop`, when given, ends the scan early with an Error.
// Matroska, WebM, MP4 and MOV files are read by our own scans of their
// block headers and sample tables; anything those do not follow, and every
// other container, by libavformat's packet scan (the same times either way).
TFrameTimes ReadFrameTimes(const QString& video, const std::atomic<bool>* stop = nullptr);
// libavformat's packet scan alone, whatever the container.
TFrameTimes ReadFrameTimesByPackets(const QString& video, const std::atomic<bool>* stop = nullptr);

} // namespace orv
