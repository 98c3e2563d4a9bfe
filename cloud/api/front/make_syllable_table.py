#!/usr/bin/env python3
"""Builds the GB2312 syllable table and the character-to-GB2312 code table of the name
matcher from a character-to-pinyin dictionary (lines "0xXXXX: "reading,reading"").

Each GB2312 character gets the first reading of the dictionary, written without tone
marks in lower-case ASCII; u-umlaut becomes v after l and n (lue and nue keep u)."""
import re
import sys
import unicodedata


def toneless(reading):
    s = unicodedata.normalize("NFD", reading)
    out = []
    i = 0
    while i < len(s):
        c = s[i]
        if c == "u" and i + 1 < len(s) and s[i + 1] == "\u0308":
            out.append("\u00fc")
            i += 2
            continue
        if not unicodedata.combining(c):
            out.append(c)
        i += 1
    syl = "".join(out).lower()
    if syl in ("l\u00fce", "n\u00fce"):
        syl = syl[0] + "ue"
    elif syl.startswith(("l\u00fc", "n\u00fc")):
        syl = syl.replace("\u00fc", "v")
    else:
        syl = syl.replace("\u00fc", "u")
    return syl if re.fullmatch(r"[a-z]+", syl) else None


def main(dict_path, out_path):
    readings = {}
    for line in open(dict_path, encoding="utf-8"):
        m = re.match(r'\s*0x([0-9A-Fa-f]+):\s*"([^"]*)"', line)
        if m:
            readings[int(m.group(1), 16)] = m.group(2).split(",")[0]
    syllable = {}
    codes = []
    for row in range(1, 95):
        for cell in range(1, 95):
            try:
                ch = bytes([row + 0xA0, cell + 0xA0]).decode("gb2312")
            except UnicodeDecodeError:
                continue
            code = row * 100 + cell
            codes.append((ord(ch), code))
            if row >= 16 and ch and ord(ch) in readings:
                syl = toneless(readings[ord(ch)])
                if syl:
                    syllable[code] = syl
    runs = []
    for code in sorted(c for c in syllable if c <= 5589):
        if runs and runs[-1][2] == syllable[code] and runs[-1][1] + 1 == code:
            runs[-1][1] = code
        elif runs and runs[-1][2] == syllable[code] and all(
                c not in syllable for c in range(runs[-1][1] + 1, code)):
            runs[-1][1] = code  # the gap holds only codes without a character
        else:
            runs.append([code, code, syllable[code]])
    level2 = [syllable.get(c) for c in range(5601, 8795)]
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("// Generated from %s by make_syllable_table.py.\n" % dict_path)
        out.write("static const Gb2312Run kLevel1Runs[] = {\n")
        for first, last, syl in runs:
            out.write('  {%d, %d, "%s"},\n' % (first, last, syl))
        out.write("};\nstatic const char* const kLevel2[%d] = {\n" % len(level2))
        for i in range(0, len(level2), 12):
            out.write("  " + ", ".join('"%s"' % s if s else "nullptr" for s in level2[i:i + 12]) + ",\n")
        out.write("};\nstatic const Gb2312Code kCodes[] = {\n")
        codes.sort()
        for i in range(0, len(codes), 8):
            out.write("  " + ", ".join("{0x%04X, %d}" % c for c in codes[i:i + 8]) + ",\n")
        out.write("};\n")
    print("level-1 runs: %d, level-2 codes: %d, characters: %d" %
          (len(runs), sum(1 for s in level2 if s), len(codes)))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
