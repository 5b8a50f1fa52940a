#!/usr/bin/env bash
# Sets up the machine, builds, and starts the program on the bundled demo
# project (a speech track, its peak file, a short video and 12 subtitles).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "${ORV_BUILD_DIR:-$root/build}/bin/orvelle" "$root/data/demo/demo.orvprj"
