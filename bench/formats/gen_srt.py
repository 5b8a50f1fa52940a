#!/usr/bin/env python3
"""Writes a generated SRT file: two-line cues, some italic, some non-Latin.

usage: gen_srt.py COUNT OUT [utf8|cp1252]
The cp1252 variant keeps to characters windows-1252 can hold.
"""
import random
import sys

count, out = int(sys.argv[1]), sys.argv[2]
enc = sys.argv[3] if len(sys.argv) > 3 else "utf8"
rnd = random.Random(1)
latin = ["Where were you last night?", "I told you, I was at home.", "Ça ne fait rien.",
         "¿Dónde está la estación?", "Größer als das Haus.", "Naïve café owners.",
         "Keep the engine running.", "We leave at dawn, not a minute later."]
other = ["Привет, как дела?", "Я не знаю.", "東京へ行きます。", "Καλημέρα σας.", "שלום עולם"]

def ts(ms):
    h, ms = divmod(ms, 3600000)
    m, ms = divmod(ms, 60000)
    s, ms = divmod(ms, 1000)
    return f"{h:02d}:{m:02d}:{s:02d},{ms:03d}"

parts = []
t = 1000
for i in range(1, count + 1):
    a = rnd.choice(latin)
    b = rnd.choice(other if enc == "utf8" and i % 4 == 0 else latin)
    if i % 5 == 0:
        a = f"<i>{a}</i>"
    dur = rnd.randint(900, 4000)
    parts.append(f"{i}\r\n{ts(t)} --> {ts(t + dur)}\r\n{a}\r\n{b}\r\n\r\n")
    t += dur + rnd.randint(80, 900)
data = "".join(parts)
with open(out, "wb") as f:
    if enc == "utf8":
        f.write(b"\xef\xbb\xbf" + data.encode("utf-8"))
    else:
        f.write(data.encode("cp1252"))
