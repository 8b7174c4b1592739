#!/usr/bin/env bash
# Installs what is missing, builds, and programs the example image into the default simulated chip.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-dependencies.sh"
"$root/scripts/build.sh" "$root/build/run" -DCMAKE_BUILD_TYPE=Release -DTOLVARIC_BUILD_TESTS=OFF
"$root/build/run/tools/tolflash/tolflash" program "$root/build/run/examples/blinky/blinky.hex"
