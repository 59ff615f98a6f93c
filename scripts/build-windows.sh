#!/usr/bin/env bash
# Builds the Windows programs here, cross-compiled: zorvik-configurator.exe and zorvik-cli.exe (static,
# needing no DLL beside them), the unit tests that run under Wine, and the zip
# zorvik-configurator-VERSION-windows-x64.zip in the build folder.
#
#   scripts/build-windows.sh [BUILD_DIR]      (build-windows by default)
#
# Installs what is missing (scripts/setup.sh --windows) and unpacks the Qt toolchain for MinGW-w64 once
# to /opt/zorvik-qt-mingw, where its CMake files expect it. The archive is
# shared/toolchains/qt-6.8-mingw-w64.tar.xz beside the clone (or beside the clone a worktree belongs to);
# ZORVIK_WINDOWS_TOOLCHAIN names another place.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-windows}
readonly prefix=/opt/zorvik-qt-mingw
readonly archive_name=qt-6.8-mingw-w64.tar.xz

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

./scripts/setup.sh --windows

archive=$(./scripts/windows-toolchain.sh) || {
    echo "build-windows: no $archive_name found (see scripts/windows-toolchain.sh)" >&2
    exit 1
}

# Unpacked once per archive: a stamp holds the checksum of the one unpacked.
checksum=$(sha256sum "$archive" | cut -d' ' -f1)
if [ "$(cat "$prefix/.archive-sha256" 2>/dev/null)" != "$checksum" ]; then
    echo "Unpacking $archive to $prefix"
    $sudo rm -rf "$prefix"
    $sudo tar -C "$(dirname "$prefix")" -xJf "$archive"
    echo "$checksum" | $sudo tee "$prefix/.archive-sha256" >/dev/null
fi

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/win64/lib/cmake/Qt6/qt.toolchain.cmake" "${launcher[@]}"
cmake --build "$build_dir" -j "$(nproc)"
(cd "$build_dir" && cpack -G ZIP)
