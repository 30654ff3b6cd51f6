#!/usr/bin/env bash
# Plays VESKA in Ardour 7 without a display: copies a built VESKA.vst3 into a temporary home
# folder, lets Ardour's scanner find it, and runs tracks.lua through ardour7-lua, which prints
# the peak meters of a mono and a stereo track with VESKA (and of both without it).
# Needs Debian's ardour package. Not part of the tests: Ardour's headless tools hang now and
# then, so each run is cut off after a while.
#   tools/ardour/check.sh [path/to/VESKA.vst3]
set -euo pipefail
cd "$(dirname "$0")/../.."

BUNDLE=${1:-${VESKA_BUILD_DIR:-build-release}/VESKA_artefacts/Release/VST3/VESKA.vst3}
[ -d "$BUNDLE" ] || { echo "no plug-in at $BUNDLE (build the VESKA_VST3 target first)" >&2; exit 1; }
command -v ardour7-lua >/dev/null || { echo "ardour7-lua not found (apt-get install ardour)" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home/.vst3"
cp -r "$BUNDLE" "$WORK/home/.vst3/"
# Ardour trusts its scanner's cache only for a module older than the cache file, to the
# second; a copy made now is as new as the cache the scan writes a moment later.
find "$WORK/home/.vst3/VESKA.vst3" -exec touch -h -d "1 hour ago" {} +

export HOME="$WORK/home"
export VESKA_ARDOUR_SESSION="$WORK/session"
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/VESKA.vst3" >/dev/null
# Ardour prints much besides; only the script's own lines matter. No meter line means the
# run failed or hung: run it again.
OUTPUT=$(timeout 120 ardour7-lua tools/ardour/tracks.lua 2>&1 || true)
grep -E "^meter" <<<"$OUTPUT" || { echo "$OUTPUT" | tail -n 20; echo "no meter figures: run it again" >&2; exit 1; }
