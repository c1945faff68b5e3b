#!/bin/bash
# The game as a packager stages it: installed into a scratch prefix, its
# launcher, metadata, icons and manual page are in place and valid, and the
# installed binary started from an empty folder under Xvfb finds its key
# guide in its own data folder (the window equals the headless rendering
# pixel for pixel) and says so on the page when a page is missing.
set -euo pipefail
build="$1"
render="$build/render_page"
work="$(mktemp -d)"
prefix="$work/stage"
empty="$work/empty"
display=":71"
app=ai.brixel.BrixelAI
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install check: $*" >&2; exit 1; }

[ -x "$render" ] || fail "$render is missing (build with the tests)"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "install failed"; }

game="$prefix/bin/brixel-ai"
data="$prefix/share/brixel-ai"
[ -x "$game" ] || fail "no installed binary"
for page in keys.txt about.txt; do
    [ -s "$data/$page" ] || fail "no $page in the data folder"
done

desktop="$prefix/share/applications/$app.desktop"
metainfo="$prefix/share/metainfo/$app.metainfo.xml"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "the metainfo does not validate"; }
grep -qx 'Exec=brixel-ai' "$desktop" || fail "the launcher does not start brixel-ai"
grep -qx "Icon=$app" "$desktop" || fail "the launcher names another icon"
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" || fail "the metainfo names another launcher"

for size in 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png"
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the ${size}x${size} icon has another size"
done

manpage="$prefix/share/man/man6/brixel-ai.6"
[ -f "$manpage" ] || fail "no manual page"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
for section in NAME SYNOPSIS DESCRIPTION KEYS FILES 'EXIT STATUS'; do
    grep -qx ".SH $section" "$manpage" || fail "the manual page has no $section"
done

# The pages as the headless twin draws them; render_page sits in the build
# tree, which has no data folder, so a page missing from the current folder
# renders as the line that says so.
mkdir "$empty"
"$render" "$data/keys.txt" "$work/keys-want.png" || fail "headless rendering failed"
(cd "$empty" && "$render" about.txt "$work/missing-want.png") || fail "headless rendering failed"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
[ "$(tr -d ' \n' <"/tmp/.X${display#:}-lock" 2>/dev/null)" = "$xvfb_pid" ] || fail "display $display is taken by another X server"

cd "$empty"
"$game" &
game_pid=$!
window="$(timeout 20 xdotool search --sync --name '^Brixel AI$' | head -1 || true)"
[ -n "$window" ] || fail "no window appeared"
eval "$(xdotool getwindowgeometry --shell "$window")"
# Keys go to the window under the pointer (no window manager here).
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
sleep 0.5

# Waits up to 3 s for the window to show exactly the given picture.
shows() {
    local diff=""
    for _ in $(seq 30); do
        import -window "$window" "$work/shot.png"
        convert "$work/shot.png" -sample 640x480\! "$work/shot-small.png"
        diff="$(compare -metric AE "$work/shot-small.png" "$1" null: 2>&1 || true)"
        [ "$diff" = "0" ] && return 0
        sleep 0.1
    done
    echo "install check: the window differs from $(basename "$1") in $diff pixels" >&2
    cp "$work/shot-small.png" "${TMPDIR:-/tmp}/install_check-last-shot.png" 2>/dev/null || true
    return 1
}

xdotool key Down Down Down Return
shows "$work/keys-want.png" || fail "the key guide did not show"

rm "$data/about.txt"
xdotool key Return
sleep 0.3
xdotool key Down Down Down Down Return
shows "$work/missing-want.png" || fail "a missing page did not say so"

xdotool key Return
sleep 0.3
xdotool key q
for _ in $(seq 200); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.01; done
kill -0 "$game_pid" 2>/dev/null && fail "q did not end the program within 2 s"
set +e
wait "$game_pid"
status=$?
set -e
game_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ -z "$(ls -A "$empty")" ] || fail "the program left files in its folder: $(ls -A "$empty")"
echo "install check: ok"
