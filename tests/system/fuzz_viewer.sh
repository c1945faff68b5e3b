#!/bin/bash
# Feeds the text page viewer arbitrary page files for a bounded time under
# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer: no crash,
# no read or write out of bounds. clang builds it in a build of its own
# inside the given g++ build folder.
set -euo pipefail
build="$1"
seconds="${BRIXEL_FUZZ_SECONDS:-25}"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
fuzz_build="$(cd "$build" && pwd)/fuzz-clang"
fail() { echo "viewer fuzz: $*" >&2; exit 1; }

sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$fuzz_build" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRIXEL_FUZZ=ON -DBRIXEL_TESTS=OFF -DBRIXEL_BENCH=OFF \
    -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    >"$fuzz_build.configure.log" 2>&1 || { cat "$fuzz_build.configure.log" >&2; fail "configure failed"; }
cmake --build "$fuzz_build" --target viewer_fuzz -j8 >"$fuzz_build.build.log" 2>&1 ||
    { tail -40 "$fuzz_build.build.log" >&2; fail "build failed"; }

# Start from the real pages; what the run finds stays out of the tree.
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
cp "$source_dir/data/keys.txt" "$source_dir/data/about.txt" "$corpus/"
printf 'one\r\ntwo\r\n' >"$corpus/crlf.txt"
printf '%098d\r\nnext' 0 >"$corpus/split.txt"

cd "$corpus"
"$fuzz_build/viewer_fuzz" -max_total_time="$seconds" -artifact_prefix="$fuzz_build/" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus" >"$fuzz_build.run.log" 2>&1 ||
    { tail -60 "$fuzz_build.run.log" >&2; fail "the fuzzer found a fault"; }
grep -E '^stat::number_of_executed_units' "$fuzz_build.run.log" || true
echo "viewer fuzz: ok"
