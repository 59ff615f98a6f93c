#!/usr/bin/env bash
# The real configurator on a virtual X server, driven with real pointer events:
#  - with --demo its window maps at its client size and draws (a screenshot is kept in OUT_DIR), and a
#    click on "Х" ends the program with status 0, within half a second as every click on "Х" here; on
#    a screen too small for it, it maps as large as the screen;
#  - scanning many ports that do not answer, the window is drawn while the scan runs (a screenshot is kept
#    in OUT_DIR), and "Чтение" clicked meanwhile scans again only after it;
#  - against zorvik-unit-sim, that click reaches the unit as 0xFA (release) before the program ends;
#  - closed from its title bar during a test, with a review window open from a chart's menu, the program
#    ends: 0xFA once and nothing after it, the recording whole; a review window of its own (--view) ends
#    the program when it closes;
#  - --view on what is no file to read (missing, a folder, a FIFO, /dev/zero) says so at once and ends
#    with status 1.
#
#   desktop_test.sh CONFIGURATOR UNIT_SIM CLOSE_WINDOW OUT_DIR
set -euo pipefail

app=$1
sim=$2
close_window=$3
out=$4

readonly title='Конфигуратор Зорвик'
readonly width=1124 height=644
# The centre of "Х" (43 × 41 at 702,8 in the window), of "ТЕСТ" (56 × 18 at 933,55), of Chart1
# (280 × 237 at 8,380) and of "Чтение" (89 × 25 at 8,16).
readonly close_x=723 close_y=28 test_x=942 test_y=64 chart_x=148 chart_y=500 read_x=52 read_y=28
# Generous, for sanitizer builds on a busy machine.
readonly window_wait_s=60 exit_wait_s=20 log_wait_s=10
# How soon "Х" ends the program with no exchange under way; a sanitizer build first has LeakSanitizer look
# through what is left on the heap.
quick_exit_s=0.5
if ldd "$app" | grep -q libasan; then
    quick_exit_s=1.5
fi
readonly quick_exit_s
# A drawn window has hundreds of colours (text is antialiased); an undrawn one has one or two.
readonly min_colours=64

test_name=desktop_test
# shellcheck source-path=SCRIPTDIR source=support/script_helpers.sh
source "$(dirname "$0")/support/script_helpers.sh"
# What the program records or backs up stays with this run.
export XDG_DATA_HOME="$work/data"

# start_display SIZE: a virtual X server with a screen of SIZE (as 1280x800) becomes DISPLAY.
# Xvfb picks a free display and writes its number to descriptor 3 once it takes clients. Without
# -noreset it resets whenever its last client leaves, and a program starting at that moment finds no
# display: every program here is the last client when it ends.
start_display() {
    Xvfb -displayfd 3 -noreset -screen 0 "$1x24" -nolisten tcp 3>"$work/display-$1" 2>"$work/xvfb-$1.log" &
    pids+=($!)
    wait_for 10 test -s "$work/display-$1" || fail "Xvfb did not start: $(cat "$work/xvfb-$1.log")"
    DISPLAY=":$(head -n 1 "$work/display-$1")"
    export DISPLAY
}
start_display 1280x800
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
echo "virtual display $DISPLAY"

# start_window LOG ARGS...: starts the configurator and sets app_pid and window.
start_window() {
    local log=$1
    shift
    "$app" "$@" >"$work/$log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    window=$(timeout "$window_wait_s" xdotool search --sync --onlyvisible --name "^${title}\$" | head -n 1) || true
    [ -n "$window" ] || fail "no window named '$title' within ${window_wait_s} s; the program said: $(cat "$work/$log")"
    echo "window $window: '$title'"
}

ended() { ! kill -0 "$1" 2>/dev/null; }

# expect_end LOG WHAT: the program ends with status 0 after WHAT.
expect_end() {
    local log=$1 what=$2
    wait_for "$exit_wait_s" ended "$app_pid" || fail "still running ${exit_wait_s} s after $what"
    local status=0
    wait "$app_pid" || status=$?
    [ "$status" -eq 0 ] || fail "ended with status $status after $what; the program said: $(cat "$work/$log")"
    echo "$what: the program ended with status 0"
}

# click_close LOG: clicks "Х" and expects the program to end with status 0 within quick_exit_s.
click_close() {
    local clicked closed_s
    clicked=$(date +%s.%N)
    xdotool mousemove --window "$window" "$close_x" "$close_y" click 1
    wait_for "$exit_wait_s" ended "$app_pid" || true
    closed_s=$(seconds_since "$clicked")
    expect_end "$1" "click on Х at $close_x,$close_y"
    [ "$(echo "$closed_s <= $quick_exit_s" | bc)" -eq 1 ] || fail "Х ended the program only $closed_s s after the click"
    echo "Х: ended $closed_s s after the click"
}

