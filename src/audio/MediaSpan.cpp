/*
 * Decodes a span of milliseconds from one audio track into interleaved 16-bit samples.
 * DecodeMediaSpan opens the file twice: a short-lived decoder finds the timestamp of the first
 * decoded sample, which becomes time 0, and a second one seeks near the span and copies the part
 * of each frame that falls inside it. Both are TSpanDecoder objects, which own their FFmpeg state
 * and share nothing. Open has to succeed before the other steps; after that, frames are received
 * until the decoder asks for input, and Feed then supplies one packet. Failures travel as a false
 * result with the reason in `error`.
 */
#include "audio/MediaSpan.h"
#include "audio/AudioExtractor.h"
#include "model/Paths.h"
#include "model/Rounding.h"
#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace orv {

namespace {

// av_strerror writes a generic text for a code it does not know, so the buffer holds a usable
// string in that case too.
QString AvErrorText(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

// Everything one decode owns; freed on every path out.
struct TSpanDecoder {
    // These stay null until Open reaches the step that creates them, so a decoder abandoned
    // halfway can still be destroyed.
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    SwrContext* Swr = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;
    // An index into Format->streams, not the 1-based number of the audio track; -1 until Open has
    // found the track.
    int Stream = -1;
    // The output format, fixed by Open. Convert brings each frame to it, even if the stream
    // changes its own format midway.
    TMediaAudioFormat Out;
    AVChannelLayout OutLayout{};
    // The converter's input as last configured.
    int SwrFormat = -1;
    int SwrRate = 0;
    AVChannelLayout SwrLayout{};
    QString FileName;

    // The FFmpeg free functions used here accept a pointer that is still null, and a zeroed
    // channel layout can be uninitialised, so no step of Open needs cleanup code of its own.
    ~TSpanDecoder()
    {
        av_frame_free(&Frame);
        av_packet_free(&Packet);
        swr_free(&Swr);
        avcodec_free_context(&Codec);
        avformat_close_input(&Format);
        av_channel_layout_uninit(&OutLayout);
        av_channel_layout_uninit(&SwrLayout);
    }

    // Returns false in every case, so a caller can report and leave in one statement. The message
    // uses FileName, which Open therefore sets before anything else.
    bool Fail(QString& error, const QString& what, int code)
    {
        error = QStringLiteral("Cannot decode the audio of %1: %2 (%3).").arg(FileName, what, AvErrorText(code));
        return false;
    }

    bool Open(const QString& fileName, int audioTrack, QString& error)
    {
        FileName = fileName;
        if (!IsRegularFile(fileName)) {
            error = QStringLiteral("File not found: %1").arg(fileName);
            return false;
        }
        // "file:" keeps a name with a colon from being read as another protocol.
        const QByteArray url = "file:" + EncodeFileName(AbsoluteFileName(fileName));
        // The demuxer is picked by a probe of its own, before any demuxer runs on the file, so
        // that its name can be checked first. The block closes its I/O context again;
        // avformat_open_input below opens the file anew.
        const AVInputFormat* input = nullptr;
        {
            AVDictionary* opts = nullptr;
            av_dict_set(&opts, "protocol_whitelist", "file", 0);
            AVIOContext* pb = nullptr;
            int r = avio_open2(&pb, url.constData(), AVIO_FLAG_READ, nullptr, &opts);
            // avio_open2 hands back the options it did not use, so the dictionary has to be freed
            // whether the call worked or not.
            av_dict_free(&opts);
            if (r < 0)
                return Fail(error, QStringLiteral("cannot open it"), r);
            r = av_probe_input_buffer2(pb, &input, url.constData(), nullptr, 0, 0);
            avio_closep(&pb);
            if (r < 0 || !input) {
                error = QStringLiteral("%1 is not a video or audio file that can be read.").arg(fileName);
                return false;
            }
        }
        // A playlist demuxer would go on to open whatever files the playlist names, so it is
        // turned away before it gets to read this one.
        if (IsRefusedDemuxer(input->name)) {
            error = QStringLiteral("%1 is a playlist or a stream description, not a media file.").arg(fileName);
            return false;
        }
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        // Passing `input` forces the demuxer that was just checked, instead of letting FFmpeg
        // choose again. On failure Format is left null and the destructor has nothing to close.
        int r = avformat_open_input(&Format, url.constData(), input, &opts);
        av_dict_free(&opts);
        if (r < 0)
            return Fail(error, QStringLiteral("cannot read the file"), r);
        // Some containers do not state the rate or channels up front; this reads ahead to fill in
        // codecpar. The packets it reads are kept and still come out of av_read_frame later.
        r = avformat_find_stream_info(Format, nullptr);
        if (r < 0)
            return Fail(error, QStringLiteral("cannot read the file"), r);
        // Counts audio streams only. With the streams video, audio, subtitle, audio and audioTrack
        // 2, `seen` reaches 2 at i = 3, so Stream is 3. A track number of 0 or less picks the
        // first audio stream.
        int seen = 0;
        for (unsigned i = 0; i < Format->nb_streams; ++i) {
            if (Format->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
                continue;
            if (++seen == std::max(1, audioTrack)) {
                Stream = int(i);
                break;
            }
        }
        // The loop ran out without a match: either there was no audio at all (`seen` is 0), or
        // fewer audio streams than the number asked for.
        if (Stream < 0) {
            error = seen == 0 ? QStringLiteral("No audio stream found in %1.").arg(fileName)
                              : QStringLiteral("%1 has no audio track %2.").arg(fileName).arg(audioTrack);
            return false;
        }
        // Lets the demuxer skip the data of the other streams. That is only a saving, as Feed
        // still checks the stream index of each packet.
        for (unsigned i = 0; i < Format->nb_streams; ++i)
            Format->streams[i]->discard = int(i) == Stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        const AVStream* st = Format->streams[Stream];
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) {
            error = QStringLiteral("Cannot decode the audio of %1: no decoder for %2.")
                        .arg(fileName, QString::fromUtf8(avcodec_get_name(st->codecpar->codec_id)));
            return false;
        }
        Codec = avcodec_alloc_context3(codec);
        if (!Codec)
            return Fail(error, QStringLiteral("out of memory"), AVERROR(ENOMEM));
        r = avcodec_parameters_to_context(Codec, st->codecpar);
        if (r < 0)
            return Fail(error, QStringLiteral("bad stream parameters"), r);
        // The decoder needs the time base of the packets to correct a frame's timestamp when it
        // trims samples from it, and positions here are computed from those timestamps.
        Codec->pkt_timebase = st->time_base;
        Codec->thread_count = 1;
        r = avcodec_open2(Codec, codec, nullptr);
        if (r < 0)
            return Fail(error, QStringLiteral("cannot open the decoder"), r);
        // The container's values come first; those of the opened decoder fill in when the
        // container gives none.
        const int channels = st->codecpar->ch_layout.nb_channels > 0 ? st->codecpar->ch_layout.nb_channels
                                                                    : Codec->ch_layout.nb_channels;
        const int rate = st->codecpar->sample_rate > 0 ? st->codecpar->sample_rate : Codec->sample_rate;
        // Both must be above zero from here on: DecodeMediaSpan divides by the channel count and
        // uses 1/rate as a time base.
        if (channels <= 0 || rate <= 0) {
            error = QStringLiteral("Cannot decode the audio of %1: unknown sampling rate or channels.").arg(fileName);
            return false;
        }
        Out.SampleRate = rate;
        Out.Channels = channels;
        // A layout that gives only a count, with no speaker order, is replaced by FFmpeg's default
        // for that count, such as stereo for 2. That call returns nothing, hence the explicit r =
        // 0.
        if (st->codecpar->ch_layout.nb_channels == channels && st->codecpar->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
            r = av_channel_layout_copy(&OutLayout, &st->codecpar->ch_layout);
        else
            av_channel_layout_default(&OutLayout, channels), r = 0;
        if (r < 0)
            return Fail(error, QStringLiteral("bad channel layout"), r);
        Packet = av_packet_alloc();
        Frame = av_frame_alloc();
        if (!Packet || !Frame)
            return Fail(error, QStringLiteral("out of memory"), AVERROR(ENOMEM));
        return true;
    }

    // Converts the frame to interleaved 16-bit samples in `out`.
    bool Convert(std::vector<int16_t>& out, QString& error)
    {
        // The converter is built on the first frame and again whenever a frame's sample format,
        // rate or layout differs from the last one. Its output side stays at OutLayout and
        // Out.SampleRate.
        if (!Swr || SwrFormat != Frame->format || SwrRate != Frame->sample_rate
            || av_channel_layout_compare(&SwrLayout, &Frame->ch_layout) != 0) {
            swr_free(&Swr);
            int r = swr_alloc_set_opts2(&Swr, &OutLayout, AV_SAMPLE_FMT_S16, Out.SampleRate, &Frame->ch_layout,
                                        AVSampleFormat(Frame->format), Frame->sample_rate, 0, nullptr);
            if (r >= 0)
                r = swr_init(Swr);
            if (r < 0)
                return Fail(error, QStringLiteral("cannot convert the samples"), r);
            SwrFormat = Frame->format;
            SwrRate = Frame->sample_rate;
            av_channel_layout_uninit(&SwrLayout);
            av_channel_layout_copy(&SwrLayout, &Frame->ch_layout);
        }
        // An upper bound per channel, not the exact count. The buffer is sized for it and cut
        // afterwards to what swr_convert returned: 1024 stereo samples leave 2048 values in `out`.
        const int room = swr_get_out_samples(Swr, Frame->nb_samples);
        if (room < 0)
            return Fail(error, QStringLiteral("cannot convert the samples"), room);
        out.resize(size_t(room) * size_t(Out.Channels));
        auto* dst = reinterpret_cast<uint8_t*>(out.data());
        // extended_data rather than data: planar audio has one pointer per channel, and data has
        // room for only eight of them.
        const int n = swr_convert(Swr, &dst, room, const_cast<const uint8_t**>(Frame->extended_data), Frame->nb_samples);
        if (n < 0)
            return Fail(error, QStringLiteral("cannot convert the samples"), n);
        out.resize(size_t(n) * size_t(Out.Channels));
        return true;
    }

    // Sends the next packet of the track (nullptr at the end); false on a
    // read failure. `ended`: the file has no more packets.
    bool Feed(bool& ended, QString& error)
    {
        for (;;) {
            int r = av_read_frame(Format, Packet);
            // A null packet switches the decoder to draining, so that it gives out the frames it
            // still holds and then reports AVERROR_EOF. Getting AVERROR_EOF here means it was
            // draining already, which is no failure.
            if (r == AVERROR_EOF) {
                ended = true;
                r = avcodec_send_packet(Codec, nullptr);
                return r >= 0 || r == AVERROR_EOF ? true : Fail(error, QStringLiteral("decoding failed"), r);
            }
            if (r < 0)
                return Fail(error, QStringLiteral("reading failed"), r);
            // Each packet read holds a reference that must be dropped before the next read, also
            // when the packet belongs to another stream.
            if (Packet->stream_index != Stream) {
                av_packet_unref(Packet);
                continue;
            }
            // Both callers come here only after avcodec_receive_frame has asked for input. The
            // decoder takes its own reference, so the packet is released whatever the result.
            r = avcodec_send_packet(Codec, Packet);
            av_packet_unref(Packet);
            // A damaged packet is skipped, as the full decode does.
            if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR(EAGAIN))
                return Fail(error, QStringLiteral("decoding failed"), r);
            return true;
        }
    }

    // The timestamp of the track's first decoded sample, in the stream's
    // time base; the file is read from its start.
    bool FirstTimestamp(int64_t& ts, QString& error)
    {
        // Uses up the start of the track, so it is run on a decoder that is thrown away
        // afterwards.
        bool ended = false;
        while (true) {
            const int r = avcodec_receive_frame(Codec, Frame);
            if (r == 0) {
                ts = Frame->best_effort_timestamp;
                av_frame_unref(Frame);
                // A first frame without a timestamp falls back to the start time the container
                // gives for the stream, then to 0.
                if (ts == AV_NOPTS_VALUE) {
                    const AVStream* st = Format->streams[Stream];
                    ts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
                }
                return true;
            }
            // The track ended without a frame. AV_NOPTS_VALUE together with true tells
            // DecodeMediaSpan to return an empty span rather than an error.
            if (r == AVERROR_EOF) {
                ts = AV_NOPTS_VALUE; // no samples at all
                return true;
            }
            if (r != AVERROR(EAGAIN))
                return Fail(error, QStringLiteral("decoding failed"), r);
            // A decoder that still asks for input after the drain would keep this loop running for
            // ever.
            if (ended)
                return Fail(error, QStringLiteral("decoding failed"), AVERROR_EOF);
            if (!Feed(ended, error))
                return false;
        }
    }
};

} // namespace

// Open alone settles the format, and DecodeMediaSpan takes it from the same place, so the two
// agree. On failure `format` stays zeroed.
bool ProbeMediaAudioFormat(const QString& fileName, int audioTrack, TMediaAudioFormat& format, QString& error)
{
    format = {};
    TSpanDecoder decoder;
    if (!decoder.Open(fileName, audioTrack, error))
        return false;
    format = decoder.Out;
    return true;
}

bool DecodeMediaSpan(const QString& fileName, int startMs, int stopMs, int audioTrack, TMediaSpan& span,
                     QString& error)
{
    // Cleared before the first check, and filled only on the paths that return true, so a failure
    // leaves the span empty.
    span = {};
    error.clear();
    if (startMs < 0 || stopMs < startMs) {
        error = QStringLiteral("The span %1 ms to %2 ms is not a span of the audio.").arg(startMs).arg(stopMs);
        return false;
    }
    if (int64_t(stopMs) - startMs > MaxMediaSpanMs) {
        error = QStringLiteral("The span %1 ms to %2 ms is longer than %3 minutes.")
                    .arg(startMs)
                    .arg(stopMs)
                    .arg(MaxMediaSpanMs / 60000);
        return false;
    }
    // Opened before the span is measured, since the sample positions and the size limit depend on
    // the track's rate and channels.
    TSpanDecoder d;
    if (!d.Open(fileName, audioTrack, error))
        return false;
    const TMediaAudioFormat format = d.Out;
    const int64_t rate = format.SampleRate;
    // Each end is rounded on its own, not the length, so that spans sharing a border in
    // milliseconds share it in samples too. At 44100 Hz, 1000 ms to 1500 ms is 44100 up to 66150,
    // which makes 22050 samples.
    const int64_t first = RoundHalfEven(double(startMs) * double(rate) / 1000.0);
    const int64_t last = RoundHalfEven(double(stopMs) * double(rate) / 1000.0);
    const int64_t wanted = last - first;
    // Nothing to decode, as when start and stop are equal: success, with the format set and no
    // samples.
    if (wanted <= 0) {
        span.Format = format;
        return true;
    }
    // Ten minutes of many channels at a high rate would not fit in memory
    // (nor in a WAV's 32-bit sizes).
    if (wanted * format.BlockAlign() > MaxMediaSpanBytes) {
        error = QStringLiteral("The span %1 ms to %2 ms of %3 is too large to decode at once (%4 channels at %5 Hz).")
                    .arg(startMs)
                    .arg(stopMs)
                    .arg(fileName)
                    .arg(format.Channels)
                    .arg(format.SampleRate);
        return false;
    }

    // Time 0 is the first decoded sample; the decode proper uses its own
    // demuxer and decoder, fresh from the file's start or seeked.
    int64_t origin = 0;
    {
        TSpanDecoder probe;
        if (!probe.Open(fileName, audioTrack, error) || !probe.FirstTimestamp(origin, error))
            return false;
    }
    if (origin == AV_NOPTS_VALUE) {
        span.Format = format;
        return true;
    }
    const AVStream* st = d.Format->streams[d.Stream];
    const AVRational sampleBase{1, int(rate)};
    // Seek to a little before the start: some decoders need a few frames to
    // settle after a seek. Samples before the start are dropped. A span near
    // the start is read from the start, the encoder's priming and all.
    const int64_t preroll = int64_t(rate) / 2;
    int r = 0;
    if (first > preroll) {
        // For a start of 10000 ms at 48000 Hz, `first` is 480000 and the preroll 24000. The
        // remaining 456000 samples are 9500 units of a 1/1000 time base, counted from `origin`.
        const int64_t target = origin + av_rescale_q(first - preroll, sampleBase, st->time_base);
        // The target is also the upper limit, so the seek may land earlier but not later; landing
        // later could lose the beginning of the span.
        r = avformat_seek_file(d.Format, d.Stream, INT64_MIN, target, target, 0);
        if (r < 0) {
            // Not seekable by time: read from the start of the file.
            r = av_seek_frame(d.Format, -1, 0, AVSEEK_FLAG_BYTE);
            if (r < 0)
                return d.Fail(error, QStringLiteral("cannot seek"), r);
        }
        // The decoder must forget its state after a jump in the input. `next` is still -1, so the
        // first frame after the seek is placed by its timestamp.
        avcodec_flush_buffers(d.Codec);
    }

    const int channels = format.Channels;
    const qsizetype blockAlign = format.BlockAlign();
    // Starts as silence: if the first placed frame begins after `first`, the samples before it
    // stay zero. An unfilled end is cut off below.
    QByteArray out(qsizetype(wanted) * blockAlign, '\0');
    int64_t filled = 0; // samples of `out` written, from its start
    int64_t next = -1;  // the position after the previous frame (-1: no frame placed yet)
    std::vector<int16_t> converted;
    bool ended = false;
    for (;;) {
        r = avcodec_receive_frame(d.Codec, d.Frame);
        if (r == AVERROR(EAGAIN)) {
            // Same guard as in FirstTimestamp, but here the samples gathered so far are kept.
            if (ended)
                break;
            if (!d.Feed(ended, error))
                return false;
            continue;
        }
        if (r == AVERROR_EOF)
            break;
        if (r < 0)
            return d.Fail(error, QStringLiteral("decoding failed"), r);
        // Positions in samples from time 0. The first frame is placed by
        // its timestamp, every later one right after the one before it, as
        // the full decode lays them out: containers round timestamps (to the
        // millisecond in Matroska), and placing each frame by its own would
        // overlap or part them by a few samples.
        const bool stamped = d.Frame->best_effort_timestamp != AV_NOPTS_VALUE;
        // With `origin` 0 and a 1/1000 time base, a first timestamp of 9500 at 48000 Hz gives
        // 456000. If that frame has 1024 samples, the next one is put at 457024 whatever its own
        // timestamp says.
        const int64_t pos = next != -1 ? next
            : stamped                  ? av_rescale_q(d.Frame->best_effort_timestamp - origin, st->time_base, sampleBase)
                                       : next;
        // Convert reads Frame, so the frame is released only afterwards, and on failure too.
        // `stamped` had to be taken earlier because the release resets the timestamp.
        const bool ok = d.Convert(converted, error);
        av_frame_unref(d.Frame);
        if (!ok)
            return false;
        if (!stamped && next == -1)
            continue; // cannot be placed
        const int64_t count = int64_t(converted.size()) / channels;
        next = pos + count;
        // The part of the frame inside the span. For a span starting at 480000, a frame of 1024
        // samples at 479552 gives from = 480000 and to = 480576: its first 448 samples are dropped
        // and 576 are copied to the start of `out`.
        const int64_t from = std::max(pos, first);
        const int64_t to = std::min(pos + count, last);
        if (to > from) {
            std::memcpy(out.data() + (from - first) * blockAlign, converted.data() + size_t(from - pos) * channels,
                        size_t(to - from) * size_t(blockAlign));
            filled = std::max(filled, to - first);
        }
        // The rest of the file is not read once the span is covered.
        if (next >= last)
            break;
    }
    // A track that ends inside the span gives fewer samples than asked for, and a span wholly past
    // the end gives none.
    out.truncate(qsizetype(filled) * blockAlign);
    span.Format = format;
    span.Samples = std::move(out);
    return true;
}

} // namespace orv
