# Shared by the checks that run the real program under Xvfb. The sourcing
# script defines fail() and sets work (a scratch folder) before use.

xvfb_pid=""
game_pid=""

# Starts Xvfb on a display number it finds free itself, so that other X
# servers and other runs of the checks on the machine never collide, and
# points DISPLAY at it. The game's settings are kept in the scratch folder
# too, so that neither the user's settings nor the checks' changes reach
# another run. -noreset: a server with no clients left would otherwise
# reset, and a tool that connects meanwhile (a slow program still ending)
# is refused.
start_xvfb() {
    local fifo="$work/displayfd" number=""
    export XDG_CONFIG_HOME="$work/config"
    rm -f "$fifo"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r -t 20 number <"$fifo" || true
    rm -f "$fifo"
    [ -n "$number" ] || fail "Xvfb did not start"
    export DISPLAY=":$number"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
}

# Starts the given program, waits for its window and points at it, so that
# keys go there (there is no window manager). Sets game_pid, window and the
# window's X, Y, WIDTH and HEIGHT.
open_window() {
    "$@" &
    game_pid=$!
    window="$(timeout 20 xdotool search --sync --name '^Brixel AI$' | head -1 || true)"
    [ -n "$window" ] || fail "no window appeared"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    sleep 0.5
}

# Waits up to 2 s for the program to end ($1 names what should end it) and
# sets status to its exit status.
ends_within_2s() {
    for _ in $(seq 200); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.01; done
    kill -0 "$game_pid" 2>/dev/null && fail "$1 did not end the program within 2 s"
    set +e
    wait "$game_pid"
    status=$?
    set -e
    game_pid=""
}

# Waits up to 3 s for the window, scaled back to 640 x 480, to equal the PNG
# $1 pixel for pixel, outside the rectangle $2 ("x0,y0 x1,y1") if given.
shows() {
    local want="$1" mask="${2:-}" diff=""
    local draw=()
    [ -n "$mask" ] && draw=(-fill black -draw "rectangle $mask")
    convert "$want" "${draw[@]}" "$work/want.png"
    for _ in $(seq 30); do
        import -window "$window" "$work/shot.png"
        convert "$work/shot.png" -sample 640x480\! "${draw[@]}" "$work/shot-small.png"
        diff="$(compare -metric AE "$work/shot-small.png" "$work/want.png" null: 2>&1 || true)"
        [ "$diff" = "0" ] && return 0
        sleep 0.1
    done
    echo "the window differs from $(basename "$want") in $diff pixels" >&2
    return 1
}

# From a game's end back to the menu. A key leaves the results, but one that
# comes while "Game Over" still stands (2 s, longer on a busy machine) is
# thrown away: so a key again, three in all at most, while the menu (the
# headless twin's picture of it, the demonstration left out) has not come
# back. Needs build set to the build folder.
back_to_menu() {
    local menu="$work/back-to-menu.png"
    [ -e "$menu" ] || "$build/tests/menu_snapshot" "$menu" "$work/back-to-menu-down.png" ||
        fail "headless menu snapshot failed"
    sleep 2.5
    for _ in 1 2 3; do
        xdotool key Return
        shows "$menu" "319,49 639,479" 2>/dev/null && return 0
    done
    fail "the menu did not come back after the game"
}

stop_x() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}

# The game binary of the build folder $1, where its installed layout puts it.
built_game() {
    local bindir
    bindir="$(sed -n 's/^CMAKE_INSTALL_BINDIR:[A-Z]*=//p' "$1/CMakeCache.txt")"
    echo "$1/${bindir:-bin}/brixel-ai"
}
