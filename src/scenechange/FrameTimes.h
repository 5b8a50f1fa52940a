#pragma once
// The presentation times of every frame of a video, read from the container
// by a scan of its packets without decoding (exact for variable frame rates),
// and the arithmetic of frame-exact timing over them.
#include <QString>
#include <atomic>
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
