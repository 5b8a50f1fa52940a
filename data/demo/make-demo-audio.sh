#!/usr/bin/env bash
# Rebuilds demo.wav (16 kHz mono speech placed at each subtitle's start) and
# demo.peak from demo.srt. Needs espeak-ng, sox and a built orvelle-cli.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../../build/bin/orvelle-cli}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$here/demo.srt" "$tmp" <<'PY'
import re, subprocess, sys
srt, tmp = sys.argv[1], sys.argv[2]
text = open(srt, encoding="utf-8-sig").read().replace("\r\n", "\n")
parts = []
for block in text.strip().split("\n\n"):
    lines = block.split("\n")
    m = re.match(r"(\d+):(\d+):(\d+),(\d+) --> (\d+):(\d+):(\d+),(\d+)", lines[1])
    h, mi, s, ms = map(int, m.groups()[:4])
    start = ((h * 60 + mi) * 60 + s) + ms / 1000
    words = re.sub(r"<[^>]*>", "", " ".join(lines[2:])).replace("- ", "")
    out = f"{tmp}/{len(parts):02d}.wav"
    subprocess.run(["espeak-ng", "-s", "175", "-w", out, words], check=True)
    subprocess.run(["sox", out, "-r", "16000", "-c", "1", f"{tmp}/p{len(parts):02d}.wav", "pad", f"{start:.3f}"], check=True)
    parts.append(f"{tmp}/p{len(parts):02d}.wav")
subprocess.run(["sox", "-m", *parts, "-b", "16", f"{tmp}/mix.wav", "trim", "0", "31", "norm", "-1"], check=True)
PY
cp "$tmp/mix.wav" "$here/demo.wav"
rm -f "$here/demo.peak"
"$cli" peaks "$here/demo.wav"