start_window demo.log --demo

geometry=$(xwininfo -id "$window")
map_state=$(sed -n 's/^ *Map State: //p' <<<"$geometry")
mapped_width=$(sed -n 's/^ *Width: //p' <<<"$geometry")
mapped_height=$(sed -n 's/^ *Height: //p' <<<"$geometry")
echo "mapped: $map_state, ${mapped_width} × ${mapped_height}"
[ "$map_state" = IsViewable ] || fail "the window is not viewable: $map_state"
if [ "$mapped_width" != "$width" ] || [ "$mapped_height" != "$height" ]; then
    fail "client size ${mapped_width} × ${mapped_height}, not ${width} × ${height}"
fi

screenshot="$out/desktop-window.png"
colours=0
drawn() {
    rm -f "$screenshot"
    import -window "$window" "$screenshot" 2>/dev/null || return 1
    colours=$(identify -format '%k' "$screenshot")
    [ "$colours" -ge "$min_colours" ]
}
wait_for "$log_wait_s" drawn || fail "the window stays blank: $colours colours in $screenshot"
shot_size=$(identify -format '%w × %h' "$screenshot")
[ "$shot_size" = "$width × $height" ] || fail "the screenshot is $shot_size"
echo "screenshot $screenshot: $shot_size, $colours colours"

click_close demo.log

# A screen smaller than the window, as 1366 × 768 at 125 %: the window takes the whole screen, no more,
# and its content scrolls; "Х" is in view as it opens.
readonly small_width=1093 small_height=614
main_display=$DISPLAY
start_display "${small_width}x${small_height}"
start_window small.log --demo
geometry=$(xwininfo -id "$window")
small="$(sed -n 's/^ *Width: //p' <<<"$geometry") × $(sed -n 's/^ *Height: //p' <<<"$geometry")"
at="$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry"),$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")"
[ "$small" = "$small_width × $small_height" ] && [ "$at" = 0,0 ] ||
    fail "on a $small_width × $small_height screen the window is $small at $at"
echo "on a $small_width × $small_height screen: the window is $small at $at"
click_close small.log
DISPLAY=$main_display

# start_sim NAME ARGS...: a simulated unit logging what it receives to $work/NAME.log; sets sim_pid, port
# and received (the bytes so far, one a line).
start_sim() {
    local name=$1
    shift
    "$sim" --log "$@" >"$work/$name.out" 2>"$work/$name.log" &
    sim_pid=$!
    pids+=("$sim_pid")
    wait_for 10 test -s "$work/$name.out" || fail "zorvik-unit-sim $* printed no port"
    port=$(head -n 1 "$work/$name.out")
    sim_log="$work/$name.log"
    echo "simulated unit $* on $port"
}
received() { awk '{ print $3 }' "$sim_log"; }

# Each port that does not answer costs the scan a little over 0.1 s: time enough to see the window drawn.
readonly silent_ports=30
start_sim silent --silent
silent_args=()
for ((i = 0; i < silent_ports; i++)); do
    silent_args+=(--port "$port")
done
greetings() { received | grep -c '^55$' || true; }
start_window silent.log "${silent_args[@]}"
screenshot="$out/desktop-scanning.png"
wait_for "$log_wait_s" drawn || fail "the window stays blank while it scans: $colours colours in $screenshot"
drawn_at=$(greetings)
[ "$drawn_at" -lt "$silent_ports" ] ||
    fail "the window was drawn only after its scan of $silent_ports silent ports had ended"
xdotool mousemove --window "$window" "$read_x" "$read_y" click 1
clicked_at=$(greetings)
[ "$clicked_at" -lt "$silent_ports" ] || fail "the scan ended before Чтение was clicked"
echo "drawn when $drawn_at of $silent_ports silent ports were greeted, Чтение clicked at $clicked_at"
scanned_twice() { [ "$(received | grep -c '^fa$')" -ge $((2 * silent_ports)) ]; }
wait_for "$window_wait_s" scanned_twice || fail "Чтение did not scan again: $(greetings) greetings"
# Each port let go before the next is greeted: the click's scan never ran inside the first.
[ "$(received | xargs)" = "$(for ((i = 0; i < 2 * silent_ports; i++)); do echo 55 fa; done | xargs)" ] ||
    fail "the scans overlapped: $(received | xargs)"
echo "Чтение: a second scan of $silent_ports ports after the first"
click_close silent.log
kill -TERM "$sim_pid"
wait "$sim_pid" || true

