#!/usr/bin/env bash
# Installs what is missing, checks the formatting and that property names are written through their
# header, builds the plug-in alone without the other packages, builds the Windows DLL and runs its test hosts
# under Wine, then builds and runs the whole test suite twice: as shipped, and with AddressSanitizer and
# UndefinedBehaviorSanitizer; last, runs every fuzz harness for 15 seconds. The cheapest checks come first, and the first failure ends the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-dependencies.sh"
"$root/scripts/check-format.sh"
"$root/scripts/check-property-names.sh"
"$root/scripts/check-plugin-only.sh"
"$root/scripts/windows.sh"
jobs="$(nproc)"
"$root/scripts/build.sh" "$root/build/test" -DTOLVARIC_WERROR=ON -DTOLVARIC_BUILD_BENCHMARKS=ON
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs"
"$root/scripts/build.sh" "$root/build/sanitize" -DTOLVARIC_WERROR=ON -DTOLVARIC_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build/sanitize" --output-on-failure -j "$jobs"
"$root/scripts/fuzz.sh" 15
