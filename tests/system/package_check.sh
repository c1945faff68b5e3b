#!/bin/bash
# The Debian package as a player gets it: built from a copy of the tree with
# dpkg-buildpackage (tests skipped, they ran already), the build leaves
# nothing behind that git would see, lintian finds no errors or warnings in
# the source or the binary package,
# the files sit where Debian wants them, and the installed game started from
# an empty folder under Xvfb shows its menu, opens the key guide and ends on
# q with status 0. The room server comes in a package of its own, with its
# manual page, and answers --version from it.
#
# The package goes into a throw-away root with dpkg -x; as root in CI
# (CI set) it is installed with dpkg -i instead and purged afterwards.
set -euo pipefail
build="$1"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
snapshot="$build/tests/menu_snapshot"
render="$build/render_page"
work="$(mktemp -d)"
tree="$work/src/brixel-ai"
empty="$work/empty"
app=ai.brixel.BrixelAI
installed=""
fail() { echo "package check: $*" >&2; exit 1; }
. "$(dirname "$0")/lib/x11.sh"
cleanup() {
    stop_x
    [ -n "$installed" ] && dpkg --purge brixel-ai >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

[ -x "$snapshot" ] && [ -x "$render" ] || fail "menu_snapshot or render_page is missing (build with the tests)"

# The copy holds what git would commit now; its own index marks it all as
# added, so that anything the build leaves shows up as untracked or changed.
mkdir -p "$tree"
(cd "$source_dir" && git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$tree")
git -C "$tree" init -q
git -C "$tree" add -A
(cd "$tree" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc) >"$work/build.log" 2>&1 ||
    { tail -30 "$work/build.log" >&2; fail "dpkg-buildpackage failed"; }
left="$(git -C "$tree" status --porcelain --untracked-files=all | grep -v '^A  ' || true)"
[ -z "$left" ] || fail "the package build left files that git sees: $left"

version="$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)"
deb="$work/src/brixel-ai_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb")"
server_deb="$work/src/brixel-ai-server_${version}_$(dpkg --print-architecture).deb"
[ -f "$server_deb" ] || fail "no $(basename "$server_deb")"
dpkg-deb -c "$deb" | grep -q brixel-ai-server && fail "the game's package holds the server"
server_root="$work/server-root"
dpkg -x "$server_deb" "$server_root"
[ "$("$server_root/usr/bin/brixel-ai-server" --version)" = "brixel-ai-server $version" ] ||
    fail "the packaged server does not say its version"
[ -s "$server_root/usr/share/man/man1/brixel-ai-server.1.gz" ] || fail "no manual page of the server"
[ -s "$server_root/usr/share/doc/brixel-ai-server/copyright" ] || fail "no copyright of the server"

lintian --no-tag-display-limit "$work"/src/brixel-ai_*.changes >"$work/lintian.log" 2>/dev/null || true
grep -E '^[EW]: ' "$work/lintian.log" >&2 && fail "lintian reports errors or warnings"

if [ "$(id -u)" -eq 0 ] && [ -n "${CI:-}" ] && ! dpkg-query -W brixel-ai >/dev/null 2>&1; then
    dpkg -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg -i failed"; }
    installed=yes
    root=""
else
    root="$work/root"
    dpkg -x "$deb" "$root"
fi

game="$root/usr/games/brixel-ai"
[ -x "$game" ] || fail "no /usr/games/brixel-ai"
[ ! -e "$root/usr/bin/brixel-ai" ] || fail "the binary is also in /usr/bin"
for file in share/brixel-ai/keys.txt share/brixel-ai/about.txt share/applications/$app.desktop \
    share/metainfo/$app.metainfo.xml share/man/man6/brixel-ai.6.gz share/doc/brixel-ai/copyright \
    share/icons/hicolor/scalable/apps/$app.svg; do
    [ -s "$root/usr/$file" ] || fail "no /usr/$file"
done
for size in 16 32 48 64 128 256; do
    icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app.png"
    [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size}x${size} icon"
done

mkdir "$empty"
"$snapshot" "$work/open.png" "$work/down.png" || fail "headless snapshot failed"
"$render" "$root/usr/share/brixel-ai/keys.txt" "$work/keys-want.png" || fail "headless rendering failed"
demo="319,49 639,479"

start_xvfb
cd "$empty"
open_window "$game"
shows "$work/open.png" "$demo" || fail "the menu did not show"
xdotool key Down Down Down Return
shows "$work/keys-want.png" || fail "the key guide did not open"
xdotool key Return
sleep 0.3
xdotool key q
ends_within_2s "q"
[ "$status" -eq 0 ] || fail "q ended the game with status $status"
[ -z "$(ls -A "$empty")" ] || fail "the game left files in its folder: $(ls -A "$empty")"
echo "package check: ok"
