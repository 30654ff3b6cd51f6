#!/usr/bin/env bash
# Runs a command on a private Xvfb display managed by a window manager, so that windows get a
# real frame (title bar and borders). Usage: with-window-manager.sh WM command..., WM one of
# openbox, fluxbox, icewm and twm. openbox, fluxbox and icewm announce their frames
# (_NET_FRAME_EXTENTS) and take the EWMH requests, each in its own way, and fluxbox and icewm
# keep a panel free of windows (a work area smaller than the screen); twm does neither, and
# only reparents each window into a frame of its own. Exits 77 (a skipped test
# for CTest) when no such display can be set up here, and when the command (a test program)
# passes with tests it skipped, so that CTest reports them as skipped rather than passed.
# The command finds the window manager's name in VESKA_TEST_WINDOW_MANAGER.
set -uo pipefail

skip() { echo "skipped: $1" >&2; exit 77; }

WM=${1:-}
shift || true
case "$WM" in
    openbox|fluxbox|icewm|twm) ;;
    *) echo "usage: $0 openbox|fluxbox|icewm|twm command..." >&2; exit 2 ;;
esac

command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed"
command -v "$WM" >/dev/null 2>&1 || skip "$WM is not installed"
command -v xprop >/dev/null 2>&1 || skip "xprop is not installed"
command -v xwininfo >/dev/null 2>&1 || skip "xwininfo is not installed"

XVFB_PID=""
WM_PID=""
WM_HOME=$(mktemp -d /tmp/veska-wm-home-XXXXXX)
cleanup() {
    [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$WM_HOME"
}
trap cleanup EXIT

display=""
for n in $(seq 140 200); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
        XVFB_PID=$!
        for _ in $(seq 1 50); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
            display=":$n"
            break
        fi
        XVFB_PID=""
    fi
done
[ -n "$display" ] || skip "no private X display could be started"
export DISPLAY="$display"

# The window manager gets a home of its own, so nothing of the user's is read or written.
# openbox, fluxbox and icewm say they have taken the display through the EWMH check window
# (and the last two their panel through the work area); twm says nothing, but makes its own
# (menu) windows on the root once it manages the screen.
announced() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
case "$WM" in
    openbox)
        HOME="$WM_HOME" openbox --sm-disable >/dev/null 2>&1 &
        managing() { announced; } ;;
    fluxbox|icewm)
        HOME="$WM_HOME" "$WM" >/dev/null 2>&1 &
        managing() { announced && xprop -root _NET_WORKAREA 2>/dev/null | grep -q "= "; } ;;
    twm)
        HOME="$WM_HOME" twm >/dev/null 2>&1 &
        managing() { xwininfo -root -children 2>/dev/null | grep -qE '^ +[1-9][0-9]* child'; } ;;
esac
WM_PID=$!

for _ in $(seq 1 100); do
    managing && break
    kill -0 "$WM_PID" 2>/dev/null || skip "$WM did not start"
    sleep 0.1
done
managing || skip "$WM did not take the display"

export VESKA_TEST_WINDOW_MANAGER="$WM"
OUTPUT=$(mktemp /tmp/veska-wm-output-XXXXXX)
"$@" 2>&1 | tee "$OUTPUT"
status=${PIPESTATUS[0]}
if [ "$status" -eq 0 ] && grep -q '^\[  SKIPPED \]' "$OUTPUT"; then
    rm -f "$OUTPUT"
    exit 77
fi
rm -f "$OUTPUT"
exit "$status"
