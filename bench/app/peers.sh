#!/usr/bin/env bash
# Start-up side by side with the other subtitle editors of Debian 12, all on
# the same 5,000-line SRT under one Xvfb server: `orvelle` with the benchmark
# project, `orvelle` with the SRT alone, `aegisub-3.2` and `subtitlecomposer`.
# A run lasts from the launch to the moment the program is idle with its main
# window titled after the file: the title names the file once it is loaded,
# then the process's CPU time (utime + stime from /proc/PID/stat, in clock
# ticks) must stay unchanged for QUIET_MS. One warm-up run per program, then
# RUNS timed runs; prints median and minimum and the ratios to orvelle.
# The editors are Debian packages that scripts/setup.sh does not install:
#   apt-get install -y aegisub subtitlecomposer
# usage: bench/app/peers.sh [BUILD_DIR] [RUNS]
#   PEERS_SHOTS=DIR: a screenshot of each warm-up run's idle screen, DIR/KEY.png
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-7}
app=$build/bin/orvelle
shot=
quiet_us=200000        # CPU time unchanged this long = idle
idle_limit_us=20000000 # after the title; the run is reported as never idle
title_limit_us=60000000
[ -x "$app" ] || { echo "no $app: build the orvelle target first" >&2; exit 1; }
for p in aegisub-3.2 subtitlecomposer xdotool Xvfb; do
  command -v "$p" > /dev/null || { echo "no $p: apt-get install -y aegisub subtitlecomposer" >&2; exit 1; }
done
"$root/bench/app/make-project.sh" "$build" > /dev/null
[ "$(getconf CLK_TCK)" = 100 ] || { echo "CPU times are read as 100 ticks a second" >&2; exit 1; }

