#pragma once
// "Export to WAV": every subtitle as its own WAV file, "NNNNNN.wav" by its
// 1-based row, and an index page "index_wav.html" made from the template
// "index_wav_export.shtml" of the web folder. Files are written whole
// (temporary file and rename). The caller holds the subtitle list still
// (UI thread). Throws TFileError when a file cannot be written or the
// template cannot be read; the files written before stay.
#include <QString>

namespace orv {

class TGlobalContext;
class TWAVFile;

// "%s%6.6d.wav": folder (a "/" is added when missing) and row.
QString ExportWavFileName(const QString& folder, int row);

// Returns the number of WAV files written. A subtitle whose span is empty
// once clamped to the audio (past its end, or stop before start) gets a
// file with no samples.
int ExportSubtitlesToWav(TWAVFile& wav, const TGlobalContext& global, const QString& folder,
                         const QString& templateFile);

// The same from an audio or video file: each span decoded from its audio
// track `audioTrack` (1-based) to 16-bit PCM at the track's rate and
// channels. Throws TFileError, with FFmpeg's reason, when the file cannot be
// decoded or a subtitle is longer than the longest span decoded at once.
int ExportMediaSubtitlesToWav(const QString& media, int audioTrack, const TGlobalContext& global,
                              const QString& folder, const QString& templateFile);

} // namespace orv
