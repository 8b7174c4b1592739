#!/usr/bin/env bash
# Fails, naming the lines, when a host property name that include/tolvaric/PropertyNames.h declares is written
# as a string literal in product code: the code names a property through the header's constant, so that a
# name lives in one place. A literal after // on its line is a comment and is not counted.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
header="include/tolvaric/PropertyNames.h"
# The product folders whose C and C++ files are checked.
product_folders=(src hostkit sim remote tools flashkit toolkit image)

mapfile -t names < <(grep -oP '^constexpr const char\* k\w+ = "\K[A-Za-z0-9]+(?=";)' "$header")
if [ ${#names[@]} -eq 0 ]; then
    echo "check-property-names: no property name found in $header" >&2
    exit 1
fi
alternatives="$(IFS='|'; echo "${names[*]}")"

mapfile -t sources < <(git ls-files -- "${product_folders[@]/%//*.c}" "${product_folders[@]/%//*.cpp}" \
    "${product_folders[@]/%//*.h}" | grep -vxF "$header")
found=""
if [ ${#sources[@]} -ne 0 ]; then
    found="$(grep -nHP "^(?:(?!//).)*\"(?:$alternatives)\"" -- "${sources[@]}" || true)"
fi
if [ -n "$found" ]; then
    echo "check-property-names: property names written as literals (use the constant of $header):" >&2
    printf '%s\n' "$found" | sed 's/^/  /' >&2
    exit 1
fi
echo "check-property-names: ${#names[@]} names, none written as a literal in ${product_folders[*]}"