# Every program gets its own temporary home (configuration, data, caches) that
# lives through its warm-up and its timed runs and is removed at exit: the
# warm-up is each program's first start (caches built, nothing asked on this
# machine), the timed runs are the starts that follow. Nothing reaches the
# user's folders.
tmp=$(mktemp -d)
xvfb_pid=
app_pid=
# A killed process's wait fails: the cleanup must not stop at it (errexit).
cleanup() {
  set +e
  [ -z "$app_pid" ] || { kill "$app_pid"; wait "$app_pid"; } 2> /dev/null
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid"; wait "$xvfb_pid"; } 2> /dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -m 700 "$tmp/runtime"
export XDG_RUNTIME_DIR=$tmp/runtime ORVELLE_AO=null
unset QT_QPA_PLATFORM
# The SRT runs open a copy in a folder of its own: orvelle, given a subtitle
# file, opens the project of the same name next to it, and writes one when
# there is none; that project is removed before every run, so each run
# opens the subtitle file alone.
mkdir "$tmp/alone"
cp "$root/bench/data/app/film-5000.srt" "$tmp/alone/"
srt=$tmp/alone/film-5000.srt
project=$root/bench/data/app/film-5000.orvprj

exec 3> "$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp > "$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$tmp/display")

# Microseconds, without a fork.
now() { local t=${EPOCHREALTIME//[!0-9]/}; now_us=$((10#$t)); }
# CPU ticks (10 ms) of process $1, all threads, into cpu_ticks; fails once
# the process is gone.
read_cpu() {
  local stat rest
  { read -r stat < "/proc/$1/stat"; } 2> /dev/null || return 1
  rest=${stat##*) }
  read -r -a f <<< "$rest"
  cpu_ticks=$(( f[11] + f[12] ))
}

# The Debian build of aegisub uses a wxWidgets with its debug checks on: two
# of them fail on every start, and each opens a modal "An assertion failed!"
# dialog (a window named "aegisub-3.2", at the top left since Xvfb runs no
# window manager) that stops the program until it is answered. The run
# clicks its "Continue" button (bottom right of the dialog) as soon as it
# sees one and keeps count of the time the dialogs stood on the screen.
# A third kind of check, on sizer flags, has its own documented switch.
dismiss_dialogs() { # $1 = the dialog title regex, or empty
  [ -n "$1" ] || return 0
  local ids id X Y WIDTH HEIGHT SCREEN WINDOW
  ids=$(xdotool search --onlyvisible --name "$1" 2> /dev/null) || ids=
  if [ -z "$ids" ]; then
    if [ -n "$dialog_since" ]; then
      dialog_us=$(( dialog_us + now_us - dialog_since ))
      dialog_since=
      last_busy=$now_us
    fi
    return 0
  fi
  [ -n "$dialog_since" ] || dialog_since=$now_us
  for id in $ids; do
    case $dialog_ids in *" $id "*) ;; *) dialog_ids+=" $id "; dialogs=$((dialogs + 1)) ;; esac
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove "$((X + WIDTH - 45))" "$((Y + HEIGHT - 20))" click 1 2> /dev/null || true
  done
}

# One run, appended to file $1: "title_ms idle_ms cpu_ms dialogs
# dialog_ms_before_title dialog_ms"; idle_ms is "-" when the program did not
# settle within the limit.
run_once() {
  local out=$1 dir=$2 title_re=$3 dialog_re=$4
  shift 4
  local t0 t_title= t_idle= deadline last_ticks=-1 dialog_title_us
  dialogs=0 dialog_ids= dialog_us=0 dialog_since= last_busy=0
  xdotool mousemove 1279 799 2> /dev/null || true
  now; t0=$now_us
  (cd "$dir" && exec "$@" > "$tmp/app.log" 2>&1) &
  app_pid=$!
  deadline=$(( t0 + title_limit_us ))
  while :; do
    now
    dismiss_dialogs "$dialog_re"
    if xdotool search --onlyvisible --name "$title_re" > /dev/null 2>&1; then
      now; t_title=$now_us; dialog_title_us=$dialog_us
      [ -z "$dialog_since" ] || dialog_title_us=$(( dialog_title_us + now_us - dialog_since ))
      break
    fi
    if ! kill -0 "$app_pid" 2> /dev/null; then
      echo "$cur_label: exited before its window named the file" >&2
      tail -n 20 "$tmp/app.log" >&2
      exit 1
    fi
    if [ "$now_us" -gt "$deadline" ]; then
      echo "$cur_label: no window titled /$title_re/ after $((title_limit_us / 1000000)) s" >&2
      exit 1
    fi
    sleep 0.005
  done
  last_busy=$t_title
  deadline=$(( t_title + idle_limit_us ))
  while :; do
    now
    dismiss_dialogs "$dialog_re"
    read_cpu "$app_pid" || { echo "$cur_label: exited while settling" >&2; exit 1; }
    if [ "$cpu_ticks" != "$last_ticks" ]; then
      [ "$last_ticks" = -1 ] || last_busy=$now_us
      last_ticks=$cpu_ticks
    fi
    if [ -z "$dialog_since" ] && [ $(( now_us - last_busy )) -ge "$quiet_us" ]; then
      t_idle=$last_busy; break
    fi
    [ "$now_us" -lt "$deadline" ] || break
    sleep 0.01
  done
  [ -z "$shot" ] || import -window root "$shot" 2> /dev/null || true
  kill "$app_pid" 2> /dev/null || true
  wait "$app_pid" 2> /dev/null || true
  app_pid=
  local idle=-
  [ -z "$t_idle" ] || idle=$(( (t_idle - t0) / 1000 ))
  echo "$(( (t_title - t0) / 1000 )) $idle $(( last_ticks * 10 )) $dialogs $(( dialog_title_us / 1000 )) $(( dialog_us / 1000 ))" >> "$out"
}

# measure KEY DIR TITLE_RE DIALOG_RE CMD...: the warm-up, then RUNS runs
# into $tmp/KEY.
measure() {
  local key=$1 dir=$2 title_re=$3 dialog_re=$4
  shift 4
  local home=$tmp/home-$key i
  cur_label=$key
  mkdir -p "$home/.config" "$home/.local/share" "$home/.cache"
  set -- env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" "$@"
  for i in $(seq 0 "$runs"); do
    rm -f "$tmp/alone/film-5000.orvprj"
    shot=
    [ "$i" != 0 ] || [ -z "${PEERS_SHOTS:-}" ] || shot=$PEERS_SHOTS/$key.png
    run_once "$tmp/$key$([ "$i" = 0 ] && echo .warm-up)" "$dir" "$title_re" "$dialog_re" "$@"
  done
}

echo "== start-up to an idle window titled after the file, Xvfb $DISPLAY 1280x800x24"
echo "   $runs runs after one warm-up; idle = CPU time unchanged for $((quiet_us / 1000)) ms"
measure orvprj "$tmp" '^Orvelle Zaren - film-5000\.orvprj$' '' "$app" "$project"
measure orvsrt "$tmp/alone" '^Orvelle Zaren - film-5000\.orvprj$' '' "$app" "$srt"
measure aegisub "$tmp/alone" '^film-5000\.srt - Aegisub' '^aegisub-3\.2$' \
  env WXSUPPRESS_SIZER_FLAGS_CHECK=1 aegisub-3.2 "$srt"
# subtitlecomposer titles its window "<full path>  — Subtitle Composer"
# (an em dash); xdotool's name search sees only the part before the dash.
# Before the file is loaded the title is "Subtitle Composer" alone.
measure subcomp "$tmp/alone" '/film-5000\.srt' '' subtitlecomposer "$srt"

# The figures: per program the median and the minimum of the title time and
# of the idle time, the CPU time used until idle, and the idle medians over
# orvelle's (with the SRT alone, and with the project). Dialog time is taken
# off the times it delayed.
python3 - "$tmp" <<'PY'
import statistics as st, sys
tmp = sys.argv[1]
rows = [("orvprj", "orvelle film-5000.orvprj"), ("orvsrt", "orvelle film-5000.srt"),
        ("aegisub", "aegisub-3.2 film-5000.srt"), ("subcomp", "subtitlecomposer film-5000.srt")]
res = {}
for key, _ in rows:
    res[key] = []
    for line in open(f"{tmp}/{key}"):
        title, idle, cpu, dialogs, d_title, d_all = line.split()
        res[key].append(dict(title=int(title), idle=None if idle == "-" else int(idle), cpu=int(cpu),
                             dialogs=int(dialogs), d_title=int(d_title), d_all=int(d_all)))

def net(key, what):
    return [r[what] - r["d_title" if what == "title" else "d_all"] for r in res[key] if r[what] is not None]

base = {k: st.median(net(k, "idle")) for k in ("orvsrt", "orvprj") if net(k, "idle")}
print(f"{'':32} {'to title, ms':>13} {'to idle, ms':>13} {'CPU ms':>7}   idle / orvelle's")
print(f"{'':32} {'median':>7} {'min':>5} {'median':>7} {'min':>5} {'median':>7}   (srt, project)")
for key, label in rows:
    t, i, runs = net(key, "title"), net(key, "idle"), res[key]
    line = f"{label:<32} {st.median(t):7.0f} {min(t):5d}"
    if i:
        m = st.median(i)
        line += f" {m:7.0f} {min(i):5d} {st.median([r['cpu'] for r in runs]):7.0f}"
        line += "   " + ", ".join(f"{m / base[k]:.2f}" for k in ("orvsrt", "orvprj") if k in base)
    never = sum(r["idle"] is None for r in runs)
    if never:
        line += f"   ({never} of {len(runs)} runs not idle within the limit)"
    print(line)
    if any(r["dialogs"] for r in runs):
        print(f"{'':32} less {st.median([r['d_all'] for r in runs]):.0f} ms median of "
              f"{st.median([r['dialogs'] for r in runs]):.0f} assertion dialogs a run, on screen until clicked; "
              f"idle with them {st.median([r['idle'] for r in runs if r['idle'] is not None]):.0f} ms")
print("\nper run, title/idle ms as measured (dialogs included):")
for key, label in rows:
    print(f"  {label:<32}" + " ".join(f"{r['title']}/{r['idle'] if r['idle'] is not None else '-'}" for r in res[key]))
PY
