#!/bin/bash
# The game as a packager stages it: installed into a scratch prefix, its
# launcher, metadata, icons and manual page are in place and valid, and the
# installed binary started from an empty folder under Xvfb finds its key
# guide in its own data folder (the window equals the headless rendering
# pixel for pixel), says so on the page when a page is missing, and says why
# when the page in the current folder cannot be opened.
set -euo pipefail
build="$1"
render="$build/render_page"
work="$(mktemp -d)"
prefix="$work/stage"
empty="$work/empty"
app=ai.brixel.BrixelAI
fail() { echo "install check: $*" >&2; exit 1; }
. "$(dirname "$0")/lib/x11.sh"
trap 'stop_x; rm -rf "$work"' EXIT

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

# The screenshots the metainfo and the README show are the ones committed,
# at twice the screen's size.
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
shots="$( (grep -o 'screenshots/[a-z]*\.png' "$metainfo" "$source_dir/README.md" || true) | sed 's/.*://' | sort -u)"
[ -n "$shots" ] || fail "the metainfo and README show no screenshots"
for shot in $shots; do
    [ "$(identify -format '%wx%h' "$source_dir/$shot" 2>/dev/null)" = "1280x960" ] || fail "$shot is missing or not 1280 x 960"
done

for size in 16 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png"
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the ${size}x${size} icon has another size"
    [ "$(identify -format "%[opaque]" "$icon" | tr A-Z a-z)" = "false" ] || fail "the ${size}x${size} icon has no transparent margin"
done
svg="$prefix/share/icons/hicolor/scalable/apps/$app.svg"
# ImageMagick reads SVG only with a recommended package; librsvg is the
# renderer desktops themselves use for icons.
[ "$(rsvg-convert "$svg" 2>/dev/null | identify -format '%wx%h' png:- 2>/dev/null)" = "256x256" ] ||
    fail "no readable scalable icon"

manpage="$prefix/share/man/man6/brixel-ai.6"
[ -f "$manpage" ] || fail "no manual page"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
for section in NAME SYNOPSIS DESCRIPTION KEYS FILES 'EXIT STATUS'; do
    grep -qx ".SH $section" "$manpage" || fail "the manual page has no $section"
done
server_manpage="$prefix/share/man/man1/brixel-ai-server.1"
[ -f "$server_manpage" ] || fail "no manual page of the server"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$server_manpage" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "the server's manual page has warnings: $warnings"

# The pages as the headless twin draws them; render_page sits in the build
# tree, which has no data folder, so a page missing from the current folder
# renders as the line that says so.
mkdir "$empty"
"$render" "$data/keys.txt" "$work/keys-want.png" || fail "headless rendering failed"
(cd "$empty" && "$render" about.txt "$work/missing-want.png") || fail "headless rendering failed"
# A page that is there but cannot be opened says why instead of giving way
# to the installed copy.
mkdir "$work/loop"
ln -s keys.txt "$work/loop/keys.txt"
(cd "$work/loop" && "$render" keys.txt "$work/loop-want.png") || fail "headless rendering failed"

start_xvfb
cd "$empty"
open_window "$game"

xdotool key Down Down Down Return
shows "$work/keys-want.png" || fail "the key guide did not show"

rm "$data/about.txt"
xdotool key Return
sleep 0.3
xdotool key Down Down Down Down Return
shows "$work/missing-want.png" || fail "a missing page did not say so"

xdotool key Return
sleep 0.3
ln -s keys.txt "$empty/keys.txt"
xdotool key Down Down Down Return
shows "$work/loop-want.png" || fail "a page that cannot be opened showed something else"
rm "$empty/keys.txt"

xdotool key Return
sleep 0.3
xdotool key q
ends_within_2s "q"
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ -z "$(ls -A "$empty")" ] || fail "the program left files in its folder: $(ls -A "$empty")"
echo "install check: ok"
