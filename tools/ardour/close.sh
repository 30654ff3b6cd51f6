#!/usr/bin/env bash
# Closes and reopens VESKA's editor window in Ardour 7's GUI, as a user does, and counts
# whether Ardour survives each close: with the editor opened by gui.sh, each round first
# does one of four things (nothing; a click on the editor's top bar, no field, a second
# before the close or right before it; a click that opens the Save-as name field), closes the plug-in window through the window manager (as
# its title bar's close button does), checks that Ardour still runs, and opens the window
# again from the mixer strip. Ardour ends the program on an X error that reaches its
# handler, so a survived close means none did. Not part of the tests (see gui.sh; needs
# wmctrl besides).
#   tools/ardour/close.sh [rounds] [path/to/VESKA.vst3]
set -euo pipefail
cd "$(dirname "$0")/../.."

ROUNDS=${1:-30}
BUNDLE=${2:-${VESKA_BUILD_DIR:-build-release}/VESKA_artefacts/Release/VST3/VESKA.vst3}
command -v wmctrl >/dev/null || { echo "wmctrl not found" >&2; exit 1; }
source tools/ardour/gui.sh
ARDOUR_PID=${PIDS[-1]}

alive() { kill -0 "$ARDOUR_PID" 2>/dev/null; }
# Waits up to $2 seconds until window $1 is gone or hidden (Ardour hides a closed plug-in
# window and destroys the editor in it).
gone() {
    for _ in $(seq 1 $(($2 * 10))); do
        xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
        sleep 0.1
    done
    return 1
}

CLOSES=0
SURVIVED=0
for round in $(seq 1 "$ROUNDS"); do
    case $((round % 4)) in
        1) ;;                                         # closed untouched
        2) click $(at 600 20) ;;                      # the top bar, no field
        3) xdotool mousemove $(at 600 20) click 1 ;;  # the same, closed at once
        0) click $(at 292 42) ;;                      # the Save-as field opens
    esac
    wmctrl -i -c "$PLUGIN"
    gone "$PLUGIN" 10 || { echo "round $round: the window did not close" >&2; break; }
    sleep 1
    CLOSES=$((CLOSES + 1))
    if ! alive; then
        echo "round $round: Ardour ended after the close" >&2
        tail -n 20 "$WORK/ardour.log" >&2
        break
    fi
    SURVIVED=$((SURVIVED + 1))
    xdotool mousemove $((MX + 330)) $((MY + 214)) click --repeat 2 --delay 80 1
    PLUGIN=$(window "^guitar: VESKA" 30) || break
    sleep 2
    EDITOR=$(xwininfo -id "$PLUGIN" -tree | awk '$1 ~ /^0x/ && /\+0\+0 / {id=$1} END {print id}')
    read -r EX EY EW EH < <(geometry "$EDITOR")
done

echo "closes of the plug-in window that Ardour survived: $SURVIVED of $CLOSES (rounds asked: $ROUNDS)"
alive && [ "$SURVIVED" = "$ROUNDS" ]
