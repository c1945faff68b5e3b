#!/bin/bash
# The best results in the real window under Xvfb: F3 from the menu on a log
# of 1,000 games of every way of playing shows the headless twin's screen
# for the same log pixel for pixel, any key goes back to the menu, and the
# log keeps its bytes; a game that beats a best of the log has the note
# saying so over its results, as the twin lays it out, until the key that
# leaves them, and the log gains just the game's record. Screenshots go to
# $BRIXEL_SHOTS when it is set.
set -euo pipefail
build="$(cd "$1" && pwd)"
fail() { echo "bests check: $*" >&2; exit 1; }
work="$(mktemp -d)"
shots="${BRIXEL_SHOTS:-$work}"
. "$(dirname "$0")/lib/x11.sh"
game="$(built_game "$build")"
trap 'stop_x; cd /; rm -rf "$work"' EXIT

mkdir "$work/many" "$work/note" "$work/note-want" "$work/plain-want"
(cd "$work/many" && "$build/tests/bests_snapshot" "$work/bests.png" make 1000 4242) || fail "headless snapshot failed"
"$build/tests/menu_snapshot" "$work/open.png" "$work/down.png" || fail "headless menu snapshot failed"
cp "$work/many/Results.txt" "$work/many-before.txt"
demo="319,49 639,479"

start_xvfb
cd "$work/many"
open_window "$game"
xdotool key F3
shows "$work/bests.png" || fail "F3 did not show the twin's best results"
import -window "$window" "$shots/bests.png"
xdotool key Down
shows "$work/open.png" "$demo" || fail "a key did not lead back to the menu with its first entry highlighted"
xdotool key equal
sleep 0.3
shows "$work/open.png" "$demo" || fail "= alone left the menu"
xdotool key q
ends_within_2s "q"
[ "$status" -eq 0 ] || fail "q ended the program with status $status"
cmp -s Results.txt "$work/many-before.txt" || fail "the best results changed the log"

# The log's game alone never reached level 1: a game ended at once does.
old=$'\nPlayer\nTotal Lines : 0\nFinal Score : 0\nFinal Level : 0\nPieces Placed : 3\n'
printf '%s' "$old" >"$work/note/Results.txt"
printf '%s' "$old" >"$work/note-want/Results.txt"
said="$(cd "$work/note-want" && "$build/tests/results_snapshot" "$work/note.png" alone 0 0 1 0 note)" ||
    fail "headless results snapshot failed"
[ "$said" = "New best alone: level 1 (was 0)" ] || fail "the twin's note says: $said"
(cd "$work/plain-want" && "$build/tests/results_snapshot" "$work/plain.png" alone 0 0 1 0) ||
    fail "headless results snapshot failed"
cd "$work/note"
open_window "$game"
xdotool key Down Return
sleep 0.3
xdotool key q
sleep 1.5
shows "$work/note.png" || fail "the results of a game that beat a best had no note as the twin lays it out"
import -window "$window" "$shots/best-note.png"
xdotool key Return
sleep 0.3
shows "$work/open.png" "$demo" || fail "the menu did not follow the results"
cmp -s Results.txt "$work/note-want/Results.txt" || fail "the log is not the old one and the game's record"
# A second game beats nothing: its results have no note.
xdotool key Down Return
sleep 0.3
xdotool key q
sleep 1.5
shows "$work/plain.png" || fail "a game that beat nothing had a note"
xdotool key Return
sleep 0.3
xdotool key q
ends_within_2s "q"
echo "bests check: ok"
