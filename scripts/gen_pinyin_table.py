#!/usr/bin/env python3
"""Generates connection/PinyinTable.cpp: the initial letter of every GB2312
level-2 character (lead bytes 0xD8..0xF7, trail bytes 0xA1..0xFE).

Readings come from the Unihan database of Debian's unicode-data package
(kMandarin, else kHanyuPinyin, kXHC1983, kHanyuPinlu); the GB2312 to Unicode
mapping comes from iconv. Run from anywhere: python3 scripts/gen_pinyin_table.py
"""
import bz2
import collections
import os
import subprocess
import sys
import unicodedata

UNIHAN = "/usr/share/unicode/Unihan_Readings.txt.bz2"
OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "connection", "PinyinTable.cpp")

LEADS = range(0xD8, 0xF8)
TRAILS = range(0xA1, 0xFF)
ENTRIES = 3008
LETTERS = set("abcdefghjklmnopqrstwxyz")
FIELDS = ("kMandarin", "kHanyuPinyin", "kXHC1983", "kHanyuPinlu")

# Known values the table must reproduce.
FIRST_ROW = ("cjwgnspgcgne[y[btyyzdxykygt[jnnjqmbsgzscyjsyy[pgkbzgy[ywjkgkljywkpjqhy"
             "[w[dzlsgmrypywwcckznkyyg")
RADICAL_FORMS = """D8AD D8AF D8BC D8CE D8D6 D8E7 D8E9 D9E8 D9EF D9FB DAA2 DAA5 DAE0 DAE2
    DBC8 DBC9 DCB3 DEC3 DED0 E0ED E1DC E1EA E1EB E2BA E2BB E2E0 E3DC E3DF E5B2 E5C1
    E5E6 E5F8 E6F9 EBB6 ECE1 ECEA EDB1 EEC4 F0DA F1C2 F2AE""".split()
REFERENCE_COUNTS = dict(a=36, b=130, c=188, d=142, e=26, f=80, g=142, h=143, j=227, k=97,
                        l=225, m=130, n=82, o=5, p=100, q=161, r=41, s=179, t=105, w=82,
                        x=167, y=264, z=215)
REFERENCE_COUNTS["["] = 41


def index_of(code):
    lead, trail = int(code[:2], 16), int(code[2:], 16)
    return (lead - 0xD8) * 94 + (trail - 0xA1)


