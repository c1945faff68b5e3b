#!/bin/bash
# The room server, on loopback only: GET /healthz; the site folder served
# with its types while paths out of it are refused; rooms opened and joined
# by code, where scripted clients (room_check) play whole games from their
# streams and the server's announced outcome is the one the headless twin's
# replay of the same streams shows; a stream that claims a field its keys
# cannot give ends the room for both, who are told why; floods of broken
# frames and thousands of idle connections close only themselves while
# another room plays on; guessed codes are refused once too many; a player
# who drops and comes back within 15 s resumes, one who does not ends the
# game where their stream stopped; the same over TLS with a certificate made
# here; and rooms shared by two server processes through a Redis this check
# starts on a free port and stops.
set -euo pipefail
build="$(cd "$1" && pwd)"
server="$build/bin/brixel-ai-server"
client="$build/tests/room_check"
work="$(mktemp -d)"
pids=()
fail() { echo "server check: $*" >&2; exit 1; }
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
[ -x "$server" ] || fail "no $server"
[ -x "$client" ] || fail "no $client"

# Starts a server with the given options; its URL in $url once it listens.
start_server() {
    local name="$1"
    shift
    "$server" --listen 127.0.0.1:0 "$@" >"$work/$name.out" 2>"$work/$name.err" &
    pids+=("$!")
    for _ in $(seq 50); do
        url="$(sed -n 's/^listening on //p' "$work/$name.out")"
        [ -n "$url" ] && return 0
        sleep 0.1
    done
    cat "$work/$name.err" >&2
    fail "$name did not say it listens"
}
scenario() {
    echo "-- $1"
    timeout 180 "$client" "$@" || fail "scenario $1 failed"
}

mkdir -p "$work/site/icons" "$work/site/.hidden"
printf '<!doctype html><title>Brixel AI</title>\n' >"$work/site/index.html"
printf 'self.addEventListener("fetch", () => {});\n' >"$work/site/sw.js"
printf '{}\n' >"$work/site/manifest.webmanifest"
printf 'png' >"$work/site/icons/icon-192.png"
printf 'secret\n' >"$work/site/.hidden/key"
printf 'outside\n' >"$work/outside.txt"
ln -s ../outside.txt "$work/site/out.txt"
ln -s / "$work/site/root"

start_server plain --site "$work/site"
http="http${url#ws}"
echo "-- $url"

# What curl gets: the status, then the Content-Type.
get() { curl -s --path-as-is -o "$work/body" -w '%{http_code} %{content_type}' "$@"; }
[ "$(get "$http/healthz")" = "200 text/plain; charset=utf-8" ] || fail "GET /healthz"
[ "$(cat "$work/body")" = "ok" ] || fail "/healthz says $(cat "$work/body")"
[ "$(get "$http/")" = "200 text/html; charset=utf-8" ] || fail "GET / is not the page"
cmp -s "$work/body" "$work/site/index.html" || fail "GET / is not index.html"
[ "$(get "$http/sw.js")" = "200 text/javascript; charset=utf-8" ] || fail "sw.js"
[ "$(get "$http/manifest.webmanifest")" = "200 application/manifest+json" ] || fail "the manifest"
[ "$(get "$http/icons/icon-192.png")" = "200 image/png" ] || fail "an icon"
[ "$(get -I "$http/sw.js")" = "200 text/javascript; charset=utf-8" ] || fail "HEAD"
[ "$(get -X POST "$http/")" = "405 text/plain; charset=utf-8" ] || fail "POST is not refused"
[ "$(get "$http/play")" = "426 text/plain; charset=utf-8" ] || fail "/play without a WebSocket"
for path in /../outside.txt /icons/../../outside.txt /%2e%2e/outside.txt /..%2foutside.txt; do
    [ "$(get "$http$path")" = "400 text/plain; charset=utf-8" ] || fail "$path is not refused"
done
for path in /out.txt /root/etc/passwd /.hidden/key /missing; do
    [ "$(get "$http$path")" = "404 text/plain; charset=utf-8" ] || fail "$path is served"
done
grep -q outside "$work/body" && fail "a file outside the site was sent"
echo "ok: /healthz, the site with its types, and no path out of it"

for s in game cheat flood idle guess resume gone; do
    scenario "$s" "$url"
done
grep -q "closed: Player 2's stream does not give what its client shows" "$work/plain.out" ||
    fail "the server did not say why it closed the room of the edited stream"

# TLS, with a certificate made for this check.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
start_server secure --tls-cert "$work/cert.pem" --tls-key "$work/key.pem" --site "$work/site"
case "$url" in wss://127.0.0.1:*) ;; *) fail "with TLS the server says $url" ;; esac
https="https${url#wss}"
[ "$(curl -s --cacert "$work/cert.pem" "$https/healthz")" = "ok" ] || fail "GET /healthz over TLS"
[ "$(get --cacert "$work/cert.pem" "$https/")" = "200 text/html; charset=utf-8" ] || fail "the site over TLS"
scenario game "$url" "$work/cert.pem"
"$server" --listen 127.0.0.1:0 --tls-cert "$work/missing.pem" --tls-key "$work/key.pem" 2>"$work/bad-tls.err" &&
    fail "a missing certificate was taken"
grep -q "missing.pem" "$work/bad-tls.err" || fail "a missing certificate is not named"

# Two server processes sharing rooms through one Redis on a free port.
redis_port=""
for _ in $(seq 20); do
    port=$((20000 + RANDOM % 40000))
    if redis-server --port "$port" --bind 127.0.0.1 --save '' --appendonly no --daemonize no \
        >"$work/redis.out" 2>&1 &
    then
        pids+=("$!")
        for _ in $(seq 30); do
            if redis-cli -p "$port" ping 2>/dev/null | grep -q PONG; then
                redis_port="$port"
                break
            fi
            sleep 0.1
        done
        [ -n "$redis_port" ] && break
    fi
done
[ -n "$redis_port" ] || fail "no redis-server could be started"
start_server one --redis "127.0.0.1:$redis_port"
first="$url"
start_server two --redis "127.0.0.1:$redis_port"
second="$url"
scenario shared "$first" "$second"
[ -z "$(redis-cli -p "$redis_port" --scan --pattern 'brixel-ai:room:*')" ] || fail "an ended room's code is still taken"
"$server" --listen 127.0.0.1:0 --redis 127.0.0.1:1 2>"$work/no-redis.err" && fail "a Redis nobody runs was taken"
grep -q "cannot reach Redis" "$work/no-redis.err" || fail "a Redis that is not there is not said"
echo "server check: passed"
