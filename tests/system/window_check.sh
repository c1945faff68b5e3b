#!/bin/bash
# The real program as a user starts it (as ./play.sh does: the build tree's
# binary, from a folder without its pages): without a display it says why
# and ends with status 1, also with SDL_VIDEODRIVER set but empty; in a
# window under Xvfb its menu equals the headless frame buffer pixel for
# pixel, Down moves the highlight, the key guide and the credits come from
# the build tree's data folder, the options work, a scale too large for the
# desktop gives way, Pause halts it with a note over the picture (in
# fullscreen too), Caps Lock shows a note, floods of fullscreen toggles
# leave it as it was and never keep a key or SIGTERM from it, two held keys
# both repeat, a key pressed as another is let go is answered at once, two
# pads play and pause, and q, closing the window, SIGINT and SIGTERM each end
# it at once.
set -euo pipefail
build="$1"
fail() { echo "window check: $*" >&2; exit 1; }
. "$(dirname "$0")/lib/x11.sh"
game="$(built_game "$build")"
snapshot="$build/tests/menu_snapshot"
work="$(mktemp -d)"
# The games it plays keep their replays here, not in the user's home.
export XDG_DATA_HOME="$work/data"
xev_pid=""
trap '[ -z "$xev_pid" ] || kill "$xev_pid"; stop_x; rm -rf "$work"' EXIT

cd "$work"
export XDG_CONFIG_HOME="$work/config"
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR)
# SDL_VIDEODRIVER set but empty (as "SDL_VIDEODRIVER= brixel-ai") is unset.
for driver in unset empty; do
    how=(-u SDL_VIDEODRIVER)
    [ "$driver" = empty ] && how=(SDL_VIDEODRIVER=)
    set +e
    out="$("${nodisplay[@]}" "${how[@]}" timeout 10 "$game" </dev/null 2>"$work/err.txt")"
    status=$?
    set -e
    [ "$status" -eq 1 ] || fail "without a display ($driver SDL_VIDEODRIVER) the status was $status, not 1"
    case "$out" in
        "Graphics error: "*$'\n'"Press any key to halt:") ;;
        *) fail "without a display ($driver SDL_VIDEODRIVER) it printed: $out" ;;
    esac
    [ ! -s "$work/err.txt" ] || fail "without a display ($driver SDL_VIDEODRIVER) stderr has: $(cat "$work/err.txt")"
done

# Options are read before any window opens.
"${nodisplay[@]}" "$game" --help >"$work/help.txt" 2>"$work/err.txt" || fail "--help did not exit 0"
head -1 "$work/help.txt" | grep -qx 'Usage: brixel-ai \[OPTION\]\.\.\.' || fail "--help printed: $(cat "$work/help.txt")"
[ ! -s "$work/err.txt" ] || fail "--help wrote to stderr"
[ "$("${nodisplay[@]}" "$game" --version)" = "brixel-ai $(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")" ] ||
    fail "--version printed another version"
for bad in "--bogus" "--scale 0" "--scale" "extra"; do
    set +e
    # shellcheck disable=SC2086
    "${nodisplay[@]}" "$game" $bad >"$work/out.txt" 2>"$work/err.txt"
    status=$?
    set -e
    [ "$status" -eq 2 ] || fail "'$bad' exited with $status, not 2"
    [ ! -s "$work/out.txt" ] || fail "'$bad' wrote to stdout"
    [ "$(wc -l <"$work/err.txt")" -eq 2 ] && [ "$(tail -1 "$work/err.txt")" = "Try 'brixel-ai --help' for more information." ] ||
        fail "'$bad' printed: $(cat "$work/err.txt")"
done

start_xvfb
"$snapshot" "$work/open.png" "$work/down.png" || fail "headless snapshot failed"

# Waits for the window's title to become $1, for up to 10 s (else the
# program hangs).
title_becomes() {
    for _ in $(seq 1000); do
        [ "$(xdotool getwindowname "$window")" = "$1" ] && return 0
        sleep 0.01
    done
    return 1
}

# Records the window's changes of place and size as the X server reports
# them, from watch_changes until changes_seen, which sets changes to their
# number.
watch_changes() {
    xev -id "$window" -event structure >"$work/xev.txt" 2>/dev/null &
    xev_pid=$!
    sleep 0.3
}
changes_seen() {
    kill "$xev_pid"
    wait "$xev_pid" 2>/dev/null || true
    xev_pid=""
    changes="$(grep -c ConfigureNotify "$work/xev.txt" || true)"
}

