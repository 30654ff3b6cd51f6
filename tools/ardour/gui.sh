# Sourced by typing.sh and keys.sh: opens VESKA's editor in Ardour 7's GUI the way a user does,
# on a private Xvfb display under openbox, with a temporary home folder: Ardour opens a
# session (made by gui-session.lua) with VESKA on a track, and the editor is opened from the
# mixer strip. Leaves the ids of Ardour's main window (MAIN) and of the editor's own window
# (EDITOR), their places, and the helpers below. Needs Debian's ardour, xvfb, openbox,
# xdotool and x11-utils packages. It finds Ardour's widgets by their places on a 1600x1200
# screen, which another Ardour version may move.
#   BUNDLE: the VESKA.vst3 to load.
[ -d "$BUNDLE" ] || { echo "no plug-in at $BUNDLE (build the VESKA_VST3 target first)" >&2; exit 1; }
for tool in ardour ardour7-lua Xvfb openbox xdotool xwininfo python3; do
    command -v "$tool" >/dev/null || { echo "$tool not found" >&2; exit 1; }
done

WORK=$(mktemp -d)
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

export HOME="$WORK/home"
mkdir -p "$HOME/.vst3" "$HOME/.config/ardour7"
cp -r "$BUNDLE" "$HOME/.vst3/"
# Ardour trusts its scanner's cache only for a module older than the cache file (see check.sh).
find "$HOME/.vst3/VESKA.vst3" -exec touch -h -d "1 hour ago" {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/VESKA.vst3" >/dev/null

# Ardour's first start asks its questions only without this mark; the engine setting makes
# it start the dummy backend by itself.
touch "$HOME/.config/ardour7/.a7"
cat >"$HOME/.config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML

export VESKA_ARDOUR_SESSION="$WORK/session"
OUTPUT=$(timeout 120 ardour7-lua tools/ardour/gui-session.lua 2>&1 || true)
grep -q "^session made" <<<"$OUTPUT" || { echo "$OUTPUT" | tail -n 20; echo "no session made: run it again" >&2; exit 1; }
# The session's OSC surface on (UDP port 3819 on this machine): keys.sh asks it whether the
# transport rolls.
sed -i 's|name="Open Sound Control (OSC)" active="0"|name="Open Sound Control (OSC)" active="1"|' "$VESKA_ARDOUR_SESSION/veska.ardour"

for n in $(seq 230 260); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
        PIDS+=($!)
        export DISPLAY=":$n"
        break
    fi
done
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
PIDS+=($!)

# Waits up to $2 seconds for a window whose name matches $1; prints its id.
window() {
    for _ in $(seq 1 "$2"); do
        xdotool search --name "$1" 2>/dev/null | head -n 1 && return 0
        sleep 1
    done
    echo "no window \"$1\" within $2 s" >&2
    return 1
}
# The upper-left corner and size of window $1 on the screen: "x y width height".
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
click() { xdotool mousemove "$1" "$2" click 1; sleep 1; }

ardour -n -a "$VESKA_ARDOUR_SESSION/veska.ardour" >"$WORK/ardour.log" 2>&1 &
PIDS+=($!)
MAIN=$(window "^veska - Ardour" 90)
sleep 3
read -r MX MY MW _ < <(geometry "$MAIN")

# The mixer (its button at the top right), then a double click on the strip's VESKA.
click $((MX + MW - 21)) $((MY + 73))
xdotool mousemove $((MX + 330)) $((MY + 214)) click --repeat 2 --delay 80 1
PLUGIN=$(window "^guitar: VESKA" 30)
sleep 3
# The editor's own window, the innermost in the plug-in window's tree.
EDITOR=$(xwininfo -id "$PLUGIN" -tree | awk '$1 ~ /^0x/ && /\+0\+0 / {id=$1} END {print id}')
read -r EX EY EW EH < <(geometry "$EDITOR")
at() { echo $((EX + EW * $1 / 910)) $((EY + EH * $2 / 700)); }

