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
# A log another program holds locked (flock from the shell) holds nothing
# up: "Game Over" and the results show with a note that the game waits, and
# the records go in whole once the lock is free; the window closed or
# SIGTERM meanwhile ends the program at once, with status 1 and a line that
# the records could not be written, and the log as it was.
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

# Waits up to 5 s for a message box (a window of that title lower than the
# game's can be), saves a screenshot and presses its OK button until the
# program has ended.
close_message_box() {
    local box="" shot=""
    for _ in $(seq 100); do
        box="$({ xwininfo -root -tree 2>/dev/null || true; } | awk '/"Brixel AI"/ && match($0, / [0-9]+x[0-9]+\+/) { split(substr($0, RSTART + 1), size, "x"); if (size[2] + 0 < 240) print $1 }')"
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
back_to_menu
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

# Pixels of the colour $2 (RRGGBB) in the box $3 (WxH+X+Y) of the window's
# screenshot $1 scaled back to 640 x 480.
pixels_of() {
    convert "$1" -sample 640x480\! -crop "$3" +repage txt:- | grep -ci "#$2" || true
}

# The locked log's note: yellow letters along the bottom of the picture.
note_shows() { [ "$(pixels_of "$1" FFFF55 640x20+0+460)" -gt 100 ]; }
note_box="0,460 639,479"

mkdir "$work/snapshot"
(cd "$work/snapshot" && "$build/tests/results_snapshot" "$work/solo-results.png" alone 0 0 1 0)

# Held for longer than a program with no face would wait, then let go.
mkdir "$work/locked"
cd "$work/locked"
printf '%s' "$old_log" >Results.txt
exec 9>>Results.txt
flock 9
open_window "$game" 2>"$work/locked.err" 9>&-
play_solo_and_quit
sleep 0.7
import -window "$window" "$shots/locked-game-over.png"
note_shows "$shots/locked-game-over.png" || fail "a locked log: no note during Game Over"
white="$(pixels_of "$shots/locked-game-over.png" FFFFFF 640x460+0+0)"
[ "$white" -gt 0 ] && [ "$(pixels_of "$shots/locked-game-over.png" FFFFFF 90x14+272+236)" = "$white" ] ||
    fail "a locked log: Game Over does not show"
sleep 2.5
shows "$work/solo-results.png" "$note_box" || fail "a locked log: the results do not show"
import -window "$window" "$shots/locked-results.png"
note_shows "$shots/locked-results.png" || fail "a locked log: no note with the results"
sleep 3
kill -0 "$game_pid" 2>/dev/null || fail "a locked log: the program ended while it was locked"
log_is "a locked log, still held" "$old_log" "$work/locked"
exec 9>&-
for _ in $(seq 100); do
    [ "$(cat Results.txt)" = "$(printf '%s' "$old_log$solo_record")" ] && break
    sleep 0.02
done
log_is "a locked log, let go" "$old_log$solo_record" "$work/locked"
shows "$work/solo-results.png" || fail "a locked log: the note stays once the records are in"
xdotool key Return
sleep 0.3
xdotool key q
ends_within_2s "q after the lock was let go"
[ "$status" -eq 0 ] || fail "a locked log, let go: status $status"
[ ! -s "$work/locked.err" ] || fail "a locked log, let go: stderr was: $(cat "$work/locked.err")"

# Ended while locked: SIGTERM during Game Over, the close button with the
# results shown (which a message box then explains, from the desktop).
for how in TERM close; do
    mkdir "$work/locked-$how"
    cd "$work/locked-$how"
    printf '%s' "$old_log" >Results.txt
    exec 9>>Results.txt
    flock 9
    open_window "$game" 2>"$work/locked-$how.err" 9>&-
    play_solo_and_quit
    if [ "$how" = TERM ]; then
        sleep 0.7
        kill -TERM "$game_pid"
    else
        sleep 3
        "$build/tests/close_window" "$window"
        close_message_box "closed with the log locked" locked-close
    fi
    ends_within_2s "$how with the log locked"
    [ "$status" -eq 1 ] || fail "$how with the log locked: status $status, not 1"
    [ "$(cat "$work/locked-$how.err")" = \
        "$work/locked-$how/Results.txt: Locked by another program; the game's records could not be written" ] ||
        fail "$how with the log locked: stderr was: $(cat "$work/locked-$how.err")"
    log_is "$how with the log locked" "$old_log" "$work/locked-$how"
    exec 9>&-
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
    back_to_menu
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
