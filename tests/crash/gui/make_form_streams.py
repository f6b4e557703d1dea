#!/usr/bin/env python3
"""Writes the seed form streams of the assistant-form reader: the program's
three default forms as stored streams, and a few damaged ones.

    make_form_streams.py <folder>
"""
import struct
import sys
from pathlib import Path


def short(text):
    b = text.encode("utf-8")
    return bytes([len(b)]) + b


def value(v):
    if v is True:
        return b"\x09"
    if v is False:
        return b"\x08"
    if isinstance(v, int):
        if -128 <= v < 128:
            return b"\x02" + struct.pack("<b", v)
        if -32768 <= v < 32768:
            return b"\x03" + struct.pack("<h", v)
        return b"\x04" + struct.pack("<i", v)
    if isinstance(v, tuple):  # ("ident", text) or ("wide", text) or ("utf8", text)
        kind, text = v
        if kind == "ident":
            return b"\x07" + short(text)
        if kind == "wide":
            u = text.encode("utf-16-le")
            return b"\x12" + struct.pack("<i", len(u) // 2) + u
        b = text.encode("utf-8")
        return b"\x14" + struct.pack("<i", len(b)) + b
    b = v.encode("cp1252")
    if len(b) < 256:
        return b"\x06" + bytes([len(b)]) + b
    return b"\x0c" + struct.pack("<i", len(b)) + b


def obj(cls, name, props, children=()):
    out = short(cls) + short(name)
    for k, v in props:
        out += short(k) + value(v)
    out += b"\x00"
    for c in children:
        out += c
    return out + b"\x00"


def main_buttons(skip_enabled=True):
    return [
        obj("INVButton", "ContinueBtn", [("Caption", "Continue"), ("NoOwnerDraw", False), ("Visible", True)]),
        obj("INVButton", "SkipBtn", [("Caption", "Skip"), ("Enabled", skip_enabled), ("NoOwnerDraw", False),
                                      ("Visible", True)]),
        obj("INVButton", "AbortBtn", [("Caption", "Abort"), ("NoOwnerDraw", False), ("Visible", True)]),
    ]


def edit(name, lines, optional, output, own):
    return obj("INVEdit", name, [("Lines", lines), ("Optional", optional), ("Colored", True), ("Valid", True),
                                 ("Text", ""), ("OutputName", output),
                                 ("OutputType", ("ident", "nvoOwnSection" if own else "nvoHeader"))])


def contact():
    items = [
        obj("INVLabel", "Label1", [("Caption", "your name:")]),
        edit("NameEdit", 1, True, "contact name", False),
        obj("INVLabel", "Label2", [("Caption", "your email:")]),
        edit("EmailEdit", 1, False, "contact email", False),
        obj("INVCheckBox", "MemCheck", [("Caption", ("wide", "remember my name and e-mail address")),
                                        ("Checked", False)]),
    ]
    return b"TPF0" + obj("TKXContactForm", "ContactForm",
                         [("Message", "Contact Information"), ("OnAction", "Krellix.HandleContactForm"),
                          ("Timer", 0)], main_buttons(False) + items)


def details():
    items = [
        obj("INVLabel", "Label1", [("Caption", "in which situation did the error occur?")]),
        edit("DetailsMemo", 9, False, "error details", True),
    ]
    return b"TPF0" + obj("TKXDetailsForm", "DetailsForm", [("Message", "Error Details"), ("Timer", 0)],
                         main_buttons() + items)


def screenshot():
    items = [
        obj("INVCheckBox", "AttachCheck", [("Caption", ("utf8", "attach this screenshot to the bug report")),
                                           ("Checked", True)]),
        obj("INVImage", "ScrShotImg", [("Border", True), ("Clickable", True)]),
        obj("INVLabel", "Label1", [("Caption", "(click to edit image)")]),
    ]
    return b"TPF0" + obj("TKXScrShotForm", "ScrShotForm",
                         [("Message", "Screenshot Configuration"), ("OnAction", "Krellix.HandleScreenshotForm"),
                          ("Timer", 250), ("ActiveControl", ("ident", "ContinueBtn"))],
                         main_buttons(False) + items)


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    c = contact()
    seeds = {
        "contactform.tpf": c,
        "detailsform.tpf": details(),
        "scrshotform.tpf": screenshot(),
        # A value type no form uses ($0b), in the middle of the form.
        "badtype.tpf": b"TPF0" + obj("TKXForm", "BadForm", [("Message", "before")]).replace(b"\x00\x00", b"", 1)
        + short("Set") + b"\x0b" + b"\x00\x00",
        # Cut inside the e-mail edit.
        "truncated.tpf": c[: c.index(b"EmailEdit") + 20],
        # A four-byte length far beyond the end.
        "hugelength.tpf": b"TPF0" + short("TKXForm") + short("F") + short("Message") + b"\x0c\xff\xff\xff\x7f",
        # Objects nested deeper than any form.
        "deep.tpf": b"TPF0" + (short("TNVLabel") + short("L") + b"\x00") * 200,
        "noform.bin": b"TPF",
    }
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
