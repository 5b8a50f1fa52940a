#pragma once
// "Export to WAV": every subtitle as its own WAV file, "NNNNNN.wav" by its
// 1-based row, and an index page "index_wav.html" made from the template
// "index_wav_export.shtml" of the web folder. Files are written whole
// (temporary file and rename). The caller holds the subtitle list still
// (UI thread). Throws TFileError when a file cannot be written or the
// template cannot be read; the files written before stay.
#include "audio/MediaSpan.h"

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

// The same from an audio or video file: each span decoded by `decode`
// (DecodeMediaSpan) from its audio track `audioTrack` (1-based), whose
// format ProbeMediaAudioFormat gave. Throws TFileError, with the decoder's
// reason, when a span cannot be decoded (a subtitle longer than the longest
// span decoded at once too).
int ExportMediaSubtitlesToWav(const QString& media, int audioTrack, const TMediaAudioFormat& format,
                              TMediaSpanDecoder decode, const TGlobalContext& global, const QString& folder,
                              const QString& templateFile);

} // namespace orv
