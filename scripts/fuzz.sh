#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 10), starting from the kept
# corpus in tests/fuzz/corpus. New inputs go to build-fuzz/scratch, never to the kept corpus. Fails when
# a target finds a fault, naming the file that shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source-path=SCRIPTDIR source=time_limit.sh
source scripts/time_limit.sh

seconds=${1:-10}
targets=(fuzz_frames fuzz_window fuzz_recording fuzz_review)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DZORVIK_FUZZ=ON
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp

status=0
for target in "${targets[@]}"; do
    scratch=build-fuzz/scratch/$target
    rm -rf "$scratch"
    mkdir -p "$scratch/corpus" "$scratch/crashes"
    echo "== $target for ${seconds}s"
    # libFuzzer stops by itself after SECONDS, and on an input that takes over 10 s; the limit catches a
    # run stuck anywhere else (loading the corpus takes under a second here).
    if ! within $((seconds + 120)) "$target" "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$scratch/crashes/" "$scratch/corpus" \
        "tests/fuzz/corpus/$target"; then
        status=1
    fi
    for crash in "$scratch"/crashes/*; do
        [ -e "$crash" ] || continue
        echo "$target found a fault: $crash (replay: build-fuzz/tests/fuzz/$target $crash)" >&2
        status=1
    done
done
exit $status
