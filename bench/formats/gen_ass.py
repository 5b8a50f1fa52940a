#!/usr/bin/env python3
"""Writes a generated typeset ASS file and the same events as SRT.

usage: gen_ass.py COUNT OUT.ass OUT.srt [FONT_BYTES]
Events carry override tags (position, fades, colours, italics), "\\N" line
breaks and non-Latin text; a [Fonts] section of FONT_BYTES (default 2 MB)
of uuencoded-looking lines sits before [Events], as typesetters attach them.
"""
import random
import sys

count, out_ass, out_srt = int(sys.argv[1]), sys.argv[2], sys.argv[3]
font_bytes = int(sys.argv[4]) if len(sys.argv) > 4 else 2 * 1024 * 1024
rnd = random.Random(7)
lines = ["Where were you last night?", "I told you, I was at home.", "Ça ne fait rien.",
         "Größer als das Haus.", "Привет, как дела?", "東京へ行きます。", "Καλημέρα σας.",
         "We leave at dawn, not a minute later.", "今日は、いい天気ですね。", "Я не знаю, что сказать."]
tags = ["", "{\\i1}", "{\\pos(960,80)}", "{\\fad(120,240)}", "{\\an8\\c&H00FFFF&}", "{\\blur2\\bord3}"]
styles = ["Default", "Sign", "Top"]


def ass_time(ms):
    h, ms = divmod(ms, 3600000)
    m, ms = divmod(ms, 60000)
    s, ms = divmod(ms, 1000)
    return f"{h}:{m:02d}:{s:02d}.{ms // 10:02d}"


def srt_time(ms):
    h, ms = divmod(ms, 3600000)
    m, ms = divmod(ms, 60000)
    s, ms = divmod(ms, 1000)
    return f"{h:02d}:{m:02d}:{s:02d},{ms:03d}"


ass = ["[Script Info]", "Title: Generated", "ScriptType: v4.00+", "WrapStyle: 0", "PlayResX: 1920",
       "PlayResY: 1080", "ScaledBorderAndShadow: yes", "",
       "[V4+ Styles]",
       "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
       "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
       "MarginL, MarginR, MarginV, Encoding",
       "Style: Default,Open Sans Semibold,72,&H00FFFFFF,&H000000FF,&H00202020,&H64000000,-1,0,0,0,100,100,0,0,1,"
       "3.6,1.5,2,120,120,60,1",
       "Style: Sign,Arial,48,&H0000FFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,95.5,100,0.5,0,1,2,0,8,10,10,10,1",
       "Style: Top,Arial,60,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,1,8,10,10,30,1",
       "", "[Fonts]", "fontname: GeneratedSans_0.ttf"]
alphabet = "".join(chr(c) for c in range(0x21, 0x61))
written = 0
while written < font_bytes:
    row = "M" + "".join(rnd.choice(alphabet) for _ in range(60))
    ass.append(row)
    written += len(row) + 2
ass += ["", "[Events]", "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text"]
srt = []
t = 1000
for i in range(1, count + 1):
    a, b = rnd.choice(lines), rnd.choice(lines)
    tag = rnd.choice(tags)
    close = "{\\i0}" if tag == "{\\i1}" else ""
    dur = rnd.randint(900, 4000)
    ass.append(f"Dialogue: {i % 3},{ass_time(t)},{ass_time(t + dur)},{styles[i % 3]},,0,0,0,,"
               f"{tag}{a}{close}\\N{b}")
    srt_a = f"<i>{a}</i>" if tag == "{\\i1}" else a
    srt.append(f"{i}\r\n{srt_time(t)} --> {srt_time(t + dur)}\r\n{srt_a}\r\n{b}\r\n")
    t += dur + rnd.randint(80, 1500)
with open(out_ass, "w", encoding="utf-8-sig", newline="") as f:
    f.write("\r\n".join(ass) + "\r\n")
with open(out_srt, "w", encoding="utf-8-sig", newline="") as f:
    f.write("\r\n".join(srt))
