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
wm_pid=""
cleanup() {
    if wineserver -k 2>/dev/null; then
        wineserver -w 2>/dev/null || true
    fi
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# wait_until COMMAND...: true once COMMAND succeeds, within 10 s.
wait_until() {
    for ((i = 0; i < 100; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_until test -s "$work/display" || { echo "test-windows: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
# Wine hands each closed window back to the window manager and waits up to 2 s for it to take it: on a
# display without one every program's end waits that long. A window manager rather than Wine's unmanaged
# windows (Managed=N in its X11 driver): with those Wine draws a frame of its own inside the X window,
# which moves the window's size and every click's and pixel's place the checks rely on. evilwm draws no
# title bar; its font is the X server's own.
evilwm -fn fixed >"$work/evilwm.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until wm_running || { echo "test-windows: evilwm did not start: $(cat "$work/evilwm.log")" >&2; exit 1; }

# Wine takes the screen's size from XRandR, which on Xvfb leaves it at 1024 × 768 (and the window cut
# there) whatever the screen's size: told not to ask, it takes the X screen's own. A server kept running, with the prefix's own programs started once here,
# spares each test starting them again (and their output is not the tests').
# Its output, and the time limit's message, go to the log, shown when it fails.
within 300 "wineboot (the Wine prefix)" wine wineboot -i >"$work/wineboot.log" 2>&1 || {
    cat "$work/wineboot.log" >&2
    exit 1
}
wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null 2>&1
# COM1 and COM5 become ports of Wine's mount manager, as a plugged adapter is Windows': QueryDosDeviceW
# lists only those (the programs ask it after a read that got nothing), SERIALCOMM lists them among the
# ports a scan tries, and they are opened through the path given here. That path is the port's own link,
# which the checks point at a simulated unit's pseudo-terminal. The machine's /dev/ttyS0, which Wine
# would make COM1, moves up to the next free number.
for port in COM1 COM5; do
    wine reg add 'HKLM\Software\Wine\Ports' /v "$port" /t REG_SZ /d "$WINEPREFIX/dosdevices/${port,,}" /f >/dev/null 2>&1
done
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
