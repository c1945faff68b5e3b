#!/bin/bash
# The game against a friend online with the real programs, all on loopback:
# the room server and two windows, each under an Xvfb of its own (a window
# without the focus pauses). One opens a room with --host and prints its
# code, the other joins with --join; a whole game is played by keys until
# one stack reaches the top, and both results screens are then equal pixel
# for pixel and both logs grew by the same two records. Then a game whose
# second player is killed mid-game: the first shows that the friend is away
# and its game ends within 20 s with both records; a game whose connection a
# proxy cuts, which goes on once the player is back; a server killed, which
# both players say once they have tried for 15 s, recording nothing; and a
# wss:// server refused until its authority is given with --ca-file.
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
shots="${BRIXEL_SHOTS:-$work}"
step="a whole game"
fail() { echo "online check: $step: $*" >&2; exit 1; }
. "$(dirname "$0")/lib/x11.sh"
root="$(cd "$(dirname "$0")/../.." && pwd)"
game="$(built_game "$build")"
server="$(dirname "$game")/brixel-ai-server"
[ -x "$server" ] || fail "no room server in $build"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -n "${BRIXEL_SHOTS:-}" ]; then
        cp "$work/server.log" "$BRIXEL_SHOTS/" 2>/dev/null || true
        for n in one two; do cp "$work/$n/err" "$BRIXEL_SHOTS/err-$n" 2>/dev/null || true; done
    fi
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# An Xvfb of its own for each player: sets display_NAME.
start_display() {
    local fifo="$work/displayfd-$1" number=""
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    pids+=($!)
    read -r -t 20 number <"$fifo" || true
    rm -f "$fifo"
    [ -n "$number" ] || fail "Xvfb did not start"
    for _ in $(seq 100); do DISPLAY=":$number" xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    eval "display_$1=:$number"
}

start_server() {
    "$server" --listen 127.0.0.1:0 >"$work/server.log" 2>&1 &
    server_pid=$!
    pids+=($server_pid)
    for _ in $(seq 100); do grep -q '^listening on ' "$work/server.log" && break; sleep 0.05; done
    url="$(sed -n 's/^listening on //p' "$work/server.log")"
    [ -n "$url" ] || fail "the server did not start: $(cat "$work/server.log")"
}

# Starts player NAME in its own folder on its display with the options
# given, points at its window so that it has the focus, and sets pid_NAME.
start_player() {
    local name="$1" display
    shift
    display="$(eval echo "\$display_$name")"
    mkdir -p "$work/$name"
    (cd "$work/$name" && DISPLAY="$display" XDG_DATA_HOME="$work/$name/data" XDG_CONFIG_HOME="$work/$name/config" \
        exec "$game" "$@" >"$work/$name/out" 2>"$work/$name/err") &
    eval "pid_$name=$!"
    pids+=($!)
    local window
    window="$(DISPLAY="$display" timeout 20 xdotool search --sync --name '^Brixel AI$' | head -1 || true)"
    [ -n "$window" ] || fail "no window appeared for $name"
    eval "$(DISPLAY="$display" xdotool getwindowgeometry --shell "$window")"
    DISPLAY="$display" xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    eval "window_$name=$window"
}

keys() {
    local name="$1"
    shift
    DISPLAY="$(eval echo "\$display_$name")" xdotool key --delay 60 "$@"
}

# The window of player NAME scaled back to 640 x 480, in FILE.
shot() {
    local display window
    display="$(eval echo "\$display_$1")"
    window="$(eval echo "\$window_$1")"
    DISPLAY="$display" import -window "$window" "$work/raw.png"
    convert "$work/raw.png" -sample 640x480\! "$2"
}

room_code() {
    local code=""
    for _ in $(seq 200); do
        code="$(sed -n 's/^Room code: \([A-Z]\{6\}\)$/\1/p' "$work/$1/out")"
        [ -n "$code" ] && break
        sleep 0.05
    done
    [ -n "$code" ] || fail "no room code on $1's standard output: $(cat "$work/$1/out" "$work/$1/err")"
    echo "$code"
}

# Leaves the results (or a problem's screen) with a key and the menu with
# q, and waits for player NAME's program to end: status 0.
quit_player() {
    keys "$1" Return
    sleep 0.5
    keys "$1" q
    ends "$1"
}

ends() {
    local pid
    pid="$(eval echo "\$pid_$1")"
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "$1 did not end from the menu"
    wait "$pid" || fail "$1 ended with status $?: $(cat "$work/$1/err")"
}

log_size() { stat -c %s "$work/$1/Results.txt" 2>/dev/null || echo 0; }

# Waits up to $2 s for player $1's log to grow past $3 bytes.
log_grows() {
    for _ in $(seq $(($2 * 10))); do
        [ "$(log_size "$1")" -gt "$3" ] && return 0
        sleep 0.1
    done
    return 1
}

