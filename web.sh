#!/bin/bash
# Installs what is missing, then builds the game for web browsers into one
# self-contained page: build/web/brixel-ai.html.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
scripts/install-deps.sh scripts/packages-game.txt scripts/packages-web.txt

# Debian's emcc finds its JavaScript modules only through NODE_PATH.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/web --target brixel-ai -j"${JOBS:-4}"
page="$here/build/web/brixel-ai.html"
# The size the README states: the page as a server would send it.
echo "built $page: $((($(gzip -9 -c "$page" | wc -c) + 512) / 1024)) KB with gzip -9"
