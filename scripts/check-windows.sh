#!/usr/bin/env bash
# Compiles the code that only a Windows build sees and that the Windows DLL does not build (scripts/windows.sh
# builds the plug-in and its logging stand-in for real): every source outside src/, logging/, tests/ and bench/
# that has a Windows branch or includes a header that has one, with the MinGW-w64 cross compiler (syntax only,
# warnings as errors) and the include directories and definitions its CMake target gives it, read from the
# compile_commands.json of a build tree that this script configures. Fails, too, when a file with a Windows
# branch is compiled by none of the sources below, so that new Windows code is never left unchecked.
#   scripts/check-windows.sh [BUILD]      (default build/windows; configured only, nothing is built)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/windows}"
compiler=x86_64-w64-mingw32-g++

checked=(
    flashkit/src/DynamicLibrary.cpp
    flashkit/src/FlashDriver.cpp
    flashkit/src/FlashPlugin.cpp
    flashkit/src/TraceFile.cpp
    flashkit/src/TreeInstallation.cpp
    hostkit/src/DescriptorBuffer.cpp
    hostkit/src/ReplacingFile.cpp
    remote/src/SocketPlatform.cpp
    remote/src/TcpListener.cpp
    remote/src/TcpStream.cpp
    toolkit/src/Interruption.cpp
    toolkit/src/SimulatedChip.cpp
    toolkit/src/StateDirectory.cpp
    toolkit/src/StateLock.cpp
    toolkit/src/ToolLocations.cpp
    tools/tolflash/Session.cpp
    tools/tolflash/SimulatedTarget.cpp
    tools/tolflash/main.cpp
    tools/tolsim/Application.cpp
)
# Left out: tests/ and bench/ as a whole: they are built for Linux only (they start processes with fork and
# exec, load the plug-in with dlopen and talk over POSIX sockets).
# Boost's and toml++'s headers are the same on every platform (only their compiled libraries differ), so the
# cross compiler reads them from a directory of links; /usr/include itself it must not see, as its C library
# headers are glibc's.
header_only=(boost toml++)

# Prints, one per line, the include directories and definitions that the build gives SOURCE.
flags_script="$build/windows-flags.cmake"
write_flags_script() {
    cat >"$flags_script" <<'EOF'
file(READ "${DATABASE}" database)
string(JSON count LENGTH "${database}")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
    string(JSON file GET "${database}" ${index} file)
    if(file STREQUAL SOURCE)
        string(JSON command GET "${database}" ${index} command)
        separate_arguments(words UNIX_COMMAND "${command}")
        set(take_next OFF)
        foreach(word IN LISTS words)
            if(take_next OR word MATCHES "^-(I|D|isystem|iquote)")
                message("${word}")
                set(take_next OFF)
                if(word MATCHES "^-(I|D|isystem|iquote)$")
                    set(take_next ON)
                endif()
            endif()
        endforeach()
        return()
    endif()
endforeach()
message(FATAL_ERROR "${SOURCE} is not compiled by the build in ${DATABASE}")
EOF
}

link_header_only_libraries() {
    rm -rf "$build/windows-headers"
    mkdir -p "$build/windows-headers"
    for library in "${header_only[@]}"; do
        ln -s "/usr/include/$library" "$build/windows-headers/$library"
    done
}

# Compiles SOURCE; its dependencies go to the deps directory, its messages to standard error.
check_source() {
    local source="$1" output flags
    output="$(cmake -DDATABASE="$build/compile_commands.json" -DSOURCE="$root/$source" -P "$flags_script" 2>&1)" || {
        echo "$output" >&2
        return 1
    }
    mapfile -t flags <<<"$output"
    "$compiler" -std=c++17 -fsyntax-only -Wall -Wextra -Werror "${flags[@]}" -isystem "$build/windows-headers" \
        -MMD -MF "$build/windows-deps/${source//\//_}.d" "$root/$source"
}

# The files with a Windows branch that no checked source compiled.
unchecked_windows_files() {
    local compiled file
    compiled="$(cat "$build"/windows-deps/*.d | tr ' \\' '\n\n' | sort -u)"
    while IFS= read -r file; do
        grep -qxF "$root/$file" <<<"$compiled" || echo "$file"
    done < <(git -C "$root" grep -lwE '_WIN32|_WIN64|_MSC_VER|__MINGW32__|__MINGW64__' -- '*.c' '*.cc' '*.cpp' \
        '*.h' '*.hpp' ':!tests' ':!bench' ':!src' ':!logging')
}

command -v "$compiler" >/dev/null || {
    echo "check-windows: $compiler is missing (package g++-mingw-w64-x86-64-posix)" >&2
    exit 1
}
cmake -S "$root" -B "$build" >/dev/null
write_flags_script
link_header_only_libraries
rm -rf "$build/windows-deps"
mkdir -p "$build/windows-deps"
failed=()
for source in "${checked[@]}"; do
    check_source "$source" || failed+=("$source")
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "check-windows: these do not compile for Windows: ${failed[*]}" >&2
    exit 1
fi
mapfile -t unchecked < <(unchecked_windows_files)
if [ ${#unchecked[@]} -ne 0 ]; then
    echo "check-windows: no checked source compiles the Windows code of: ${unchecked[*]}" >&2
    echo "  (add a source that includes it to scripts/check-windows.sh, or say there why it is left out)" >&2
    exit 1
fi
echo "check-windows: ${#checked[@]} sources compile for Windows"