# Sets box to the bounds ("WxH+X+Y", window pixels) of every pixel where
# the window differs from the PNG $1 at the window's size, or to "none",
# and BOX_W, BOX_H, BOX_X and BOX_Y to its parts.
note_box() {
    import -window "$window" "$work/shot.png"
    convert "$1" -sample "${WIDTH}x${HEIGHT}!" "$work/want-big.png"
    box=none
    BOX_W=0 BOX_H=0 BOX_X=0 BOX_Y=-1
    [ "$(compare -metric AE "$work/shot.png" "$work/want-big.png" null: 2>&1 || true)" = "0" ] && return 0
    box="$(convert "$work/shot.png" "$work/want-big.png" -compose difference -composite -threshold 0 -format '%@' info:)"
    IFS='x+' read -r BOX_W BOX_H BOX_X BOX_Y <<<"$box"
}

# The demonstration plays in the right half in its own time: the one part of
# the menu that cannot match a second run.
demo="319,49 639,479"

open_window "$game"
[ $((WIDTH % 640)) -eq 0 ] && [ $((WIDTH * 3)) -eq $((HEIGHT * 4)) ] ||
    fail "window is ${WIDTH}x${HEIGHT}, not a whole multiple of 640 x 480"
shows "$work/open.png" "$demo" || fail "the menu does not match"
xdotool key Down
shows "$work/down.png" "$demo" || fail "Down did not move the highlight"
xdotool key q
ends_within_2s "q"
[ "$status" -eq 0 ] || fail "q ended the program with status $status"

for page in keys about; do
    "$build/render_page" "$build/share/brixel-ai/$page.txt" "$work/$page.png" || fail "headless rendering failed"
done
# The notes over a still page: the window differs from the page only where
# a note lies, and is the page again once the notes go.
open_window "$game"
xdotool key Down Down Down Return
shows "$work/keys.png" || fail "the key guide did not show"
xdotool key Caps_Lock
sleep 0.3
note_box "$work/keys.png"
[ "$box" != none ] && [ "$BOX_Y" -ge 0 ] && [ $((BOX_Y + BOX_H)) -le $((HEIGHT / 24)) ] ||
    fail "Caps Lock showed no note along the top of the picture (differences: $box)"
caps_y="$BOX_Y"
xdotool key Pause
sleep 0.3
[ "$(xdotool getwindowname "$window")" = "Brixel AI (paused)" ] || fail "Pause did not show in the title"
note_box "$work/keys.png"
[ "$BOX_Y" -eq "$caps_y" ] && [ $((BOX_Y + BOX_H)) -gt $((HEIGHT / 2)) ] &&
    [ $((BOX_Y + BOX_H)) -lt $((HEIGHT * 3 / 5)) ] || fail "the pause showed no note in the middle (differences: $box)"
xdotool key Caps_Lock
sleep 0.3
[ "$(xdotool getwindowname "$window")" = "Brixel AI (paused)" ] || fail "Caps Lock ended the pause"
note_box "$work/keys.png"
[ "$BOX_Y" -gt $((HEIGHT / 3)) ] || fail "the Caps Lock note stayed after Caps Lock went off (differences: $box)"
convert "$work/shot.png" -crop "$box" +repage "$work/paused-note.png"
paused_note="$box"
xdotool key space
sleep 0.3
[ "$(xdotool getwindowname "$window")" = "Brixel AI" ] || fail "the title still says paused"
shows "$work/keys.png" || fail "the page is not whole again after the notes went"
xdotool key Return
sleep 0.3
xdotool key Down Down Down Down Return
shows "$work/about.png" || fail "the credits did not show"
xdotool key Return
sleep 0.3
xdotool key q
ends_within_2s "q"

open_window "$game"
"$build/tests/close_window" "$window"
ends_within_2s "closing the window"
[ "$status" -eq 0 ] || fail "closing the window ended the program with status $status"

open_window "$game" --scale 1
[ "${WIDTH}x${HEIGHT}" = "640x480" ] || fail "--scale 1 opened ${WIDTH}x${HEIGHT}"

