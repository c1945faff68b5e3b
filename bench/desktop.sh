#!/bin/bash
# The desktop game beside LTris (Debian's ltris, another falling-block game)
# under one Xvfb, in one run: peak memory and threads, time from exec to the
# first picture (and whether the window flashes), CPU in the menu, on our
# difficulty screen, in a game against the computer (ours at the hidden
# pace 6 over game time only, LTris's "Vs CPU" capped at 50 frames a second)
# and during "Game Over", each with the X server's CPU, the program's
# wake-ups and the changes of the picture a second, and key-to-pixel times.
# Beside the menu and the pace-6 game stands their floor: a minimal Xlib
# program (x_floor) making the same changes a second, of the same size, and
# nothing else. A plain busy-polling loop shows what a core at full use
# looks like.
#
# Every case first makes sure the window shows the screen it names, and
# again at its end (x_probe), and the run stops with the reason when one
# does not. CPU is measured with nothing of the bench talking to the X
# server; the changes are counted in a second span of the same state, since
# looking at the pixels costs the X server too.
#
# Usage: bench/desktop.sh BUILD_DIR [SECONDS]   (SHOTS=DIR keeps a screenshot
# of each measured state there)
set -euo pipefail
"$(dirname "$0")/../scripts/install-deps.sh" "$(dirname "$0")/../scripts/packages-bench.txt"
build="$(cd "$1" && pwd)"
seconds="${2:-10}"
game="$build/$(sed -n 's/^CMAKE_INSTALL_BINDIR:[A-Z]*=//p' "$build/CMakeCache.txt")/brixel-ai"
probe="$build/bench/x_probe"
floor="$build/bench/x_floor"
ltris=/usr/games/ltris
work="$(mktemp -d)"
results="$work/run/Results.txt"
pid=""
# Xvfb picks a free display itself, so that it never collides with another
# X server on the machine.
mkfifo "$work/displayfd"
# Twice as wide as a window, so that the menu's floor stands beside it.
Xvfb -displayfd 3 -screen 0 2560x1024x24 -nolisten tcp -noreset 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb=$!
others=""
trap '[ -n "$pid$others" ] && kill $pid $others 2>/dev/null; kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
read -r -t 20 number <"$work/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

fail() {
    echo "desktop.sh: $*" >&2
    exit 1
}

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

# LTris's menu follows the pointer: "New Game", then "Start Game"; then
# its game shows SCREEN.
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
    shows "$1" 10
    sleep 1
}

status_of() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }

# shows SCREEN [SECONDS]: waits until the window shows SCREEN, or stops.
shows() { "$probe" wait "$window_name" "$1" "${2:-5}" || fail "$window_name is not on the screen \"$1\""; }

# start NAME SCREEN CMD...: runs CMD from an empty folder and waits until
# its window shows SCREEN.
start() {
    local name="$1" screen="$2"
    shift 2
    mkdir -p "$work/run"
    (cd "$work/run" && HOME="$work/home" exec "$@" >/dev/null 2>&1) &
    pid=$!
    window_name="$name"
    timeout 20 xdotool search --sync --name "^$name\$" >/dev/null || fail "no window called $name"
    xdotool mousemove 1270 1010
    shows "$screen" 20
    sleep 1
}

stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
}

shot() { [ -z "${SHOTS:-}" ] || import -window root -crop 1280x1024+0+0 "$SHOTS/$(echo "$1" | tr -c 'A-Za-z0-9\n' '-').png"; }

# cpu_span SCREEN SECONDS [FILE], change_span SCREEN SECONDS [FILE]: one
# span of x_probe's figures for the running program (see x_probe.cpp).
cpu_span() { "$probe" cpu "$window_name" "$1" "$2" "$pid" "$xvfb" ${3:+"$3"} || fail "measuring $window_name"; }
change_span() { "$probe" changes "$window_name" "$1" "$2" ${3:+"$3"} || fail "watching $window_name"; }

# add TOTAL LINE: the sums of two lines of figures.
add() { awk -v t="$1" -v o="$2" 'BEGIN { n = split(o, b, " "); split(t, a, " ");
    for (i = 1; i <= n; i++) printf "%s%.6f", (i > 1 ? " " : ""), a[i] + b[i]; printf "\n" }'; }

