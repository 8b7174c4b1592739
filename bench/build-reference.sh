#!/bin/sh
# Builds the tolflash (and the tolsim, where the revision has one) of a revision (default HEAD) in DIR, as the
# reference that TolflashHexProgramBench and TolflashSparseProgramBench measure this build's against; prints
# the path to give as TOLFLASH_REFERENCE:
#   bench/build-reference.sh DIR [REVISION]
#   TOLFLASH_REFERENCE=DIR/build/tools/tolflash/tolflash BUILD/bench/TolflashHexProgramBench
#   TOLFLASH_REFERENCE=DIR/build/tools/tolflash/tolflash TOLSIM_REFERENCE=DIR/build/tools/tolflash/tolsim \
#       BUILD/bench/TolflashSparseProgramBench
# The revision's files are taken with git archive, so the working tree and the index stay as they are. The
# Debian packages that revision needs (its own scripts/packages.txt: b336e28 builds against libsrecord-dev,
# which this one no longer lists) are installed first by its own scripts/install-dependencies.sh.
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
if [ -x "$dir/source/scripts/install-dependencies.sh" ]; then
    "$dir/source/scripts/install-dependencies.sh" >&2
fi
cmake -S "$dir/source" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DTOLVARIC_BUILD_TESTS=OFF >/dev/null
targets="tolflash tolvaricflash"
[ -d "$dir/source/tools/tolsim" ] && targets="$targets tolsim"
# shellcheck disable=SC2086 # the targets are words
cmake --build "$dir/build" -j"$(nproc)" --target $targets >/dev/null
echo "$dir/build/tools/tolflash/tolflash"
