#!/usr/bin/env python3
"""Writes a copy of a TrueType font under another family name.

usage: rename_font.py SOURCE.ttf TARGET.ttf FAMILY STYLE
STYLE is the file's style word (Regular, Italic, Bold, BoldItalic).
"""
import sys

from fontTools.ttLib import TTFont

SUBFAMILY = {"Regular": "Regular", "Italic": "Italic", "Bold": "Bold", "BoldItalic": "Bold Italic"}


def main(argv):
    if len(argv) != 5 or argv[4] not in SUBFAMILY:
        sys.stderr.write(__doc__)
        return 2
    source, target, family, style = argv[1:]
    try:
        font = TTFont(source)
    except Exception as error:  # a missing or damaged source is a build error
        sys.stderr.write("rename_font.py: cannot read %s: %s\n" % (source, error))
        return 1
    subfamily = SUBFAMILY[style]
    full = family if subfamily == "Regular" else "%s %s" % (family, subfamily)
    postscript = "%s-%s" % (family.replace(" ", ""), style)
    names = {
        1: family,          # family
        2: subfamily,       # subfamily
        3: postscript,      # unique id
        4: full,            # full name
        6: postscript,      # PostScript name
        16: family,         # typographic family
        17: subfamily,      # typographic subfamily
    }
    table = font["name"]
    # Drop every record that could still carry the old family name.
    table.names = [r for r in table.names if r.nameID not in names and r.nameID not in (18, 21, 22)]
    for name_id, text in names.items():
        table.setName(text, name_id, 3, 1, 0x409)  # Windows, Unicode BMP, en-US
        table.setName(text, name_id, 1, 0, 0)      # Macintosh, Roman, English
    font.save(target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
