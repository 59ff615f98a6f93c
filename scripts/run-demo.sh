#!/usr/bin/env bash
# Installs what is missing, builds, and starts the configurator against a simulated unit.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target zorvik-configurator

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting on a virtual X server (xvfb-run)." >&2
    exec xvfb-run -a -s "-screen 0 1280x800x24" build/app/zorvik-configurator --demo "$@"
fi
exec build/app/zorvik-configurator --demo "$@"
