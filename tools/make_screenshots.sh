#!/bin/bash
# Makes the screenshots in screenshots/ again, after a change that shows:
# builds make_screenshots and runs its scripted sessions on the headless
# twin in a scratch folder (the games there write a results log).
#
# Usage: tools/make_screenshots.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build/screenshots"
tool="$build/make_screenshots"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRIXEL_TESTS=OFF -DBRIXEL_BENCH=OFF >/dev/null
cmake --build "$build" --target make_screenshots -j4
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$here/screenshots"
(cd "$work" && "$tool" "$here/screenshots")
ls -l "$here/screenshots"
