#!/usr/bin/env bash
# Runs a command on a private Xvfb display managed by a window manager, so that windows get a
# real frame (title bar and borders). Usage: with-window-manager.sh WM command..., WM one of
# openbox, fluxbox, icewm and twm. openbox, fluxbox and icewm announce their frames
# (_NET_FRAME_EXTENTS) and take the EWMH requests, each in its own way, and fluxbox and icewm
# keep a panel free of windows (a work area smaller than the screen); twm does neither, and
# only reparents each window into a frame of its own. Exits 77 (a skipped test for CTest)
# when the programs needed are not installed or no display can be started, and when the
# command (a test program) passes with tests it skipped, so that CTest reports them as
# skipped rather than passed. Exits 1 when the window manager is installed but never takes
# the display.
# The command finds the window manager's name in VESKA_TEST_WINDOW_MANAGER.
#
# Nothing but the window manager and the command opens a window on the display: the window
# manager starts from a home of its own holding only what keeps its helpers away (fluxbox
# runs a wallpaper setter, which without a wallpaper program opens a message box in the
# middle of the screen; icewm's panel shows no monitors, which sample the machine all the
# time), and none of them runs a session's programs (openbox's autostart, icewm's
# wallpaper setter and startup script): only their session starters do.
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
command -v setsid >/dev/null 2>&1 || skip "setsid is not installed"

XVFB_PID=""
WM_PID=""
WM_HOME=$(mktemp -d /tmp/veska-wm-home-XXXXXX)

# Waits up to the given tenths of a second for the condition (a command) to hold; false when
# the process given stops first, or the time runs out.
waitFor() {
    local tenths=$1 pid=$2
    shift 2
    for _ in $(seq 1 "$tenths"); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    "$@"
}

# Ends a process, and the window manager's whole process group (it leads one of its own, so
# that a helper it started goes with it): SIGTERM, and SIGKILL once two seconds have passed.
# Never waits for a process that has not ended: fluxbox, sent SIGTERM as its X server goes
# away, can deadlock and never end by itself.
stop() {
    local pid=$1 target=$1
    [ -n "$pid" ] || return 0
    [ "${2:-}" = group ] && target="-$pid"
    kill -TERM -- "$target" 2>/dev/null
    for _ in $(seq 1 20); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL -- "$target" 2>/dev/null
    wait "$pid" 2>/dev/null
}

cleanup() {
    stop "$WM_PID" group
    stop "$XVFB_PID"
    rm -rf "$WM_HOME"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# The display: a number no other server holds. Xvfb takes it only if its lock is free (two
# runs may try the same number at once; the one that loses ends) and writes the number to
# -displayfd once it accepts clients, so that a window manager started then finds it ready.
# -noreset: the server does not start over when its last client leaves, which would break
# the connection of a window manager connecting in that moment (a check of the display is a
# client too).
display=""
for n in $(seq 140 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    : >"$WM_HOME/display"
    Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp -noreset -displayfd 3 \
        3>"$WM_HOME/display" >/dev/null 2>&1 &
    XVFB_PID=$!
    if waitFor 300 "$XVFB_PID" test -s "$WM_HOME/display" && kill -0 "$XVFB_PID" 2>/dev/null; then
        display=":$n"
        break
    fi
    stop "$XVFB_PID"
    XVFB_PID=""
done
[ -n "$display" ] || skip "no private X display could be started"
export DISPLAY="$display"
xprop -root >/dev/null 2>&1 || skip "the private X display $display does not answer"

# What keeps each window manager's helpers away, in its home.
case "$WM" in
    fluxbox)
        # A style's wallpaper is set by fbsetbg, even with "background: none" at the first
        # start; "unset" sets none. The version given keeps fluxbox from updating the files.
        mkdir -p "$WM_HOME/.fluxbox"
        printf '%s\n' 'session.configVersion: 13' "session.styleOverlay: $WM_HOME/.fluxbox/overlay" \
            >"$WM_HOME/.fluxbox/init"
        printf '%s\n' 'background: unset' >"$WM_HOME/.fluxbox/overlay" ;;
    icewm)
        mkdir -p "$WM_HOME/.icewm"
        printf '%s\n' TaskBarShowCPUStatus=0 TaskBarShowMEMStatus=0 TaskBarShowNetStatus=0 \
            TaskBarShowMailboxStatus=0 TaskBarShowAPMStatus=0 >"$WM_HOME/.icewm/preferences" ;;
esac

# openbox, fluxbox and icewm say they have taken the display through the EWMH check window
# (and the last two their panel through the work area); twm says nothing, but makes its own
# (menu) windows on the root once it manages the screen.
announced() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
case "$WM" in
    openbox) managing() { announced; } ;;
    fluxbox|icewm) managing() { announced && xprop -root _NET_WORKAREA 2>/dev/null | grep -q "= "; } ;;
    twm) managing() { xwininfo -root -children 2>/dev/null | grep -qE '^ +[1-9][0-9]* child'; } ;;
esac
arguments=()
[ "$WM" = openbox ] && arguments=(--sm-disable)

# The window manager leads a process group of its own (setsid), and reads and writes only in
# its home, whatever folders the environment names. A start that fails (the window manager
# ends, or has not taken the display within 30 s) is tried again, after the last one has
# gone and so let go of the display.
for attempt in 1 2 3; do
    HOME="$WM_HOME" setsid env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME \
        -u XDG_STATE_HOME -u ICEWM_PRIVCFG "$WM" "${arguments[@]}" >"$WM_HOME/wm.log" 2>&1 &
    WM_PID=$!
    waitFor 300 "$WM_PID" managing && break
    echo "$WM did not take the display (start $attempt of 3); it said:" >&2
    grep -v -E '^(Failed to read|Setting default value)' "$WM_HOME/wm.log" | tail -n 5 >&2
    stop "$WM_PID" group
    WM_PID=""
done
if [ -z "$WM_PID" ]; then
    echo "failed: $WM is installed but did not take the private display $display" >&2
    exit 1
fi

export VESKA_TEST_WINDOW_MANAGER="$WM"
"$@" 2>&1 | tee "$WM_HOME/output"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && grep -q '^\[  SKIPPED \]' "$WM_HOME/output" && exit 77
exit "$status"
