#!/bin/bash
# The settings as a user meets them, through the real program under Xvfb,
# kept in a scratch configuration folder: --settings prints every one and
# --set refuses what is none with status 2 and one line; after --set moves
# the drop of the game alone to j, j drops the piece and Space no longer
# does, in this run and after a restart, and the settings screen (F2) shows
# it as the headless twin draws it; what the screen changes is there after a
# restart; a settings file of random bytes starts the game with the first
# keys and one line on stderr, the file left as it was until a setting
# changes, and then kept aside; fullscreen and the window's scale are
# remembered, and the command line beats them for one run.
set -euo pipefail
build="$1"
fail() { echo "settings check: $*" >&2; exit 1; }
. "$(dirname "$0")/lib/x11.sh"
game="$(built_game "$build")"
snapshot="$build/tests/settings_snapshot"
work="$(mktemp -d)"
trap 'stop_x; rm -rf "$work"' EXIT
cd "$work"
export XDG_CONFIG_HOME="$work/config"
file="$XDG_CONFIG_HOME/brixel-ai/settings.txt"
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR)

"${nodisplay[@]}" "$game" --settings >"$work/first.txt" 2>"$work/err.txt" || fail "--settings did not exit 0"
[ ! -s "$work/err.txt" ] || fail "--settings wrote to stderr: $(cat "$work/err.txt")"
grep -qvE '^[a-z0-9_.]+ = [^ ]+$' "$work/first.txt" && fail "--settings printed more than name = value lines"
grep -qx 'alone.drop = space' "$work/first.txt" || fail "--settings printed: $(cat "$work/first.txt")"
[ ! -e "$file" ] || fail "--settings wrote a settings file"

for bad in "sond=on" "alone.drop=spacebar" "alone.drop=x" "scale=0"; do
    set +e
    "${nodisplay[@]}" "$game" --set "$bad" >"$work/out.txt" 2>"$work/err.txt"
    status=$?
    set -e
    [ "$status" -eq 2 ] || fail "--set $bad exited with $status, not 2"
    [ ! -s "$work/out.txt" ] || fail "--set $bad wrote to stdout"
    [ "$(wc -l <"$work/err.txt")" -eq 1 ] && grep -q '^brixel-ai: ' "$work/err.txt" ||
        fail "--set $bad said: $(cat "$work/err.txt")"
    [ ! -e "$file" ] || fail "--set $bad wrote a settings file"
done

"${nodisplay[@]}" "$game" --set alone.drop=j >"$work/out.txt" 2>"$work/err.txt" || fail "--set alone.drop=j failed"
[ ! -s "$work/out.txt" ] && [ ! -s "$work/err.txt" ] || fail "--set alone.drop=j said: $(cat "$work/out.txt" "$work/err.txt")"
grep -qx 'alone.drop = j' "$file" || fail "--set alone.drop=j did not write it: $(cat "$file")"
"${nodisplay[@]}" "$game" --settings >"$work/own.txt"
diff <(sed 's/^alone.drop = space$/alone.drop = j/' "$work/first.txt") "$work/own.txt" >/dev/null ||
    fail "--settings after --set printed: $(cat "$work/own.txt")"

start_xvfb
"$snapshot" "$work/first.png" || fail "headless snapshot failed"
"$snapshot" "$work/own.png" alone.drop=j || fail "headless snapshot failed"
"$snapshot" "$work/both.png" alone.drop=j alone.clockwise=k || fail "headless snapshot failed"
# The repeat's values say what the desktop's is, which the twin has none of.
desktop_repeat="229,245 639,285"

# Whether the bottom row of the field of the game alone shows a cell.
bottom_lit() {
    import -window "$window" "$work/shot.png"
    convert "$work/shot.png" -sample 640x480\! -crop 170x14+190+433 -format '%[fx:maxima]' info: | grep -qv '^0$'
}
# Plays the game alone from the menu: $1 does not drop the piece, $2 does.
drops_with() {
    xdotool key Down Return
    sleep 0.5
    bottom_lit && fail "a cell on the bottom row as the game began"
    xdotool key "$1"
    sleep 0.3
    bottom_lit && fail "$1 dropped the piece"
    xdotool key "$2"
    sleep 0.3
    bottom_lit || fail "$2 did not drop the piece"
    xdotool key q
    back_to_menu
}

