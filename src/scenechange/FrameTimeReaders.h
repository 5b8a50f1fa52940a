#pragma once
// Our own frame-time scans of the two containers that matter, reading only
// what the times need: for Matroska and WebM the cluster timecodes and the
// block headers (track, relative timecode, lacing), the payloads skipped;
// for MP4 and MOV the video track's sample tables in the moov box, mdat never
// touched. They give the times libavformat's packet scan gives (the same
// first video track, the same edit-list shift, the same rounding to
// microseconds), or nothing: every size and count is checked against the
// bytes present, and whatever they do not handle exactly as that scan does
// (a truncated file, fragments, several edits, lacing they cannot size, an
// unusual codec) makes them answer false so the caller falls back to it.
// No FFmpeg here. One thread per reader.
#include "scenechange/FileReader.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace orv {

// True with the first video track's presentation times in microseconds
// appended to `timesUs` (in file order, not sorted). False, with `timesUs`
// as it was, when the file is not of that container or holds anything the
// reader does not follow, or when `stop` was set.
bool ReadMatroskaFrameTimes(TFileReader& file, std::vector<int64_t>& timesUs, const std::atomic<bool>* stop = nullptr);
bool ReadMp4FrameTimes(TFileReader& file, std::vector<int64_t>& timesUs, const std::atomic<bool>* stop = nullptr);

// `ticks` of num/den seconds in microseconds, a half rounded away from zero
// (libavformat's rescale); false when the result does not fit.
bool TicksToUs(int64_t ticks, uint64_t num, uint64_t den, int64_t& us);

} // namespace orv
