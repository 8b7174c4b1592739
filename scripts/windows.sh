#!/usr/bin/env bash
# The Windows build, really built and really run: checks the syntax of the Windows code that only Linux
# builds otherwise (scripts/check-windows.sh), cross-builds Xerces-C once from Debian's source package (a
# static library, cached in the build tree), builds tolvaricflash.dll and the Windows test hosts with
# MinGW-w64 (warnings as errors), checks what the DLL exports and imports, and runs the hosts under Wine.
#   scripts/windows.sh [BUILD]      (default build/windows)
# Needs Debian's registry once, for the source package; Wine runs without a display, in a prefix of its own
# in the build tree.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/windows}"
jobs="$(nproc)"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
# What the cross-built libraries install, and links to the header-only libraries they use.
prefix="$build/root"
xerces="$build/xerces"
plugin="$build/plugin"
# What the DLL may export and import; anything else is a fault of the build.
exports_allowed=(CreateFlashDevice2)
imports_allowed=(kernel32.dll msvcrt.dll advapi32.dll)

started=$SECONDS
step() {
    echo "windows: $1 ($((SECONDS - started)) s)"
}

"$root/scripts/check-windows.sh" "$build/syntax"

# Debian's source package of Xerces-C, through apt's own client with the system's source lines as deb-src
# lines, all state kept in the build tree.
fetch_xerces_source() {
    local apt="$xerces/apt"
    rm -rf "$apt" "$xerces/source"
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$xerces/source"
    local lists=(/etc/apt/sources.list.d/*.sources)
    if [ -e "${lists[0]}" ]; then
        sed 's/^Types: deb$/Types: deb-src/' "${lists[@]}" >"$apt/sources.list.d/system.sources"
    fi
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt/sources.list" 2>/dev/null || true
    local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User="$(id -un)" -qq)
    # A source line of another vendor may have no source index; apt-get source then names what is missing.
    apt-get "${options[@]}" update || echo "windows: apt-get update of the deb-src lines reported errors" >&2
    (cd "$xerces/source" && apt-get "${options[@]}" source xerces-c >/dev/null)
}

# Only the library: its samples and tests do not build with MinGW (they include Windows.h).
build_xerces() {
    local source
    source="$(find "$xerces/source" -mindepth 1 -maxdepth 1 -type d -name 'xerces-c-*' | head -n 1)"
    cmake -S "$source" -B "$xerces/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -Dnetwork=OFF -Dtranscoder=windows \
        -Dmessage-loader=inmemory -Dmutex-manager=windows -Dxmlch-type=char16_t >"$xerces/configure.log" 2>&1
    cmake --build "$xerces/build" --target xerces-c -j "$jobs" >"$xerces/build.log" 2>&1
    cmake --install "$xerces/build/src" >/dev/null
}

if [ ! -f "$prefix/lib/libxerces-c.a" ]; then
    step "fetching Xerces-C's source package"
    fetch_xerces_source
    step "cross-building Xerces-C"
    build_xerces
fi
mkdir -p "$prefix/include"
ln -sfn /usr/include/boost "$prefix/include/boost"

step "building tolvaricflash.dll and the Windows test hosts"
cmake -S "$root" -B "$plugin" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTOLVARIC_WINDOWS_ROOT="$prefix" \
    -DTOLVARIC_PLUGIN_ONLY=ON -DTOLVARIC_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$plugin" -j "$jobs" >"$plugin/build.log" 2>&1 || {
    grep -E -A8 'error|warning' "$plugin/build.log" >&2 || tail -n 40 "$plugin/build.log" >&2
    exit 1
}

dll="$plugin/src/tolvaricflash.dll"
# The names in the DLL's export table, and the DLLs it imports from (lower case), one per line.
exported() {
    x86_64-w64-mingw32-objdump -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^\s*\[ *[0-9]*\] //p'
}
imported() {
    x86_64-w64-mingw32-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]'
}
unexpected() {
    local allowed="$1"
    grep -vxF -f <(printf '%s\n' $allowed) || true
}
bad_exports="$(exported | unexpected "${exports_allowed[*]}")"
bad_imports="$(imported | unexpected "${imports_allowed[*]}")"
if [ -n "$bad_exports" ] || [ -n "$bad_imports" ] || ! exported | grep -qxF CreateFlashDevice2; then
    echo "windows: tolvaricflash.dll must export only CreateFlashDevice2 and import only system DLLs" >&2
    echo "  exports: $(exported | tr '\n' ' ')" >&2
    echo "  imports: $(imported | tr '\n' ' ')" >&2
    exit 1
fi
stripped="$plugin/tolvaricflash-stripped.dll"
x86_64-w64-mingw32-strip -o "$stripped" "$dll"
step "tolvaricflash.dll exports $(exported | tr '\n' ' ')and imports $(imported | tr '\n' ' ')($(stat -c %s "$stripped") bytes stripped)"

# Wine: quiet, no display, no offer to install Mono or Gecko, a prefix of its own; every wait bounded.
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    step "creating the Wine prefix"
    timeout 120 wineboot -i >/dev/null 2>&1 || {
        echo "windows: wineboot could not create $WINEPREFIX" >&2
        exit 1
    }
fi
step "running the Windows test hosts under Wine"
status=0
timeout 300 ctest --test-dir "$plugin" --output-on-failure -j "$jobs" || status=$?
timeout 30 wineserver -k || true
step "done"
exit "$status"
