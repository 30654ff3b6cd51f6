#!/usr/bin/env python3
"""Measures how much of one core the idle editor of the standalone program costs.

Starts the standalone program under a private Xvfb server with a private home folder,
then, for each editor size, shows every page (Tuner, Home, Mod, Echo), the cabinet's
impulse-response menu and the stage mode in turn, and reads the message thread's CPU
time from /proc/<pid>/task/<tid>/stat over a few seconds of idling. Sizes are set by
dragging the editor's resize corner, pages and panels by clicking them, all through the
XTest extension, so the program runs exactly as a user starts it.

Usage: bench/idle_editor_cpu.py [--binary PATH] [--seconds S] [--sizes 910x700,806x620,...]

The default binary is the optimised build of scripts/run.sh
(build-release/VESKA_artefacts/Release/Standalone/VESKA). Prints one line per case:
the size, the view and the message thread's share of one core in percent.
"""

import argparse
import ctypes
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_BINARY = os.path.join(REPO, "build-release", "VESKA_artefacts", "Release", "Standalone", "VESKA")
DEFAULT_SIZES = "910x700,806x620,1040x800,1300x1000,1560x1200"
SCREEN = (2400, 2000)  # room to drag the centred window out to 1560 x 1200 (within 0.86 of the height)
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class XTest:
    """Synthetic pointer and key events on one X display."""

    def __init__(self, display_name):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.display = self.x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display_name)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        self.x11.XFlush(self.display)
        time.sleep(0.05)

    def button(self, pressed):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1 if pressed else 0, 0)
        self.x11.XFlush(self.display)
        time.sleep(0.05)

    def click(self, x, y):
        self.move(x, y)
        self.button(True)
        self.button(False)

    def drag(self, x0, y0, x1, y1, steps=20):
        self.move(x0, y0)
        self.button(True)
        for k in range(1, steps + 1):
            self.move(x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps)
        self.button(False)

    def brightness(self, x, y):
        """Mean of red, green and blue (0 ... 255) of one screen pixel (24-bit screen)."""
        image = self.x11.XGetImage(self.display, self.x11.XDefaultRootWindow(self.display), int(x), int(y),
                                   1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return -1
        data = ctypes.cast(ctypes.c_void_p.from_address(image + 16).value, ctypes.POINTER(ctypes.c_uint8))
        value = (data[0] + data[1] + data[2]) / 3
        # XDestroyImage is a macro: call the image's own destroy function.
        destroy = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)(ctypes.c_void_p.from_address(image + 96).value)
        destroy(image)
        return value

    def escape(self):
        keycode = self.x11.XKeysymToKeycode(self.display, 0xFF1B)
        for pressed in (1, 0):
            self.xtst.XTestFakeKeyEvent(self.display, keycode, pressed, 0)
            self.x11.XFlush(self.display)
            time.sleep(0.05)


def window_geometry(display, pid_name="VESKA"):
    """Absolute x, y, width, height of the program's largest top-level window, or None."""
    out = subprocess.run(["xwininfo", "-root", "-children", "-display", display],
                         capture_output=True, text=True).stdout
    best = None
    for line in out.splitlines():
        m = re.search(r'"([^"]*)".*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', line)
        if m and m.group(1) == pid_name:
            w, h, x, y = (int(m.group(k)) for k in range(2, 6))
            if best is None or w * h > best[2] * best[3]:
                best = (x, y, w, h)
    return best