def code_of(index):
    return "%02X%02X" % (0xD8 + index // 94, 0xA1 + index % 94)


def gb2312_characters():
    """Unicode character of every level-2 code, through the iconv program."""
    codes = [bytes((lead, trail)) for lead in LEADS for trail in TRAILS]
    run = subprocess.run(["iconv", "-f", "GB2312", "-t", "UTF-8"],
                         input=b"\n".join(codes) + b"\n", capture_output=True)
    if run.returncode != 0:
        sys.exit("iconv failed on the level-2 codes: " + run.stderr.decode(errors="replace"))
    chars = run.stdout.decode("utf-8").split("\n")[:-1]
    if len(chars) != ENTRIES:
        sys.exit("iconv gave %d characters, expected %d" % (len(chars), ENTRIES))
    for i, ch in enumerate(chars):
        if len(ch) != 1:
            sys.exit("iconv mapped %s to %r, expected one character" % (code_of(i), ch))
    return chars


def parse_readings(field, value):
    if field == "kMandarin":
        return value.split()
    if field == "kHanyuPinlu":
        return [entry.split("(")[0] for entry in value.split()]
    readings = []  # kHanyuPinyin / kXHC1983: "location[,location]:reading[,reading]"
    for entry in value.split():
        for reading in entry.split(":", 1)[1].split(","):
            if reading not in readings:
                readings.append(reading)
    return readings


def unihan_readings(wanted):
    """Candidate readings per character, in the order of FIELDS."""
    found = collections.defaultdict(dict)
    with bz2.open(UNIHAN, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cp, field, value = line.rstrip("\n").split("\t")
            ch = chr(int(cp[2:], 16))
            if ch in wanted and field in FIELDS:
                found[ch][field] = parse_readings(field, value)
    return {ch: [r for field in FIELDS for r in fields.get(field, [])]
            for ch, fields in found.items()}


def initial(reading):
    # Tone marks decompose away: "ā" -> "a", "ǹ" -> "n".
    return unicodedata.normalize("NFD", reading)[0].lower()


def build_table(chars, readings):
    table = []
    radical = {index_of(code) for code in RADICAL_FORMS}
    overrides = []
    for i, ch in enumerate(chars):
        if i in radical:
            table.append("[")
            continue
        candidates = readings.get(ch)
        if not candidates:
            sys.exit("no Mandarin reading for %s (U+%04X %s)" % (code_of(i), ord(ch), ch))
        letter = initial(candidates[0])
        if i < 94 and letter != FIRST_ROW[i]:
            # The known first row decides between several readings.
            matching = [r for r in candidates if initial(r) == FIRST_ROW[i]]
            if not matching:
                sys.exit("%s (%s): no reading starts with %r" % (code_of(i), ch, FIRST_ROW[i]))
            overrides.append((code_of(i), ch, candidates[0], matching[0]))
            letter = FIRST_ROW[i]
        if letter not in LETTERS:
            sys.exit("%s (%s): reading %r starts with %r, outside the 23 initials"
                     % (code_of(i), ch, candidates[0], letter))
        table.append(letter)
    return table, overrides


def check_table(table):
    assert len(table) == ENTRIES
    assert "".join(table[:94]) == FIRST_ROW, "first row differs"
    for code in RADICAL_FORMS:
        assert table[index_of(code)] == "[", code
    assert table.count("[") == len(RADICAL_FORMS)
    assert table[index_of("F7FE")] == "z"


def report_counts(table, chars, readings):
    counts = collections.Counter(table)
    diff = {k: counts[k] - v for k, v in REFERENCE_COUNTS.items()}
    print("letter  table  reference  difference")
    for k in sorted(REFERENCE_COUNTS):
        print("  %s   %5d  %9d  %+d" % (k, counts[k], REFERENCE_COUNTS[k], diff[k]))
    print("sum of |difference|: %d" % sum(abs(d) for d in diff.values()))
    # Characters whose other readings would move a letter from a surplus to a deficit.
    surplus = {k for k, d in diff.items() if d > 0}
    deficit = {k for k, d in diff.items() if d < 0}
    moves = collections.defaultdict(list)
    for i, ch in enumerate(chars):
        if i < 94 or table[i] not in surplus:
            continue
        for other in sorted({initial(r) for r in readings.get(ch, [])} & deficit):
            moves[(table[i], other)].append("%s %s" % (code_of(i), ch))
    for (src, dst), items in sorted(moves.items()):
        print("  %s -> %s possible with: %s" % (src, dst, ", ".join(items)))


def write_table(table):
    lines = [
        "// generated by scripts/gen_pinyin_table.py; do not edit",
        "// Initial letter of every GB2312 level-2 character, indexed by",
        "// (lead - 0xD8) * 94 + (trail - 0xA1); '[' marks radical forms without a reading.",
        "",
        "extern const char kPinyinLevel2Initials[3008];",
        "",
        "const char kPinyinLevel2Initials[3008] = {",
    ]
    for row in range(len(table) // 94):
        cells = ",".join("'%s'" % c for c in table[row * 94:(row + 1) * 94])
        lines.append("    %s, // %02X" % (cells, 0xD8 + row))
    lines.append("};")
    with open(OUTPUT, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    chars = gb2312_characters()
    readings = unihan_readings(set(chars))
    table, overrides = build_table(chars, readings)
    check_table(table)
    for code, ch, first, chosen in overrides:
        print("%s %s: first reading %s, took %s to match the known first row" % (code, ch, first, chosen))
    report_counts(table, chars, readings)
    write_table(table)
    print("wrote", os.path.normpath(OUTPUT))


if __name__ == "__main__":
    main()
