#!/usr/bin/env bash
# Fails, naming them, when C or C++ sources or headers that git tracks are not formatted as .clang-format says.
# Every such file is checked: the repository holds no generated or third-party C or C++ code.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
command -v clang-format >/dev/null || {
    echo "check-format: clang-format is missing (package clang-format)" >&2
    exit 1
}
mapfile -t sources < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.hxx')
unformatted=()
for source in "${sources[@]}"; do
    clang-format --dry-run --Werror "$source" >/dev/null 2>&1 || unformatted+=("$source")
done
if [ ${#unformatted[@]} -ne 0 ]; then
    echo "check-format: not formatted as .clang-format says (clang-format -i FILE formats one):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "check-format: ${#sources[@]} files formatted"
