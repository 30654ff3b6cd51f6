#!/usr/bin/env bash
# Lists the tests a CTest run skipped, each with the reason its own output gave, which
# CTest shows only with -V. Arguments: the run's printed output, and its log
# (<build>/Testing/Temporary/LastTest.log).
set -uo pipefail

summary=$1
log=$2
[ -f "$summary" ] && [ -f "$log" ] || exit 0

mapfile -t names < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$summary")
[ ${#names[@]} -gt 0 ] || exit 0

echo
echo "Skipped tests and why:"
for name in "${names[@]}"; do
    # A skipping GoogleTest test prints "<file>:<line>: Skipped", its message, then its
    # "[  SKIPPED ]" line; the window-manager wrapper prints "skipped: <reason>".
    reason=$(awk -v name="$name" '
        /^[0-9]+\/[0-9]+ Testing: / { line = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", line); inside = (line == name); grab = 0; next }
        ! inside { next }
        /^<end of output>$/ { inside = 0; next }
        grab && /^\[  SKIPPED \]/ { grab = 0; next }
        grab { print; next }
        /: Skipped$/ { grab = 1; next }
        /^skipped: / { sub(/^skipped: /, ""); print }
    ' "$log" | sort -u | paste -sd ';' -)
    echo "  $name: ${reason:-no reason given}"
done
