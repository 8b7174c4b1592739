#!/usr/bin/env bash
# The plug-in built alone, as on a machine with none of what the rest of the repository needs: configures a
# fresh build tree with TOLVARIC_PLUGIN_ONLY=ON, every package only the tools, simulator and tests use hidden
# from CMake and pkg-config answering no module (each question noted), builds it and checks that
#   - nobody asked pkg-config for Unicorn or libelf,
#   - the project defined no target beyond the plug-in, its core, the logging library and the built tree,
#   - the plug-in exports CreateFlashDevice2,
#   - the built tree holds configs/ and schemas/ as shipped, and every algorithm program the plug-in loads
#     (include/tolvaric/AlgorithmFiles.h) for every library veloBurnLibraries.xml lists, each an ELF file.
#   scripts/check-plugin-only.sh [BUILD]      (default build/plugin-only; emptied first)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/plugin-only}"
hidden=(CLI11 tomlplusplus nlohmann_json GTest benchmark boost_filesystem)
expected_targets=(tolvaricflash tolvaricflash_core qx_logger tolvaric_built_tree)
# What CMake's Makefile generator defines in every project.
generator_targets=(all clean depend edit_cache rebuild_cache install install/local install/strip
    list_install_components)

fail() {
    echo "check-plugin-only: $1" >&2
    exit 1
}

rm -rf "$build"
mkdir -p "$build"
asked="$build/pkg-config-asked.txt"
: >"$asked"
# A pkg-config that knows its version and no module, and notes every question.
stub="$build/pkg-config"
cat >"$stub" <<EOF
#!/bin/sh
echo "\$*" >>"$asked"
[ "\$1" = --version ] && echo 0.29.2 && exit 0
exit 1
EOF
chmod +x "$stub"

options=(-DTOLVARIC_PLUGIN_ONLY=ON -DTOLVARIC_WERROR=ON -DPKG_CONFIG_EXECUTABLE="$stub")
for package in "${hidden[@]}"; do
    options+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON")
done
configured=0
PKG_CONFIG="$stub" cmake -S "$root" -B "$build" -G "Unix Makefiles" "${options[@]}" >"$build/configure.log" 2>&1 ||
    configured=$?
if grep -Eiq 'unicorn|libelf' "$asked"; then
    fail "pkg-config was asked for $(grep -Eio 'unicorn|libelf' "$asked" | sort -u | tr '\n' ' ')"
fi
if [ "$configured" -ne 0 ]; then
    tail -n 20 "$build/configure.log" >&2
    fail "the plug-in alone does not configure without ${hidden[*]}, Unicorn and libelf"
fi

defined="$(cmake --build "$build" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p' | sort)"
extra="$(grep -vxF -f <(printf '%s\n' "${expected_targets[@]}" "${generator_targets[@]}") <<<"$defined" || true)"
[ -z "$extra" ] || fail "the plug-in alone defines other targets too: $(tr '\n' ' ' <<<"$extra")"

cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1 || {
    grep -E -A8 'error|warning' "$build/build.log" >&2 || tail -n 40 "$build/build.log" >&2
    fail "the plug-in alone does not build"
}

plugin="$build/src/libtolvaricflash.so"
[ -f "$plugin" ] || fail "no plug-in at $plugin"
nm -D --defined-only "$plugin" | grep -qw CreateFlashDevice2 || fail "$plugin does not export CreateFlashDevice2"

shipped="$root/tree/tolvaric/flash"
built="$build/tree/tolvaric/flash"
for part in configs schemas; do
    diff -r "$shipped/$part" "$built/$part" >/dev/null || fail "$built/$part is not the shipped $part/"
done
mapfile -t programs < <(grep -o '"[A-Za-z_0-9]*\.alg"' "$root/include/tolvaric/AlgorithmFiles.h" | tr -d '"')
mapfile -t libraries < <(sed -n 's/.*<Library Name="\([^"]*\)".*/\1/p' "$shipped/configs/veloBurnLibraries.xml")
if [ "${#programs[@]}" -eq 0 ] || [ "${#libraries[@]}" -eq 0 ]; then
    fail "no algorithm programs or no libraries listed"
fi
for library in "${libraries[@]}"; do
    for program in "${programs[@]}"; do
        file="$built/libraries/$library/$program"
        [ "$(head -c 4 "$file" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 7f454c46 ] ||
            fail "no algorithm program $file"
    done
done
echo "check-plugin-only: the plug-in, its tree and ${#programs[@]} programs of each of ${#libraries[@]} libraries" \
    "built without ${hidden[*]}, Unicorn and libelf"
