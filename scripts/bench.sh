#!/usr/bin/env bash
# Installs what is missing, builds optimised, and prints the benchmark figures: discovery time against
# the waits it cannot avoid, a weeks-long test recording read and opened in the review window against awk,
# the program's start to that window drawn against awk and Kst 2,
# and the trend charts' tick cost, memory per point and the Qt Charts ratio.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh --bench

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVIK_BUILD_BENCH=ON -DZORVIK_BUILD_TESTS=OFF
cmake --build build-release -j "$(nproc)" --target discovery_bench chart_bench recording_bench review_bench \
    view_start_bench
build-release/bench/discovery_bench
build-release/bench/recording_bench
QT_QPA_PLATFORM=offscreen build-release/bench/review_bench
build-release/bench/view_start_bench
QT_QPA_PLATFORM=offscreen build-release/bench/chart_bench "$@"
