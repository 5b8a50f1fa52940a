#!/usr/bin/env bash
# orvelle-cli peaks, silences, cut, extract-audio and render-waveform on WAV
# files as they come: every sample format, extra chunks, cut-short captures,
# compressed audio in a WAV.
set -u
source "$(dirname "$0")/lib.sh" "$@"
audio=$fixtures/audio

# 32-bit integers, 24-bit extensible and 64-bit floats: a second of sound at a
# quarter of full scale, then a second of silence. Only the silence is silent.
for f in int32-quarter-scale-tone-then-silence int24-extensible-quarter-scale-tone-then-silence \
  float64-quarter-scale-tone-then-silence; do
  expect "silences $f" 0 "" -- silences "$audio/$f.wav"
  check "only the second half of $f is silent" \
    test "$("$cli" silences "$audio/$f.wav")" = "00:00:00.990 -> 00:00:01.980 (0.0)"
  cp "$audio/$f.wav" "$tmp/$f.wav"
  expect "peaks $f" 0 ": 200 peaks, 2000 ms" -- peaks "$tmp/$f.wav"
done

# Chunks the reader does not use (JUNK before the format, fact and LIST
# before the data) are skipped.
cp "$audio/junk-fmt-fact-list-then-data.wav" "$tmp/junk.wav"
expect "extra chunks are skipped" 0 ": 100 peaks, 1000 ms" -- peaks "$tmp/junk.wav"

# A capture cut short: the header promises 10 s, the file holds 1 s. The
# length is what the file holds, with the warning.
cp "$audio/truncated-capture-header-says-10s.wav" "$tmp/cut-short.wav"
expect "truncated capture is damaged" 0 "cut-short.wav is damaged, loading may not work correctly" -- peaks "$tmp/cut-short.wav"
expect "truncated capture length" 0 ": 100 peaks, 1000 ms" -- peaks "$tmp/cut-short.wav"

# Compressed audio in a WAV: the refusal names it and the way to decode it,
# which works.
cp "$audio/ima-adpcm-tone.wav" "$tmp/adpcm-tone.wav"
expect "peaks decodes a WAV the reader refuses" 0 "adpcm-tone.wav.peak: [0-9]+ peaks, 10[0-9]{2} ms" -- \
  peaks "$tmp/adpcm-tone.wav"
expect "ADPCM refusal names extract-audio" 1 "orvelle-cli extract-audio \".*ima-adpcm-tone.wav\" --wav OUT.wav" -- \
  silences "$audio/ima-adpcm-tone.wav"
expect "ADPCM through extract-audio" 0 "" -- extract-audio "$audio/ima-adpcm-tone.wav" --wav "$tmp/adpcm.wav"
expect "the decoded ADPCM reads" 0 ": [0-9]+ peaks, 10[0-9]{2} ms" -- peaks "$tmp/adpcm.wav"
expect "cut refuses ADPCM too" 1 "IMA ADPCM" -- cut "$audio/ima-adpcm-tone.wav" 0 100 "$tmp/x.wav"
check "no cut written" test ! -e "$tmp/x.wav"

# extract-audio's channel choices, on a six-channel WAV whose channel i
# holds the constant 1000 x (i + 1).
six=$audio/six-channels-levels-1000-to-6000.wav
le16() { od -An -tu2 -j "$2" -N 2 "$1" | tr -d ' '; }
expect "--channel centre" 0 "" -- extract-audio "$six" --wav "$tmp/fc.wav" --channel centre
check "--channel writes mono" test "$(le16 "$tmp/fc.wav" 22)" = 1
check "--channel centre is the third channel" test "$(le16 "$tmp/fc.wav" 44)" = 3000
expect "--channel by number" 0 "" -- extract-audio "$six" --wav "$tmp/c5.wav" --channel 5
check "--channel 5" test "$(le16 "$tmp/c5.wav" 100)" = 5000
expect "--half-rate" 0 "" -- extract-audio "$six" --wav "$tmp/half.wav" --half-rate
check "--half-rate keeps the channels" test "$(le16 "$tmp/half.wav" 22)" = 6
check "--half-rate halves the rate" test "$(le16 "$tmp/half.wav" 24)" = 500
expect "--mono --half-rate" 0 "" -- extract-audio "$six" --wav "$tmp/mh.wav" --mono --half-rate
check "--mono --half-rate writes mono" test "$(le16 "$tmp/mh.wav" 22)" = 1
expect "unknown channel" 1 "no channel 7 \(it has 6\)" -- extract-audio "$six" --wav "$tmp/no.wav" --channel 7
expect "not a channel" 1 "\"top\" is not a channel" -- extract-audio "$six" --wav "$tmp/no.wav" --channel top
expect "--mono with --channel" 2 "not both" -- extract-audio "$six" --wav "$tmp/no.wav" --mono --channel 1
expect "--channel needs a value" 2 "needs a channel" -- extract-audio "$six" --wav "$tmp/no.wav" --channel
check "no output for refused channels" test ! -e "$tmp/no.wav"
expect "help names the channel options" 0 "--mono \| --channel C\] \[--half-rate\]" -- --help

# render-waveform: the picture has the size asked for.
png_size() { od -An -tu1 -j 16 -N 8 "$1" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}'; }
expect "render-waveform" 0 "" -- render-waveform "$tmp/junk.wav" --width 640 --height 200 "$tmp/w.png"
check "640 x 200 picture" test "$(png_size "$tmp/w.png")" = "640x200"
# With a ".peak" beside the WAV, the peak file is what is drawn (this one is
# 2 s long, the WAV 1 s), and nothing beside the picture is written.
cp "$tmp/int32-quarter-scale-tone-then-silence.peak" "$tmp/junk.peak"
before=$(md5sum <"$tmp/junk.peak")
expect "render-waveform uses the peak file" 0 "" -- render-waveform "$tmp/junk.wav" --from 1500 --to 2000 "$tmp/p.png"
check "peak file untouched" test "$(md5sum <"$tmp/junk.peak")" = "$before"
rm "$tmp/junk.peak"
expect "without it the WAV is 1 s" 1 "beyond the end of the audio" -- render-waveform "$tmp/junk.wav" --from 1500 --to 2000 "$tmp/q.png"
check "render-waveform writes no peak file" test ! -e "$tmp/junk.peak"
rm "$tmp/cut-short.peak"
expect "render-waveform warns of a damaged WAV" 0 "is damaged" -- render-waveform "$tmp/cut-short.wav" "$tmp/c.png"
expect "render-waveform names a refused WAV's reason" 1 "IMA ADPCM" -- render-waveform "$audio/ima-adpcm-tone.wav" "$tmp/a.png"

finish
