#!/bin/bash
# The browser page: built by web.sh, its size as the README states it, then
# checked in headless Chromium against the headless twin of the desktop
# build given (tests/web/).
set -euo pipefail
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/web.sh"

# The page's size in the README is the build's, give or take 5 %.
page="$root/build/web/brixel-ai.html"
built=$((($(gzip -9 -c "$page" | wc -c) + 512) / 1024))
stated="$(sed -n 's/.*about \([0-9]*\) KB compressed.*/\1/p' "$root/README.md")"
[ -n "$stated" ] && [ $(((stated - built) * 20)) -le "$built" ] && [ $(((built - stated) * 20)) -le "$built" ] || {
    echo "web check: the README says the page is about ${stated:-?} KB compressed; the build gives $built KB" >&2
    exit 1
}
# The page a phone downloads stays small.
[ "$built" -le 250 ] || { echo "web check: the page is $built KB compressed, more than 250 KB" >&2; exit 1; }
cd "$root/tests/web"
npm ci --no-audit --no-fund --loglevel=error
BRIXEL_BUILD="$build" node --test
