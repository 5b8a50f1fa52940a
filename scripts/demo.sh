#!/usr/bin/env bash
# Sets up the machine, builds, and starts the program on the bundled demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
bin=${ORV_BUILD_DIR:-$root/build}/bin
demo=$root/data/demo
if [ -x "$bin/orvelle" ]; then
  exec "$bin/orvelle" "$demo/demo.orvprj"
fi
# Until the desktop program is there, show what the libraries make of the demo.
out=$(mktemp -d)
"$bin/orvelle-cli" info "$demo/demo.srt"
"$bin/orvelle-cli" convert "$demo/demo.srt" "$out/demo-copy.srt"
echo "converted to $out/demo-copy.srt:"
head -n 12 "$out/demo-copy.srt"
