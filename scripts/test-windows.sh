#!/usr/bin/env bash
# The Windows build and its checks under Wine: builds it (scripts/build-windows.sh), runs its unit tests
# with wine, checks the zip (tests/windows/zip_test.sh), then runs the programs from the zip against the
# simulated unit (tests/windows/wine_smoke_test.sh), all in a throw-away Wine prefix on a virtual X
# display.
#
#   scripts/test-windows.sh LINUX_BUILD_DIR [WINDOWS_BUILD_DIR]
#
# LINUX_BUILD_DIR holds a built zorvik-unit-sim (scripts/test.sh passes its own); the smoke check's
# screenshot is left in WINDOWS_BUILD_DIR (build-windows by default) as windows.png.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source-path=SCRIPTDIR source=time_limit.sh
source scripts/time_limit.sh

linux_build=$1
windows_build=${2:-build-windows}
[ -x "$linux_build/sim/zorvik-unit-sim" ] || { echo "test-windows: no $linux_build/sim/zorvik-unit-sim" >&2; exit 1; }

# The build has no time limit: it may ask for sudo's password, which a time-limited step cannot. Each
# check's limit is several times what it takes here: the prefix 15 s, the zip's check 1 s, the smoke check
# 100 s.
./scripts/build-windows.sh "$windows_build"

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
xvfb_pid=""
cleanup() {
    if wineserver -k 2>/dev/null; then
        wineserver -w 2>/dev/null || true
    fi
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "test-windows: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# Wine takes the screen's size from XRandR, which on Xvfb leaves it at 1024 × 768 (and the window cut
# there) whatever the screen's size: told not to ask, it takes the X screen's own. A server kept running, with the prefix's own programs started once here,
# spares each test starting them again (and their output is not the tests').
# Its output, and the time limit's message, go to the log, shown when it fails.
within 300 "wineboot (the Wine prefix)" wine wineboot -i >"$work/wineboot.log" 2>&1 || {
    cat "$work/wineboot.log" >&2
    exit 1
}
wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null 2>&1
# COM5 becomes a port of Wine's mount manager, as a plugged adapter is Windows': QueryDosDeviceW lists only
# those (the programs ask it after a read that got nothing), and they are opened through the path given
# here. That path is COM5's own link, which the checks point at the simulated unit's pseudo-terminal.
wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /t REG_SZ /d "$WINEPREFIX/dosdevices/com5" /f >/dev/null 2>&1
wineserver -w
wineserver -p >"$work/wineserver.log" 2>&1
wine cmd /c exit >/dev/null 2>&1

# Each test has its own TIMEOUT (tests/windows/CMakeLists.txt).
ctest --test-dir "$windows_build" --output-on-failure
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows_build/CMakeCache.txt")
zip="$windows_build/zorvik-configurator-$version-windows-x64.zip"
within 120 zip_test.sh bash tests/windows/zip_test.sh "$zip" "$work"
unpacked="$work/$(basename "$zip" .zip)"
within 600 wine_smoke_test.sh bash tests/windows/wine_smoke_test.sh "$unpacked/zorvik-configurator.exe" \
    "$unpacked/zorvik-cli.exe" "$linux_build/sim/zorvik-unit-sim" "$windows_build"
