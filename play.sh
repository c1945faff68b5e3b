#!/bin/bash
# Installs what the game needs, builds it and starts it. The build says
# nothing unless it fails, and then shows all it printed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh" "$here/scripts/packages-game.txt"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$here" -B "$here/build/game" -DCMAKE_BUILD_TYPE=Release -DBRIXEL_TESTS=OFF -DBRIXEL_BENCH=OFF &&
    cmake --build "$here/build/game" --target brixel-ai -j"$(nproc)"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "Building Brixel AI failed (the build's output is above)." >&2
    exit 1
fi
rm -f "$log"
trap - EXIT
echo "Starting Brixel AI"
exec "$here/build/game/bin/brixel-ai" "$@"
