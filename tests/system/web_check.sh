#!/bin/bash
# The browser page: built by web.sh, then checked in headless Chromium
# against the headless twin of the desktop build given (tests/web/).
set -euo pipefail
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/web.sh"
cd "$root/tests/web"
npm ci --no-audit --no-fund --loglevel=error
BRIXEL_BUILD="$build" node --test
