#!/bin/bash
# Installs what the tests need, builds with warnings as errors, runs the whole
# suite, runs it again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the checks of the real program (window, sound, results log, best
# results, install, package, fuzzing, the browser page), and the window,
# sound, results-log and best-results checks again on the sanitizer build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
jobs="${JOBS:-$(nproc)}"  # JOBS: build and test jobs at once

scripts/install-deps.sh scripts/packages-game.txt scripts/packages.txt scripts/packages-web.txt scripts/packages-web-test.txt
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    scripts/install-deps.sh scripts/packages-node.txt
fi

# The code follows .clang-format.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

cmake -S . -B build/check -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIXEL_WERROR=ON >/dev/null
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DBRIXEL_WERROR=ON -DBRIXEL_SANITIZE=ON -DBRIXEL_BENCH=OFF >/dev/null
# Both builds at once: each ends on a few long files that one core compiles
# alone, so side by side they take little longer than one.
build_logs="$(mktemp -d)"
for build in check sanitize; do
    cmake --build "build/$build" -j"$jobs" >"$build_logs/$build.log" 2>&1 &
    echo "$!" >"$build_logs/$build.pid"
done
for build in check sanitize; do
    wait "$(cat "$build_logs/$build.pid")" || { cat "$build_logs/$build.log"; echo "FAILED: the $build build"; exit 1; }
done
rm -rf "$build_logs"
ctest --test-dir build/check --output-on-failure -j"$jobs"

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

# The checks run a few at a time (each has its own X server, ports and
# scratch folders), each into a log of its own that is shown when it ends:
# whole when it failed, its last line when it passed.
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
# Three at a time, four where the machine has the cores for it (more
# crowd the X servers' timing).
lanes="${BRIXEL_CHECK_LANES:-$([ "$jobs" -ge 10 ] && echo 4 || echo 3)}"
checks=()
sanitized=()
# The longest first (each builds or installs something of its own), so
# that none is left running alone at the end.
for check in package_check fuzz_viewer fuzz_stream web_check; do
    [ -e "tests/system/$check.sh" ] && checks+=("tests/system/$check.sh")
done
for check in tests/system/*.sh; do
    case " ${checks[*]} " in *" $check "*) continue ;; esac
    [ -e "$check" ] && checks+=("$check")
done
# The real window on the sanitizer build too, also ending on a results log
# that cannot be written, reading one back, playing a replay, with
# settings remembered and damaged, and online: a leak or undefined behaviour of ours
# fails it; only the system libraries' own start-up leaks are suppressed.
for check in window_check results_check sound_check bests_check replay_check settings_check online_check; do
    sanitized+=("tests/system/$check.sh")
done
run_check() {  # NAME BUILD SCRIPT [ENV...]
    local name="$1" build="$2" script="$3" started=$SECONDS status=0
    shift 3
    # A check that hangs (a scan that waits for what never comes) fails
    # after ten minutes rather than hold up the run.
    timeout --kill-after=10 600 env "$@" bash "$script" "$build" >"$logs/$name.log" 2>&1 || status=$?
    echo "$status $((SECONDS - started))" >"$logs/$name.status"
}
names=()
start_check() {
    while [ "$(jobs -rp | wc -l)" -ge "$lanes" ]; do wait -n || true; done
    names+=("$1")
    run_check "$@" &
}
for check in "${checks[@]}"; do
    start_check "$(basename "$check" .sh)" "$here/build/check" "$check"
done
for check in "${sanitized[@]}"; do
    start_check "$(basename "$check" .sh) (sanitizer build)" "$here/build/sanitize" "$check" \
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0 \
        LSAN_OPTIONS="suppressions=$here/tests/system/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
done
wait
passed=0
failed=0
for name in "${names[@]}"; do
    read -r status seconds <"$logs/$name.status"
    if [ "$status" -eq 0 ]; then
        echo "== $name: $(tail -1 "$logs/$name.log") (${seconds} s)"
        passed=$((passed + 1))
    else
        echo "== $name (${seconds} s):"
        cat "$logs/$name.log"
        echo "FAILED: $name, status $status"
        failed=$((failed + 1))
    fi
done
echo "checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
