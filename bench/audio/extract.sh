#!/usr/bin/env bash
# Audio extraction from 2-hour videos (AAC stereo, AC-3 5.1; a still 16x16
# picture as video) through orvelle-cli extract-audio --both, which writes
# the WAV and the peak file from one decode, side by side with ffmpeg writing
# the WAV alone; prints the ratios and the peak memory of both.
# usage: bench/audio/extract.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
seconds=${2:-7200}
cli=$build/bin/orvelle-cli
data=$root/bench/data/audio
mkdir -p "$data"
out=$data/extract-out
mkdir -p "$out"

video="-f lavfi -i color=c=gray:s=16x16:r=1:d=$seconds"
gen() { # name, audio source, audio options...
  local name=$1 src=$2
  shift 2
  if [ ! -f "$data/$name" ]; then
    echo "generating $data/$name"
    # shellcheck disable=SC2086
    ffmpeg -v error -y $video -f lavfi -i "$src" -map 0 -map 1 -c:v mpeg4 -g 600 "$@" -t "$seconds" "$data/$name"
  fi
}
gen "aac-stereo-$seconds.mkv" "sine=frequency=440:sample_rate=44100:duration=$seconds" \
  -af "volume=0.7,pan=stereo|c0=c0|c1=0.5*c0" -c:a aac -b:a 128k
gen "ac3-5.1-$seconds.mkv" "sine=frequency=330:sample_rate=48000:duration=$seconds" \
  -af "pan=5.1|c0=c0|c1=0.8*c0|c2=0.6*c0|c3=0.2*c0|c4=0.4*c0|c5=0.3*c0" -c:a ac3 -b:a 448k

for name in "aac-stereo-$seconds.mkv" "ac3-5.1-$seconds.mkv"; do
  in=$data/$name
  echo "== $name: $(stat -c %s "$in") bytes"
  json=$out/extract.json
  hyperfine -N --warmup 1 --min-runs 3 --export-json "$json" \
    -n orvelle-cli "$cli extract-audio $in --both $out/orv.wav" \
    -n ffmpeg "ffmpeg -v error -y -i $in -vn -c:a pcm_s16le $out/ffmpeg.wav"
  python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
orv, ff = r["orvelle-cli"], r["ffmpeg"]
print(f"orvelle-cli --both {orv:.2f} s, ffmpeg WAV only {ff:.2f} s")
print(f"orvelle-cli / ffmpeg = {orv / ff:.2f}  (target <= 1)")
PY
  /usr/bin/time -f "orvelle-cli --both peak RSS: %M KiB" "$cli" extract-audio "$in" --both "$out/orv.wav"
  /usr/bin/time -f "ffmpeg WAV only peak RSS: %M KiB" ffmpeg -v error -y -i "$in" -vn -c:a pcm_s16le "$out/ffmpeg.wav"
  ls -l "$out/orv.wav" "$out/orv.peak" "$out/ffmpeg.wav" | awk '{print $5, $9}'
  rm -f "$out/orv.wav" "$out/orv.peak" "$out/ffmpeg.wav"
done
