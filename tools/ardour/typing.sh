#!/usr/bin/env bash
# Types a scene name into VESKA's editor in Ardour 7's GUI and reads it back from
# StageMode.json, the way a user does it: with the editor opened by gui.sh, STAGE MODE is
# clicked, then Ardour's own window (so that the X focus leaves the plug-in's window, as it
# does when the user works in Ardour), then the scene title; xdotool types the name and
# Return. Not part of the tests (see gui.sh).
#   tools/ardour/typing.sh [path/to/VESKA.vst3]
set -euo pipefail
cd "$(dirname "$0")/../.."

BUNDLE=${1:-${VESKA_BUILD_DIR:-build-release}/VESKA_artefacts/Release/VST3/VESKA.vst3}
NAME="TYPED 7"
source tools/ardour/gui.sh

click $(at 866 58)                 # STAGE MODE
click $((MX + MW - 200)) $((MY + 500)) # Ardour's mixer: the plug-in's window loses the X focus
click $(at 454 70)                 # the scene title opens for typing
xdotool type --delay 100 "$NAME"
xdotool key Return

FILE="$HOME/Documents/VESKA/Presets/StageMode.json"
for _ in $(seq 1 10); do
    STORED=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["scenes"]["scene_1"]["name"])' "$FILE" 2>/dev/null || true)
    if [ "$STORED" = "$NAME" ]; then
        echo "scene 1 is named \"$STORED\" in StageMode.json: the typed name arrived"
        exit 0
    fi
    sleep 1
done
echo "scene 1 is named \"${STORED:-}\" in StageMode.json, not \"$NAME\": the typed name did not arrive" >&2
exit 1
