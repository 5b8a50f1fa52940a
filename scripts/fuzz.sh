#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan, undefined behaviour
# fatal) and runs each from its committed corpus in tests/fuzz/corpus/ for
# SECONDS (default 30), all at once. Nothing is deleted: each target's log
# and any crash, leak or timeout input stay in <tree>/fuzz-runs/<target>/.
# Fails when a target fails.
#   scripts/fuzz.sh [SECONDS]         (tree: build-fuzz/, or ORV_FUZZ_BUILD_DIR)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORV_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-30}
targets=(fuzz_range_stream fuzz_wav_open fuzz_peak_file fuzz_ssa fuzz_srt fuzz_ini fuzz_zip fuzz_project_paths
  fuzz_matroska fuzz_frame_times_matroska fuzz_frame_times_mp4 fuzz_scenechange_file fuzz_spectrogram_file fuzz_rtf fuzz_webvtt fuzz_microdvd)
if [ -d /var/cache ] && [ -w /var/cache ]; then
  export CCACHE_DIR=${CCACHE_DIR:-/var/cache/orvelle-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORV_FUZZ=ON -DORV_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
runs=$build/fuzz-runs
pids=()
for t in "${targets[@]}"; do
  corpus=$root/tests/fuzz/corpus/${t#fuzz_}
  out=$runs/$t
  rm -rf "$out" # the previous run's findings; this run's stay
  mkdir -p "$out/corpus"
  # New inputs go into the first folder, a scratch copy; the committed seeds
  # are only read.
  ( cd "$out" && "$build/tests/fuzz/$t" corpus "$corpus" -max_total_time="$seconds" -max_len=65536 \
      -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 -artifact_prefix="$out/" >"$out/log" 2>&1 ) &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz: $t: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$runs/$t/log" | grep -o '[0-9]*$') runs, no finding"
  else
    status=1
    echo "fuzz: $t FAILED; log and inputs kept in $runs/$t/" >&2
    tail -n 40 "$runs/$t/log" >&2
  fi
done
exit $status
