#pragma once
// Commands that decode media run in a second executable, orvelle-cli-media,
// next to orvelle-cli: only it links the decoding libraries, so every other
// command starts without loading them. orvelle-cli hands these commands on
// with exec, so arguments, output, progress and exit code are the helper's.

#include "cli/CliCommand.h"

namespace orv::cli {

// Replaces this process with the helper executable `helperName` found next
// to this program, passing `command` (when not null) then the arguments.
// Returns only when the helper is missing or cannot be started.
int RunInHelper(const char* helperName, const char* command, const QStringList& args, TCliIO& io);

inline constexpr const char* MediaHelperName = "orvelle-cli-media";

inline constexpr const char* ExtractAudioUsage =
    "extract-audio VIDEO (--wav OUT | --peak OUT | --both WAVOUT) [--track N] [--mono | --channel C] [--half-rate]";
inline constexpr const char* ExtractAudioSummary =
    "decode an audio track to 16-bit PCM WAV, peak file, or both (--both writes WAVOUT and "
    "WAVOUT with its extension replaced by \".peak\"); N counts audio tracks from 1; --mono mixes the "
    "channels down to one, --channel keeps one alone (left, right, centre, lfe, back-left, back-right, "
    "side-left, side-right, FL, FC, ... or its number from 1), --half-rate halves the sample rate";

inline constexpr const char* PeaksUsage = "peaks FILE";
inline constexpr const char* PeaksSummary =
    "write the .peak file of a WAV beside it; any other audio or video file (or a WAV this program's reader "
    "refuses) is decoded and its peaks written as the program's cache, FILE.peak with FILE's whole name, or in "
    "the per-user cache when that folder cannot be written";

inline constexpr const char* FramesUsage = "frames VIDEO";
inline constexpr const char* FramesSummary =
    "print the presentation time (ms, rounded to the nearest) of every frame of VIDEO's first video stream, "
    "sorted, one per line, read from the container's packets without decoding";

inline constexpr const char* KeyframesUsage = "keyframes [--write] VIDEO";
inline constexpr const char* KeyframesSummary =
    "print the keyframe times (ms, one per line) of an AVI, MKV, MP4 or FLV video, as the program caches them "
    "as scene changes; --write also writes VIDEO's \".scenechange\" file";

} // namespace orv::cli
