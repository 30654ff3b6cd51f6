"""Writes a generated file through a temporary name, so that an interrupted
run never leaves a half-written resource in place."""

import os


def write_bytes(path, data):
    """Replaces the file at path with data (bytes) in one rename."""
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def save_font(font, path, **options):
    """Saves a fontTools TTFont to path in one rename."""
    tmp = path + ".tmp"
    font.save(tmp, **options)
    os.replace(tmp, path)
