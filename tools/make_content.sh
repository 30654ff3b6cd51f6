#!/usr/bin/env bash
# Regenerates every piece of embedded content under resources/ with the
# project's own tools, or, with --check, regenerates into a temporary folder
# and fails when any committed file differs from what the tools make.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PYTHON=/usr/bin/python3

generate() {
    local out="$1"
    "$PYTHON" "$ROOT/tools/make_text_fonts.py" "$out/fonts"
    "$PYTHON" "$ROOT/tools/make_icon_font.py" "$out/fonts/fontaudio.ttf"
    "$PYTHON" "$ROOT/tools/make_cab_irs.py" "$out/impulse_responses"
    "$PYTHON" "$ROOT/tools/make_presets.py" "$out/presets"
    "$PYTHON" "$ROOT/tools/make_stage_mode.py" "$out/stage_mode/StageMode.json"
}

if [[ "${1:-}" == "--check" ]]; then
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' EXIT
    generate "$tmp"
    status=0
    for file in $(cd "$tmp" && find . -type f | sort); do
        if ! cmp -s "$tmp/$file" "$ROOT/resources/$file"; then
            echo "differs from its tool's output: resources/${file#./}"
            status=1
        fi
    done
    [[ $status -eq 0 ]] && echo "all generated resources match their tools"
    exit $status
fi

generate "$ROOT/resources"