start_display one
start_display two
start_server

# A whole game, from the command line to the results.
start_player one --host "$url"
code="$(room_code one)"
start_player two --join "$url" "$code"
sleep 1
keys two Left Left x Down Down space Right Right Right space
keys one Right x space
# Player 1 drops pieces until the stack reaches the top, which ends the
# game for both.
for _ in $(seq 60); do
    [ "$(log_size one)" -gt 0 ] && break
    keys one space
    sleep 0.15
done
log_grows one 10 0 || fail "player 1's game did not end"
log_grows two 10 0 || fail "player 2's game did not end: $(cat "$work/two/err")"
# The results show once "Game Over" has stood for 2 s.
sleep 3
shot one "$shots/online-results-one.png"
shot two "$shots/online-results-two.png"
diff="$(compare -metric AE "$shots/online-results-one.png" "$shots/online-results-two.png" null: 2>&1 || true)"
[ "$diff" = "0" ] || fail "the two results screens differ in $diff pixels"
cmp -s "$work/one/Results.txt" "$work/two/Results.txt" || fail "the two logs differ"
grep -q '^Player 1 - \(Winner\|Loser\|Tie\)!$' "$work/one/Results.txt" || fail "no record of Player 1"
grep -q '^Player 2 - \(Winner\|Loser\|Tie\)!$' "$work/one/Results.txt" || fail "no record of Player 2"
[ "$(grep -c '^Pieces Placed' "$work/one/Results.txt")" = 2 ] || fail "not two records"
grep -q "the game ended at" "$work/server.log" || fail "the server did not see the game end"
# A key leaves the results for the menu, q there ends the program.
quit_player one
quit_player two

step="the game's replays"
# Each machine kept its game, the server's lines with it; played again with
# no server, each shows its own results screen again, and logs nothing.
for name in one two; do
    mapfile -t kept < <(ls "$work/$name/data/brixel-ai/replays" 2>/dev/null)
    [ "${#kept[@]}" -eq 1 ] || fail "$name kept ${#kept[@]} replays: ${kept[*]}"
    replay="$work/$name/data/brixel-ai/replays/${kept[0]}"
    case "${kept[0]}" in *-online.replay) ;; *) fail "$name's replay is named ${kept[0]}" ;; esac
    [ "$(sed -n 1p "$replay")" = "brixel-ai replay 2" ] && sed -n 2p "$replay" | grep -Eq '^game online [12] [0-9]+$' ||
        fail "$name's replay begins: $(head -2 "$replay")"
    cp "$work/$name/Results.txt" "$work/$name-log"
    start_player "$name" --replay "$replay"
    same=""
    for _ in $(seq 120); do
        sleep 0.5
        kill -0 "$(eval echo "\$pid_$name")" 2>/dev/null || fail "$name's replay ended: $(cat "$work/$name/err")"
        shot "$name" "$work/replayed.png"
        if [ "$(compare -metric AE "$work/replayed.png" "$shots/online-results-$name.png" null: 2>&1 || true)" = 0 ]; then
            same=yes
            break
        fi
    done
    [ -n "$same" ] || fail "$name's replay did not end on its results screen"
    keys "$name" Return
    ends "$name"
    cmp -s "$work/$name/Results.txt" "$work/$name-log" || fail "$name's replay logged its results again"
done

step="a friend killed"
# A friend killed mid-game: the other plays on, sees the friend away, and
# its game ends within 20 s, recorded.
before="$(log_size one)"
start_player one --host "$url"
code="$(room_code one)"
start_player two --join "$url" "$code"
sleep 1
keys two Left space Right
keys one x space
sleep 0.5
kill -9 "$pid_two"
wait "$pid_two" 2>/dev/null || true
sleep 2
shot one "$shots/online-friend-away.png"
log_grows one 20 "$before" || fail "the game did not end within 20 s of the friend's end"
tail -c +$((before + 1)) "$work/one/Results.txt" >"$work/last.txt"
[ "$(grep -c '^Pieces Placed' "$work/last.txt")" = 2 ] || fail "not two records after the friend left"
grep -q '^Player 2 - ' "$work/last.txt" || fail "no record of the friend who left"
grep -q "a player did not come back" "$work/server.log" || fail "the server did not end the game for the one gone"
# Keys during "Game Over" do not leave the results.
sleep 2.5
quit_player one
step="a connection cut"
# A connection that fails mid-game (a proxy on loopback cuts it): the
# player gets back to the server with "back" and the game goes on to its
# end as if nothing happened, equal on both machines.
python3 "$root/tests/tools/delay_proxy.py" "${url##*:}" 0 >"$work/proxy.log" 2>&1 &
proxy_pid=$!
pids+=($proxy_pid)
for _ in $(seq 100); do grep -q '^proxying ' "$work/proxy.log" && break; sleep 0.05; done
proxied="ws://$(sed -n 's/^proxying //p' "$work/proxy.log")"
[ "$proxied" != "ws://" ] || fail "the proxy did not start"
before_one="$(log_size one)"
before_two="$(log_size two)"
start_player one --host "$url"
code="$(room_code one)"
start_player two --join "$proxied" "$code"
sleep 1
keys two Left space
keys one Right space
kill -USR1 "$proxy_pid"
sleep 2
keys two Right Right space
keys one x space
sleep 0.5
keys one q
log_grows one 10 "$before_one" || fail "the game with a connection cut did not end"
log_grows two 10 "$before_two" || fail "the player whose connection was cut did not end the game: $(cat "$work/two/err")"
sleep 3
shot one "$shots/cut-one.png"
shot two "$shots/cut-two.png"
diff="$(compare -metric AE "$shots/cut-one.png" "$shots/cut-two.png" null: 2>&1 || true)"
[ "$diff" = "0" ] || fail "after a connection cut the results screens differ in $diff pixels"
cmp -s <(tail -c +$((before_one + 1)) "$work/one/Results.txt") <(tail -c +$((before_two + 1)) "$work/two/Results.txt") ||
    fail "after a connection cut the records differ"
