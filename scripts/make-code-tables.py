#!/usr/bin/env python3
"""Writes tools/vprinter/core/CodeTableData.inc: the characters of every code table of the
printer's code-table list (ESC t), bytes 80-FF, and the international character sets (ESC R).

The upper halves come from the glibc character maps of Debian's `locales` package
(/usr/share/i18n/charmaps). Where the printer's table has no published character map of its
own, the table is drawn as the published table nearest to it; the generated file names the
map each table is drawn from. Table 1 (Katakana) is JIS X 0201 (the half-width katakana of
Unicode's mapping, through Python's codec) with the printer's block,
line-drawing and symbol characters at 80-9F and E0-FD, taken from its character chart, and the
international sets are the twelve replaced characters of the printer's ESC R table.

usage: scripts/make-code-tables.py [OUT]   (default: tools/vprinter/core/CodeTableData.inc)
"""
import gzip
import re
import sys
from pathlib import Path

CHARMAPS = Path("/usr/share/i18n/charmaps")

# (table number, name in the Advanced dialog's list, glibc map drawn from, exact?)
# exact=False: the printer's own table has no published map; the nearest published one stands in.
TABLES = [
    (0, "PC437", "IBM437", True),
    (1, "Katakana", "KATAKANA", True),
    (2, "PC850", "IBM850", True),
    (3, "PC860", "IBM860", True),
    (4, "PC863", "IBM863", True),
    (5, "PC865", "IBM865", True),
    (6, "West Europe", "CP1252", False),
    (7, "Greek", "CP737", False),
    (8, "Hebrew", "IBM862", False),
    (9, "East Europe", "IBM852", False),
    (10, "Iran", "ISIRI-3342", False),
    (16, "WPC1252", "CP1252", True),
    (17, "PC866", "IBM866", True),
    (18, "PC852", "IBM852", True),
    (19, "PC858", "IBM858", True),
    (20, "IranII", "ISIRI-3342", False),
    (21, "Latvian", "CP775", False),
    (22, "Arabic", "IBM864", False),
    (23, "PT151,1251", "CP1251", False),
    (24, "PC747", "CP775", False),
    (25, "WPC1257", "CP1257", True),
    (27, "Vietnam", "CP1258", False),
    (28, "PC864", "IBM864", True),
    (29, "PC1001", "IBM864", False),
    (30, "Uigur", "CP1256", False),
    (31, "Hebrew", "IBM862", False),
    (32, "WPC1255", "CP1255", True),
    (33, "WPC1256", "CP1256", True),
    (50, "PC437", "IBM437", True),
    (51, "Katakana", "KATAKANA", True),
    (52, "PC437", "IBM437", True),
    (53, "PC858", "IBM858", True),
    (54, "PC852", "IBM852", True),
    (55, "PC860", "IBM860", True),
    (56, "PC861", "IBM861", True),
    (57, "PC863", "IBM863", True),
    (58, "PC865", "IBM865", True),
    (59, "PC866", "IBM866", True),
    (60, "PC855", "IBM855", True),
    (61, "PC857", "IBM857", True),
    (62, "PC862", "IBM862", True),
    (63, "PC864", "IBM864", True),
    (64, "PC737", "CP737", True),
    (65, "PC851", "IBM851", True),
    (66, "PC869", "IBM869", True),
    (67, "PC928", "ISO-8859-7", True),
    (68, "PC772", "CP772", True),
    (69, "PC774", "CP774", True),
    (70, "PC874", "IBM874", True),
    (71, "WPC1252", "CP1252", True),
    (72, "WPC1250", "CP1250", True),
    (73, "WPC1251", "CP1251", True),
    (74, "PC3840", "IBM866", False),
    (75, "PC3841", "GOST_19768-74", False),
    (76, "PC3843", "IBM852", False),
    (77, "PC3844", "IBM852", False),
    (78, "PC3845", "CWI", True),
    (79, "PC3846", "IBM857", False),
    (80, "PC3847", "IBM860", False),
    (81, "PC3848", "IBM860", False),
    (82, "PC1001", "IBM864", False),
    (83, "PC2001", "CP771", True),
    (84, "PC3001", "IBM850", False),
    (85, "PC3002", "ISO-8859-1", False),
    (86, "PC3011", "IBM437", False),
    (87, "PC3012", "IBM866", False),
    (88, "PC3021", "MIK", True),
    (89, "PC3041", "IBM437", False),
    (255, "Thai", "IBM874", False),
]

