#!/usr/bin/env bash
# The Windows programs under Wine against the simulated unit, whose pseudo-terminal is COM5 of the Wine
# prefix (dosdevices/com5). The checks are on the bytes the unit received, on what the programs print and
# on the window's pixels:
#  - zorvik-cli.exe read prints the settings; read without --port greets the port the unit answered on
#    last first, and with none remembered the ports Wine lists in the order of their numbers (a second
#    unit as COM1 shows which); write (a settings file with a Cyrillic name in a Cyrillic
#    folder) changes the interval, which a read shows again; a file that is not there is named whole on
#    stderr; measure ends on Ctrl+C (SIGINT to Wine) with status 130 after releasing the unit; --help
#    speaks of COM ports, Ctrl+C and README.txt, not of Linux; a write that cannot make its backups folder
#    names it with backslashes and Windows' reason; write of a file stored as Windows PowerShell 5.1
#    stores it (UTF-16LE with its mark, CR LF) sends its block; read --output writes the bytes stdout
#    carries, UTF-8;
#  - zorvik-configurator.exe --port COM5 finds the unit and reads it (and remembers COM5), writes one value typed into its
#    field, reads it back, calibrates with ProgressBar1 filled in proportion 2 s and 5 s after the click,
#    runs two test ticks (recorded in %LOCALAPPDATA%), and once ТЕСТ is unticked ends on
#    "Х" with status 0; its screenshot is kept in OUT_DIR/windows.png;
#  - zorvik-configurator.exe --demo opens its window on a simulated unit of its own, sends nothing to
#    COM5, and ends on "Х";
#  - with the unit found and read and no exchange under way, "Х" ends the program within half a second
#    of the click;
#  - a unit lost and back: its process ended (its pseudo-terminal closes with it) and COM5 removed, then a
#    new unit behind COM5. zorvik-cli.exe measure --reconnect says the loss and the return once each and
#    records measured, port_lost and measured samples in order, and report --pdf of that recording writes
#    its page counting the stretch; the window's test does the same within
#    two ticks of the return; the unit greets, reads the settings, then measures. zorvik-cli.exe
#    calibrate on a unit lost halfway ends as lost, not done: Wine answers reads of the closed
#    pseudo-terminal with no bytes, as some adapters' drivers do;
#  - scanning COM5 again and again with a unit that never answers, the window is drawn while the scan
#    runs.
#
#   WINEPREFIX=... DISPLAY=... wine_smoke_test.sh CONFIGURATOR_EXE CLI_EXE UNIT_SIM OUT_DIR
#
# WINEPREFIX is a prefix this run may change; DISPLAY an X server Wine sees at its real size, with a window
# manager (scripts/test-windows.sh prepares both).
set -euo pipefail

configurator=$1
cli=$2
sim=$3
out=$4

: "${WINEPREFIX:?a Wine prefix to use}" "${DISPLAY:?an X display}"
export WINEDEBUG=-all

readonly title='Конфигуратор Зорвик'
readonly width=1124 height=644
# In the window: the interval field (120 × 22 at 37,205), "Запись" (75 × 23 at 128,17), "ТЕСТ" and "Х".
readonly interval_x=90 interval_y=215 write_x=165 write_y=28 test_x=942 test_y=64 close_x=723 close_y=28
readonly new_interval=9
# Generous: Wine starts slowly on a busy machine.
readonly window_wait_s=90 exit_wait_s=30 unit_wait_s=30
# The window's test ticks every 5 s.
readonly tick_s=5
# How long a lost unit stays away.
readonly away_s=3
# Each COM5 that does not answer costs the scan a little over 0.1 s: time enough to see the window drawn.
readonly silent_scans=30
# How soon "Х" ends the program with no exchange under way.
readonly quick_exit_s=0.5
readonly min_colours=64

test_name=wine_smoke_test
# shellcheck source-path=SCRIPTDIR source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"

