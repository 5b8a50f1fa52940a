#!/usr/bin/env bash
# Drives the real orvelle under Xvfb on a copy of the demo project with a
# generated video: plays a subtitle, loops it, times a new one with the space
# bar in Timing mode, types its text in italics, shows it over the docked and
# the detached video, undoes and redoes, and saves. Screenshots go to the
# output folder (default: a new temporary folder), for a person to look at.
#
#   scripts/xvfb-demo-check.sh [build-folder] [output-folder]
#
# Not part of the test command: it needs Xvfb, xdotool, ImageMagick and
# ffmpeg, and takes about half a minute.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$(mktemp -d /tmp/orvelle-xvfb.XXXXXX)}
bin=$build/bin/orvelle
[ -x "$bin" ] || { echo "no orvelle in $build/bin" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d /tmp/orvelle-demo.XXXXXX)
trap 'rm -rf "$work"' EXIT

cp "$here"/data/demo/demo.{srt,wav,peak} "$work"/
# A picture to lay the overlay on: a test pattern with the demo's sound.
ffmpeg -loglevel error -f lavfi -i "testsrc=size=480x270:rate=25" -i "$work/demo.wav" \
  -shortest -c:v libx264 -pix_fmt yuv420p -c:a aac "$work/demo.mp4"
sed -e 's/^VideoSource=.*/VideoSource=demo.mp4/' -e 's/^ShowVideo=.*/ShowVideo=1/' \
  "$here/data/demo/demo.orvprj" > "$work/demo.orvprj"

# A private configuration: the space bar creates subtitles, and the commands
# without a factory shortcut get one for the script.
mkdir -p "$work/data/Orvelle" "$work/run"
chmod 700 "$work/run"
cat > "$work/data/Orvelle/Orvelle.ini" <<'EOF'
[Misc]
SpaceKeyModifyTiming=0
DisableSubtitleEdition=0
LoadMostRecentProjectOnStartup=0
[Hotkeys]
ActionToggleTimingMode[Normal]=F9
ActionToggleTimingMode[Timing]=F9
ActionDetachVideo[Normal]=F10
ActionSetEditorFocus[Normal]=F11
ActionShowStartFrame[Normal]=F12
ActionClearSelection[Timing]=F7
EOF

cat > "$work/drive.sh" <<'EOF'
set -u
shot() { import -window root "$OUT/$1.png"; }
key() { xdotool key --window "$WIN" "$@"; sleep 0.3; }
"$BIN" "$WORK/demo.orvprj" > "$OUT/orvelle.log" 2>&1 &
pid=$!
for _ in $(seq 50); do
  WIN=$(xdotool search --name "Orvelle Zaren - demo.orvprj" 2>/dev/null | head -1) && [ -n "$WIN" ] && break
  sleep 0.2
done
[ -n "${WIN:-}" ] || { echo "no main window" >&2; kill $pid; exit 1; }
xdotool windowfocus --sync "$WIN" 2>/dev/null || true
sleep 2
shot 01-loaded
key F6          # play the first subtitle
sleep 0.6
shot 02-playing-first-subtitle
key F2          # loop it
sleep 2.4
shot 03-looping
key Escape
key F9          # Timing mode
key F7          # no selection: play from the cursor
key F1
sleep 0.8
xdotool keydown --window "$WIN" space
sleep 1.5
xdotool keyup --window "$WIN" space
sleep 0.3
shot 04-timed-with-space
key Escape
key F9          # Normal mode: type the new subtitle's text
key F11
xdotool type --window "$WIN" --delay 40 "Hello from the night train"
key ctrl+a
key ctrl+i
sleep 0.6
key F12         # its start frame, with the overlay
sleep 1
shot 05-typed-italic-docked
key F10         # detached video window
sleep 1.2
shot 06-detached
key F10
sleep 0.5
for _ in 1 2 3 4; do key ctrl+z; done
shot 07-undone
for _ in 1 2 3 4; do key ctrl+y; done
shot 08-redone
key ctrl+s
sleep 0.8
shot 09-saved
kill $pid 2>/dev/null
wait $pid 2>/dev/null
exit 0
EOF

env -u DISPLAY XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" ORVELLE_AO=null \
  OUT="$out" WORK="$work" BIN="$bin" \
  xvfb-run -a -s "-screen 0 1280x800x24" timeout 90 bash "$work/drive.sh"
cp "$work/demo.srt" "$out/saved.srt"
echo "screenshots in $out"
if grep -q "<i>Hello from the night train</i>" "$out/saved.srt"; then
  echo "saved: the timed subtitle with its italic text"
else
  echo "saved file lacks the typed subtitle" >&2
  exit 1
fi
