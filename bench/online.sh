#!/bin/bash
# How soon a friend sees a key in a game online: the room server on
# 127.0.0.1, player 1 connected to it straight and player 2 through a proxy
# on 127.0.0.1 that holds every byte back 100 ms each way
# (tests/tools/delay_proxy.py), so that what player 1 does reaches player 2
# 100 ms later, as over a slow network; each window on an X display of its
# own. Player 1 presses Left and Right in turn, each a moment after a
# gravity step (none falls while one is timed), and bench/online_probe
# times each key to its pixels in player 1's
# window and in player 2's, where the field is played from the stream.
# Usage: bench/online.sh BUILD_DIR [KEYS] [DELAY_MS]
set -euo pipefail
build="$(cd "$1" && pwd)"
count="${2:-20}"
delay="${3:-100}"
root="$(cd "$(dirname "$0")/.." && pwd)"
bindir="$(sed -n 's/^CMAKE_INSTALL_BINDIR:[A-Z]*=//p' "$build/CMakeCache.txt")"
game="$build/${bindir:-bin}/brixel-ai"
server="$build/${bindir:-bin}/brixel-ai-server"
probe="$build/bench/online_probe"
work="$(mktemp -d)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

display() {
    mkfifo "$work/fd-$1"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/fd-$1" >/dev/null 2>&1 &
    pids+=($!)
    local number=""
    read -r -t 20 number <"$work/fd-$1" || { echo "Xvfb did not start" >&2; exit 1; }
    for _ in $(seq 100); do DISPLAY=":$number" xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    echo ":$number"
}

# The first line matching $2 in file $1, waited for up to 10 s.
line_in() {
    for _ in $(seq 200); do grep -q "$2" "$1" && break; sleep 0.05; done
    sed -n "s/$2//p" "$1" | head -1
}

player() {
    local display="$1" name="$2"
    shift 2
    mkdir -p "$work/$name"
    (cd "$work/$name" && DISPLAY="$display" XDG_DATA_HOME="$work/$name" XDG_CONFIG_HOME="$work/$name" \
        exec "$game" "$@" >"$work/$name/out" 2>"$work/$name/err") &
    pids+=($!)
    local window
    window="$(DISPLAY="$display" timeout 20 xdotool search --sync --name '^Brixel AI$' | head -1)"
    eval "$(DISPLAY="$display" xdotool getwindowgeometry --shell "$window")"
    DISPLAY="$display" xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}

one="$(display 1)"
two="$(display 2)"
"$server" --listen 127.0.0.1:0 >"$work/server.log" 2>&1 &
pids+=($!)
url="$(line_in "$work/server.log" '^listening on ')"
python3 "$root/tests/tools/delay_proxy.py" "${url##*:}" "$delay" >"$work/proxy.log" 2>&1 &
pids+=($!)
slow="ws://$(line_in "$work/proxy.log" '^proxying ')"
player "$one" one --host "$url"
code="$(line_in "$work/one/out" '^Room code: ')"
player "$two" two --join "$slow" "$code"
sleep 2
echo "player 2 is $delay ms from the server each way; $count keys of player 1:"
# Player 1's field in a window at twice 640 x 480.
"$probe" "$one" "$two" "Brixel AI" "$count" 38,98,425,901 Left Right $((delay + 200))
