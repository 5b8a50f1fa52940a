#!/usr/bin/env bash
# ASS load and save through orvelle-cli convert, side by side with ffmpeg on
# the same generated files (ASS to ASS, and SRT to ASS); prints hyperfine's
# timings, the ratios ffmpeg / orvelle-cli (the target is 5 or more on the
# 50,000-event file), and the peak memory.
# usage: bench/formats/ass.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cli=$build/bin/orvelle-cli
data=$root/bench/data/ass
mkdir -p "$data"
for n in 5000 50000; do
  [ -f "$data/events-$n.ass" ] || python3 "$root/bench/formats/gen_ass.py" "$n" "$data/events-$n.ass" "$data/events-$n.srt"
done
ratio() { # JSON FILE: every mean, then ffmpeg's time over ours for each conversion
  python3 - "$1" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
for name, x in r.items():
    print(f"  {name:<28} {x['mean']*1000:8.1f} ms  (sd {x['stddev']*1000:5.1f})")
for conv in ("ass->ass", "srt->ass"):
    ours, theirs = r[f"orvelle-cli {conv}"]["mean"], r[f"ffmpeg {conv}"]["mean"]
    print(f"  {conv}: ffmpeg / orvelle-cli = {theirs/ours:5.2f}")
PY
}
for n in 5000 50000; do
  ass=$data/events-$n.ass
  srt=$data/events-$n.srt
  echo "== $n events ($(stat -c %s "$ass") bytes of ASS, $(stat -c %s "$srt") bytes of SRT)"
  hyperfine -N --warmup 3 --min-runs 10 --export-json "$data/ass-$n.json" \
    -n "orvelle-cli ass->ass" "$cli convert $ass $data/out-orv.ass" \
    -n "ffmpeg ass->ass" "ffmpeg -loglevel error -y -i $ass $data/out-ffmpeg.ass" \
    -n "orvelle-cli srt->ass" "$cli convert $srt $data/out-orv-srt.ass" \
    -n "ffmpeg srt->ass" "ffmpeg -loglevel error -y -i $srt $data/out-ffmpeg-srt.ass" >/dev/null
  ratio "$data/ass-$n.json"
  /usr/bin/time -f "  orvelle-cli ass->ass peak RSS: %M KiB" "$cli" convert "$ass" "$data/out-orv.ass"
  /usr/bin/time -f "  ffmpeg ass->ass peak RSS: %M KiB" ffmpeg -loglevel error -y -i "$ass" "$data/out-ffmpeg.ass"
done
