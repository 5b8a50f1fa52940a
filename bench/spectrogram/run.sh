#!/usr/bin/env bash
# The spectrogram of a whole 2-hour file (AAC stereo in Matroska, a still
# 16x16 picture as video) against ffmpeg's decode of the same file
# (`ffmpeg -i in -vn -f null -`), then a 10-second page drawn from the cache.
# usage: bench/spectrogram/run.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
seconds=${2:-7200}
bin=$build/bench/spectrogram/bench_spectrogram
data=$root/bench/data/spectrogram
mkdir -p "$data"
in=$data/aac-stereo-$seconds.mkv
if [ ! -f "$in" ]; then
  echo "generating $in"
  ffmpeg -v error -y -f lavfi -i "color=c=gray:s=16x16:r=1:d=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -map 0 -map 1 -c:v mpeg4 -g 600 -af "volume=0.7,pan=stereo|c0=c0|c1=0.5*c0" -c:a aac -b:a 128k \
    -t "$seconds" "$in"
fi
echo "== $in: $(stat -c %s "$in") bytes"
json=$data/run.json
hyperfine -N --warmup 1 --min-runs 3 --export-json "$json" \
  -n spectrogram "$bin build $in" \
  -n ffmpeg "ffmpeg -v error -i $in -vn -f null -"
python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
s, f = r["spectrogram"], r["ffmpeg"]
print(f"spectrogram {s:.2f} s, ffmpeg decode {f:.2f} s, ratio {s / f:.2f} (target <= 2)")
PY
"$bin" build "$in" >/dev/null
/usr/bin/time -f "spectrogram build peak RSS: %M KiB" "$bin" build "$in"
"$bin" page "$in.spectrogram" --benchmark_min_time=0.5