# report LABEL CPU_FIGURES CHANGE_FIGURES: percent of one core, the
# program's and with the X server's, wake-ups and changes of the picture a
# second, then the program's peak memory and threads so far. The CPU span
# counts the drawings, the change span which share of them changed the
# picture and by how much. Sets `with_x` (percent) and `stream` (changes a
# second, rectangles and pixels a change) for a floor to follow.
report() {
    local label="$1" cpu="$2" changes="$3"
    # shellcheck disable=SC2086
    set -- $cpu $changes
    with_x="$(awk -v s="$1" -v p="$3" -v x="$4" 'BEGIN { printf "%.4f", 100 * (p + x) / s }')"
    local rate
    rate="$(awk -v s="$1" -v n="$5" -v c="$7" -v d="$8" 'BEGIN { printf "%.3f", (d > 0 ? n / s * c / d : 0) }')"
    stream="$(awk -v rate="$rate" -v c="$7" -v r="$9" -v px="${10}" \
        'BEGIN { if (c > 0) printf "%s %.3f %.1f", rate, r / c, px / c; else print "0 0 0" }')"
    awk -v n="$label" -v s="$1" -v w="$2" -v p="$3" -v x="$4" -v rate="$rate" \
        -v peak="${peak_of:-$(status_of "$pid" VmHWM) $(status_of "$pid" Threads)}" \
        'BEGIN { split(peak, q, " ");
                 printf "  %-36s %6.3f %% (with X %6.3f %%), %6.1f wake-ups/s, %6.1f changes/s, peak %5.1f MiB, %d threads\n",
                 n, 100 * p / s, 100 * (p + x) / s, w / s, rate, q[1] / 1024, q[2] }'
}

# measure LABEL SCREEN [SECONDS]: the running program on SCREEN.
measure() {
    shot "$1"
    local cpu changes
    cpu="$(cpu_span "$2" "${3:-$seconds}")"
    changes="$(change_span "$2" "${3:-$seconds}")"
    report "$1" "$cpu" "$changes"
}

# One pace-6 game against the computer from the menu, measured from its
# first picture to its "Game Over" with SPAN (cpu_span or change_span);
# back in the menu afterwards. A second argument names a screenshot.
pace6_game() {
    xdotool key Return
    shows difficulty
    xdotool key 6
    shows computer
    [ -z "${2:-}" ] || shot "$2"
    "$1" computer 600 "$results"
    # "Game Over" stays two seconds; then the results wait for a key.
    sleep 2.5
    xdotool key Return
    shows menu
}

# Pace-6 games until $seconds of game time, first for the changes, then
# for CPU, each game followed by its two floors for as long as it played,
# the game stopped meanwhile, so that the games and their floors see the
# machine alike: one making the same changes, and one making them on 100
# wake-ups a second, as the computer steps every hundredth at pace 6.
pace6_games() {
    local label="Brixel AI against the computer, 6" ours_pid="$pid" cpu="0 0 0 0 0" changes="0 0 0 0 0"
    local floor_cpu="0 0 0 0 0" stepping_cpu="0 0 0 0 0" games=0 one span
    floor_changes=""
    while awk -v t="$changes" -v s="$seconds" 'BEGIN { split(t, a, " "); exit !(a[1] < s) }'; do
        one="$(pace6_game change_span)"
        changes="$(add "$changes" "$one")"
    done
    while awk -v t="$cpu" -v s="$seconds" 'BEGIN { split(t, a, " "); exit !(a[1] < s) }'; do
        one="$(pace6_game cpu_span "$([ "$games" -eq 0 ] && echo "$label")")"
        cpu="$(add "$cpu" "$one")"
        games=$((games + 1))
        # The first game gives the stream the floors keep.
        [ "$games" -gt 1 ] || report "$label" "$cpu" "$changes" >/dev/null
        [ "$games" -gt 1 ] || floor_stream="$stream"
        span="${one%% *}"
        kill -STOP "$ours_pid"
        others="$ours_pid"
        floor_span "$span" 0
        floor_cpu="$(add "$floor_cpu" "$floor_result")"
        floor_span "$span" 100
        stepping_cpu="$(add "$stepping_cpu" "$floor_result")"
        others=""
        pid="$ours_pid" window_name="Brixel AI"
        kill -CONT "$ours_pid"
        sleep 1
    done
    report "$label" "$cpu" "$changes"
    echo "    ($games games, $(echo "$cpu" | cut -d' ' -f1) s of play)"
    local ours_with_x="$with_x" ours_rate="${stream%% *}"
    # shellcheck disable=SC2086
    set -- $floor_stream
    peak_of="$floor_peak"
    report "  its floor: $(printf '%.1f/s of %.0f px' "$1" "$3")" "$floor_cpu" "$floor_changes"
    ratio "$label" "$ours_with_x" "$ours_rate" "$with_x" "${stream%% *}"
    report "  its floor stepping 100/s" "$stepping_cpu" "$floor_changes"
    ratio "$label (floor stepping 100/s)" "$ours_with_x" "$ours_rate" "$with_x" "${stream%% *}"
    peak_of=""
    pid="$ours_pid" window_name="Brixel AI"
}

