#!/usr/bin/env bash
# Counts, in Ardour 7's GUI, where the keys go while VESKA's editor is in front: with the
# editor opened by gui.sh, each round first clicks Ardour's mixer (the X focus leaves the
# plug-in's window, as when the user works in Ardour), then a text field (Save-as name, scene
# name, slot name), types a name and Return, and reads the name back from the preset folder
# or StageMode.json; then presses space, which must reach Ardour and roll its transport
# (asked through Ardour's OSC surface on this machine's UDP port 3819). Finally, after a
# click on the editor's panel with no field open, space and Ctrl+S must reach Ardour (the
# transport rolls; the session file is written). Prints the counts. Not part of the tests
# (see gui.sh).
#   tools/ardour/keys.sh [rounds per field] [path/to/VESKA.vst3]
set -euo pipefail
cd "$(dirname "$0")/../.."

ROUNDS=${1:-5}
BUNDLE=${2:-${VESKA_BUILD_DIR:-build-release}/VESKA_artefacts/Release/VST3/VESKA.vst3}
source tools/ardour/gui.sh

# Sends an OSC message without arguments to Ardour; with --answer, prints the number of its
# answer, if one comes within a second. Ardour answers to the sender's address on its reply
# port (8000 unless set otherwise), so the message is sent from there.
osc() {
    python3 - "$@" <<'PY'
import socket, struct, sys
def padded(b): return b + b"\0" * (4 - len(b) % 4)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 8000))
s.settimeout(1.0)
s.sendto(padded(sys.argv[-1].encode()) + padded(b","), ("127.0.0.1", 3819))
if "--answer" in sys.argv:
    try:
        data = s.recv(1024)
        tags = (data.index(b"\0") // 4 + 1) * 4
        tag = data[tags + 1:tags + 2]
        value = (tags + data[tags:].index(b"\0") // 4 * 4 + 4)
        formats = {b"d": ">d", b"f": ">f", b"i": ">i"}
        print(struct.unpack_from(formats[tag], data, value)[0] if tag in formats else "none")
    except Exception:
        print("none")
PY
}
rolling() { local speed; speed=$(osc --answer /transport_speed); [ "$speed" != "0.0" ] && [ "$speed" != "0" ] && [ "$speed" != "none" ]; }
stopTransport() { osc /transport_stop; sleep 0.5; }

# The space after a closed field, or after a click with no field open, reaches Ardour.
SPACE_OK=0
SPACE_ALL=0
spaceRollsTransport() {
    stopTransport
    xdotool key space
    sleep 1
    SPACE_ALL=$((SPACE_ALL + 1))
    if rolling; then SPACE_OK=$((SPACE_OK + 1)); fi
    stopTransport
}

TYPED_OK=0
TYPED_ALL=0
# typeInto FIELD-X FIELD-Y NAME CHECK: one round; CHECK NAME tells whether the name arrived.
typeInto() {
    stopTransport
    click $((MX + MW - 200)) $((MY + 500))
    click $(at "$1" "$2")
    xdotool type --delay 100 "$3"
    xdotool key Return
    sleep 1
    TYPED_ALL=$((TYPED_ALL + 1))
    if "$4" "$3"; then TYPED_OK=$((TYPED_OK + 1)); else echo "  \"$3\" did not arrive" >&2; fi
    spaceRollsTransport
}

PRESETS="$HOME/Documents/VESKA/Presets"
presetSaved() { [ -f "$PRESETS/User/$1.xml" ]; }
sceneText() {
    python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["scenes"]["scene_1"][sys.argv[2]])' \
        "$PRESETS/StageMode.json" "$1" 2>/dev/null || true
}
sceneNamed() { [ "$(sceneText name)" = "$1" ]; }
slotNamed() { [ "$(sceneText slot_3_name)" = "$1" ]; }

# The control: space over Ardour's own mixer window rolls the transport.
click $((MX + MW - 200)) $((MY + 500))
spaceRollsTransport
CONTROL=$([ "$SPACE_OK" = 1 ] && echo yes || echo "no (the counts below mean nothing)")
SPACE_OK=0
SPACE_ALL=0

for round in $(seq 1 "$ROUNDS"); do
    typeInto 292 42 "SAVED 4$round" presetSaved
done
# With no field open: a click on the editor's panel, then space and Ctrl+S.
SAVES_OK=0
SESSION_FILE="$VESKA_ARDOUR_SESSION/veska.ardour"
for round in $(seq 1 "$ROUNDS"); do
    click $(at 455 400)
    spaceRollsTransport
    BEFORE=$(stat -c %y "$SESSION_FILE" 2>/dev/null || echo 0)
    sleep 1.1
    click $(at 455 400)
    xdotool key ctrl+s
    sleep 2
    [ "$(stat -c %y "$SESSION_FILE" 2>/dev/null || echo 0)" != "$BEFORE" ] && SAVES_OK=$((SAVES_OK + 1))
done
click $(at 866 58) # STAGE MODE
for round in $(seq 1 "$ROUNDS"); do
    typeInto 454 70 "SCENE 5$round" sceneNamed
    typeInto 744 165 "SLOT 6$round" slotNamed
done

echo "control: space over Ardour's mixer rolled the transport: $CONTROL"
echo "clicks on a field whose field got the keys: $TYPED_OK of $TYPED_ALL"
echo "spaces that rolled Ardour's transport (after a closed field or a click with no field open): $SPACE_OK of $SPACE_ALL"
echo "Ctrl+S that saved Ardour's session (after a click with no field open): $SAVES_OK of $ROUNDS"
