#pragma once
// Media facts of the project's video, from the media information library.
// UI thread (the library handle lives inside the call).
#include <QString>

namespace orv {

class TORVProject;

// Fills the project's media information from the video file, or clears it
// when the name is empty or the file cannot be read. The audio facts are
// those of the project's effective audio track (track 0, "none chosen", is
// read as the first track).
void ReadVideoInfo(TORVProject& project, const QString& videoFile);

// The whole file's duration in ms, -1 when unknown. Media of any kind (WAV
// files included).
int ReadMediaDurationMs(const QString& fileName);

} // namespace orv
