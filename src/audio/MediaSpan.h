#pragma once
// A bounded span of any audio or video file FFmpeg reads, decoded to 16-bit
// PCM at the source's sampling rate and channel count, for a reviewer's WAV
// or an exported subtitle. Time 0 is the first sample the track decodes to,
// as for the media's peaks.
//
// Each call opens the file with its own demuxer, decoder and converter, so
// calls from several threads at once are safe. Only local files are read
// (the file protocol only, no playlist demuxers).
#include <QByteArray>
#include <QString>

namespace orv {

struct TMediaAudioFormat {
    int SampleRate = 0;
    int Channels = 0;
    int BlockAlign() const { return Channels * 2; }
    int BytesPerSecond() const { return SampleRate * BlockAlign(); }
};

// The longest span decoded at once.
constexpr int MaxMediaSpanMs = 10 * 60 * 1000;
// The most sample bytes a span may take (10 minutes of 8 channels at 96 kHz
// fit).
constexpr qint64 MaxMediaSpanBytes = qint64(1) << 30;

// The canonical 44-byte header of a 16-bit PCM WAV holding dataBytes.
inline QByteArray PcmWavHeader(int sampleRate, int channels, quint32 dataBytes)
{
    QByteArray h;
    h.reserve(44);
    auto put = [&h](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h.append(char(v >> (8 * i)));
    };
    const quint32 blockAlign = quint32(channels) * 2;
    h.append("RIFF", 4);
    put(36 + dataBytes, 4);
    h.append("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2); // PCM
    put(quint32(channels), 2);
    put(quint32(sampleRate), 4);
    put(quint32(sampleRate) * blockAlign, 4);
    put(blockAlign, 2);
    put(16, 2);
    h.append("data", 4);
    put(dataBytes, 4);
    return h;
}

struct TMediaSpan {
    TMediaAudioFormat Format;
    QByteArray Samples; // interleaved signed 16-bit little-endian
    qint64 SampleCount() const { return Format.BlockAlign() ? Samples.size() / Format.BlockAlign() : 0; }
    // A 44-byte PCM header and the samples.
    QByteArray Wav() const
    {
        return PcmWavHeader(Format.SampleRate, Format.Channels, quint32(Samples.size())) + Samples;
    }
};

// The format DecodeMediaSpan gives for the file's audio track (1-based among
// its audio streams). False, with the reason in `error`, when the file cannot
// be read or has no such track.
bool ProbeMediaAudioFormat(const QString& fileName, int audioTrack, TMediaAudioFormat& format, QString& error);

// Samples RoundHalfEven(startMs * rate / 1000) up to (not including) the same
// of stopMs, clamped to the end of the track (a span past the end is empty).
// Refused: a negative start, a stop before the start, a span longer than
// MaxMediaSpanMs or larger than MaxMediaSpanBytes. False, with the reason in
// `error`, on a refusal and on every FFmpeg failure; `span` is then empty.
bool DecodeMediaSpan(const QString& fileName, int startMs, int stopMs, int audioTrack, TMediaSpan& span,
                     QString& error);

// DecodeMediaSpan's form, for code that must not link FFmpeg itself (the
// web server, which orvelle-cli runs too): its owner hands the decoder in.
using TMediaSpanDecoder = bool (*)(const QString& fileName, int startMs, int stopMs, int audioTrack,
                                   TMediaSpan& span, QString& error);

} // namespace orv
