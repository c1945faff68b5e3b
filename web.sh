#!/bin/bash
# Installs what is missing, then builds the game for web browsers: one
# self-contained page, build/web/brixel-ai.html, to open from disk or put on
# any web server, and beside it an installable site, build/web/site/, with
# a web app manifest, the game's icons and a service worker that lets it
# start with no network once visited. The build says nothing unless it
# fails, and then shows all it printed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
scripts/install-deps.sh scripts/packages-game.txt scripts/packages-web.txt
jobs="${JOBS:-4}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
quietly() {
    if ! "$@" >>"$log" 2>&1; then
        cat "$log" >&2
        echo "Building the browser page failed (the build's output is above)." >&2
        exit 1
    fi
}

# Debian's emcc finds its JavaScript modules only through NODE_PATH.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
quietly emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release
quietly cmake --build build/web --target brixel-ai -j"$jobs"
page="$here/build/web/brixel-ai.html"
# The size the README states: the page as a server would send it.
echo "built $page: $((($(gzip -9 -c "$page" | wc -c) + 512) / 1024)) KB with gzip -9"

# The icons are drawn by the game's own icon code, built for this machine.
quietly cmake -S . -B build/web-host -DCMAKE_BUILD_TYPE=Release -DBRIXEL_TESTS=OFF -DBRIXEL_BENCH=OFF
quietly cmake --build build/web-host --target make_icon -j"$jobs"

site="build/web/site"
rm -rf "$site.new"
mkdir -p "$site.new"
quietly build/web-host/make_icon --site "$site.new"
cp src/platform/web/site/manifest.webmanifest "$site.new/"
sed 's|<!--site-->|<link rel="manifest" href="manifest.webmanifest"><link rel="apple-touch-icon" href="icon-192.png">|' \
    build/web/brixel-ai.html >"$site.new/index.html"
grep -q 'rel="manifest"' "$site.new/index.html"
# The service worker knows each of these files by its SHA-256.
scripts/site-worker.sh "$site.new" src/platform/web/site/sw.js
rm -rf "$site"
mv "$site.new" "$site"
echo "built $here/$site/"
