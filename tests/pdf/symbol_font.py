#!/usr/bin/env python3
"""Writes a copy of a TrueType font whose only character map is a Windows symbol
map (platform 3, encoding 0): codes 0xF020..0xF07E show the glyphs of the font's
characters U+0020..U+007E; with "direct", codes 0x20..0x7E do.
Usage: symbol_font.py source.ttf target.ttf [direct]"""
import sys
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable


def main(source, target, direct=False):
    font = TTFont(source)
    best = font.getBestCmap()
    symbol = CmapSubtable.newSubtable(4)
    symbol.platformID, symbol.platEncID, symbol.language = 3, 0, 0
    base = 0 if direct else 0xF000
    symbol.cmap = {base + c: best[c] for c in range(0x20, 0x7F) if c in best}
    cmap = newTable("cmap")
    cmap.tableVersion = 0
    cmap.tables = [symbol]
    font["cmap"] = cmap
    font.save(target)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], len(sys.argv) > 3 and sys.argv[3] == "direct")
