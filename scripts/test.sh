#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a plain build (then builds and checks
# its Debian package, and, where the toolchain for it is beside the clone, the Windows build and its
# checks under Wine), once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source-path=SCRIPTDIR source=time_limit.sh
source scripts/time_limit.sh

./scripts/setup.sh

jobs=$(nproc)
# A compiler cache, where the machine has one, spares rebuilding what an earlier run built.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVIK_BUILD_BENCH=ON "${launcher[@]}"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# The Debian package of that build: contents, and its programs unpacked (not installed) and run. About
# 5 s here once the build is done.
within 600 package-test.sh ./scripts/package-test.sh build
# The Windows programs, cross-built and checked under Wine against the plain build's simulated unit; its
# steps have time limits of their own.
if ./scripts/windows-toolchain.sh >/dev/null; then
    ./scripts/test-windows.sh build
else
    echo "test.sh: the Windows build and its checks under Wine are left out: no Qt toolchain for MinGW-w64" \
        "beside the clone (scripts/windows-toolchain.sh says where it is looked for)"
fi

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVIK_SANITIZE=ON "${launcher[@]}"
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# A short fuzzing run of every fuzz target (clang), from the kept corpus.
./scripts/fuzz.sh 10
