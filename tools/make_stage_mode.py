#!/usr/bin/python3
"""Writes the default stage-mode document, resources/stage_mode/StageMode.json.

The text has the exact form of the framework's JSON writer (the form the
processor writes back): two spaces of indentation per level, one property per
line as "key": value, CRLF line ends, no line end after the closing brace.

Usage: /usr/bin/python3 tools/make_stage_mode.py [output file]
"""

import os
import sys

from atomic_write import write_bytes

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
NEW_LINE = "\r\n"

ACTION_IDS = ["next_scene", "prev_scene", "slot_1", "slot_2", "slot_3", "slot_4", "slot_5", "slot_6",
              "next_slot", "prev_slot", "tuner", "compressor", "overdrive", "amp_ch", "delay", "reverb",
              "chorus", "phaser", "dyn_control", "tap_tempo"]
SCENE_COUNT = 64
SLOT_COUNT = 6
FIRST_SCENE_PRESETS = ["Funky_Clean", "Dynamic_Overdrive", "Jazz_Clean", "Hard_Rock_Rhythm",
                       "Hard_Rock_Lead", "Modern_Metal"]


def default_document():
    midi = {action: f"PC {index + 1}" for index, action in enumerate(ACTION_IDS)}
    midi["tap_tempo"] = "CC ON 64"
    osc = {action: "/" + action for action in ACTION_IDS}
    scenes = {}
    for scene in range(1, SCENE_COUNT + 1):
        entry = {"name": f"SCENE {scene}"}
        for slot in range(1, SLOT_COUNT + 1):
            entry[f"slot_{slot}_name"] = f"SLOT {slot}"
            entry[f"slot_{slot}_preset"] = FIRST_SCENE_PRESETS[slot - 1] if scene == 1 else ""
        scenes[f"scene_{scene}"] = entry
    return {"MIDI": midi, "OSC": osc, "scenes": scenes}


def quote(text):
    out = ['"']
    for ch in text:
        code = ord(ch)
        if ch == '"' or ch == "\\":
            out.append("\\" + ch)
        elif ch in "\b\t\n\f\r":
            out.append({"\b": "\\b", "\t": "\\t", "\n": "\\n", "\f": "\\f", "\r": "\\r"}[ch])
        elif code < 0x20:
            out.append("\\u%04x" % code)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def write_value(value, indent):
    if isinstance(value, str):
        return quote(value)
    lines = ["{"]
    items = list(value.items())
    for index, (key, child) in enumerate(items):
        separator = "," if index < len(items) - 1 else ""
        lines.append(" " * (indent + 2) + quote(key) + ": " + write_value(child, indent + 2) + separator)
    lines.append(" " * indent + "}")
    return NEW_LINE.join(lines)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources", "stage_mode", "StageMode.json")
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    data = write_value(default_document(), 0).encode("utf-8")
    write_bytes(out, data)


if __name__ == "__main__":
    main()
