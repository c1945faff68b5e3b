#!/bin/bash
# The real program as a user starts it: without a display it says why and
# ends with status 1; in a window under Xvfb its menu equals the headless
# frame buffer pixel for pixel, Down moves the highlight, q ends it at once.
set -euo pipefail
build="$1"
game="$build/brixel-ai"
snapshot="$build/tests/menu_snapshot"
work="$(mktemp -d)"
display=":61"
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "window check: $*" >&2; exit 1; }

# No display at all.
cd "$work"
set +e
out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$game" </dev/null 2>/dev/null)"
status=$?
set -e
[ "$status" -eq 1 ] || fail "without a display the status was $status, not 1"
case "$out" in
    "Graphics error: "*$'\n'"Press any key to halt:") ;;
    *) fail "without a display it printed: $out" ;;
esac

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"

"$snapshot" "$work/open.png" "$work/down.png" || fail "headless snapshot failed"

start_game() {
    "$game" &
    game_pid=$!
    window="$(timeout 10 xdotool search --sync --name '^Brixel AI$' | head -1)"
    [ -n "$window" ] || fail "no window appeared"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # Keys go to the window under the pointer (no window manager here).
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    sleep 0.5
}

# The demonstration game plays in the right half in its own time; it is the
# one part of the menu screen that cannot match a second run.
masked() {
    convert "$1" -sample 640x480\! -fill black -draw "rectangle 319,49 639,479" "$2"
}

same_as() {
    import -window "$window" "$work/shot.png"
    masked "$work/shot.png" "$work/shot-small.png"
    masked "$1" "$work/want.png"
    diff="$(compare -metric AE "$work/shot-small.png" "$work/want.png" null: 2>&1 || true)"
    [ "$diff" = "0" ] || fail "window differs from $(basename "$1") in $diff pixels"
}

ends_within_2s() {
    for _ in $(seq 200); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.01; done
    kill -0 "$game_pid" 2>/dev/null && fail "$1 did not end the program within 2 s"
    set +e
    wait "$game_pid"
    status=$?
    set -e
    game_pid=""
}

start_game
[ "$WIDTH" -ge 640 ] && [ "$HEIGHT" -ge 480 ] || fail "window is ${WIDTH}x${HEIGHT}"
[ $((WIDTH % 640)) -eq 0 ] && [ $((WIDTH * 3)) -eq $((HEIGHT * 4)) ] || fail "window is ${WIDTH}x${HEIGHT}, not a whole multiple"
same_as "$work/open.png"
xdotool key Down
sleep 0.3
same_as "$work/down.png"

xdotool key q
ends_within_2s "q"
[ "$status" -eq 0 ] || fail "q ended the program with status $status"

# Closing the window ends it with status 0.
start_game
"$build/tests/close_window" "$window"
ends_within_2s "closing the window"
[ "$status" -eq 0 ] || fail "closing the window ended the program with status $status"

# Interrupt and termination requests end it just as promptly.
for sig in INT TERM; do
    start_game
    kill -"$sig" "$game_pid"
    ends_within_2s "SIG$sig"
done
echo "window check: ok"
