#!/usr/bin/env python3
"""Writes the hand-made debug-information fixtures: a linker map, TD32 data and a
.jdbg file. Run from this folder; the outputs are committed."""
import struct

# ---- map file (CR LF lines, leading blanks as a linker writes them) ----
def detailed(seg, start, length, module):
    return (f" {seg:04X}:{start:08X} {length:08X} C=CODE     S=.text    G=(none)   "
            f"M={module}".ljust(76) + " ACBP=A9")

rows = [(1, 0x00401000, 0x1000, ".text", "CODE"), (2, 0x00402000, 0x100, ".itext", "ICODE"),
        (3, 0x00403000, 0x200, ".data", "DATA"), (4, 0x00404000, 0x50, ".bss", "BSS"),
        (5, 0x00405000, 0x10, ".tls", "TLS"), (7, 0x00406000, 0x10, ".rsrc", "RSRC")]
lines = ["", " Start         Length     Name                   Class"]
for seg, start, size, name, cls in rows:
    lines.append(f" {seg:04d}:{start:08X} {size:08X}H {name:<23}{cls}")
lines += ["", "", "Detailed map of segments", "",
          detailed(1, 0x000, 0x100, "System"),
          detailed(1, 0x100, 0x200, r"C:\src\Unit1"),
          detailed(1, 0x300, 0x100, "Foo"),
          "", "", "  Address             Publics by Value", "",
          " 0001:00000000       System",
          " 0001:00000110       Unit1.TForm1.Button1Click",
          " 0001:00000310       FooBar",
          " 0001:00000320       Foo.Helper (overload)",
          " 0003:00000010       Unit1.Form1",
          "", "", r"Line numbers for Unit1(C:\src\Unit1.pas) segment .text", "",
          "    30 0001:00000110    31 0001:00000118    32 0001:00000120",
          "    29 0001:00000100    33 0001:00000128",
          "", "Program entry point at 0001:00000040", ""]
open("sample.map", "wb").write("\r\n".join(lines).encode("ascii"))

# ---- TD32 ("FB0A") ----
def names_section(names):
    out = struct.pack("<I", len(names))
    for n in names:
        out += bytes([len(n)]) + n.encode() + b"\0"
    return out

names = names_section(["Unit1", r"C:\src\Unit1.pas", "TForm1.Button1Click", "Helper"])
module = struct.pack("<IHHI", 0, 3, 0, 1).ljust(28, b"\0")
module += struct.pack("<HHII", 1, 1, 0x100, 0x80) + struct.pack("<HHII", 1, 1, 0x180, 0x80)
module += struct.pack("<HHII", 2, 0, 0x10, 0x40)  # data: skipped
def block(seg, pairs):
    return (struct.pack("<HH", seg, len(pairs)) + b"".join(struct.pack("<I", o) for o, _ in pairs)
            + b"".join(struct.pack("<H", l) for _, l in pairs))
blocks = [block(1, [(0x100, 10), (0x110, 11)]), block(2, [(0x20, 20)]), block(3, [(0x30, 30)])]
# source module: file count, one file offset, the file entry, then the blocks
file_at = 8
block_at = file_at + 6 + 4 * len(blocks)
offsets, pos = [], block_at
for b in blocks:
    offsets.append(pos); pos += len(b)
source = struct.pack("<HHI", 1, 0, file_at) + struct.pack("<HI", len(blocks), 2)
source += b"".join(struct.pack("<I", o) for o in offsets) + b"".join(blocks)
def record(rtype, length, fields):
    body = bytearray(length + 2)
    struct.pack_into("<HH", body, 0, length, rtype)
    for at, value in fields:
        struct.pack_into("<I", body, at, value)
    return bytes(body)
symbols = b"\0" * 32
symbols += record(0x205, 44, [(28, 0x110), (40, 3)])
symbols += record(0x20, 26, [(20, 0x180), (12, 4)])
symbols += record(0x205, 44, [(28, 0x1A0), (40, 99)])  # name index beyond the table
trailer = record(0x205, 44, [(28, 0x1C0), (40, 4)])    # after the subsection's end
sections = [(0x130, names), (0x120, module), (0x127, source), (0x129, symbols)]
dir_at, header, entry = 8, 12, 12
data_at = dir_at + header + entry * len(sections)
td = bytearray(b"FB0A" + struct.pack("<I", dir_at))
td += struct.pack("<HHII", header, entry, len(sections), 0)
pos = data_at
for t, s in sections:
    td += struct.pack("<HHII", t, 0, pos, len(s)); pos += len(s)
for _, s in sections:
    td += s
td += trailer
open("sample.tds", "wb").write(bytes(td))

# ---- jdbg ----
CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_"
def packed(text):
    values = [CHARS.index(c) + 1 for c in text] + [0]
    while len(values) % 4:
        values.append(0)
    out = bytearray()
    for i in range(0, len(values), 4):
        v = values[i] | values[i + 1] << 6 | values[i + 2] << 12 | values[i + 3] << 18
        out += bytes([v & 255, v >> 8 & 255, v >> 16 & 255])
    return bytes(out)
def number(v):
    v &= 0xFFFFFFFF
    out = bytearray()
    while True:
        b = v & 0x7F; v >>= 7
        out.append(b | (0x80 if v else 0))
        if not v:
            return bytes(out)
area = bytearray(); ids = {}
for key, stored in [("Unit1", packed("Unit1")), ("TForm1", packed("TForm1")),
                    ("Button1Click", packed("Button1Click")), ("@System", b"\x02" + packed("System")),
                    ("Masked", b"\x01" + bytes(c ^ 0xAA for c in b"Mask\xaaed".replace(b"\xaa", b"")) + b"\0")]:
    ids[key] = len(area) + 1
    area += stored
def table(entries):
    out, prev = bytearray(), [0] * len(entries[0])
    for e in entries:
        for i, v in enumerate(e):
            out += number(v - prev[i]); prev[i] = v
    return bytes(out + number(0x7FFFFFFF))
units = table([(0x100, ids["Unit1"]), (0x200, ids["@System"])])
syms = table([(0x110, ids["TForm1"], ids["Button1Click"]), (0x120, ids["Unit1"], ids["Button1Click"]),
              (0x210, ids["Masked"], 0)])
lns = table([(0x110, 10), (0x120, 12), (0x210, 40)])
body_at = 36
offs = [body_at, body_at + len(units), body_at + len(units) + len(syms),
        body_at + len(units) + len(syms) + len(lns)]
jd = bytearray(b"JDBG" + bytes([1]) + b"\0" * 4 + struct.pack("<IIII", *offs) + b"\0" * 8)
jd = jd.ljust(body_at, b"\0") + units + syms + lns + area
while len(jd) % 4:
    jd.append(0)
def with_checksum(data):
    data = bytearray(data); data[33] = 1
    struct.pack_into("<I", data, 29, 0)
    s = sum(struct.unpack_from("<I", data, i)[0] for i in range(0, len(data), 4)) & 0xFFFFFFFF
    # The field straddles two words, so storing the plain sum satisfies the rule.
    struct.pack_into("<I", data, 29, s)
    return bytes(data)
unflagged = bytearray(jd); struct.pack_into("<I", unflagged, 29, 0x12345678)
open("sample.jdbg", "wb").write(bytes(unflagged))
open("sample-checked.jdbg", "wb").write(with_checksum(jd))
bad = bytearray(with_checksum(jd)); bad[-1] ^= 1
open("sample-badsum.jdbg", "wb").write(bytes(bad))