grep -q "room $code: the game ended at [0-9.]* s," "$work/server.log" || fail "the game with a connection cut did not end as a game"
quit_player one
quit_player two

step="the server gone"
# The server gone for good: each player says so once it has tried to get
# back for 15 s, and nothing is recorded.
before_one="$(log_size one)"
start_player one --host "$url"
code="$(room_code one)"
start_player two --join "$url" "$code"
sleep 1
keys one space
kill "$server_pid"
sleep 1
shot two "$shots/online-server-lost.png"
# Each says it in its own time: both are waited for.
for _ in $(seq 250); do
    grep -q "could not get back" "$work/one/err" && grep -q "could not get back" "$work/two/err" && break
    sleep 0.1
done
grep -q "could not get back to the server in 15 s (lost the server" "$work/one/err" || fail "player 1 did not say the server was gone: $(cat "$work/one/err")"
grep -q "could not get back to the server in 15 s (lost the server" "$work/two/err" || fail "player 2 did not say the server was gone"
[ "$(log_size one)" = "$before_one" ] || fail "a game the server left unfinished was recorded"
sleep 0.3
shot one "$shots/online-server-gone.png"
quit_player one
quit_player two

step="wss://"
# wss://: a server whose certificate nobody trusts is refused, and taken
# with --ca-file naming the authority that made it.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=localhost \
    -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1
"$server" --listen 127.0.0.1:0 --tls-cert "$work/cert.pem" --tls-key "$work/key.pem" >"$work/tls.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening on ' "$work/tls.log" && break; sleep 0.05; done
secure="$(sed -n 's/^listening on //p' "$work/tls.log")"
case "$secure" in wss://*) ;; *) fail "the TLS server did not start: $(cat "$work/tls.log")" ;; esac
start_player one --host "$secure"
for _ in $(seq 100); do grep -q "brixel-ai: " "$work/one/err" && break; sleep 0.1; done
grep -q "no secure connection to $secure.*certificate verify failed" "$work/one/err" ||
    fail "an untrusted certificate was not refused: $(cat "$work/one/err")"
[ -s "$work/one/out" ] && fail "a room was opened on a server nobody trusts"
# The line comes just before the screen that says it.
sleep 0.5
quit_player one
start_player one --host "$secure" --ca-file "$work/cert.pem"
room_code one >/dev/null
# q closes the waiting room, and q in the menu ends the program.
keys one q
sleep 0.5
keys one q
ends one

step="the player's own end key"
# With the key to end a game moved to e, e leaves the waiting room (its
# line says so) and q there is no more than a letter.
(cd "$work/one" && XDG_CONFIG_HOME="$work/one/config" "$game" --set alone.end_game=e >/dev/null) ||
    fail "--set alone.end_game=e was refused"
start_player one --host "$secure" --ca-file "$work/cert.pem"
room_code one >/dev/null
sleep 0.3
shot one "$shots/online-waiting-own-key.png"
keys one q
sleep 0.5
shot one "$work/after-q.png"
[ "$(compare -metric AE "$shots/online-waiting-own-key.png" "$work/after-q.png" null: 2>&1 || true)" = 0 ] ||
    fail "q left the waiting room"
keys one e
sleep 0.5
shot one "$work/after-e.png"
[ "$(compare -metric AE "$work/after-q.png" "$work/after-e.png" null: 2>&1 || true)" = 0 ] &&
    fail "e did not leave the waiting room"
keys one q
ends one
echo "online check: passed"
