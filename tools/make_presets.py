#!/usr/bin/python3
"""Writes the twelve factory preset files from tools/presets/factory_presets.csv.

Each file is a binary state block as the processor writes it: the four bytes
"VC2!", a 32-bit little-endian length n, n bytes of UTF-8 XML text, one zero
byte. The text is the single-line XML of a "VESKA_STATE" element carrying
"cab_IRid" and "verId" = "1.4.0" and one self-closing PARAM element per
parameter, in host order. Values are written exactly as the framework writes
the double of a float parameter (so a preset read and saved again keeps its
text); an empty cell in the table writes a PARAM without a value, which loads
as that parameter's default.

Every value is checked against the parameter layout below: in range, on the
0.01 grid of a float parameter, 0 or 1 for a switch.

Usage: /usr/bin/python3 tools/make_presets.py [output folder]
(default: resources/presets)
"""

import csv
import os
import struct
import sys
from decimal import Decimal

import numpy as np

from atomic_write import write_bytes

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TABLE = os.path.join(HERE, "presets", "factory_presets.csv")
VERSION = "1.4.0"

# Dynamic-control bands: (minimum, maximum, rhythm default, lead default).
DYN_BANDS = [(0, 1, 0.25, 0.75), (-12, 12, -3, 1), (0, 1, 0.25, 0.75), (-12, 12, -3, 1),
             (0, 1, 0.25, 0.75), (0, 1, 0.5, 0.8), (0, 1, 0.2, 0.9), (0, 1, 0.2, 0.9),
             (0, 1, 0.1, 0.5), (0, 1, 0.1, 0.5)]


def parameter_layout():
    """(id, minimum, maximum, default); minimum None marks a switch."""
    B = None
    rows = [("inputGaindB", -20, 20, 0), ("outputGaindB", -20, 20, 0), ("fxVisible", 0, 3, 1),
            ("isTunerMuted", B, B, 1), ("tunerPitch", 432, 445, 440),
            ("isDynControlOn", B, B, 1), ("dynBal", 0, 1, 0.5), ("dynSmooth", 0, 1, 0.5)]
    for i, (lo, hi, rhythm, lead) in enumerate(DYN_BANDS):
        rows += [(f"isDynOn_{i}", B, B, 0), (f"dynRhytmVal_{i}", lo, hi, rhythm), (f"dynLeadVal_{i}", lo, hi, lead)]
    rows += [("isLowCutOn", B, B, 0), ("lowCutFreq", 50, 150, 60), ("isHighCutOn", B, B, 0),
             ("highCutFreq", 6000, 20000, 16000), ("isGateOn", B, B, 0), ("gateThreshold", -90, -40, -80),
             ("isCompOn", B, B, 0), ("compCompression", 0, 1, 0.6),
             ("isOverdriveOn", B, B, 0), ("odDrive", 0, 1, 0.5), ("odTone", 0, 1, 0.5), ("odLevel", 0, 1, 0.5),
             ("isAmpOn", B, B, 0), ("ch1orCh2", B, B, 0)]
    for ch in (1, 2):
        rows += [(f"gain_{ch}", 0, 1, 0.5), (f"volume_{ch}", -12, 12, 0), (f"treble_{ch}", -9, 9, 0),
                 (f"middle_{ch}", -9, 9, 0), (f"bass_{ch}", -9, 9, 0)]
    rows += [("isCabOn", B, B, 0),
             ("isChorusOn", B, B, 0), ("isChorusMonoStereo", 0, 2, 0), ("chorusLevel", 0, 1, 0.8),
             ("chorusRate", 0, 1, 0.3), ("chorusDepth", 0, 1, 0.4),
             ("isPhaserOn", B, B, 0), ("isPhaserMonoStereo", 0, 2, 0), ("phaserLevel", 0, 1, 0.8),
             ("phaserRate", 0, 1, 0.5), ("phaserDepth", 0, 1, 0.5),
             ("isDelayOn", B, B, 0), ("isDelaySyncOn", B, B, 1), ("isDelayDigitalAnalog", B, B, 0),
             ("isDelayMonoStereo", B, B, 1), ("isDelaySpillOverOn", B, B, 0), ("delayLevel", 0, 1, 0.2),
             ("delayFeedback", 0, 1, 0.25), ("delayTimeDivision", 0, 14, 8), ("delayBpm", 40, 180, 80),
             ("isReverbOn", B, B, 0), ("isReverbSpillOverOn", B, B, 0), ("reverbLevel", 0, 1, 0.25)]
    assert len(rows) == 85
    return rows


