#!/usr/bin/env bash
# orvelle-cli frames and peaks on media: the frame times of 25 fps videos
# in every container and of a variable-rate one (against ffprobe's packet
# times); peaks of media other than the WAVs the program reads equal (within
# 1 on every value) those of ffmpeg's own decode of the same file to a plain
# WAV, with the cache stamp. Media are made with ffmpeg at test time
# (skipped without it).
set -u
source "$(dirname "$0")/lib.sh" "$@"
sc=$fixtures/scenechange
for f in gop25-bframes.mp4 gop25-cues-after-clusters.mkv gop25.avi gop25.flv; do
  check "frames of $f every 40 ms" test "$("$cli" frames "$sc/$f")" = "$(seq 0 40 9960)"
done
expect "frames of an audio file" 1 "holds no video stream" -- frames "$fixtures/audio/ima-adpcm-tone.wav"
expect "frames of nothing" 1 "does not exist" -- frames "$tmp/none.mkv"
if ! command -v ffmpeg >/dev/null; then
  echo "ffmpeg is not on PATH: skipped"
  exit 0
fi
gen() { ffmpeg -v error -y "$@" </dev/null; }
cd "$tmp"
gen -f lavfi -i "sine=frequency=440:duration=3:sample_rate=44100" -f lavfi -i "anoisesrc=d=3:c=pink:r=44100:a=0.3" \
  -filter_complex "[0][1]amerge=inputs=2,volume=0.8" -c:a libmp3lame -b:a 64k tone.mp3
gen -i tone.mp3 -c:a libopus -b:a 32k tone.opus
# A LIST chunk between "fmt " and "data", and a coding the WAV reader refuses.
gen -i tone.mp3 -metadata title=hello -c:a pcm_s16le list.wav
gen -i tone.mp3 -c:a pcm_alaw alaw.wav
check "the WAV has a LIST chunk" grep -q LIST list.wav

# The peak values of a peak file, one per line.
values() { od -An -v -t d2 -j 32 -N $(( $(od -An -t u4 -j 28 -N 4 "$1") * 4 )) "$1" | tr -s ' ' '\n' | sed '/^$/d'; }
header() { od -An -v -t d4 -j 12 -N 20 "$1" | tr -s ' '; }
within1() {
  [ "$(header "$1")" = "$(header "$2")" ] || { echo "headers differ: $(header "$1") / $(header "$2")"; return 1; }
  paste <(values "$1") <(values "$2") | awk '{ d = $1 - $2; if (d < -1 || d > 1) bad++ } END { exit bad > 0 }'
}
for f in tone.mp3 tone.opus list.wav alaw.wav; do
  gen -i "$f" -vn -c:a pcm_s16le "plain-$f.wav"
  "$cli" peaks "plain-$f.wav" >/dev/null
  out=$("$cli" peaks "$f" 2>&1)
  peak=$(sed 's/: .*//' <<<"$out")
  check "peaks of $f written ($out)" test -s "$peak"
  check "peaks of $f equal ffmpeg's decode" within1 "$peak" "plain-$f.peak"
done
check "a WAV the reader opens keeps its own peak file name" test -s list.peak
check "media peaks are named after the whole file" test -s tone.mp3.peak
check "the cache ends with the source's stamp" test "$(tail -c 24 tone.mp3.peak | head -c 8)" = OrvSrc01
check "the stamp holds the source's size" \
  test "$(tail -c 16 tone.mp3.peak | od -An -t d8 -N 8 | tr -d ' ')" = "$(stat -c %s tone.mp3)"

# Variable frame rate: 25 fps, then 10 fps, B-frames; MKV and MP4.
gen -f lavfi -i testsrc=size=64x48:rate=25:duration=2 -vf "setpts='if(lt(N,10),N*0.04,0.4+(N-10)*0.1)/TB'" \
  -fps_mode vfr -c:v libx264 -preset ultrafast -bf 2 vfr.mkv
gen -i vfr.mkv -c copy vfr.mp4
if command -v ffprobe >/dev/null; then
  for f in vfr.mkv vfr.mp4; do
    want=$(ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$f" \
      | awk '{ printf "%d\n", $1 * 1000 + 0.5 }' | sort -n | uniq)
    check "frames of $f are the container's times" test "$("$cli" frames "$f")" = "$want"
  done
fi
check "a variable rate: 40 ms steps, then longer ones" \
  test "$("$cli" frames vfr.mkv | awk 'NR > 1 { print $1 - p } { p = $1 }' | sort -un | head -1)" = 40

# A damaged stretch in the middle: silence of its length, and a warning.
gen -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=10" -ac 2 -c:a aac -b:a 96k damaged.mkv
dd if=/dev/zero of=damaged.mkv bs=1 seek=$(( $(stat -c %s damaged.mkv) / 2 )) count=8000 conv=notrunc 2>/dev/null
expect "a damaged stretch is said" 0 "filled with silence" -- peaks damaged.mkv
check "the peaks keep the whole length" test "$(od -An -t d4 -j 28 -N 4 damaged.mkv.peak | tr -d ' ')" -ge 1000
flat=$(values damaged.mkv.peak | paste - - | awk '$1 == 0 && $2 == 0 { n++ } END { print n + 0 }')
check "a flat stretch where it was damaged ($flat peaks)" test "$flat" -ge 100

gen -f lavfi -i testsrc=size=64x48:rate=25:duration=1 -c:v mpeg4 silent.mkv
expect "a video without audio says so" 1 "No audio stream found" -- peaks silent.mkv
check "nothing written for it" test ! -e silent.mkv.peak
echo "just text" > text.mp3
expect "a text file named .mp3" 1 "not a video or audio file" -- peaks text.mp3

finish
