#!/bin/bash
# Sound in the real window under Xvfb, recorded by SDL's disk audio driver:
# without --sound no sound device is opened and no audio thread runs while
# the computer clears rows; with it the menu's demonstration is silent,
# the rows the computer clears and the Game Over sound sample for sample
# as the shared speaker plays them; with no sound device the game plays on
# and says why in one line.
set -euo pipefail
build="$1"
fail() { echo "sound check: $*" >&2; exit 1; }
. "$(dirname "$0")/lib/x11.sh"
game="$(built_game "$build")"
scan="$build/tests/sound_scan"
work="$(mktemp -d)"
trap 'stop_x; rm -rf "$work"' EXIT
cd "$work"
start_xvfb
"$build/tests/menu_snapshot" "$work/open.png" "$work/down.png" || fail "headless snapshot failed"
demo="319,49 639,479"
rate=44100

audio_threads() { cat /proc/"$game_pid"/task/*/comm 2>/dev/null | grep -c '^SDLAudio' || true; }

# How often the recording holds the tune $1.
heard() { "$scan" "$work/on.raw" "$rate" | grep -Ec " $1\$" || true; }

# Waits up to $2 s for the recording to hold the tune $1, $3 times if given.
# A look reads the whole recording, which the sanitizer build's scanner
# takes a while over: the seconds are the clock's, not a count of looks.
heard_within() {
    local until=$((SECONDS + $2))
    while [ "$(heard "$1")" -lt "${3:-1}" ]; do
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 0.3
    done
}

# The rows the computer cleared in the game just recorded.
computer_lines() {
    local lines
    lines="$(sed -n '/^AI/{n;s/^Total Lines : //p}' "$work/Results.txt" 2>/dev/null | tail -1)"
    echo "${lines:-0}"
}

# A game against the computer at its fastest shown pace, which clears rows
# within seconds and plays on for minutes; q ends it, and leave
# the results and the program.
play_against_the_computer() {
    xdotool key Return
    sleep 0.3
    xdotool key 4
}
leave() {
    back_to_menu
    xdotool key q
    ends_within_2s "q"
    [ "$status" -eq 0 ] || fail "q ended the program with status $status"
}

# A game without --sound; its program ends after it.
play_without_sound() {
    open_window "$game" 2>"$work/off-err.txt"
    shows "$work/open.png" "$demo" || fail "without --sound the menu does not match"
    [ "$(audio_threads)" -eq 0 ] || fail "without --sound an audio thread runs in the menu"
    play_against_the_computer
    # Long enough for the computer to clear rows on a busy machine too.
    sleep 12
    [ "$(audio_threads)" -eq 0 ] || fail "without --sound an audio thread runs in a game"
    xdotool key q
    leave
    [ ! -e "$work/off.raw" ] || fail "without --sound the sound device was opened"
    [ ! -s "$work/off-err.txt" ] || fail "without --sound stderr has: $(cat "$work/off-err.txt")"
}

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/off.raw"
# A computer starved of the processor can lose before it clears a row, when
# nothing would have sounded: then another game, three in all at most.
for try in 1 2 3; do
    play_without_sound
    [ "$(computer_lines)" -gt 0 ] && break
    [ "$try" -lt 3 ] || fail "the computer cleared no rows without sound: nothing was checked"
done
rm "$work/Results.txt"

export SDL_DISKAUDIOFILE="$work/on.raw"
open_window "$game" --sound 2>"$work/on-err.txt"
shows "$work/open.png" "$demo" || fail "with --sound the menu does not match"
[ "$(audio_threads)" -eq 1 ] || fail "with --sound $(audio_threads) audio threads run, not one"
sleep 3
menu="$("$scan" "$work/on.raw" "$rate")"
samples="$(sed -n 's/^samples //p' <<<"$menu")"
[ "$samples" -gt $((rate * 2)) ] || fail "with --sound the menu recorded $samples samples in 3 s"
[ "$(sed -n 's/^nonzero //p' <<<"$menu")" -eq 0 ] || fail "the menu's demonstration made a sound: $menu"
# A computer starved of the processor on a busy machine can lose its game
# before it clears a row: after that game's Game Over, another game, three
# in all at most, each given 30 s.
games=1
play_against_the_computer
until=$((SECONDS + 30))
while [ "$(heard "rows[1-4]")" -eq 0 ]; do
    if [ "$(heard gameover)" -ge "$games" ] && [ "$games" -lt 3 ]; then
        games=$((games + 1))
        back_to_menu
        play_against_the_computer
        until=$((SECONDS + 30))
    fi
    [ "$SECONDS" -lt "$until" ] ||
        fail "no rows sounded in 30 s of the computer's play (game $games): $("$scan" "$work/on.raw" "$rate" | tail -5)"
    sleep 0.3
done
heard_within lock 1 || fail "no piece sounded its lock"
xdotool key q
heard_within gameover 5 "$games" || fail "Game Over did not sound"
leave
[ "$(computer_lines)" -gt 0 ] || fail "the computer cleared no rows, yet rows sounded"
grep -v '^CRITICAL: ' "$work/on-err.txt" >"$work/on-ours.txt" || true
[ ! -s "$work/on-ours.txt" ] || fail "with --sound stderr has: $(cat "$work/on-ours.txt")"

# No sound device: the game plays on silently, and says why once.
export SDL_AUDIODRIVER=no-such-driver
open_window "$game" --sound 2>"$work/none-err.txt"
shows "$work/open.png" "$demo" || fail "without a sound device the menu does not match"
xdotool key Down
shows "$work/down.png" "$demo" || fail "without a sound device Down did not move the highlight"
xdotool key q
ends_within_2s "q"
[ "$status" -eq 0 ] || fail "without a sound device q ended the program with status $status"
[ "$(wc -l <"$work/none-err.txt")" -eq 1 ] && grep -q '^brixel-ai: no sound: .' "$work/none-err.txt" ||
    fail "without a sound device stderr has: $(cat "$work/none-err.txt")"
echo "sound check: passed"
