#!/bin/bash
# Installs what the game needs, builds it and starts it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh" "$here/scripts/packages-game.txt"
cmake -S "$here" -B "$here/build/game" -DCMAKE_BUILD_TYPE=Release -DBRIXEL_TESTS=OFF -DBRIXEL_BENCH=OFF >/dev/null
cmake --build "$here/build/game" --target brixel-ai -j"$(nproc)"
exec "$here/build/game/bin/brixel-ai"
