#!/bin/bash
# The desktop game beside LTris (Debian's ltris, another falling-block game)
# under one Xvfb, in one run: peak memory and threads, time from exec to the
# first picture (and whether the window flashes), CPU in the menu, on our
# difficulty screen and in a game against the computer (ours at the hidden
# pace 6 over game time only, LTris's "Vs CPU" capped at 50 frames a second),
# each with the X server's CPU and the program's wake-ups beside the
# screen's changes, and input-to-pixel times. A plain busy-polling loop
# shows what a core at full use looks like.
# Usage: bench/desktop.sh BUILD_DIR [SECONDS]   (SHOTS=DIR keeps a screenshot
# of each measured state there)
set -euo pipefail
build="$(cd "$1" && pwd)"
seconds="${2:-10}"
game="$build/$(sed -n 's/^CMAKE_INSTALL_BINDIR:[A-Z]*=//p' "$build/CMakeCache.txt")/brixel-ai"
probe="$build/bench/x_probe"
ltris=/usr/games/ltris
work="$(mktemp -d)"
pid=""
# Xvfb picks a free display itself, so that it never collides with another
# X server on the machine.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb=$!
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
read -r -t 20 number <"$work/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
[ -x "$ltris" ] || echo "($ltris is missing: apt-get install ltris)"

# LTris keeps its settings in $HOME/.lgames/ltris.conf: gametype 0 is its
# demo, 4 "Vs CPU"; fps 1 caps it at 50 frames a second.
ltris_home() {
    mkdir -p "$work/home/.lgames"
    echo "@ gametype=$1 starting_level=0 preview=1 help=1 expert=0 center_preview=0 holes=2 rand_holes=1
send_all=0 send_tetris=1 <player1 name=Michael <controls left=276 right=275 rot_left=273 rot_right=281
down=274 drop=279 > > <player2 name=Sabine <controls left=97 right=100 rot_left=119 rot_right=101 down=115
drop=121 > > <player3 name=Thomas <controls left=257 right=259 rot_left=261 rot_right=262 down=258 drop=264
> > clear_keystate=1 cpu_aggr=1 cpu_delay=700 cpu_rot_delay=100 sound=1 volume=6 transparency=1 animations=1
fullscreen=0 fading=1 fps=$2 background=0 static_background=0 smooth_hori=0 hori_delay=3 vert_delay=3
pause_key=112 block_by_block=0 motion_mod=100 relative_motion=0 grab_input=0 invert_mouse=0 quick_help=1
async_collision_check=0" | tr ' ' '\n' | sed 's/=/\xbb/' >"$work/home/.lgames/ltris.conf"
}

# LTris's menu follows the pointer: "New Game", then "Start Game".
ltris_start_game() {
    local at
    for at in "160 267" "160 224"; do
        # shellcheck disable=SC2086
        xdotool mousemove $at
        sleep 0.4
        xdotool click 1
        sleep 0.6
    done
    xdotool mousemove 1270 1010
    sleep 1
}

status_of() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }

# start NAME CMD...: runs CMD from an empty folder and waits for its window.
start() {
    local name="$1"
    shift
    mkdir -p "$work/run"
    (cd "$work/run" && HOME="$work/home" exec "$@" >/dev/null 2>&1) &
    pid=$!
    window_name="$name"
    timeout 20 xdotool search --sync --name "^$name\$" >/dev/null
    xdotool mousemove 1270 1010
    sleep 2
}

stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
}

shot() { [ -z "${SHOTS:-}" ] || import -window root -crop 1280x1024+0+0 "$SHOTS/$1.png"; }

# watch SECONDS QUIET_MS: x_probe's figures for the running program and the
# X server (seconds, changes, wake-ups, CPU seconds of each).
watch() { "$probe" watch "$window_name" "$1" "$2" "$pid" "$xvfb"; }

# report LABEL SECONDS CHANGES WAKES CPU XCPU: percent of one core, the
# program's and with the X server's, wake-ups and changes a second, then
# the program's peak memory and threads so far.
report() {
    awk -v n="$1" -v s="$2" -v c="$3" -v w="$4" -v p="$5" -v x="$6" -v hwm="$(status_of "$pid" VmHWM)" \
        -v th="$(status_of "$pid" Threads)" \
        'BEGIN { printf "  %-34s %6.3f %% (with X %6.3f %%), %5.1f wake-ups/s, %5.1f changes/s, peak %5.1f MiB, %d threads\n",
                 n, 100 * p / s, 100 * (p + x) / s, w / s, c / s, hwm / 1024, th }'
}

