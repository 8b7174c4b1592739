#!/usr/bin/env bash
# Builds the fuzz harnesses with clang as libFuzzer programs (AddressSanitizer and UndefinedBehaviorSanitizer
# on) and runs each for SECONDS, all at once, each from a copy of its seed corpus so that the repository's
# corpus stays as it is. A finding leaves its input in build/fuzz/findings/<harness>/ and fails the script.
#   scripts/fuzz.sh SECONDS [HARNESS...]      (default: every harness)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:?usage: scripts/fuzz.sh SECONDS [HARNESS...]}"
shift
build="$root/build/fuzz"
mkdir -p "$build"
if ! CC=clang CXX=clang++ "$root/scripts/build.sh" "$build" -DTOLVARIC_FUZZ=ON -DTOLVARIC_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/build.log" 2>&1; then
    tail -n 40 "$build/build.log"
    exit 1
fi
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
    for source in "$root"/tests/fuzz/*Fuzzer.cpp; do
        harnesses+=("$(basename "$source" .cpp)")
    done
fi
work="$build/runs"
rm -rf "$work"
mkdir -p "$work" "$build/findings"
pids=()
for harness in "${harnesses[@]}"; do
    input="${harness%Fuzzer}"
    mkdir -p "$work/$harness/corpus" "$build/findings/$harness"
    cp -r "$root/tests/fuzz/corpus/$input/." "$work/$harness/corpus/" 2>/dev/null || true
    (cd "$work/$harness" &&
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            LSAN_OPTIONS="suppressions=$root/tests/lsan-suppressions.txt" \
            "$build/tests/fuzz/$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$build/findings/$harness/" -print_final_stats=1 corpus >log.txt 2>&1) &
    pids+=($!)
done
failed=0
for index in "${!harnesses[@]}"; do
    harness="${harnesses[$index]}"
    if wait "${pids[$index]}"; then
        runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$harness/log.txt" | grep -o '[0-9]*$' || echo '?')"
        echo "fuzz: $harness: $runs runs in ${seconds} s, no finding"
    else
        echo "fuzz: $harness: FINDING (log: $work/$harness/log.txt, input in $build/findings/$harness/)"
        tail -n 30 "$work/$harness/log.txt"
        failed=1
    fi
done
exit "$failed"