# Floods of fullscreen toggles while paused, an even number, then a key
# that ends the pause. 100 F11 and 100 Alt+Enter queued all at once (the
# program stopped meanwhile): only the last state matters, and the window
# never changes. 200 F11 as fast as xdotool types: each toggle done waits
# inside SDL, and the window still ends as it was. (Alt+Enter that fast can
# lose its Alt: as the window moves under the pointer, SDL reads the keyboard
# as it is by then, ahead of the keys still queued; no hand is that fast.)
before="$(xdotool getwindowgeometry "$window")"
toggles=()
for _ in $(seq 100); do toggles+=(F11); done
for _ in $(seq 100); do toggles+=(alt+Return); done
xdotool key Pause
title_becomes "Brixel AI (paused)" || fail "Pause did not show in the title"
watch_changes
kill -STOP "$game_pid"
xdotool key --delay 5 "${toggles[@]}" space
kill -CONT "$game_pid"
title_becomes "Brixel AI" || fail "the key after 200 queued toggles did not end the pause"
changes_seen
[ "$changes" -eq 0 ] || fail "200 queued toggles changed the window $changes times"
xdotool key Pause
title_becomes "Brixel AI (paused)" || fail "Pause did not show in the title"
toggles=()
for _ in $(seq 200); do toggles+=(F11); done
xdotool key --delay 5 "${toggles[@]}" space
title_becomes "Brixel AI" || fail "the key after 200 fast toggles did not end the pause"
sleep 0.3
[ "$(xdotool getwindowgeometry "$window")" = "$before" ] || fail "200 toggles changed the window: $(xdotool getwindowgeometry "$window")"

# Pause halts everything, even the demonstration, until a key, which the
# game never sees (q would end it).
xdotool key Pause
sleep 0.3
[ "$(xdotool getwindowname "$window")" = "Brixel AI (paused)" ] || fail "Pause did not show in the title"
import -window "$window" "$work/paused1.png"
sleep 1.2
import -window "$window" "$work/paused2.png"
[ "$(compare -metric AE "$work/paused1.png" "$work/paused2.png" null: 2>&1 || true)" = "0" ] ||
    fail "the picture moved while paused"
xdotool key q
sleep 0.5
kill -0 "$game_pid" 2>/dev/null || fail "the key that ended the pause reached the game"
[ "$(xdotool getwindowname "$window")" = "Brixel AI" ] || fail "the title still says paused"

# Two players each hold a key: both pieces go all the way to the left wall.
lit() { convert "$work/shot.png" -crop "$1" -format '%[fx:maxima]' info:; }
xdotool key Down Down Return
sleep 0.5
import -window "$window" "$work/shot.png"
[ "$(lit 15x100+21+50)" = "0" ] && [ "$(lit 15x100+331+50)" = "0" ] || fail "a piece began at a wall"
xdotool keydown a
sleep 0.1
xdotool keydown Left
sleep 1.5
xdotool keyup Left keyup a
import -window "$window" "$work/shot.png"
[ "$(lit 15x100+21+50)" != "0" ] || fail "the left player's held key stopped repeating"
[ "$(lit 15x100+331+50)" != "0" ] || fail "the right player's held key did not repeat"
xdotool key q
sleep 2.5
xdotool key Return
sleep 0.3
xdotool key q
ends_within_2s "q"

# Hold an arrow 300 ms, let go and press the other at once (0 to 0.4 ms
# later), 100 times over in the solo game: the piece moves back within
# 100 ms every time. A press that comes while the program asks the X server
# something (Caps Lock after every key) is read off the connection then, and
# a wait on the connection alone would sleep on it until the next step.
open_window "$game"
xdotool key Down Return
sleep 0.5
"$build/tests/key_probe" "$window" 100 300 100 180,50,371,449 >"$work/probe.txt" ||
    fail "a key pressed as another was let go was answered late: $(cat "$work/probe.txt")"
kill -TERM "$game_pid"
ends_within_2s "SIGTERM after the key probe"

