#!/usr/bin/env bash
# Peak file creation from a 2-hour 44.1 kHz 16-bit stereo WAV through
# orvelle-cli peaks, side by side with just reading the file (cat) and with
# sox's statistics pass over it; prints the ratios.
# usage: bench/audio/run.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
seconds=${2:-7200}
cli=$build/bin/orvelle-cli
data=$root/bench/data/audio
mkdir -p "$data"
wav=$data/film-$seconds.wav
if [ ! -f "$wav" ]; then
  echo "generating $wav"
  # Speech-like level changes so that peaks and normalisation do real work.
  sox -n -r 44100 -c 2 -b 16 "$wav" synth "$seconds" pinknoise tremolo 0.5 90 gain -8
fi
echo "== $(basename "$wav"): $(stat -c %s "$wav") bytes"
json=$data/peaks.json
hyperfine -N --warmup 2 --min-runs 10 --export-json "$json" \
  -n orvelle-cli "$cli peaks $wav" \
  -n cat "sh -c 'cat $wav > /dev/null'" \
  -n sox "sox $wav -n stats"
python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
orv = r["orvelle-cli"]
print(f"orvelle-cli peaks {orv:.3f} s, cat {r['cat']:.3f} s, sox stats {r['sox']:.3f} s")
print(f"peaks / cat  = {orv / r['cat']:.2f}  (target <= 2)")
print(f"sox / peaks  = {r['sox'] / orv:.1f}  (target >= 10)")
PY
/usr/bin/time -f "orvelle-cli peaks peak RSS: %M KiB" "$cli" peaks "$wav" > /dev/null
