#!/bin/sh
# Builds the tolflash of a revision (default HEAD) in DIR, as the reference that TolflashHexProgramBench
# measures this build's tolflash against; prints the path to give as TOLFLASH_REFERENCE:
#   bench/build-reference.sh DIR [REVISION]
#   TOLFLASH_REFERENCE=DIR/build/tools/tolflash/tolflash BUILD/bench/TolflashHexProgramBench
# The revision's files are taken with git archive, so the working tree and the index stay as they are.
set -eu
if [ $# -lt 1 ]; then
    echo "usage: $0 DIR [REVISION]" >&2
    exit 2
fi
dir=$1
revision=${2:-HEAD}
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$dir/source"
mkdir -p "$dir/source"
git -C "$root" archive "$revision" | tar -x -C "$dir/source"
cmake -S "$dir/source" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DTOLVARIC_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir/build" -j"$(nproc)" --target tolflash tolvaricflash >/dev/null
echo "$dir/build/tools/tolflash/tolflash"