open_window "$game" --fullscreen
screen="$(xdpyinfo | awk '/dimensions:/ {print $2}')"
[ "${WIDTH}x${HEIGHT}" = "$screen" ] || fail "--fullscreen opened ${WIDTH}x${HEIGHT} on a $screen screen"
# The same pause note in fullscreen, in the middle of the picture (a whole
# multiple of 640 x 480 centred on black, as in the 1280 x 960 window).
xdotool key Down Down Down Return
sleep 0.3
xdotool key Pause
sleep 0.3
[ "$(xdotool getwindowname "$window")" = "Brixel AI (paused)" ] || fail "Pause in fullscreen did not show in the title"
import -window "$window" "$work/shot.png"
IFS='x+' read -r w h x y <<<"$paused_note"
convert "$work/shot.png" -crop "${w}x${h}+${x}+$((y + (HEIGHT - 960) / 2))" +repage "$work/full-note.png"
[ "$(compare -metric AE "$work/full-note.png" "$work/paused-note.png" null: 2>&1 || true)" = "0" ] ||
    fail "the pause note in fullscreen is not the window's"
xdotool key space
sleep 0.3
xdotool key Return
sleep 0.3
xdotool key q
ends_within_2s "q"

# A scale larger than the desktop (1280 x 1024) gives way to the largest
# that fits, said in one line; SDL_VIDEODRIVER set but empty is unset.
open_window env SDL_VIDEODRIVER= "$game" --scale 3 2>"$work/err.txt"
[ "${WIDTH}x${HEIGHT}" = "1280x960" ] || fail "--scale 3 on a 1280 x 1024 desktop opened ${WIDTH}x${HEIGHT}"
[ "$(cat "$work/err.txt")" = "brixel-ai: scale 3 is larger than the desktop's 1280 x 1024; opening at scale 2" ] ||
    fail "--scale 3 on a 1280 x 1024 desktop said: $(cat "$work/err.txt")"
# In a game too, 100 queued F11 leave the window as it was, and 100 typed
# fast never keep SIGTERM from ending it.
xdotool key Down Return
sleep 0.3
toggles=()
for _ in $(seq 100); do toggles+=(F11); done
watch_changes
kill -STOP "$game_pid"
xdotool key --delay 5 "${toggles[@]}" Pause
kill -CONT "$game_pid"
title_becomes "Brixel AI (paused)" || fail "Pause after 100 queued F11 did not show in the title"
changes_seen
[ "$changes" -eq 0 ] || fail "100 queued F11 in a game changed the window $changes times"
xdotool key space
title_becomes "Brixel AI" || fail "the pause did not end"
xdotool key --delay 5 "${toggles[@]}"
kill -TERM "$game_pid"
ends_within_2s "SIGTERM after 100 fast F11"

# Two game pads (SDL's virtual joysticks in pad_session): the first chooses
# the two-player game from the menu, the second is plugged in meanwhile, and
# a held d-pad and a held stick take both pieces to the left wall.
rm -f "$work/pads-held"
open_window "$build/tests/pad_session" "$work/pads-held"
for _ in $(seq 100); do [ -e "$work/pads-held" ] && break; sleep 0.1; done
[ -e "$work/pads-held" ] || fail "the pads' session did not get going"
import -window "$window" "$work/pads.png"
convert "$work/pads.png" -sample 640x480\! "$work/shot.png"
rm "$work/pads-held"
[ "$(lit 15x100+21+50)" != "0" ] || fail "the first pad did not play the left player"
[ "$(lit 15x100+331+50)" != "0" ] || fail "the second pad did not play the right player"
# Start pauses the game, with the note, and B goes on.
pad_step() {
    for _ in $(seq 100); do [ -e "$work/pads-held" ] && return 0; sleep 0.1; done
    fail "the pads' session stopped"
}
pad_step
[ "$(xdotool getwindowname "$window")" = "Brixel AI (paused)" ] || fail "a pad's Start did not pause the game"
import -window "$window" "$work/pads.png"
rm "$work/pads-held"
pad_step
[ "$(xdotool getwindowname "$window")" = "Brixel AI" ] || fail "a pad's button did not end the pause"
convert "$work/pads.png" -crop "$paused_note" +repage "$work/pad-note.png"
[ "$(compare -metric AE "$work/pad-note.png" "$work/paused-note.png" null: 2>&1 || true)" = "0" ] ||
    fail "the pause by a pad showed no note"
rm "$work/pads-held"
xdotool key q
sleep 2.5
xdotool key Return
sleep 0.3
xdotool key q
ends_within_2s "q"

for sig in INT TERM; do
    open_window "$game"
    kill -"$sig" "$game_pid"
    ends_within_2s "SIG$sig"
done
echo "window check: ok"
