#!/bin/bash
# The results log as a hostile user and a hostile disk treat it, with the
# real program under Xvfb: a log on a full device, a pipe nobody reads, a
# file-size limit with room for one record of a game's two, and (as root) a
# small filesystem with 30 bytes left. Each time the program ends with
# status 1 and one line naming the log's full path and the reason, in a
# message box as well when standard error is not a terminal, and the log
# keeps its exact bytes; once there is room again the next record follows
# whole. A game is recorded once "Game Over" shows, whatever ends the
# program then, and two copies ending games together keep each game whole.
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
# The games it plays keep their replays here, not in the user's home.
export XDG_DATA_HOME="$work/data"
shots="${BRIXEL_SHOTS:-$work}"
mounted=""
fail() { echo "results check: $*" >&2; exit 1; }
. "$(dirname "$0")/lib/x11.sh"
game="$(built_game "$build")"
first_xvfb=""
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    stop_x
    cd /
    if [ -n "$first_xvfb" ]; then kill "$first_xvfb" 2>/dev/null || true; fi
    if [ -n "$mounted" ]; then umount "$mounted" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

solo_record=$'\nPlayer\nTotal Lines : 0\nFinal Score : 0\nFinal Level : 1\nPieces Placed : 0\n'
old_log=$'\nPlayer 2 - Winner!\nTotal Lines : 3\nFinal Score : 300\nFinal Level : 1\nPieces Placed : 19\n'

# A solo game ended at once with q, from the menu to its results.
play_solo_and_quit() {
    xdotool key Down Return
    sleep 0.3
    xdotool key q
}

# A game against the computer at the first pace, ended at once with q.
play_computer_and_quit() {
    xdotool key Return
    sleep 0.3
    xdotool key 1
    sleep 0.3
    xdotool key q
}

# Waits up to 5 s for a message box (a window of that title smaller than
# the game's), saves a screenshot and presses its OK button until the
# program has ended.
close_message_box() {
    local box="" shot=""
    for _ in $(seq 100); do
        box="$(xwininfo -root -tree | awk '/"Brixel AI"/ && match($0, / [0-9]+x[0-9]+\+/) { split(substr($0, RSTART + 1), size, "x"); if (size[1] + 0 < 640) print $1 }')"
        if [ -n "$box" ]; then
            [ -n "$shot" ] || { sleep 0.2; import -window root "$shots/$2.png"; shot=1; }
            xdotool key --window "$box" Return 2>/dev/null || true
        fi
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$shot" ] || fail "$1: no message box appeared"
}

# Asserts that the log holds exactly $2 ($1 says when).
log_is() {
    printf '%s' "$2" >"$work/want.log"
    cmp -s "$work/want.log" "$3/Results.txt" || fail "$1: the log changed: $(od -c "$3/Results.txt" | tail -3)"
}

start_xvfb

# A log that is a link to a full device, from the desktop (no terminal):
# the line on standard error and in a message box.
mkdir "$work/full"
cd "$work/full"
ln -s /dev/full Results.txt
open_window "$game" 2>"$work/full.err" >"$work/full.out"
play_solo_and_quit
close_message_box "a full device" full-device
ends_within_2s "closing the message box"
[ "$status" -eq 1 ] || fail "a full device: status $status, not 1"
[ "$(cat "$work/full.err")" = "$work/full/Results.txt: No space left on device" ] ||
    fail "a full device: stderr was: $(cat "$work/full.err")"
[ ! -s "$work/full.out" ] || fail "a full device: stdout was: $(cat "$work/full.out")"

# A pipe nobody reads: refused at once, as any write that fails.
mkdir "$work/fifo"
cd "$work/fifo"
mkfifo Results.txt
open_window "$game" 2>"$work/fifo.err"
play_solo_and_quit
close_message_box "a pipe" pipe
ends_within_2s "closing the message box"
[ "$status" -eq 1 ] || fail "a pipe: status $status, not 1"
[ "$(cat "$work/fifo.err")" = "$work/fifo/Results.txt: Is a pipe" ] || fail "a pipe: stderr was: $(cat "$work/fifo.err")"
[ -p Results.txt ] || fail "a pipe: the pipe is gone"

# /dev/null is still a way to keep no records.
mkdir "$work/null"
cd "$work/null"
ln -s /dev/null Results.txt
open_window "$game" 2>"$work/null.err"
play_solo_and_quit
sleep 2.5
xdotool key Return
sleep 0.3
xdotool key q
ends_within_2s "q with /dev/null as the log"
[ "$status" -eq 0 ] || fail "/dev/null: status $status, not 0"
[ ! -s "$work/null.err" ] || fail "/dev/null: stderr was: $(cat "$work/null.err")"