def juce_double_text(value):
    """The text the framework writes for a double (var / XML attribute form)."""
    magnitude = abs(value)
    if magnitude >= 1.0e6 or magnitude <= 1.0e-5:
        if value == 0.0:
            return "0.0"
        raise ValueError(f"value {value!r} needs the exponent form, which presets never use")
    if float(int(value)) == value:
        return "%.1f" % value
    if magnitude < 1.0:
        places = 16 if magnitude >= 1e-1 else 17 if magnitude >= 1e-2 else 18 if magnitude >= 1e-3 \
            else 19 if magnitude >= 1e-4 else 20
    elif magnitude < 1e3:
        places = 15 if magnitude < 1e1 else 14 if magnitude < 1e2 else 13
    else:
        places = 12 if magnitude < 1e4 else 11 if magnitude < 1e5 else 10
    text = "%.*f" % (places, value)
    text = text.rstrip("0")
    return text + "0" if text.endswith(".") else text


def parameter_value_text(param, cell, preset):
    pid, lo, hi, _ = param
    value = Decimal(cell)
    if lo is None:
        if value not in (0, 1):
            raise ValueError(f"{preset}: switch {pid} must be 0 or 1, not {cell}")
    else:
        if not (Decimal(str(lo)) <= value <= Decimal(str(hi))):
            raise ValueError(f"{preset}: {pid} = {cell} is outside {lo} ... {hi}")
        if (value - Decimal(str(lo))) % Decimal("0.01") != 0:
            raise ValueError(f"{preset}: {pid} = {cell} is not on the 0.01 grid")
    # The parameter holds a float; the state stores that float as a double.
    return juce_double_text(float(np.float32(float(value))))


def escape_attribute(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
                .replace('"', "&quot;").replace("'", "&apos;"))


def preset_text(cab_ir, cells, layout, preset):
    parts = ['<?xml version="1.0" encoding="UTF-8"?> ',
             f'<VESKA_STATE cab_IRid="{escape_attribute(cab_ir)}" verId="{VERSION}">']
    for param, cell in zip(layout, cells):
        if cell.strip() == "":
            parts.append(f'<PARAM id="{param[0]}"/>')
        else:
            parts.append(f'<PARAM id="{param[0]}" value="{parameter_value_text(param, cell, preset)}"/>')
    parts.append("</VESKA_STATE>")
    return "".join(parts)


def state_block(text):
    data = text.encode("utf-8")
    return b"VC2!" + struct.pack("<I", len(data)) + data + b"\x00"


def read_table():
    with open(TABLE, newline="", encoding="utf-8") as f:
        rows = [row for row in csv.reader(f) if row and not row[0].startswith("#")]
    header, cab_row, param_rows = rows[0], rows[1], rows[2:]
    if header[0] != "id" or cab_row[0] != "cab_IRid":
        raise ValueError("table must start with the 'id' header and the 'cab_IRid' row")
    return header[1:], cab_row[1:], param_rows


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources", "presets")
    os.makedirs(out_dir, exist_ok=True)
    layout = parameter_layout()
    presets, cab_irs, param_rows = read_table()
    ids = [row[0] for row in param_rows]
    if ids != [p[0] for p in layout]:
        raise ValueError("table rows must list the 85 parameters in host order")
    for column, preset in enumerate(presets):
        cells = [row[column + 1] for row in param_rows]
        block = state_block(preset_text(cab_irs[column], cells, layout, preset))
        write_bytes(os.path.join(out_dir, preset + ".xml"), block)


if __name__ == "__main__":
    main()
