#!/bin/bash
# The room server's figures, on loopback: one server process on one core
# (taskset) holding ROOMS rooms playing at once, loaded by server_load
# processes on other cores; how long each key takes from one client to the
# friend's (p50, p99, the most), the server's memory per room and its CPU,
# and how many bytes a second a player's stream takes, at a human pace and
# at the key repeat's pace.
#
#   bench/server.sh BUILD [ROOMS] [SECONDS] [KEY_MS]
#
# It measures twice: on the machine's loopback, where the kernel charges the
# receiving client's share of every packet the server sends to the server's
# core; and, run as root, in a network namespace of its own whose loopback
# hands received packets to the load's cores (RPS), as a network card with
# several queues does, so that the server's core does the server's work.
# Not a test: it prints figures. The cores are shared with whatever else
# runs on the machine.
set -euo pipefail
build="$(cd "$1" && pwd)"
rooms="${2:-5000}"
seconds="${3:-30}"
key_ms="${4:-500}"
server="$build/bin/brixel-ai-server"
load="$build/bench/server_load"
work="$(mktemp -d)"
namespace="brixel-bench-$$"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    ip netns del "$namespace" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# On a shared machine other work lands on the server's core and holds it
# for whole time slices. In the namespace, as root, the server and the load
# run at a real-time priority, as on cores of their own; on the machine's
# loopback they do not, since the kernel's own thread on the server's core
# must get to hand the packets the server sends to the load. How long the
# server still waited for its core while it had work is printed beside the
# figures.
server_priority=()
load_priority=()

cores="$(nproc)"
server_core=1
last_load_core=$((cores > 8 ? 8 : cores - 1))
load_cores="2-$last_load_core"
loaders=6
ramp=10

# measure LABEL [COMMAND PREFIX...]
measure() {
    local label="$1"
    shift
    pids=()
    "$@" "${server_priority[@]}" taskset -c "$server_core" "$server" --listen 127.0.0.1:0 >"$work/server.out" 2>&1 &
    local server_pid="$!"
    pids+=("$server_pid")
    local url=""
    for _ in $(seq 50); do
        url="$(sed -n 's/^listening on //p' "$work/server.out")"
        [ -n "$url" ] && break
        sleep 0.1
    done
    [ -n "$url" ] || { echo "the server did not start" >&2; exit 1; }
    rss_kib() { awk '/^VmRSS/ { print $2 }' "/proc/$server_pid/status"; }
    cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$server_pid/stat"; }
    # Nanoseconds spent runnable but not running, and times taken off the
    # core while it had work.
    waited_ns() { awk '{ print $2 }' "/proc/$server_pid/schedstat"; }
    preempted() { awk '/^nonvoluntary_ctxt_switches/ { print $2 }' "/proc/$server_pid/status"; }
    local idle_rss
    idle_rss="$(rss_kib)"

    local per=$((rooms / loaders)) n
    for i in $(seq 0 $((loaders - 1))); do
        n="$per"
        [ "$i" -eq $((loaders - 1)) ] && n=$((rooms - per * (loaders - 1)))
        "$@" "${load_priority[@]}" taskset -c "$load_cores" "$load" "$url" "$n" "$ramp" "$seconds" "$key_ms" "127.1.$i.1" "$((i + 1))" \
            >"$work/load-$i.txt" 2>"$work/load-$i.err" &
        pids+=("$!")
    done
    # A few players at the key repeat's pace, for the stream's most.
    "$@" "${load_priority[@]}" taskset -c "$load_cores" "$load" "$url" 10 1 "$seconds" 33 127.2.0.1 99 >"$work/fast.txt" 2>"$work/fast.err" &
    pids+=("$!")

    sleep $((ramp + 2))
    local ticks_before loaded_rss ticks_after peak_rss
    ticks_before="$(cpu_ticks)"
    loaded_rss="$(rss_kib)"
    local waited_before preempted_before waited_after preempted_after
    waited_before="$(waited_ns)"
    preempted_before="$(preempted)"
    sleep "$seconds"
    ticks_after="$(cpu_ticks)"
    waited_after="$(waited_ns)"
    preempted_after="$(preempted)"
    peak_rss="$(rss_kib)"
    wait "${pids[@]:1}" 2>/dev/null || true
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true

    cat "$work"/load-*.txt | grep -v '^rooms' | sort -n >"$work/latencies"
    local count playing bytes fast_bytes hz
    count="$(wc -l <"$work/latencies")"
    playing="$(awk '/^rooms/ { p += $4 } END { print p }' "$work"/load-*.txt)"
    bytes="$(awk '/^rooms/ { b += $8 } END { print b }' "$work"/load-*.txt)"
    fast_bytes="$(awk '/^rooms/ { print $8 }' "$work/fast.txt")"
    hz="$(getconf CLK_TCK)"

    echo "== $label${server_priority[*]:+ (the server run by ${server_priority[*]}, the load by ${load_priority[*]})}"
    echo "rooms opened:                $rooms, playing through the measured $seconds s: $playing"
    echo "keys relayed and measured:   $count"
    awk -v n="$count" 'NR == int(n * 0.50 + 0.5) { printf "relay, client to friend p50: %.2f ms\n", $1 / 1000 }
                       NR == int(n * 0.99 + 0.5) { printf "relay, client to friend p99: %.2f ms\n", $1 / 1000 }
                       END { printf "relay, client to friend max: %.2f ms\n", $1 / 1000 }' "$work/latencies"
    echo "server memory:               $((idle_rss / 1024)) MiB idle, $((loaded_rss / 1024)) MiB loaded, $((peak_rss / 1024)) MiB at the end"
    echo "memory per room:             $(((peak_rss - idle_rss) / rooms)) KiB"
    echo "server CPU while measured:   $(((ticks_after - ticks_before) * 100 / hz / seconds)) % of one core"
    echo "server kept from its core:   $(((waited_after - waited_before) / 1000000)) ms in all, taken off it $((preempted_after - preempted_before)) times"
    awk '/^rooms/ { if ($12 > l) l = $12; if ($14 > m) m = $14 } END {
             printf "load timers late, p99:        %.2f ms (the worst process), most %.2f ms\n", l / 1000, m / 1000 }' \
        "$work"/load-*.txt
    echo "a player's stream:           $((bytes / (2 * rooms) / seconds)) bytes/s at a key every $key_ms ms on average"
    echo "                             $((fast_bytes / 20 / seconds)) bytes/s at the key repeat's 30 keys/s"
}

measure "the machine's loopback"

if [ "$(id -u)" -eq 0 ] && ip netns add "$namespace" 2>/dev/null; then
    mask=0
    for c in $(seq 2 "$last_load_core"); do
        mask=$((mask | (1 << c)))
    done
    ip netns exec "$namespace" sh -c "ip link set lo up && printf '%x' $mask >/sys/class/net/lo/queues/rx-0/rps_cpus"
    if command -v chrt >/dev/null; then
        server_priority=(chrt -f 20)
        load_priority=(chrt -f 10)
    fi
    measure "a namespace of its own, received packets handled on the load's cores" ip netns exec "$namespace"
else
    echo "== (not root or no network namespaces: the steered measurement is left out)"
fi
