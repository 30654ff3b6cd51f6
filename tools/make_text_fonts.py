#!/usr/bin/python3
"""Builds the two text fonts of the editor from freely licensed Debian fonts.

    VDS.ttf      TrueType, family "VDS", from DejaVu Sans Condensed (fonts-dejavu-extra)
    Riviera.otf  OpenType/CFF, family "Riviera", from League Spartan SemiBold
                 (fonts-league-spartan)

Both are cut down to the Latin characters the editor can show and renamed:
the Bitstream Vera licence forbids the names "Bitstream" and "Vera" on a
modified font, and the SIL Open Font License asks a modified font not to pass
itself off as the original. Each licence text is written beside its font.

Output is deterministic: the head timestamps are copied from the source and
nothing depends on the clock.

Usage: /usr/bin/python3 tools/make_text_fonts.py [output folder]
(default: resources/fonts)
"""

import os
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

from atomic_write import save_font, write_bytes

DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"
DEJAVU_COPYRIGHT = "/usr/share/doc/fonts-dejavu-extra/copyright"
LEAGUE_SPARTAN = "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-SemiBold.otf"
LEAGUE_SPARTAN_COPYRIGHT = "/usr/share/doc/fonts-league-spartan/copyright"

# Printable ASCII, Latin-1, Latin Extended-A, general punctuation, the euro and
# trade mark signs, arrows, the minus sign and the flat/natural/sharp signs of
# the tuner.
UNICODE_RANGES = [
    (0x0020, 0x007E), (0x00A0, 0x017F), (0x2010, 0x2027), (0x2030, 0x203A),
    (0x20AC, 0x20AC), (0x2122, 0x2122), (0x2190, 0x2195), (0x2212, 0x2212),
    (0x266D, 0x266F),
]

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def unicodes():
    result = []
    for first, last in UNICODE_RANGES:
        result.extend(range(first, last + 1))
    return result


def subset_font(font):
    options = subset.Options()
    options.layout_features = ["kern", "liga", "clig", "calt", "ccmp", "locl", "mark", "mkmk"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.drop_tables += ["FFTM", "MATH"]
    options.hinting = True
    options.glyph_names = False
    subsetter = subset.Subsetter(options=options)
    subsetter.populate(unicodes=unicodes())
    subsetter.subset(font)


def rename(font, family, postscript_name, copyright_text, description):
    """Replaces every naming record that carries the original family name."""
    name = font["name"]
    for name_id in (16, 17, 18, 21, 22):
        name.removeNames(nameID=name_id)
    version = name.getDebugName(5) or "Version 1.0"
    records = {
        0: copyright_text,
        1: family,
        2: "Regular",
        3: f"{version};VESKA;{postscript_name}",
        4: family,
        6: postscript_name,
        10: description,
    }
    for name_id, text in records.items():
        name.removeNames(nameID=name_id)
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)
    # Trade marks, manufacturer and designer records name the original font.
    for name_id in (7, 8, 9, 11, 12):
        name.removeNames(nameID=name_id)

    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript_name]
        top = cff.topDictIndex[0]
        top.FullName = family
        top.FamilyName = family
        top.Weight = "Regular"
        top.Notice = copyright_text
        top.Copyright = copyright_text

    # A regular face: no bold or italic style bits.
    font["OS/2"].fsSelection = (font["OS/2"].fsSelection & ~0b1100001) | 0b1000000
    font["head"].macStyle = 0
    for table in ("FFTM", "MATH"):
        if table in font:
            del font[table]


def licence_paragraph(copyright_file, licence_tag):
    """Returns the text of the 'License: <tag>' paragraph of a Debian copyright file."""
    with open(copyright_file, encoding="utf-8") as f:
        lines = f.read().splitlines()
    out = []
    inside = False
    for line in lines:
        if not inside:
            if re.match(r"^License:\s*" + re.escape(licence_tag) + r"\s*$", line):
                inside = True
            continue
        if not line.startswith(" "):
            if out:
                break
            continue
        text = line[1:]
        out.append("" if text.strip() == "." else text)
    return "\n".join(out).rstrip() + "\n"


def write_text(path, text):
    write_bytes(path, text.encode("utf-8"))


def make_vds(out_dir):
    font = TTFont(DEJAVU_SANS, recalcTimestamp=False)
    subset_font(font)
    rename(font, "VDS", "VDS-Regular",
           "Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. "
           "Bitstream Vera is a trademark of Bitstream, Inc. DejaVu changes are in public domain. "
           "Renamed and reduced to Latin for VESKA.",
           "VDS is DejaVu Sans Condensed reduced to Latin characters and renamed as the Bitstream Vera licence requires.")
    save_font(font, os.path.join(out_dir, "VDS.ttf"), reorderTables=True)
    licence = licence_paragraph(DEJAVU_COPYRIGHT, "bitstream-vera")
    header = ("VDS.ttf is made by tools/make_text_fonts.py from DejaVu Sans Condensed\n"
              "(Debian package fonts-dejavu-extra), reduced to Latin characters and\n"
              "renamed as the licence below requires.\n\n"
              "Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved.\n"
              "Bitstream Vera is a trademark of Bitstream, Inc.\n"
              "DejaVu changes are in public domain.\n\n")
    write_text(os.path.join(out_dir, "VDS-LICENSE.txt"), header + licence)


def make_riviera(out_dir):
    font = TTFont(LEAGUE_SPARTAN, recalcTimestamp=False)
    subset_font(font)
    copyright_text = ("Copyright 2011-2020 Micah Rich, Caroline Hadilaksono, Tyler Finck "
                      "(League Spartan). Renamed and reduced to Latin for VESKA.")
    rename(font, "Riviera", "Riviera-Regular", copyright_text,
           "Riviera is League Spartan SemiBold reduced to Latin characters and renamed. "
           "Licensed under the SIL Open Font License, Version 1.1.")
    save_font(font, os.path.join(out_dir, "Riviera.otf"), reorderTables=True)
    licence = licence_paragraph(LEAGUE_SPARTAN_COPYRIGHT, "OFL-1.1")
    header = ("Riviera.otf is made by tools/make_text_fonts.py from League Spartan SemiBold\n"
              "(Debian package fonts-league-spartan), reduced to Latin characters and\n"
              "renamed. It is a Modified Version under the licence below.\n\n"
              "Copyright 2011-2020 Micah Rich <micah@micahrich.com>\n"
              "Copyright 2011-2018 Caroline Hadilaksono <caroline@hadilaksono.com>\n"
              "Copyright 2011-2020 Tyler Finck <hi@tylerfinck.com>\n\n")
    write_text(os.path.join(out_dir, "Riviera-LICENSE.txt"), header + licence)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources", "fonts")
    os.makedirs(out_dir, exist_ok=True)
    make_vds(out_dir)
    make_riviera(out_dir)


if __name__ == "__main__":
    main()
