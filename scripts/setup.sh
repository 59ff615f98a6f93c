#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, where they are missing;
# with --windows also those of the Windows build and its checks under Wine (scripts/build-windows.sh), with
# --bench also Kst 2, which the review window's start is measured against. The tests fail rather than skip
# without theirs: python3 reads a recording back, fonts-wine holds the font the window's layout is
# checked with, poppler-utils reads the test report back.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config dpkg-dev file
    qt6-base-dev qt6-serialport-dev libqcustomplot-dev libqcustomplot2.1-qt6
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-charts-dev libqt6opengl6-dev
    clang-14 libclang-rt-14-dev
    xvfb xdotool x11-utils libx11-dev fonts-dejavu-core fontconfig fonts-wine
    imagemagick desktop-file-utils groff-base lintian python3 poppler-utils
)
if [ "${1:-}" = "--windows" ]; then
    packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix googletest wine wine64 unzip evilwm)
fi
if [ "${1:-}" = "--bench" ]; then
    packages+=(kst)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
