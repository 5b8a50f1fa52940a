#!/usr/bin/env bash
# Start-up of the desktop program under one Xvfb server: the time from
# launching `orvelle PROJECT` to the moment its window title names the
# project (the title changes once the project is loaded: subtitles, peak
# file, list and waveform), for the 5,000-subtitle project and the
# 12-subtitle demo project. One warm-up run each, then RUNS timed runs;
# prints the median and the minimum in ms.
# usage: bench/app/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-10}
app=$build/bin/orvelle
[ -x "$app" ] || { echo "no $app: build the orvelle target first" >&2; exit 1; }
"$root/bench/app/make-project.sh" "$build" > /dev/null

# Nothing the runs write reaches the user's folders: configuration, recent
# list, backups and caches go to a temporary home that is removed at exit.
tmp=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null && wait "$xvfb_pid" 2> /dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -m 700 "$tmp/runtime"
mkdir -p "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/demo"
export XDG_RUNTIME_DIR=$tmp/runtime XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache
# No sound device is needed for a start-up.
export ORVELLE_AO=null
unset QT_QPA_PLATFORM
# The demo project is opened from a copy, so the runs cannot touch the
# shipped files.
cp "$root"/data/demo/demo.* "$tmp/demo/"

# Xvfb picks a free display and writes its number to fd 3.
exec 3> "$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp > "$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$tmp/display")

now_us() { echo $(( $(date +%s%N) / 1000 )); }

# One run: prints the ms from launch to the titled window. xdotool's own
# --sync polls twice a second, which would round every figure up to a
# multiple of 500 ms; this loop asks every 5 ms instead.
run_once() {
  local project=$1 name
  name=$(basename "$project")
  local t0 t1 pid
  t0=$(now_us)
  "$app" "$project" > "$tmp/app.log" 2>&1 &
  pid=$!
  local deadline=$(( t0 + 60000000 ))
  until xdotool search --name "Orvelle Zaren - ${name//./\\.}" > /dev/null 2>&1; do
    if ! kill -0 "$pid" 2> /dev/null; then
      echo "orvelle exited before its window named $name" >&2
      cat "$tmp/app.log" >&2
      exit 1
    fi
    if [ "$(now_us)" -gt "$deadline" ]; then
      echo "no window named $name after 60 s" >&2
      kill "$pid"
      exit 1
    fi
    sleep 0.005
  done
  t1=$(now_us)
  kill "$pid"
  wait "$pid" 2> /dev/null || true
  echo $(( (t1 - t0) / 1000 ))
}

measure() {
  local label=$1 project=$2 times=() t
  run_once "$project" > /dev/null || exit 1
  for _ in $(seq "$runs"); do
    t=$(run_once "$project") || exit 1
    times+=("$t")
  done
  python3 - "$label" "${times[@]}" <<'PY'
import statistics, sys
label, t = sys.argv[1], [int(x) for x in sys.argv[2:]]
print(f"{label:<40} median {statistics.median(t):7.1f} ms   min {min(t):5d} ms   ({len(t)} runs: {' '.join(map(str, t))})")
PY
}

echo "== orvelle start-up to the titled window, Xvfb $DISPLAY 1280x800x24"
measure "5,000 subtitles, 2-hour peak file" "$root/bench/data/app/film-5000.orvprj"
measure "demo project (12 subtitles, 15 s WAV)" "$tmp/demo/demo.orvprj"