# A file-size limit that leaves room for the human's record but not the
# computer's, from a terminal: no message box, no signal, neither record of
# the game kept.
mkdir "$work/limit"
cd "$work/limit"
printf '%s' "$old_log" >Results.txt
human=$'\nPlayer 1 - Tie!\nTotal Lines : 0\nFinal Score : 0\nFinal Level : 1\nPieces Placed : 0\n'
limit=$((${#old_log} + ${#human} + 40))
open_window script -qec "prlimit --fsize=$limit '$game'" /dev/null >"$work/limit.tty"
play_computer_and_quit
for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.05; done
ends_within_2s "a file-size limit"
[ "$status" -eq 1 ] || fail "a file-size limit: status $status, not 1"
[ "$(tr -d '\r' <"$work/limit.tty")" = "$work/limit/Results.txt: File too large" ] ||
    fail "a file-size limit: the terminal showed: $(cat "$work/limit.tty")"
log_is "a file-size limit" "$old_log" "$work/limit"

# The window closed, SIGTERM and SIGINT during "Game Over": the game is
# finished, its records are there, and the program ends as it always does
# on each (status 0 for the close button, the signal's own otherwise).
for how in close TERM INT; do
    mkdir "$work/end-$how"
    cd "$work/end-$how"
    printf '%s' "$old_log" >Results.txt
    open_window "$game"
    if [ "$how" = close ]; then
        play_computer_and_quit
    else
        play_solo_and_quit
    fi
    sleep 0.5
    case "$how" in
        close) "$build/tests/close_window" "$window" ;;
        *) kill -"$how" "$game_pid" ;;
    esac
    ends_within_2s "$how during Game Over"
    if [ "$how" = close ]; then
        [ "$status" -eq 0 ] || fail "closed during Game Over: status $status"
        log="$(cat Results.txt; echo .)"
        log="${log%.}"
        [ "${log#"$old_log$human"$'\n'AI - }" != "$log" ] && [ "${log%$'\n'AI Level : 30 ms$'\n'}" != "$log" ] ||
            fail "closed during Game Over: the log is: $(od -c Results.txt | tail -5)"
    else
        [ "$status" -ne 0 ] || fail "SIG$how during Game Over: status 0"
        log_is "SIG$how during Game Over" "$old_log$solo_record" "$work/end-$how"
    fi
done

# Two copies in one folder end their games together, round after round:
# every game's two records stay side by side. Each copy has a display of its
# own, so that neither loses the focus (which would pause it) and the keys
# that end their games go out at the same moment.
mkdir "$work/two"
cd "$work/two"
displays=("$DISPLAY")
first_xvfb="$xvfb_pid"
start_xvfb
displays+=("$DISPLAY")
for d in "${displays[@]}"; do
    export DISPLAY="$d"
    open_window "$game"
    pids+=("$game_pid")
done
both() {
    local senders=()
    for d in "${displays[@]}"; do
        DISPLAY="$d" xdotool key "$@" &
        senders+=("$!")
    done
    wait "${senders[@]}"
}
rounds=5
for _ in $(seq "$rounds"); do
    both Return
    sleep 0.3
    both 1
    sleep 0.3
    both q
    sleep 2.5
    both Return
    sleep 0.3
done
both q
for pid in "${pids[@]}"; do
    game_pid="$pid"
    ends_within_2s "q in a copy"
done
pids=()
kill "$first_xvfb" 2>/dev/null || true
wait "$first_xvfb" 2>/dev/null || true
first_xvfb=""
names="$(awk 'previous == "" && NR > 1 { sub(/ - .*/, ""); printf "%s,", $0 } { previous = $0 }' Results.txt)"
want="$(for _ in $(seq $((2 * rounds))); do printf 'Player 1,AI,'; done)"
[ "$names" = "$want" ] || fail "two copies: the records came as $names"

# A small filesystem with 30 bytes left in the log's last block: the record
# that does not fit is not cut; after space is freed the next one follows.
if [ "$(id -u)" -eq 0 ] && mkdir "$work/small" && mount -t tmpfs -o size=4k tmpfs "$work/small" 2>/dev/null; then
    mounted="$work/small"
    cd "$work/small"
    filler="$(printf '%4066s' '' | tr ' ' 'x')"
    printf '%s' "$filler" >Results.txt
    open_window "$game" 2>"$work/small.err"
    play_solo_and_quit
    close_message_box "a full filesystem" full-filesystem
    ends_within_2s "closing the message box"
    [ "$status" -eq 1 ] || fail "a full filesystem: status $status, not 1"
    [ "$(cat "$work/small.err")" = "$work/small/Results.txt: No space left on device" ] ||
        fail "a full filesystem: stderr was: $(cat "$work/small.err")"
    log_is "a full filesystem" "$filler" "$work/small"

    mount -o remount,size=64k "$work/small"
    open_window "$game" 2>"$work/small.err"
    play_solo_and_quit
    sleep 2.5
    xdotool key Return
    sleep 0.3
    xdotool key q
    ends_within_2s "q after space was freed"
    [ "$status" -eq 0 ] || fail "after space was freed: status $status"
    log_is "after space was freed" "$filler$solo_record" "$work/small"
    cd "$work"
    umount "$work/small"
    mounted=""
else
    echo "results check: not root or no tmpfs; the small filesystem is left out"
fi
echo "results check: ok"