# cpu LABEL: the running program over the next $seconds seconds.
cpu() {
    shot "$(echo "$1" | tr -c 'A-Za-z0-9\n' '-')"
    # shellcheck disable=SC2046
    report "$1" $(watch "$seconds" 0)
}

# Pace-6 games against the computer until $seconds of game time: each is
# watched from its start to its last change (its "Game Over"), so that
# neither the results screen nor the menu counts.
pace6_games() {
    local total="0 0 0 0 0" games=0 one
    while awk -v t="$total" -v s="$seconds" 'BEGIN { split(t, a, " "); exit !(a[1] < s) }'; do
        xdotool key Return
        sleep 0.3
        xdotool key 6
        [ "$games" -eq 0 ] && shot "Brixel-AI-against-the-computer-6"
        one="$(watch 600 500)"
        total="$(awk -v t="$total" -v o="$one" 'BEGIN { split(t, a, " "); split(o, b, " ");
            printf "%.3f %d %d %.6f %.6f", a[1] + b[1], a[2] + b[2], a[3] + b[3], a[4] + b[4], a[5] + b[5] }')"
        games=$((games + 1))
        sleep 2.5
        xdotool key Return
        sleep 0.5
    done
    # shellcheck disable=SC2086
    report "Brixel AI against the computer, 6" $total
    echo "    ($games games, $(echo "$total" | cut -d' ' -f1) s of play)"
}

first_picture() { (cd "$work/run" && HOME="$work/home" "$probe" first-picture "$@" 2>/dev/null | tail -1); }

# Turn about, after one unmeasured start of each, so that neither gains from
# warm caches or a quiet moment.
mkdir -p "$work/run"
echo "first picture after exec (5 runs each)"
ltris_home 0 0
first_picture "$game" >/dev/null
[ -x "$ltris" ] && first_picture "$ltris" >/dev/null
ours=""
ours_1x=""
theirs=""
for _ in 1 2 3 4 5; do
    ours+="$(first_picture "$game"); "
    ours_1x+="$(first_picture "$game" --scale 1); "
    [ -x "$ltris" ] && theirs+="$(first_picture "$ltris"); "
done
printf '  %-34s %s\n' "Brixel AI, 1280 x 960" "$ours"
printf '  %-34s %s\n' "Brixel AI, 640 x 480 (--scale 1)" "$ours_1x"
[ -x "$ltris" ] && printf '  %-34s %s\n' "LTris, 640 x 480" "$theirs"

echo "CPU (of one core, also with the X server's), wake-ups, screen changes, memory, threads"
start "Brixel AI" "$game"
cpu "Brixel AI menu with its demo"
# Entry 0 "Play Computer!": the difficulty screen, then the unlisted pace 6.
xdotool key Return
sleep 1
cpu "Brixel AI difficulty screen"
xdotool key 5
sleep 0.5
pace6_games
stop

if [ -x "$ltris" ]; then
    start "LTris" "$ltris"
    cpu "LTris menu"
    stop
    ltris_home 0 0
    start "LTris" "$ltris"
    ltris_start_game
    cpu "LTris demo, uncapped"
    stop
    ltris_home 4 1
    start "LTris" "$ltris"
    ltris_start_game
    cpu "LTris Vs CPU, 50 frames a second"
    stop
fi
start "Brixel AI" "$build/bench/busy_poll"
cpu "busy-polling baseline"
stop

echo "input to pixel (60 samples)"
start "Brixel AI" "$game"
eval "$(xdotool getwindowgeometry --shell "$(xdotool search --name '^Brixel AI$' | head -1)")"
# The menu's entries, in window pixels: the demonstration draws elsewhere.
printf '  %-34s %s\n' "Brixel AI, Down/Up in the menu" \
    "$("$probe" latency "Brixel AI" 60 "0,$((150 * HEIGHT / 480)),$((300 * WIDTH / 640)),$((430 * HEIGHT / 480))" key:Down key:Up)"
stop
if [ -x "$ltris" ]; then
    ltris_home 0 0
    start "LTris" "$ltris"
    # LTris's menu follows the pointer (its keys did not move it here).
    printf '  %-34s %s\n' "LTris, pointer over its menu" \
        "$("$probe" latency "LTris" 60 "20,180,290,460" move:160,267 move:160,301)"
    stop
fi
