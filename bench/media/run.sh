#!/usr/bin/env bash
# Media files as a project's sound, and the frame scan, on generated 2-hour
# files (SECONDS long; a 16x16 picture as video): AAC stereo MKV, AC-3 5.1
# MP4, Opus WebM. Side by side in one run:
#  - the whole peak file (orvelle-cli peaks, cache removed first) against
#    the decode alone, ffmpeg -i IN -vn -f null - (target <= 1.2x);
#  - bench_media_ui: time to the first waveform on screen, to the whole peak
#    file, and the UI thread's longest poll while the decode runs (< 16 ms);
#  - the frame scan of 2-hour 25 fps H.264 MKV and MP4 (orvelle-cli frames)
#    against ffprobe -show_entries packet=pts_time (target >= 5x faster), and
#    bench_frame_scan: our readers against libavformat's packet scan in one
#    process, the times compared.
# usage: bench/media/run.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
seconds=${2:-7200}
cli=$build/bin/orvelle-cli
data=$root/bench/data/media
mkdir -p "$data"
ff() { ffmpeg -v error -y "$@" </dev/null; }
still="-f lavfi -i color=c=gray:s=16x16:r=1:d=$seconds"
tone() { echo "sine=frequency=$1:sample_rate=$2:duration=$seconds"; }
[ -s "$data/aac-stereo-$seconds.mkv" ] || ff $still -f lavfi -i "$(tone 440 48000)" -map 0 -map 1 -c:v mpeg4 -g 600 \
  -af "volume=0.7,pan=stereo|c0=c0|c1=0.5*c0" -c:a aac -b:a 128k "$data/aac-stereo-$seconds.mkv"
[ -s "$data/ac3-5.1-$seconds.mp4" ] || ff $still -f lavfi -i "$(tone 330 48000)" -map 0 -map 1 -c:v mpeg4 -g 600 \
  -af "pan=5.1|c0=c0|c1=0.8*c0|c2=0.6*c0|c3=0.2*c0|c4=0.4*c0|c5=0.3*c0" -c:a ac3 -b:a 448k "$data/ac3-5.1-$seconds.mp4"
[ -s "$data/opus-$seconds.webm" ] || ff $still -f lavfi -i "$(tone 550 48000)" -map 0 -map 1 -c:v libvpx -b:v 10k \
  -deadline realtime -cpu-used 8 -ac 2 -c:a libopus -b:a 64k "$data/opus-$seconds.webm"
[ -s "$data/h264-$seconds.mkv" ] || ff -f lavfi -i "color=c=gray:s=32x32:r=25:d=$seconds" -c:v libx264 \
  -preset ultrafast -g 25 -crf 51 "$data/h264-$seconds.mkv"
[ -s "$data/h264-$seconds.mp4" ] || ff -i "$data/h264-$seconds.mkv" -c copy "$data/h264-$seconds.mp4"

ratio() { # json, first name, second name, label
  python3 - "$@" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
a, b = r[sys.argv[2]], r[sys.argv[3]]
print(f"  {sys.argv[2]} {a:.2f} s, {sys.argv[3]} {b:.2f} s: {sys.argv[4]} {a / b:.2f}")
PY
}
json=$data/run.json
for f in "aac-stereo-$seconds.mkv" "ac3-5.1-$seconds.mp4" "opus-$seconds.webm"; do
  in=$data/$f
  echo "== $f ($(stat -c %s "$in") bytes)"
  hyperfine -N --warmup 1 --min-runs 3 --export-json "$json" --prepare "rm -f $in.peak" \
    -n peaks "$cli peaks $in" -n ffmpeg-decode "ffmpeg -v error -i $in -vn -f null -" >/dev/null
  ratio "$json" peaks ffmpeg-decode "peaks / decode (target <= 1.2) ="
  QT_QPA_PLATFORM=offscreen "$build/bench/media/bench_media_ui" "$in" | sed 's/^/  /'
done
for f in "h264-$seconds.mkv" "h264-$seconds.mp4"; do
  in=$data/$f
  echo "== frames of $f ($("$cli" frames "$in" | wc -l) frames)"
  hyperfine -N --warmup 1 --min-runs 3 --export-json "$json" \
    -n frames "sh -c '$cli frames $in > /dev/null'" \
    -n ffprobe "sh -c 'ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 $in > /dev/null'" \
    >/dev/null
  ratio "$json" ffprobe frames "ffprobe / frames (target >= 5) ="
  "$build/bench/media/bench_frame_scan" "$in" | sed 's/^/  /'
done
