#!/bin/bash
# Installs what the tests need, builds with warnings as errors, runs the whole
# suite, runs it again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the checks of the real program (window, sound, results log, best
# results, install, package, fuzzing, the browser page), and the window,
# sound, results-log and best-results checks again on the sanitizer build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
jobs="$(nproc)"

scripts/install-deps.sh scripts/packages-game.txt scripts/packages.txt scripts/packages-web.txt scripts/packages-web-test.txt
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    scripts/install-deps.sh scripts/packages-node.txt
fi

# The code follows .clang-format.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

cmake -S . -B build/check -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIXEL_WERROR=ON >/dev/null
cmake --build build/check -j"$jobs"
ctest --test-dir build/check --output-on-failure -j"$jobs"

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DBRIXEL_WERROR=ON -DBRIXEL_SANITIZE=ON -DBRIXEL_BENCH=OFF >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

passed=0
failed=0
run_check() {
    echo "== $*"
    if "$@"; then
        passed=$((passed + 1))
    else
        echo "FAILED: $*"
        failed=$((failed + 1))
    fi
}
for check in tests/system/*.sh; do
    [ -e "$check" ] || continue
    run_check bash "$check" "$here/build/check"
done
# The real window on the sanitizer build, also ending on a results log that
# cannot be written, reading one back, and playing a replay: a leak or
# undefined behaviour of ours fails it; only the system libraries' own
# start-up leaks are suppressed.
for check in window_check results_check sound_check bests_check replay_check online_check; do
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0 \
        LSAN_OPTIONS="suppressions=$here/tests/system/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_check bash "tests/system/$check.sh" "$here/build/sanitize"
done
echo "checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