# start_unit [ARGS...]: a new simulated unit (zorvik-unit-sim ARGS) on a pseudo-terminal of its own, as
# COM5; what it receives is counted from its start.
units=0
start_unit() {
    units=$((units + 1))
    unit_log="$work/unit$units.log"
    "$sim" --log "$@" >"$work/unit$units.out" 2>"$unit_log" &
    unit_pid=$!
    pids+=("$unit_pid")
    wait_for 10 test -s "$work/unit$units.out" || fail "zorvik-unit-sim printed no port"
    unit_pty=$(head -n 1 "$work/unit$units.out")
    ln -sfn "$unit_pty" "$WINEPREFIX/dosdevices/com5"
    seen=0
    echo "simulated unit on $unit_pty as COM5"
}
# stop_unit: the adapter pulled. The unit ends, which closes its pseudo-terminal, and COM5 leads nowhere.
stop_unit() {
    kill -TERM "$unit_pid"
    wait "$unit_pid" || true
    rm "$WINEPREFIX/dosdevices/com5"
    [ ! -e "$unit_pty" ] || fail "$unit_pty is still there after its unit ended"
}
start_unit

# The bytes the unit received since mark(), as hex on one line.
mark() { seen=$(wc -l <"$unit_log"); }
received() { tail -n +$((seen + 1)) "$unit_log" | awk '{ print $3 }' | xargs; }
has_received() { grep -qE "$1" <<<"$(received)"; }
# The bytes that came with the settings block after 0x40.
block() { received | grep -oE '(^| )40( [0-9a-f]{2}){28}' | head -n 1 | sed -E 's/^ ?40 //'; }
interval_in_block() { echo $((16#$(cut -d' ' -f 26,27 <<<"$(block)" | tr -d ' '))); }


# zorvik-cli.exe read.
mark
wine "$cli" read --port COM5 >"$work/read.out" 2>"$work/read.err" || fail "read: $(cat "$work/read.err")"
tr -d '\r' <"$work/read.out" >"$work/read.txt"
grep -qE '^port +COM5$' "$work/read.txt" || fail "read names no COM5: $(cat "$work/read.txt")"
grep -qE '^range +500 +650 +400 +750$' "$work/read.txt" || fail "read shows other ranges: $(cat "$work/read.txt")"
[ "$(received)" = "55 15 fa" ] || fail "read: the unit received $(received)"
echo "zorvik-cli read: the settings, the unit received $(received)"

# zorvik-cli.exe --help speaks of Windows alone, and not of the variables the tests use.
wine "$cli" --help | tr -d '\r' >"$work/help.txt" || fail "--help ended with status $?"
for words in 'COM ports Windows lists' 'answered on last time first' 'Bluetooth ports last' \
    'Ctrl+C or Ctrl+Break' 'README.txt'; do
    grep -qF "$words" "$work/help.txt" || fail "--help does not say '$words': $(cat "$work/help.txt")"
done
for words in /dev SIGINT '(1)' ZORVIK_; do
    ! grep -qF "$words" "$work/help.txt" || fail "--help speaks of '$words': $(grep -F "$words" "$work/help.txt")"
done
echo "zorvik-cli --help: COM ports, Ctrl+C, README.txt; no /dev, SIGINT, manual page or test variable"

# Without --port: the ports Wine lists, the one the unit answered on last first. A second unit as COM1
# tells which port a scan greeted first: COM1 comes first by its number, COM5 only as the port remembered.
last_port_file="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/zorvik-configurator/last-port.txt"
last_port() { tr -d '\r' <"$last_port_file"; }
[ "$(last_port)" = COM5 ] || fail "read --port COM5 left '$(last_port)' as the last port"
"$sim" --log >"$work/com1.out" 2>"$work/com1.log" &
com1_pid=$!
pids+=("$com1_pid")
wait_for 10 test -s "$work/com1.out" || fail "the second zorvik-unit-sim printed no port"
ln -sfn "$(head -n 1 "$work/com1.out")" "$WINEPREFIX/dosdevices/com1"
scanned_port() { wine "$cli" read | tr -d '\r' | sed -n 's/^port  *//p'; }
mark
[ "$(scanned_port)" = COM5 ] || fail "read without --port did not start on the remembered COM5"
[ "$(received)" = "55 15 fa" ] && [ ! -s "$work/com1.log" ] ||
    fail "the unit on COM5 received $(received), the one on COM1 $(awk '{ print $3 }' "$work/com1.log" | xargs)"
rm "$last_port_file"
[ "$(scanned_port)" = COM1 ] || fail "read without --port and no port remembered did not start on COM1"
[ "$(last_port)" = COM1 ] || fail "the unit found on COM1 left '$(last_port)' as the last port"
kill -TERM "$com1_pid"
wait "$com1_pid" || true
rm "$WINEPREFIX/dosdevices/com1"
echo "zorvik-cli read without --port: the remembered COM5 first, COM1 first once none is remembered"

# zorvik-cli.exe write, from a file a Windows user may well have: Cyrillic in its folder and name.
folder="$WINEPREFIX/drive_c/users/Public/Настройки блока"
mkdir -p "$folder"
wine "$cli" read --json --port COM5 | tr -d '\r' | sed 's/"intervalMinutes": 5/"intervalMinutes": 7/' >"$folder/блок 1.json"
grep -q '"intervalMinutes": 7' "$folder/блок 1.json" || fail "no settings file to write: $(cat "$folder/блок 1.json")"
mark
windows_file='C:\users\Public\Настройки блока\блок 1.json'
wine "$cli" write "$windows_file" --port COM5 >"$work/write.out" 2>"$work/write.err" ||
    fail "write ended with status $?: $(cat "$work/write.err")"
grep -q 'COM5: settings written and read back' "$work/write.out" || fail "write said: $(cat "$work/write.out")"
[ "$(interval_in_block)" -eq 7 ] || fail "write sent the interval $(interval_in_block): $(received)"
wine "$cli" read --port COM5 | tr -d '\r' | grep -qE '^intervalMinutes +7$' || fail "the unit does not hold the interval 7"
echo "zorvik-cli write '$windows_file': the unit received $(block | wc -w) block bytes, holds the interval 7"

missing='C:\users\Public\Настройки блока\нет такого.json'
status=0
wine "$cli" write "$missing" --port COM5 >/dev/null 2>"$work/missing.err" || status=$?
[ "$status" -eq 2 ] || fail "write of a missing file ended with status $status"
grep -qF "$missing" "$work/missing.err" || fail "stderr does not name '$missing' whole: $(cat "$work/missing.err")"
echo "zorvik-cli write of a missing file: status 2, named whole on stderr"

# A file where the backups folder belongs (the write above made the folder): the write goes on and names
# the folder as Windows writes it.
backups_file="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/zorvik-configurator/backups"
rm -rf "$backups_file"
touch "$backups_file"
wine "$cli" write "$windows_file" --port COM5 >/dev/null 2>"$work/backup.err" || fail "write without backups: $(cat "$work/backup.err")"
rm "$backups_file"
backups_folder='C:\users\'"$(id -un)"'\AppData\Roaming\zorvik-configurator\backups'
backup_line=$(tr -d '\r' <"$work/backup.err" | grep -F "cannot create the folder $backups_folder") ||
    fail "the backup's error does not name $backups_folder: $(cat "$work/backup.err")"
# Windows' reason follows the folder, before the bracket that closes the backup's error.
reason_after="cannot create the folder $backups_folder: "
backup_reason=${backup_line#*"$reason_after"}
backup_reason=${backup_reason%%)*}
[[ $backup_line == *"$reason_after"* ]] && [ -n "$backup_reason" ] ||
    fail "the backup's error gives no reason after the folder: $backup_line"
echo "zorvik-cli write with no backups folder: $(tr -d '\r' <"$work/backup.err")"

# zorvik-cli.exe write of the file as Windows PowerShell 5.1 stores `read --json > unit.json`: UTF-16LE
# with its byte order mark, CR LF line ends.
powershell_file="$folder/powershell.json"
wine "$cli" read --json --port COM5 | tr -d '\r' | sed 's/"intervalMinutes": 7/"intervalMinutes": 8/; s/$/\r/' |
    { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; } >"$powershell_file"
[ "$(head -c 4 "$powershell_file" | od -An -tx1 | xargs)" = "ff fe 7b 00" ] || fail "no UTF-16LE file: $(head -c 16 "$powershell_file" | od -An -tx1)"
mark
wine "$cli" write 'C:\users\Public\Настройки блока\powershell.json' --port COM5 >"$work/utf16.out" 2>"$work/utf16.err" ||
    fail "write of a UTF-16 file ended with status $?: $(cat "$work/utf16.err")"
[[ "$(received)" =~ ^55\ 15\ 40(\ [0-9a-f]{2}){28}\ fa\ 55\ 15\ fa$ ]] || fail "write of a UTF-16 file: the unit received $(received)"
[ "$(interval_in_block)" -eq 8 ] || fail "write of a UTF-16 file sent the interval $(interval_in_block): $(received)"
echo "zorvik-cli write of a UTF-16LE file with its mark and CR LF: the unit received $(block | wc -w) block bytes, the interval 8"

# zorvik-cli.exe read --output: the bytes stdout carries into a file, UTF-8 (here with CR LF, as the
# console's text mode writes stdout), nothing on stdout.
output_file="$folder/вывод.json"
mark
wine "$cli" read --json --port COM5 --output 'C:\users\Public\Настройки блока\вывод.json' >"$work/output.out" 2>"$work/output.err" ||
    fail "read --output ended with status $?: $(cat "$work/output.err")"
[ "$(received)" = "55 15 fa" ] || fail "read --output: the unit received $(received)"
[ ! -s "$work/output.out" ] || fail "read --output printed on stdout: $(cat "$work/output.out")"
wine "$cli" read --json --port COM5 >"$work/stdout.json"
cmp -s "$output_file" "$work/stdout.json" || fail "read --output wrote $(od -An -c "$output_file" | head -n 2), stdout $(od -An -c "$work/stdout.json" | head -n 2)"
iconv -f UTF-8 -t UTF-8 "$output_file" >/dev/null && [ "$(head -c 1 "$output_file")" = "{" ] || fail "read --output wrote no UTF-8 without a mark"
grep -q '"intervalMinutes": 8' "$output_file" || fail "read --output: $(cat "$output_file")"
echo "zorvik-cli read --output '$output_file': the bytes of stdout, UTF-8, $(grep -c $'\r$' "$output_file") lines ended by CR LF"

# zorvik-cli.exe measure until Ctrl+C: Wine turns SIGINT into the console's Ctrl+C event.
mark
wine "$cli" measure --interval 1 --port COM5 >"$work/measure.out" 2>"$work/measure.err" &
measure=$!
pids+=("$measure")
if ! wait_for "$unit_wait_s" grep -qE '^ +1 ' "$work/measure.out"; then
    # Enough to tell a hang from an early end.
    state=running
    if ! kill -0 "$measure" 2>/dev/null; then
        status=0
        wait "$measure" || status=$?
        state="ended with status $status"
    fi
    fail "measure printed no sample: $state; stdout: $(tr -d '\r' <"$work/measure.out" | xargs);" \
        "stderr: $(cat "$work/measure.err"); the unit received: $(received)"
fi
kill -INT "$measure"
status=0
wait "$measure" || status=$?
[ "$status" -eq 130 ] || fail "measure ended with status $status after Ctrl+C: $(cat "$work/measure.err")"
[ "$(received | awk '{ print $NF }')" = fa ] || fail "measure did not release the unit last: $(received)"
echo "zorvik-cli measure: Ctrl+C ended it with status 130, the unit received $(received)"

# zorvik-configurator.exe --port COM5.
start_window() {
    local log=$1
    shift
    wine "$configurator" "$@" >"$work/$log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    window=$(timeout "$window_wait_s" xdotool search --sync --onlyvisible --name "^${title}\$" | head -n 1) || true
    [ -n "$window" ] || fail "no window named '$title' within ${window_wait_s} s: $(cat "$work/$log")"
}
ended() { ! kill -0 "$1" 2>/dev/null; }
since_click() { seconds_since "$clicked"; }
# close_window LOG: clicks "Х" and expects the program to end with status 0; closed_s is how long after
# the first click it ended. After a test, "Х" comes back with the next tick that finds ТЕСТ unticked: it is
# clicked until it does.
close_window() {
    clicked=$(date +%s.%N)
    click_close() {
        xdotool mousemove --window "$window" "$close_x" "$close_y" click 1
        wait_for 1 ended "$app_pid"
    }
    wait_for "$exit_wait_s" click_close || fail "still running ${exit_wait_s} s after Х"
    closed_s=$(since_click)
    local status=0
    wait "$app_pid" || status=$?
    [ "$status" -eq 0 ] || fail "ended with status $status after Х: $(cat "$work/$1")"
}

mark
start_window window.log --port COM5
wait_for "$unit_wait_s" has_received '^55 15$' || fail "the window did not find and read the unit: $(received)"
geometry=$(xwininfo -id "$window")
size="$(sed -n 's/^ *Width: //p' <<<"$geometry") × $(sed -n 's/^ *Height: //p' <<<"$geometry")"
[ "$size" = "$width × $height" ] || fail "the window is $size, not $width × $height"
[ "$(last_port)" = COM5 ] || fail "the window found the unit on COM5 but left '$(last_port)' as the last port"
echo "window $size: found and read the unit, COM5 remembered"

xdotool mousemove --window "$window" "$interval_x" "$interval_y" click --repeat 3 1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 50 "$new_interval"
xdotool mousemove --window "$window" "$write_x" "$write_y" click 1
# The write, then the read-back 3 s later.
wait_for "$unit_wait_s" has_received '^55 15 40( [0-9a-f]{2}){28} fa 55 15$' ||
    fail "no write and read-back: $(received)"
[ "$(interval_in_block)" -eq "$new_interval" ] || fail "the window wrote the interval $(interval_in_block)"
echo "Запись: the interval $new_interval written, read back"

# "Калибровка" (85 × 25 at 861,8) shows ProgressBar1 (150 × 23 at 968,8), one of its 30 steps a second.
readonly calibrate_x=903 calibrate_y=20 bar_x=968 bar_y=8 bar_width=150 bar_height=23 calibration_s=30
# The bar's filled width in pixels along its middle row, up to the first white one of its empty part; -1
# with no bar shown.
bar_fill() {
    import -window "$window" png:- 2>/dev/null |
        convert - -crop "${bar_width}x1+${bar_x}+$((bar_y + bar_height / 2))" +repage -depth 8 txt:- |
        awk 'NR > 1 && !found && $3 == "#FFFFFF" { fill = NR - 3; found = 1 } END { print found ? fill : -1 }'
}
bar_hidden() { [ "$(bar_fill)" -eq -1 ]; }
xdotool mousemove --window "$window" "$calibrate_x" "$calibrate_y" click 1
clicked=$(date +%s.%N)
for at in 2 5; do
    delay=$(echo "$at - $(since_click)" | bc)
    [[ $delay == -* ]] || sleep "$delay"
    from=$(since_click)
    fill=$(bar_fill)
    to=$(since_click)
    # Each step shows once it has passed, counted from 0; a step of slack for a slow machine.
    steps=$(echo "scale=2; $fill * $calibration_s / ($bar_width - 2)" | bc)
    [ "$fill" -gt 0 ] && [ "$(echo "$steps >= $from - 2 && $steps <= $to" | bc)" -eq 1 ] ||
        fail "the bar shows $fill pixels ($steps steps) ${from}..${to} s after Калибровка"
    echo "Калибровка: the bar filled $fill of $((bar_width - 2)) pixels ($steps steps) ${from}..${to} s after the click"
done
wait_for $((calibration_s + 10)) bar_hidden || fail "the bar still shows after ${calibration_s} s"

xdotool mousemove --window "$window" "$test_x" "$test_y" click 1
wait_for "$window_wait_s" has_received ' 18 19 18 19$' || fail "ТЕСТ ticked, but no two ticks: $(received)"
recordings="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/zorvik-configurator/recordings"
# The second tick's row is on the disk before the third tick.
recording=$(find "$recordings" -name 'test-*.csv' 2>/dev/null | sort | tail -n 1)
[ -n "$recording" ] || fail "no recording in $recordings"
rows=$(($(tr -d '\r' <"$recording" | wc -l) - 1))
[ "$rows" -ge 2 ] || fail "the recording holds $rows rows"
echo "ТЕСТ: two ticks, recorded in $(basename "$recording") ($rows rows)"

colours=0
# drawn FILE: a screenshot of the window in FILE, with the colours of drawn text.
drawn() {
    import -window "$window" "$1" 2>/dev/null || return 1
    colours=$(identify -format '%k' "$1")
    [ "$colours" -ge "$min_colours" ]
}
screenshot="$out/windows.png"
wait_for 10 drawn "$screenshot" || fail "the window stays blank: $colours colours"
echo "screenshot $screenshot: $(identify -format '%w × %h' "$screenshot"), $colours colours"

xdotool mousemove --window "$window" "$test_x" "$test_y" click 1
close_window window.log
[ "$(received | awk '{ print $NF }')" = fa ] || fail "Х did not release the unit last: $(received)"
echo "Х: the program ended with status 0; the unit received $(received)"

# zorvik-configurator.exe --demo: a unit of its own, inside the program.
mark
start_window demo.log --demo
wait_for 10 drawn "$work/demo.png" || fail "the --demo window stays blank: $colours colours"
close_window demo.log
[ -z "$(received)" ] || fail "--demo sent bytes to COM5: $(received)"
echo "--demo: a window of its own, nothing sent to COM5, ended with status 0"

# "Х" with the unit found and read and no exchange under way. Wine hands a closed window back to the
# window manager and waits for it to take it, up to 2 s with none on the display.
mark
start_window quick.log --port COM5
wait_for "$unit_wait_s" has_received '^55 15$' || fail "the window did not find and read the unit: $(received)"
close_window quick.log
[ "$(echo "$closed_s <= $quick_exit_s" | bc)" -eq 1 ] || fail "Х ended the program $closed_s s after the click"
[ "$(received)" = "55 15 fa" ] || fail "Х did not release the unit: $(received)"
echo "Х: the program ended $closed_s s after the click; the unit received $(received)"

# The statuses of a recording's rows on one line, each row checked to hold the next sample number.
statuses() {
    tr -d '\r' <"$1" | awk -F, 'NR > 1 {
        if ($2 != NR - 1) { print "row " NR - 1 " holds sample " $2; exit 1 }
        print $3
    }' | xargs
}
# Measured before the loss, lost until the return, measured from then on.
readonly lost_and_back='^(measured )+(port_lost )+measured( measured)*$'
readonly two_ticks_lost_and_back='^measured measured (port_lost )+measured( measured)*$'

# zorvik-cli.exe measure --reconnect: the unit lost after two samples, back on a new pseudo-terminal.
mark
record="$work/measure.csv"
wine "$cli" measure --port COM5 --reconnect --interval 0.5 --count 16 --record "Z:$record" \
    >"$work/reconnect.out" 2>"$work/reconnect.err" &
measure=$!
pids+=("$measure")
wait_for "$unit_wait_s" has_received '^55 15 18 19 18 19' || fail "measure --reconnect took no two samples: $(received)"
stop_unit
sleep "$away_s"
start_unit
wait_for "$exit_wait_s" ended "$measure" || fail "measure --reconnect still runs: $(tr -d '\r' <"$work/reconnect.err")"
status=0
wait "$measure" || status=$?
tr -d '\r' <"$work/reconnect.err" >"$work/reconnect.txt"
# Samples without the unit make the run a faulty one.
[ "$status" -eq 4 ] || fail "measure --reconnect ended with status $status: $(cat "$work/reconnect.txt")"
for said in "lost the unit on COM5; check the cable and the unit's power; waiting for it to come back" \
    "the unit is back on COM5"; do
    [ "$(grep -cxF "zorvik-cli: $said" "$work/reconnect.txt")" -eq 1 ] || fail "stderr does not say '$said' once: $(cat "$work/reconnect.txt")"
done
has_received '^55 15 18 ' || fail "the unit back received $(received)"
[[ "$(statuses "$record")" =~ $lost_and_back ]] || fail "measure --reconnect recorded $(statuses "$record")"
echo "zorvik-cli measure --reconnect: lost and back said once each; the unit back received $(received | cut -d' ' -f 1-4)...;" \
    "recorded $(statuses "$record")"

# zorvik-cli.exe report --pdf of that recording: the page drawn on the Windows platform, its text in Russian.
wine "$cli" report "Z:$record" --pdf "Z:$work/measure-report.pdf" >/dev/null 2>"$work/report.err" ||
    fail "report --pdf failed: $(tr -d '\r' <"$work/report.err")"
grep -qF "отрезков без связи с блоком: 1." <<<"$(pdftotext "$work/measure-report.pdf" -)" ||
    fail "the report's page does not count the stretch without the port"
echo "zorvik-cli report --pdf: one page counting the stretch without the port"

# The window's test: two ticks, the unit lost, back within two ticks of its return.
recordings_before="$work/recordings-before"
find "$recordings" -name 'test-*.csv' | sort >"$recordings_before"
mark
start_window reconnect.log --port COM5
wait_for "$unit_wait_s" has_received '^55 15$' || fail "the window did not find and read the unit: $(received)"
xdotool mousemove --window "$window" "$test_x" "$test_y" click 1
wait_for "$window_wait_s" has_received ' 18 19 18 19$' || fail "ТЕСТ ticked, but no two ticks: $(received)"
recording=$(find "$recordings" -name 'test-*.csv' | sort | comm -13 "$recordings_before" - | tail -n 1)
[ -n "$recording" ] || fail "the test made no new recording in $recordings"
stop_unit
lost() { [[ "$(statuses "$recording")" == *port_lost* ]]; }
wait_for "$window_wait_s" lost || fail "no tick recorded the lost unit: $(statuses "$recording")"
sleep "$away_s"
ticks_away=$(statuses "$recording" | wc -w)
start_unit
wait_for $((2 * tick_s + unit_wait_s)) has_received '^55 15 18 19' ||
    fail "the window did not take the unit back: it received $(received)"
xdotool mousemove --window "$window" "$test_x" "$test_y" click 1
close_window reconnect.log
[[ "$(statuses "$recording")" =~ $two_ticks_lost_and_back ]] ||
    fail "the window recorded $(statuses "$recording")"
# The first tick that measured again.
returned=$(statuses "$recording" | tr ' ' '\n' | awk '/port_lost/ { away = 1 } away && /measured/ { print NR; exit }')
[ "$returned" -le $((ticks_away + 2)) ] ||
    fail "the unit was back after tick $ticks_away, measured again only at tick $returned"
echo "ТЕСТ: the unit back after tick $ticks_away, measured again at tick $returned;" \
    "the unit back received $(received | cut -d' ' -f 1-4)...; recorded $(statuses "$recording")"

# zorvik-cli.exe calibrate on a unit lost halfway: the calibration's wait reads the port.
mark
wine "$cli" calibrate --port COM5 >"$work/calibrate.out" 2>"$work/calibrate.err" &
calibrate=$!
pids+=("$calibrate")
wait_for "$unit_wait_s" has_received ' 17$' || fail "calibrate sent no calibration: $(received)"
sleep "$away_s"
stop_unit
wait_for "$exit_wait_s" ended "$calibrate" || fail "calibrate still runs after its unit ended"
status=0
wait "$calibrate" || status=$?
tr -d '\r' <"$work/calibrate.err" >"$work/calibrate.txt"
[ "$status" -eq 1 ] || fail "calibrate on a lost unit ended with status $status: $(cat "$work/calibrate.txt")"
grep -qE '^zorvik-cli: lost the unit on COM5 after [0-9]+ of 30 s of its calibration' "$work/calibrate.txt" ||
    fail "calibrate said: $(cat "$work/calibrate.txt")"
! grep -q 'calibration time over' "$work/calibrate.out" || fail "calibrate on a lost unit says it is done"
echo "zorvik-cli calibrate, the unit lost after $away_s s: status 1, $(grep -o "lost the unit.*of its calibration" "$work/calibrate.txt")"

# The calibration's unit is gone; behind COM5 now a unit that never answers. The window is on the screen
# while its scan still runs: drawn before the last of many greetings.
start_unit --silent
mark
silent_args=()
for ((i = 0; i < silent_scans; i++)); do
    silent_args+=(--port COM5)
done
greetings() { received | tr ' ' '\n' | grep -c '^55$' || true; }
start_window silent.log "${silent_args[@]}"
wait_for 10 drawn "$work/scanning.png" || fail "the window stays blank while it scans: $colours colours"
drawn_at=$(greetings)
[ "$drawn_at" -lt "$silent_scans" ] || fail "the window was drawn only after its $silent_scans greetings of COM5"
scanned() { [ "$(greetings)" -ge "$silent_scans" ]; }
wait_for "$window_wait_s" scanned || fail "the scan stopped after $(greetings) of $silent_scans greetings"
close_window silent.log
echo "scanning: the window drawn after $drawn_at of $silent_scans greetings of a silent COM5"

echo "wine_smoke_test: passed"