def thread_ticks(pid, tid):
    with open(f"/proc/{pid}/task/{tid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def measure(pid, seconds):
    """The message thread's CPU share of one core in percent. On Linux the framework's
    message thread is the program's main thread, whose id is the process id."""
    start_ticks, start = thread_ticks(pid, pid), time.monotonic()
    time.sleep(seconds)
    ticks, elapsed = thread_ticks(pid, pid) - start_ticks, time.monotonic() - start
    return 100.0 * ticks / CLOCK_TICKS / elapsed


def editor_size(window_w, window_h):
    """The editor's size in a window of the given size: the editor keeps the ratio 1.3 and
    the window may add the standalone program's notification bar above it."""
    editor_h = int(round(window_w / 1.3))
    return window_w, editor_h, window_h - editor_h


class Layout:
    """Where the editor puts what a case clicks, from the editor's own proportions."""

    def __init__(self, w, h):
        fw, fh = float(w), float(h)
        self.w, self.h = w, h
        self.m = int(fw * 0.011538)
        self.top_h = int(fh * 0.1225)
        amp_h = int(fh * 0.47)
        card_h = int(fh * 0.22)
        card_w = int(fw * 0.23078)
        self.cards_y = self.top_h + amp_h + self.m
        bottom_y = self.cards_y + card_h
        side = int(fw * 0.05)
        gap = int(side * 0.09)
        first_x = int((w - 4 * side - 3 * gap) * 0.5)
        buttons_y = int(bottom_y * 1.02)
        self.page_buttons = [(first_x + k * (side + gap) + side // 2, buttons_y + side // 2) for k in range(4)]
        # A point of the light disc under the current page's glyph, clear of the glyph.
        self.page_disc_offset = (-int(side * 0.38), 0)
        self.cab_card = (w - self.m - card_w, self.cards_y)
        # The stage-mode switch spans the top bar's lower row up to its right end.
        icon = int(self.top_h * 0.3061)
        edge = (self.top_h - 2 * icon) // 3
        row_bottom = edge + icon
        self.stage_button = (w - edge - 4, row_bottom + (self.top_h - row_bottom) // 2)
        overlay_w = w - 2 * self.m
        close = int(0.03 * overlay_w)
        self.stage_close = (self.m + close // 2 + close // 2, self.m + close // 2 + close // 2)


def free_display():
    numbers = list(range(130, 200))
    random.shuffle(numbers)
    for n in numbers:
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise RuntimeError("no free X display number")


def wait_for(condition, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", default=DEFAULT_BINARY)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--sizes", default=DEFAULT_SIZES)
    args = parser.parse_args()

    if not os.access(args.binary, os.X_OK):
        sys.exit(f"no standalone program at {args.binary}: build it with scripts/run.sh first")

    number = free_display()
    display = f":{number}"
    home = tempfile.mkdtemp(prefix="veska-idle-home-")
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = None
    try:
        if not wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{number}"), 10):
            sys.exit("Xvfb did not start")

        env = dict(os.environ, DISPLAY=display, HOME=home)
        program = subprocess.Popen([args.binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: window_geometry(display), 60):
            sys.exit("the program's window did not appear")
        time.sleep(3.0)  # start-up work (content install, model loading) settles

        xtest = XTest(display)
        print(f"{'size':>10}  {'view':<12} message thread, % of one core")

        def report(size, view):
            print(f"{size:>10}  {view:<12} {measure(program.pid, args.seconds):6.1f}", flush=True)

        for size in args.sizes.split(","):
            target_w, target_h = (int(v) for v in size.split("x"))
            x, y, w, h = window_geometry(display)
            w, h, top = editor_size(w, h)
            if (w, h) != (target_w, target_h):
                # The editor's resize corner is the window's bottom right corner.
                xtest.drag(x + w - 3, y + top + h - 3, x + target_w - 3, y + top + target_h - 3)
                time.sleep(1.0)
                x, y, w, h = window_geometry(display)
                w, h, top = editor_size(w, h)
            y += top
            shown = f"{w}x{h}"
            layout = Layout(w, h)

            for page, name in ((1, "Home"), (0, "Tuner"), (2, "Mod"), (3, "Echo")):
                px, py = x + layout.page_buttons[page][0], y + layout.page_buttons[page][1]
                xtest.click(px, py)
                time.sleep(1.0)
                dx, dy = layout.page_disc_offset
                if xtest.brightness(px + dx, py + dy) < 128:
                    print(f"warning: the {name} page does not look shown", file=sys.stderr)
                report(shown, name)

            xtest.click(x + layout.page_buttons[1][0], y + layout.page_buttons[1][1])
            time.sleep(1.0)
            xtest.click(x + layout.cab_card[0] + 4, y + layout.cab_card[1] + 4)
            time.sleep(1.0)
            report(shown, "IR menu")
            xtest.escape()
            time.sleep(0.5)

            xtest.click(x + layout.stage_button[0], y + layout.stage_button[1])
            time.sleep(1.0)
            report(shown, "stage mode")
            xtest.click(x + layout.stage_close[0], y + layout.stage_close[1])
            time.sleep(0.5)
    finally:
        if program is not None:
            program.terminate()
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