# floor_span SECONDS WAKES: the pace-6 floor started on $floor_stream (each
# wake-up drawing when WAKES is 0), its CPU for SECONDS in floor_result, and
# stopped. The changes the first one made are kept in floor_changes.
floor_span() {
    local ours_pid="$pid"
    # shellcheck disable=SC2086
    set -- "$1" "$2" $floor_stream
    start "Brixel AI floor" floor "$floor" "Brixel AI floor" "$width" "$height" "$3" "$4" "$5" "$width" "$2"
    others="$ours_pid $pid"
    floor_result="$(cpu_span floor "$1")"
    [ -n "$floor_changes" ] || floor_changes="$(change_span floor "$seconds")"
    floor_peak="$(status_of "$pid" VmHWM) $(status_of "$pid" Threads)"
    stop
    others="$ours_pid"
    pid="$ours_pid"
}

# A game alone from the menu, ended with q and a key pressed at once: the
# key waits through the two seconds of "Game Over", measured with SPAN.
game_over() {
    xdotool key Down Return
    shows alone
    xdotool key q z
    "$1" gameover 1.2
    sleep 1
    xdotool key Return
    shows menu
}

# floor LABEL WITH_X STREAM: x_floor making the changes of the case with
# those figures, in a window of our window's size, and the ratio of
# ours (percent with the X server) to it.
floor() {
    local label="$1" ours="$2"
    # shellcheck disable=SC2086
    set -- $3
    start "Brixel AI floor" floor "$floor" "Brixel AI floor" "$width" "$height" "$1" "$2" "$3"
    measure "  its floor: $(printf '%.1f/s of %.0f px' "$1" "$3")" floor
    stop
    ratio "$label" "$ours" "$1" "$with_x" "${stream%% *}"
}

# ratio LABEL OURS_WITH_X OURS_RATE FLOOR_WITH_X FLOOR_RATE: ours beside
# its floor, change for change (the two rates differ by what the game's
# demonstration happened to do meanwhile).
ratio() {
    awk -v n="$1" -v o="$2" -v or="$3" -v f="$4" -v fr="$5" \
        'BEGIN { printf "    %s: %.2fx its floor, change for change\n", n, (o / or) / (f / fr) }'
}

