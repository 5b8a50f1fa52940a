#!/usr/bin/env bash
# Writes the desktop benchmark's project into bench/data/app/: 5,000
# subtitles (film-5000.srt), a 2-hour peak file (film-7200.peak) and the
# project (film-5000.orvprj, peak file only). Existing files are kept.
# usage: bench/app/make-project.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
data=$root/bench/data/app
audio=$root/bench/data/audio
mkdir -p "$data"

srt=$data/film-5000.srt
[ -f "$srt" ] || python3 "$root/bench/formats/gen_srt.py" 5000 "$srt" utf8

peak=$data/film-7200.peak
if [ ! -f "$peak" ]; then
  if [ ! -f "$audio/film-7200.peak" ]; then
    mkdir -p "$audio"
    wav=$audio/film-7200.wav
    if [ ! -f "$wav" ]; then
      echo "generating $wav"
      # The audio benchmark's signal: speech-like level changes.
      sox -n -r 44100 -c 2 -b 16 "$wav" synth 7200 pinknoise tremolo 0.5 90 gain -8
    fi
    "$build/bin/orvelle-cli" peaks "$wav"
  fi
  # A copy, not a link: the project's folder holds no WAV of that name, so
  # the peak file is all the program reads.
  cp "$audio/film-7200.peak" "$peak"
fi

prj=$data/film-5000.orvprj
if [ ! -f "$prj" ]; then
  # Opened at the start of the film with a 15 s page, as the demo project.
  printf '%s\n' '[Orvelle]' 'VideoSource=' 'WAVFile=' 'PeakFile=film-7200.peak' 'WAVMode=2' \
    'SubtitlesFile=film-5000.srt' 'SubtitlesVO=' 'ShowVideo=0' 'ShowVO=0' 'DetachedVideo=0' \
    'WAVDisplayerPositionStartMs=0' 'WAVDisplayerPositionStopMs=15000' 'WAVDisplayerVerticalScaling=100' \
    'FocusedTimeMs=-1' 'SelectedAudioTrackOnExtract=1' > "$prj"
fi
ls -l "$srt" "$peak" "$prj"
