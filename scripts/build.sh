#!/usr/bin/env bash
# Configures and builds the program, the tool and the tests into build/.
# ORV_BUILD_DIR overrides the folder; extra arguments go to cmake's configure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORV_BUILD_DIR:-$root/build}
if [ -d /var/cache ] && [ -w /var/cache ]; then
  export CCACHE_DIR=${CCACHE_DIR:-/var/cache/orvelle-ccache}
  # Clones in other folders (CI's) share the cache.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