open_window "$game"
xdotool key F2
shows "$work/own.png" "$desktop_repeat" || fail "the settings screen does not show drop on j"
xdotool key Escape
sleep 0.3
drops_with space j
# The screen: Turn clockwise, Enter, then k.
xdotool key F2
sleep 0.3
xdotool key Down Down Down Return k Escape
sleep 0.3
xdotool key q
ends_within_2s "q"
grep -qx 'alone.clockwise = k' "$file" || fail "the settings screen did not remember k: $(cat "$file")"

# After a restart.
open_window "$game"
xdotool key F2
shows "$work/both.png" "$desktop_repeat" || fail "after a restart the settings screen does not show j and k"
xdotool key Escape
sleep 0.3
drops_with space j
xdotool key q
ends_within_2s "q"

# Random bytes: the first keys, one line, the file as it was.
{
    printf '\377'
    head -c 3000 /dev/urandom
} >"$file"
before="$(sha256sum <"$file")"
open_window "$game" 2>"$work/err.txt"
xdotool key F2
shows "$work/first.png" "$desktop_repeat" || fail "with a damaged file the settings screen does not show the first keys"
xdotool key Escape
sleep 0.3
drops_with j space
xdotool key q
ends_within_2s "q"
[ "$(wc -l <"$work/err.txt")" -eq 1 ] &&
    grep -qx "brixel-ai: settings file $file: .*; playing with the first settings, the file left as it is until a setting changes" \
        "$work/err.txt" || fail "a damaged file was said as: $(cat "$work/err.txt")"
[ "$(sha256sum <"$file")" = "$before" ] || fail "the damaged file changed"
[ -z "$(ls "$file".* 2>/dev/null)" ] || fail "the damaged file was copied or moved: $(ls "$file".*)"
# The first change keeps it aside.
"${nodisplay[@]}" "$game" --set sound=on 2>"$work/err.txt" || fail "--set sound=on over a damaged file failed"
tail -1 "$work/err.txt" | grep -qx "brixel-ai: the damaged settings file is kept as $file.damaged-1" ||
    fail "keeping the damaged file aside was said as: $(cat "$work/err.txt")"
[ "$(sha256sum <"$file.damaged-1")" = "$before" ] || fail "the damaged file was not kept as it was"
grep -qx 'sound = on' "$file" || fail "sound = on was not written: $(cat "$file")"

# The window's scale and fullscreen.
screen="$(xdpyinfo | awk '/dimensions:/ {print $2}')"
"${nodisplay[@]}" "$game" --set scale=1
open_window "$game"
[ "${WIDTH}x${HEIGHT}" = "640x480" ] || fail "scale = 1 opened ${WIDTH}x${HEIGHT}"
# The screen's Window size, one step up: the window follows at once.
xdotool key F2
sleep 0.3
xdotool key Down Down Down Down Down Down Down Down Down Down Down Right
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "${WIDTH}x${HEIGHT}" = "1280x960" ] || fail "a larger window size on the screen left it ${WIDTH}x${HEIGHT}"
xdotool key Escape
sleep 0.3
xdotool key q
ends_within_2s "q"
grep -qx 'scale = 2' "$file" || fail "the window size was not remembered: $(cat "$file")"
open_window "$game" --scale 1
[ "${WIDTH}x${HEIGHT}" = "640x480" ] || fail "--scale 1 over scale = 2 opened ${WIDTH}x${HEIGHT}"
xdotool key F11
sleep 0.5
xdotool key q
ends_within_2s "q"
grep -qx 'scale = 2' "$file" && grep -qx 'fullscreen = on' "$file" ||
    fail "--scale 1 changed the file, or F11 was not remembered: $(cat "$file")"
open_window "$game"
[ "${WIDTH}x${HEIGHT}" = "$screen" ] || fail "fullscreen = on opened ${WIDTH}x${HEIGHT} on a $screen screen"
xdotool key F11
sleep 0.5
xdotool key q
ends_within_2s "q"
grep -qx 'fullscreen = off' "$file" || fail "leaving fullscreen was not remembered: $(cat "$file")"
echo "settings check: ok"