start_sim sim
start_window port.log --port "$port"
# The window maps after its scan and read; the greeting must have arrived, and no release yet.
wait_for "$log_wait_s" grep -q ' 55$' "$work/sim.log" || fail "the unit never saw the greeting"
[ "$(received | grep -c '^fa$')" -eq 0 ] || fail "the unit was released before Х was clicked: $(received | xargs)"
click_close port.log
wait_for "$log_wait_s" grep -q ' fa$' "$work/sim.log" || fail "the unit never received 0xFA: $(received | xargs)"
echo "the unit received: $(received | xargs)"
[ "$(received | tail -n 1)" = fa ] || fail "0xFA was not the last byte the unit received"
[ "$(received | grep -c '^fa$')" -eq 1 ] || fail "the unit was released more than once"

kill -TERM "$sim_pid"
sim_status=0
wait "$sim_pid" || sim_status=$?
[ "$sim_status" -eq 0 ] || fail "zorvik-unit-sim ended with status $sim_status: $(cat "$work/sim.log")"

# A recording to review among the recordings, where "Открыть запись…" starts: its name alone finds it.
cd "$work"
mkdir -p recordings
printf '%s\n' \
    'time,sample,status,line1,line2,line3,line4,calibration1,calibration2,calibration3,calibration4,over_limit,computed_checksum,received_checksum,note' \
    '2026-12-14T12:00:05.000+01:00,1,measured,100,200,300,400,1000,1100,1200,1300,,,,' >recordings/earlier.csv

visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

start_sim sim2
start_window close.log --port "$port" --recordings "$work/recordings"
xdotool mousemove --window "$window" "$test_x" "$test_y" click 1
wait_for "$window_wait_s" grep -q ' 19$' "$work/sim2.log" || fail "ТЕСТ ticked, but no tick reached the unit"
xdotool mousemove --window "$window" "$chart_x" "$chart_y" click 3
wait_for "$log_wait_s" visible '^Открыть запись' || {
    xdotool key Up Return
    wait_for "$log_wait_s" visible '^Открыть запись'
} || fail "the chart's menu opened no file dialog"
# The dialog may map before it takes the keyboard (a slow sanitizer build, a test tick under way): give
# it the focus, and type the name again while it is still open.
dialog=$(xdotool search --onlyvisible --name '^Открыть запись' | head -n 1)
for ((try = 0; try < 5; try++)); do
    visible '^Запись теста — earlier.csv' && break
    if visible '^Открыть запись'; then
        xdotool windowfocus --sync "$dialog" 2>/dev/null || true
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 50 earlier.csv
        xdotool key Return
    fi
    wait_for 4 visible '^Запись теста — earlier.csv' || true
done
visible '^Запись теста — earlier.csv' || fail "no review window for earlier.csv"
echo "review window open beside the main window, ТЕСТ ticked"
"$close_window" "$window"
expect_end close.log "closing the main window from its title bar"
echo "the unit received: $(received | xargs)"
[ "$(received | grep -c '^fa$')" -eq 1 ] || fail "the unit was not released exactly once: $(received | xargs)"
[ "$(received | tail -n 1)" = fa ] || fail "the unit received bytes after 0xFA: $(received | xargs)"
recording=$(ls "$work"/recordings/test-*.csv)
[ "$(tail -c 1 "$recording" | od -An -c | tr -d ' ')" = '\n' ] || fail "the recording ends in a cut row"
echo "recording $(basename "$recording"): $(($(wc -l <"$recording") - 1)) rows, whole"

"$app" --view recordings/earlier.csv >"$work/view.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
review=$(timeout "$window_wait_s" xdotool search --sync --onlyvisible --name '^Запись теста — earlier.csv' | head -n 1) ||
    fail "--view showed no review window: $(cat "$work/view.log")"
"$close_window" "$review"
expect_end view.log "closing the review window of --view"

# Each within a time limit: a FIFO used to block for ever and /dev/zero to be read for minutes.
mkfifo fifo.csv
readonly view_limit_s=10
for case in "missing.csv|нет такого файла" "$work|это папка, а не файл" \
    "fifo.csv|это канал (FIFO), а не обычный файл" "/dev/zero|это устройство, а не обычный файл"; do
    path=${case%%|*}
    words=${case#*|}
    timeout "$view_limit_s" "$app" --view "$path" >"$work/refused.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    wait_for "$view_limit_s" visible '^Запись теста$' ||
        fail "--view $path: no message within ${view_limit_s} s: $(cat "$work/refused.log")"
    xdotool key Return
    status=0
    wait "$app_pid" || status=$?
    [ "$status" -eq 1 ] || fail "--view $path ended with status $status, not 1: $(cat "$work/refused.log")"
    grep -qF "Запись «$path» не открыта: $words." "$work/refused.log" ||
        fail "--view $path said: $(cat "$work/refused.log")"
    echo "--view $path: '$words', status 1"
done
echo "desktop_test: passed"
