#!/usr/bin/env python3
"""Writes mini64.dll: a small PE32+ image laid out by hand for the PE reader tests.

.text  at RVA 0x1000, file offset 0x200: four 16-byte routines (0xC3 fill).
.rdata at RVA 0x2000, file offset 0x400: export directory, then resources.
Exports (ordinal base 5):
  ordinal 5 "Alpha"                    -> 0x1000
  ordinal 6 "@Unit@TClass@Method$qqrv" -> 0x1010
  ordinal 7 (no name)                  -> 0x1020
  ordinal 8 "Fwd"                      -> forwarder "OTHER.Target"
Resources:
  RCDATA (10) / "TKRELLIX" / language 0 -> b"settings-bytes"
  "KRL" / "EXCEPT" / language 1033     -> b"\\x01\\x02\\x03"
"""
import struct
import sys

TEXT_RVA, TEXT_RAW = 0x1000, 0x200
RDATA_RVA, RDATA_RAW = 0x2000, 0x400


def u16s(text):
    return struct.pack('<H', len(text)) + text.encode('utf-16-le')


def exports():
    base = RDATA_RVA
    names = [b'Alpha\0', b'@Unit@TClass@Method$qqrv\0', b'Fwd\0']
    dll = b'mini64.dll\0'
    forwarder = b'OTHER.Target\0'
    funcs_off = 40
    names_off = funcs_off + 16
    ords_off = names_off + 12
    strings_off = ords_off + 6
    strings = bytearray()
    name_rvas = []
    for n in names:
        name_rvas.append(base + strings_off + len(strings))
        strings += n
    dll_rva = base + strings_off + len(strings)
    strings += dll
    fwd_rva = base + strings_off + len(strings)
    strings += forwarder
    size = strings_off + len(strings)
    head = struct.pack('<IIHHIIIIIII', 0, 0, 0, 0, dll_rva, 5, 4, 3,
                       base + funcs_off, base + names_off, base + ords_off)
    body = struct.pack('<IIII', 0x1000, 0x1010, 0x1020, fwd_rva)
    body += struct.pack('<III', *name_rvas)
    body += struct.pack('<HHH', 0, 1, 3)
    return head + body + bytes(strings), size


def resources(rva):
    """Three directory levels; offsets are relative to the resource start."""
    out = bytearray()

    def directory(named, numbered):
        return struct.pack('<IIHHHH', 0, 0, 0, 0, named, numbered)

    # Layout: root | type dirs | name dirs | lang dirs | data entries | strings | data
    root = directory(1, 1)  # named type "KRL", numbered type 10
    root_entries_at = len(root)
    root += bytes(16)
    t_krl = len(root)
    t_dirs = directory(1, 0) + bytes(8)  # name "EXCEPT"
    t_rc_at = len(t_dirs)
    t_dirs += directory(1, 0) + bytes(8)  # name "TKRELLIX"
    n_base = t_krl + len(t_dirs)
    n_dirs = directory(0, 1) + bytes(8)  # language 1033
    n_rc_at = len(n_dirs)
    n_dirs += directory(0, 1) + bytes(8)  # language 0
    d_base = n_base + len(n_dirs)
    data_entries = bytes(32)
    s_base = d_base + len(data_entries)
    strings = bytearray()
    s_krl = s_base + len(strings); strings += u16s('KRL')
    s_except = s_base + len(strings); strings += u16s('EXCEPT')
    s_tk = s_base + len(strings); strings += u16s('TKRELLIX')
    while len(strings) % 4:
        strings += b'\0'
    p_base = s_base + len(strings)
    blob_except = b'\x01\x02\x03\0'
    blob_settings = b'settings-bytes'
    out = bytearray(root + t_dirs + n_dirs + data_entries + strings + blob_except + blob_settings)
    hi = 0x80000000
    struct.pack_into('<II', out, root_entries_at, hi | s_krl, hi | t_krl)
    struct.pack_into('<II', out, root_entries_at + 8, 10, hi | (t_krl + t_rc_at))
    struct.pack_into('<II', out, t_krl + 16, hi | s_except, hi | n_base)
    struct.pack_into('<II', out, t_krl + t_rc_at + 16, hi | s_tk, hi | (n_base + n_rc_at))
    struct.pack_into('<II', out, n_base + 16, 1033, d_base)
    struct.pack_into('<II', out, n_base + n_rc_at + 16, 0, d_base + 16)
    struct.pack_into('<II', out, d_base, rva + p_base, 3)
    struct.pack_into('<II', out, d_base + 16, rva + p_base + len(blob_except), len(blob_settings))
    return bytes(out)


def main(path):
    exp, exp_size = exports()
    res_off = (len(exp) + 15) & ~15
    res_rva = RDATA_RVA + res_off
    res = resources(res_rva)
    rdata = exp + bytes(res_off - len(exp)) + res
    rdata += bytes(-len(rdata) % 0x200)
    text = b'\xC3' * 0x40 + bytes(0x200 - 0x40)

    dos = bytearray(0x80)
    struct.pack_into('<H', dos, 0, 0x5A4D)
    struct.pack_into('<I', dos, 0x3C, 0x80)
    coff = struct.pack('<4sHHIIIHH', b'PE\0\0', 0x8664, 2, 0, 0, 0, 240, 0x2022)
    opt = bytearray(240)
    struct.pack_into('<H', opt, 0, 0x20B)
    struct.pack_into('<I', opt, 16, 0x1000)         # entry point
    struct.pack_into('<Q', opt, 24, 0x180000000)    # image base
    struct.pack_into('<II', opt, 32, 0x1000, 0x200)  # section and file alignment
    struct.pack_into('<I', opt, 56, 0x3000)         # SizeOfImage
    struct.pack_into('<I', opt, 60, 0x200)          # SizeOfHeaders
    struct.pack_into('<H', opt, 68, 3)              # subsystem
    struct.pack_into('<I', opt, 108, 16)            # NumberOfRvaAndSizes
    struct.pack_into('<II', opt, 112, RDATA_RVA, exp_size)
    struct.pack_into('<II', opt, 112 + 16, res_rva, len(res))

    def section(name, vsize, rva, rawsize, raw, flags):
        return struct.pack('<8sIIIIIIHHI', name, vsize, rva, rawsize, raw, 0, 0, 0, 0, flags)

    sections = section(b'.text', 0x40, TEXT_RVA, 0x200, TEXT_RAW, 0x60000020)
    sections += section(b'.rdata', len(rdata), RDATA_RVA, len(rdata), RDATA_RAW, 0x40000040)
    headers = bytes(dos) + coff + bytes(opt) + sections
    headers += bytes(0x200 - len(headers))
    with open(path, 'wb') as f:
        f.write(headers + text + rdata)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'mini64.dll')
