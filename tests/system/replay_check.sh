#!/bin/bash
# Replays with the real program under Xvfb: a game against the computer
# played by keys leaves its replay in $XDG_DATA_HOME/brixel-ai/replays;
# --replay plays it again in the window at its own speed, Space pausing it
# with the pause's note and q leaving at once, and its results screen equals
# the game's pixel for pixel while Results.txt keeps its bytes. A file cut
# short, of another version or no replay at all is refused with one line on
# standard error and status 1, with no window and nothing written.
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
fail() { echo "replay check: $*" >&2; exit 1; }
. "$(dirname "$0")/lib/x11.sh"
game="$(built_game "$build")"
trap 'stop_x; cd /; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
replays="$XDG_DATA_HOME/brixel-ai/replays"
mkdir "$work/run"
cd "$work/run"

start_xvfb

# Waits up to $2 seconds for the window, scaled back to 640 x 480, to equal
# the PNG $1.
shows_within() {
    local diff=""
    for _ in $(seq $(($2 * 5))); do
        import -window "$window" "$work/shot.png" 2>/dev/null || true
        convert "$work/shot.png" -sample 640x480\! "$work/shot-small.png" 2>/dev/null || true
        diff="$(compare -metric AE "$work/shot-small.png" "$1" null: 2>&1 || true)"
        [ "$diff" = "0" ] && return 0
        sleep 0.2
    done
    echo "the window differs from $(basename "$1") in $diff pixels" >&2
    return 1
}

# The game against the computer at its fastest listed pace, played for a
# few seconds by keys (an arrow key is two bytes, some keys come at once),
# then q; its results screen once "Game Over" is over.
open_window "$game" --scale 1
xdotool key Return
sleep 0.3
xdotool key 4
sleep 0.4
for keys in "Left" "x" "Left Left" "space" "Right" "x x" "Down Down Down" "space" "Up" "Right Right Right" "space" \
    "Left" "Down" "x" "space"; do
    # shellcheck disable=SC2086
    xdotool key --delay 30 $keys
    sleep 0.3
done
xdotool key q
sleep 3
import -window "$window" "$work/game.png"
convert "$work/game.png" -sample 640x480\! "$work/game-results.png"
xdotool key Return
sleep 0.3
xdotool key q
ends_within_2s "q in the menu"
cp Results.txt "$work/log"
grep -q '^AI Level : 5 ms$' Results.txt || fail "the game logged: $(cat Results.txt)"
mapfile -t kept < <(ls "$replays")
[ "${#kept[@]}" -eq 1 ] || fail "the game kept ${#kept[@]} replays: ${kept[*]}"
case "${kept[0]}" in
    [0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9][0-9][0-9]-computer.replay) ;;
    *) fail "the replay is named ${kept[0]}" ;;
esac
replay="$replays/${kept[0]}"
[ "$(sed -n 1p "$replay")" = "brixel-ai replay 1" ] && sed -n 2p "$replay" | grep -Eq '^game computer 5 -?[0-9]+ [0-3] -?[0-9]+$' ||
    fail "the replay begins: $(head -3 "$replay")"
[ "$(grep -c '^k ' "$replay")" -ge 20 ] || fail "the replay holds $(grep -c '^k ' "$replay") key bytes"

# Played again: the same results screen, nothing logged or kept, and a key
# after the results ends it with status 0.
open_window "$game" --scale 1 --replay "$replay"
shows_within "$work/game-results.png" 30 || fail "the replay's results screen is not the game's"
xdotool key Return
ends_within_2s "a key after the replay's results"
[ "$status" -eq 0 ] || fail "the replay ended with status $status"
cmp -s Results.txt "$work/log" || fail "the replay changed Results.txt: $(tail -8 Results.txt)"
[ "$(ls "$replays")" = "${kept[0]}" ] || fail "the replay kept a replay: $(ls "$replays")"

# Space holds it with the pause's note and the picture still; a key goes on,
# and the results are the game's all the same.
open_window "$game" --scale 1 --replay "$replay"
sleep 1.5
xdotool key space
sleep 0.3
[ "$(xdotool getwindowname "$window")" = "Brixel AI (paused)" ] || fail "Space did not pause the replay"
import -window "$window" "$work/paused1.png"
sleep 1
import -window "$window" "$work/paused2.png"
[ "$(compare -metric AE "$work/paused1.png" "$work/paused2.png" null: 2>&1 || true)" = "0" ] ||
    fail "the replay moved while paused"
xdotool key x
sleep 0.3
[ "$(xdotool getwindowname "$window")" = "Brixel AI" ] || fail "a key did not end the replay's pause"
shows_within "$work/game-results.png" 30 || fail "after a pause the replay's results screen is not the game's"
xdotool key Return
ends_within_2s "a key after the paused replay's results"

# q leaves at once, mid-game.
open_window "$game" --scale 1 --replay "$replay"
sleep 1
xdotool key q
ends_within_2s "q in a replay"
[ "$status" -eq 0 ] || fail "q left the replay with status $status"
cmp -s Results.txt "$work/log" || fail "leaving the replay changed Results.txt"

# Refused files: one line, status 1, no window, nothing written.
head -c $(($(wc -c <"$replay") / 2)) "$replay" >"$work/cut.replay"
sed '1s/ 1$/ 3/' "$replay" >"$work/other.replay"
cp Results.txt "$work/not.replay"
truncate -s 17M "$work/large.replay"
for bad in "cut:truncated" "other:made by another version of the game (replay format 3; this one plays formats 1 and 2)" \
    "not:not a replay" "large:too large" "missing:No such file or directory"; do
    name="${bad%%:*}"
    set +e
    timeout 10 "$game" --replay "$work/$name.replay" >"$work/out.txt" 2>"$work/err.txt"
    status=$?
    set -e
    [ "$status" -eq 1 ] || fail "$name: status $status, not 1"
    [ ! -s "$work/out.txt" ] || fail "$name: stdout has: $(cat "$work/out.txt")"
    [ "$(wc -l <"$work/err.txt")" -eq 1 ] || fail "$name: stderr has: $(cat "$work/err.txt")"
    grep -q "^brixel-ai: $work/$name.replay: ${bad#*:}" "$work/err.txt" || fail "$name: stderr has: $(cat "$work/err.txt")"
done
xdotool search --name '^Brixel AI' >/dev/null 2>&1 && fail "a refused replay opened a window"
cmp -s Results.txt "$work/log" || fail "a refused replay changed Results.txt"
[ "$(ls "$replays")" = "${kept[0]}" ] || fail "a refused replay kept a replay: $(ls "$replays")"
[ "$(ls "$work/run")" = "Results.txt" ] || fail "the replays left files: $(ls "$work/run")"
echo "replay check: ok"
