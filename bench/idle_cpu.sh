#!/bin/bash
# Measures the CPU the idle main menu uses under Xvfb, beside a plain
# busy-polling loop. Usage: bench/idle_cpu.sh BUILD_DIR [SECONDS]
set -euo pipefail
build="$(cd "$1" && pwd)"
seconds="${2:-10}"
game="$build/$(sed -n 's/^CMAKE_INSTALL_BINDIR:[A-Z]*=//p' "$build/CMakeCache.txt")/brixel-ai"
display=":63"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

measure() {
    local name="$1"
    shift
    local work
    work="$(mktemp -d)"
    (cd "$work" && exec "$@") &
    local pid=$!
    sleep 2
    local t0 t1
    t0="$(ticks "$pid")"
    sleep "$seconds"
    t1="$(ticks "$pid")"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$work"
    local hz
    hz="$(getconf CLK_TCK)"
    awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" -v n="$name" \
        'BEGIN { printf "%-24s %6.2f %% of one core\n", n, 100 * d / hz / s }'
}

measure "idle menu" "$game"
[ -n "${MENU_ONLY:-}" ] && exit 0
measure "busy-polling baseline" "$build/bench/busy_poll"