# The menu and its floor beside it, turn about in four rounds, each stopped
# while the other is measured, so that both see the machine alike.
menu_beside_its_floor() {
    local label="Brixel AI menu with its demo" ours_pid="$pid" changes cpu="0 0 0 0 0" floor_cpu="0 0 0 0 0"
    local floor_pid floor_changes one quarter
    quarter="$(awk -v s="$seconds" 'BEGIN { printf "%.3f", s / 4 }')"
    xdotool windowmove "$(xdotool search --name '^Brixel AI$' | head -1)" 0 0
    sleep 1
    shot "$label"
    changes="$(change_span menu "$seconds")"
    # A first span gives the rate the floor keeps.
    one="$(cpu_span menu "$quarter")"
    report "$label" "$one" "$changes" >/dev/null
    # shellcheck disable=SC2086
    set -- $stream
    others="$ours_pid"
    start "Brixel AI floor" floor "$floor" "Brixel AI floor" "$width" "$height" "$1" "$2" "$3" "$width"
    floor_pid="$pid"
    others="$ours_pid $floor_pid"
    floor_changes="$(change_span floor "$seconds")"
    for _ in 1 2 3 4; do
        kill -STOP "$floor_pid"
        kill -CONT "$ours_pid"
        pid="$ours_pid" window_name="Brixel AI"
        sleep 1
        one="$(cpu_span menu "$quarter")"
        cpu="$(add "$cpu" "$one")"
        kill -STOP "$ours_pid"
        kill -CONT "$floor_pid"
        pid="$floor_pid" window_name="Brixel AI floor"
        sleep 1
        one="$(cpu_span floor "$quarter")"
        floor_cpu="$(add "$floor_cpu" "$one")"
    done
    kill -CONT "$ours_pid"
    report "  its floor: $(printf '%.1f/s of %.0f px' "$1" "$3")" "$floor_cpu" "$floor_changes" >"$work/floor-line"
    local floor_with_x="$with_x" floor_rate="${stream%% *}"
    pid="$floor_pid"
    stop
    pid="$ours_pid" window_name="Brixel AI" others=""
    report "$label" "$cpu" "$changes"
    cat "$work/floor-line"
    ratio "$label" "$with_x" "${stream%% *}" "$floor_with_x" "$floor_rate"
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
printf '  %-36s %s\n' "Brixel AI, 1280 x 960" "$ours"
printf '  %-36s %s\n' "Brixel AI, 640 x 480 (--scale 1)" "$ours_1x"
[ -x "$ltris" ] && printf '  %-36s %s\n' "LTris, 640 x 480" "$theirs"

echo "CPU (of one core, also with the X server's), wake-ups, changes of the picture, memory, threads"
start "Brixel AI" menu "$game"
eval "$(xdotool getwindowgeometry --shell "$(xdotool search --name '^Brixel AI$' | head -1)")"
# shellcheck disable=SC2153 # set by the eval above
width="$WIDTH" height="$HEIGHT"
menu_beside_its_floor
# Entry 0 "Play Computer!": the difficulty screen, then the unlisted pace 6.
xdotool key Return
shows difficulty
sleep 1
measure "Brixel AI difficulty screen" difficulty
xdotool key 5
shows menu
pace6_games
over_cpu="$(game_over cpu_span)"
over_changes="$(game_over change_span)"
report "Brixel AI Game Over, a key waiting" "$over_cpu" "$over_changes"
stop
start "Brixel AI floor" floor "$floor" "Brixel AI floor" "$width" "$height" 100 0 0
steps="$(cpu_span floor "$seconds")"
report "100 wake-ups a second alone (x_floor)" "$steps" "1 0 0 0 0"
stop

if [ -x "$ltris" ]; then
    start "LTris" ltris-menu "$ltris"
    measure "LTris menu" ltris-menu
    stop
    ltris_home 0 0
    start "LTris" ltris-menu "$ltris"
    ltris_start_game ltris-demo
    measure "LTris demo, uncapped" ltris-demo
    stop
    ltris_home 4 1
    start "LTris" ltris-menu "$ltris"
    ltris_start_game ltris-vscpu
    measure "LTris Vs CPU, 50 frames a second" ltris-vscpu
    stop
fi
start "Brixel AI" busy "$build/bench/busy_poll"
shot "busy-polling baseline"
busy="$(cpu_span busy "$seconds")"
report "busy-polling baseline" "$busy" "1 0 0 0 0"
stop

# Keys, each pressed once the watched part of the window has been still
# for a while, timed to the first pixel they change there.
echo "key to pixel (60 presses each)"
start "Brixel AI" menu "$game"
eval "$(xdotool getwindowgeometry --shell "$(xdotool search --name '^Brixel AI$' | head -1)")"
# The menu's entries, in window pixels: the demonstration draws beside them.
line="$("$probe" latency "Brixel AI" menu 60 "0,$((150 * HEIGHT / 480)),$((300 * WIDTH / 640)),$((430 * HEIGHT / 480))" \
    150 key:Down key:Up)" || fail "timing the menu"
printf '  %-36s %s\n' "Brixel AI, Down/Up in the menu" "$line"
# A game alone, the whole window watched, between gravity's steps.
xdotool key Down Return
shows alone
line="$("$probe" latency "Brixel AI" alone 60 "0,0,$((WIDTH - 1)),$((HEIGHT - 1))" 200 key:Left key:Right)" ||
    fail "timing the game"
printf '  %-36s %s\n' "Brixel AI, Left/Right in a game alone" "$line"
stop
if [ -x "$ltris" ]; then
    ltris_home 0 0
    start "LTris" ltris-menu "$ltris"
    # Keys go to the window under the pointer; this corner holds no entry.
    xdotool mousemove 600 450
    sleep 1
    line="$("$probe" latency "LTris" ltris-menu 60 "0,0,639,479" 300 key:Down key:Up)" || fail "timing LTris"
    printf '  %-36s %s\n' "LTris, Down/Up in its menu" "$line"
    stop
fi
