#!/usr/bin/env python3
"""Prints the widths of WinAnsiEncoding codes 32..255 of an AFM file, one line,
separated by blanks. Unused codes above 127 take the bullet, as PDF readers do."""
import sys
from fontTools import agl

LEGACY = {0xB2: "twosuperior", 0xB3: "threesuperior", 0xB9: "onesuperior", 0xBC: "onequarter",
          0xBD: "onehalf", 0xBE: "threequarters"}
SPECIAL = {0x7F: "bullet", 0x81: "bullet", 0x8D: "bullet", 0x8F: "bullet", 0x90: "bullet",
           0x9D: "bullet", 0xA0: "space", 0xAD: "hyphen"}


def widths(path):
    by_name = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("C "):
                fields = dict(p.strip().split(" ", 1) for p in line.split(";") if p.strip())
                by_name[fields["N"]] = int(float(fields["WX"]))
    out = []
    for code in range(32, 256):
        name = SPECIAL.get(code)
        if name is None:
            uv = ord(bytes([code]).decode("cp1252"))
            name = agl.UV2AGL.get(uv)
            if name not in by_name:  # names of the legacy glyph list
                name = LEGACY.get(uv, name)
        out.append(by_name[name])
    return out


if __name__ == "__main__":
    print(" ".join(str(w) for w in widths(sys.argv[1])))