# Table 1 beyond JIS X 0201: the block and line-drawing characters at 80-9F, the blank at A0 and
# the symbols and kanji at E0-FD, as the printer's Katakana chart shows them.
KATAKANA_GRAPHICS = {
    0xA0: " ",
    0x80: "▁▂▃▄▅▆▇█▏▎▍▌▋▊▉┼┴┬┤├▔─│▕┌┐└┘╭╮╰╯",
    0xE0: "═╞╪╡◢◣◥◤♠♥♦♣●○╱╲╳円年月日時分秒〒市区町村人",
}

# ESC R: the characters at 23 24 40 5B 5C 5D 5E 60 7B 7C 7D 7E of each international set
# ("Pt" of Spain I is the peseta sign U+20A7).
INTERNATIONAL_POSITIONS = [0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E]
INTERNATIONAL = [
    (0, "U.S.A.", "#$@[\\]^`{|}~"),
    (1, "France", "#$à°ç§^`éùè¨"),
    (2, "Germany", "#$§ÄÖÜ^`äöüß"),
    (3, "U.K.", "£$@[\\]^`{|}~"),
    (4, "Denmark I", "#$@ÆØÅ^`æøå~"),
    (5, "Sweden", "#¤ÉÄÖÅÜéäöåü"),
    (6, "Italy", "#$@°\\é^ùàòèì"),
    (7, "Spain I", "₧$@¡Ñ¿^`¨ñ}~"),
    (8, "Japan", "#$@[¥]^`{|}~"),
    (9, "Norway", "#¤ÉÆØÅÜéæøåü"),
    (10, "Denmark II", "#$ÉÆØÅÜéæøåü"),
    (11, "Spain II", "#$á¡Ñ¿é`íñóú"),
    (12, "Latin America", "#$á¡Ñ¿éüíñóú"),
    (13, "Korea", "#$@[₩]^`{|}~"),
    (14, "Slovenia/Croatia", "#$ŽŠĐĆČžšđćč"),
    (15, "China", "#¥@[\\]^`{|}~"),
]


def read_charmap(name):
    """Code points of bytes 80-FF; 0 where the map has no printable character."""
    upper = [0] * 128
    pattern = re.compile(r"^<U([0-9A-Fa-f]{4,8})>\s+/x([89a-fA-F][0-9a-fA-F])\s")
    with gzip.open(CHARMAPS / f"{name}.gz", "rt", encoding="latin-1") as f:
        for line in f:
            m = pattern.match(line)
            if not m:
                continue
            cp = int(m.group(1), 16)
            if cp < 0x20 or 0x7F <= cp < 0xA0:  # control codes print nothing of their own
                cp = 0
            upper[int(m.group(2), 16) - 0x80] = cp
    return upper


def katakana():
    # JIS X 0201 katakana as Unicode maps it: the half-width forms U+FF61-FF9F.
    upper = [0] * 128
    for byte in range(0xA1, 0xE0):
        upper[byte - 0x80] = ord(bytes([byte]).decode("shift_jis"))
    for start, chars in KATAKANA_GRAPHICS.items():
        for i, ch in enumerate(chars):
            upper[start - 0x80 + i] = ord(ch)
    return upper


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "tools/vprinter/core/CodeTableData.inc")
    maps = {}
    for _, _, source, _ in TABLES:
        if source not in maps:
            maps[source] = katakana() if source == "KATAKANA" else read_charmap(source)
    order = list(maps)
    lines = [
        "// Generated by scripts/make-code-tables.py from the glibc character maps; do not edit.",
        "// clang-format off",
        f"constexpr char16_t kUpperHalves[{len(order)}][128] = {{",
    ]
    for source in order:
        assert all(cp < 0x10000 for cp in maps[source]), source
        lines.append(f"    // {source}")
        row = maps[source]
        for i in range(0, 128, 16):
            lines.append("    " + ("{" if i == 0 else " ") + ", ".join(f"0x{cp:04X}" for cp in row[i:i + 16]) +
                         ("}," if i == 112 else ","))
    lines.append("};")
    lines.append("constexpr CodeTableInfo kCodeTables[] = {")
    for number, name, source, exact in TABLES:
        lines.append(f'    {{{number}, "{name}", "{source}", {"true" if exact else "false"}, {order.index(source)}}},')
    lines.append("};")
    lines.append("constexpr InternationalSet kInternationalSets[] = {")
    for number, name, chars in INTERNATIONAL:
        assert len(chars) == 12, name
        lines.append(f'    {{{number}, "{name}", {{' + ", ".join(f"0x{ord(c):04X}" for c in chars) + "}},")
    lines.append("};")
    lines.append("// clang-format on")
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
