#!/usr/bin/env bash
# Playback latencies and precisions of the libmpv renderer on a 2-hour WAV and
# a 2-hour H.264 video (silent outputs), then the editor's per-key typing cost
# with 50 and 5,000 subtitles (offscreen). Inputs are generated once into
# bench/data/playback/.
# usage: bench/playback/run.sh [BUILD_DIR] [SPANS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
spans=${2:-100}
data=$root/bench/data/playback
mkdir -p "$data"
wav=$data/film-7200.wav
video=$data/film-7200.mkv

# Written under a temporary name and renamed, so an interrupted run leaves no
# truncated input that a later run would take as complete.
if [ ! -f "$wav" ]; then
  echo "generating $wav"
  sox -n -r 44100 -c 2 -b 16 "$data/tmp-film.wav" synth 7200 pinknoise tremolo 0.5 90 gain -8
  mv "$data/tmp-film.wav" "$wav"
fi
if [ ! -f "$video" ]; then
  echo "generating $video"
  # A keyframe every 10 s, as films have, so exact seeks decode from the
  # previous keyframe; PCM audio has no encoder delay.
  ffmpeg -v error -y \
    -f lavfi -i "testsrc=duration=7200:size=320x180:rate=25" \
    -f lavfi -i "sine=frequency=440:duration=7200:sample_rate=44100" \
    -c:v libx264 -preset ultrafast -g 250 -pix_fmt yuv420p -c:a pcm_s16le -shortest \
    -f matroska "$data/tmp-film.mkv"
  mv "$data/tmp-film.mkv" "$video"
fi

export LC_ALL=C.UTF-8
"$build/bench/playback/bench_playback" --spans "$spans" --wav "$wav" --video "$video"
if [ -x "$build/bench/playback/bench_typing" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d) QT_QPA_PLATFORM=offscreen "$build/bench/playback/bench_typing"
else
  echo "bench_typing was not built: typing cost not measured"
fi
