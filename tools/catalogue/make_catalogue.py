#!/usr/bin/env python3
"""Build a translation catalogue ("HTRN" version 1) from a JSON source.

    make_catalogue.py SOURCE.json OUTPUT.dat

The source lists the languages, then the messages with their translations:

    {
      "languages": [
        {"code": "de", "name": "Deutsch"},
        {"code": "fr", "name": "Français"}
      ],
      "messages": [
        {"key": "Open", "translations": {"de": "Öffnen", "fr": "Ouvrir"}},
        {"key": "Open", "context": "door", "translations": {"de": "Aufmachen"}},
        {"key": "Quit"}
      ]
    }

A message without a translation for a language shows its key in that
language; an empty translation counts as none and is not written. Keys,
contexts, codes and names are kept exactly (no trimming, case kept).

The output is what host/common/translation.h reads (all little-endian):
"HTRN", uint16 version; uint16 language count, per language {str code,
str name}; uint32 message count, per message {str key, str context};
per language {uint32 entry count, per entry {uint32 message index, str text}},
where str is a uint16 byte count and that many bytes of UTF-8.

The host's interface texts go to "translations.dat"; engines build their own
catalogues the same way (velmora's "grumlets.dat" uses codes such as
"grumlets-en").
"""
import json
import struct
import sys

MAGIC = b"HTRN"
VERSION = 1


def fail(message):
    sys.exit("make_catalogue: " + message)


def text_field(text, what):
    data = text.encode("utf-8")
    if len(data) > 0xFFFF:
        fail("%s is %d bytes of UTF-8; at most 65535 fit" % (what, len(data)))
    return struct.pack("<H", len(data)) + data


def build(source):
    languages = source.get("languages", [])
    messages = source.get("messages", [])
    if len(languages) > 0xFFFF:
        fail("too many languages")

    codes = [lang["code"] for lang in languages]
    if len(set(c.lower() for c in codes)) != len(codes):
        fail("language codes repeat (codes are compared ignoring case)")
    seen = set()
    for m in messages:
        ident = (m["key"], m.get("context", ""))
        if ident in seen:
            fail("message %r in context %r appears twice" % ident)
        seen.add(ident)
        for code in m.get("translations", {}):
            if code not in codes:
                fail("message %r translates into unknown language %r" % (m["key"], code))

    out = bytearray(MAGIC + struct.pack("<HH", VERSION, len(languages)))
    for lang in languages:
        out += text_field(lang["code"], "language code")
        out += text_field(lang["name"], "name of " + lang["code"])
    out += struct.pack("<I", len(messages))
    for m in messages:
        out += text_field(m["key"], "key")
        out += text_field(m.get("context", ""), "context of " + m["key"])
    for code in codes:
        entries = [(i, m["translations"][code]) for i, m in enumerate(messages)
                   if m.get("translations", {}).get(code)]
        out += struct.pack("<I", len(entries))
        for index, text in entries:
            out += struct.pack("<I", index) + text_field(text, "%s text of %r" % (code, messages[index]["key"]))
    return bytes(out)


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.strip())
    with open(argv[1], encoding="utf-8") as f:
        source = json.load(f)
    catalogue = build(source)
    with open(argv[2], "wb") as f:
        f.write(catalogue)


if __name__ == "__main__":
    main(sys.argv)
