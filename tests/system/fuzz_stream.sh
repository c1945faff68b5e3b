#!/bin/bash
# Feeds the replay reader arbitrary texts for a bounded time under libFuzzer
# with AddressSanitizer and UndefinedBehaviorSanitizer: each is refused with
# a reason or read, with no crash and no read or write out of bounds, and
# what is read writes back as text that reads as the same stream. clang
# builds it in a build of its own inside the given g++ build folder.
set -euo pipefail
build="$1"
seconds="${BRIXEL_FUZZ_SECONDS:-20}"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
fuzz_build="$(cd "$build" && pwd)/fuzz-clang-stream"
fail() { echo "stream fuzz: $*" >&2; exit 1; }

sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$fuzz_build" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRIXEL_FUZZ=ON -DBRIXEL_TESTS=OFF -DBRIXEL_BENCH=OFF \
    -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    >"$fuzz_build.stream-configure.log" 2>&1 || { cat "$fuzz_build.stream-configure.log" >&2; fail "configure failed"; }
cmake --build "$fuzz_build" --target stream_fuzz -j6 >"$fuzz_build.stream-build.log" 2>&1 ||
    { tail -40 "$fuzz_build.stream-build.log" >&2; fail "build failed"; }

# Start from replays of each kind of line; what the run finds stays out of
# the tree.
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
printf 'brixel-ai replay 1\ngame computer 20 -1 3 0\nstart 23:59:58.50\nk 0 0\nk 0 75\nq 150\nk 150 32\nt 300 302\nt 400 399\nk 399 120\nend 1200 7\n' \
    >"$corpus/computer.replay"
printf 'brixel-ai replay 1\r\ngame alone\r\nstart 00:00:00.00\r\nend 0 0\r\n' >"$corpus/crlf.replay"
printf 'brixel-ai replay 1\ngame friend\nstart 12:00:00.00\nk 10 97\nk 10 100\nq 20\nk 20 113\nend 20 4\n' >"$corpus/friend.replay"

cd "$corpus"
"$fuzz_build/stream_fuzz" -max_total_time="$seconds" -artifact_prefix="$fuzz_build/" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 "$corpus" >"$fuzz_build.stream-run.log" 2>&1 ||
    { tail -60 "$fuzz_build.stream-run.log" >&2; fail "the fuzzer found a fault"; }
grep -E '^stat::number_of_executed_units' "$fuzz_build.stream-run.log" || true
echo "stream fuzz: ok"
