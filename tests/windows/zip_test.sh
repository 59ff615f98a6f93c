#!/usr/bin/env bash
# The Windows zip as a user gets it: unpacked into OUT_DIR, it holds one folder named as the zip, and in
# it both programs with the README, the licence and the third-party notices; each program imports only DLLs that Windows itself
# provides (those in the Wine prefix's system32, and the api-ms-win-* API sets its loader resolves: no
# MinGW runtime, no Qt DLL) and carries its version resource and icon.
#
#   WINEPREFIX=... zip_test.sh ZIP OUT_DIR
set -euo pipefail

zip=$1
out=$2
: "${WINEPREFIX:?a Wine prefix whose system32 lists the DLLs Windows provides}"

fail() {
    echo "zip_test: FAILED: $*" >&2
    exit 1
}

name=$(basename "$zip" .zip)
version=$(sed -E 's/^zorvik-configurator-(.*)-windows-x64$/\1/' <<<"$name")
[ "$version" != "$name" ] || fail "$name is not zorvik-configurator-VERSION-windows-x64"
rm -rf "${out:?}/$name"
tops=$(unzip -Z1 "$zip" | cut -d/ -f1 | sort -u | xargs)
[ "$tops" = "$name" ] || fail "$name.zip holds at its top '$tops', not the one folder $name"
unzip -q "$zip" -d "$out"
folder="$out/$name"
for file in zorvik-configurator.exe zorvik-cli.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt LGPL-3.0.txt; do
    [ -s "$folder/$file" ] || fail "no $file in the folder $name"
done
grep -q 'GNU GENERAL PUBLIC LICENSE' "$folder/LICENSE.txt" || fail "LICENSE.txt is not the GPL"
grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$folder/LGPL-3.0.txt" || fail "LGPL-3.0.txt is not the LGPL"
for part in 'Qt 6' 'QCustomPlot'; do
    grep -q "^$part" "$folder/THIRD-PARTY-NOTICES.txt" || fail "the notices name no $part"
done
echo "$name.zip: the folder $name with both programs, README.txt, LICENSE.txt, THIRD-PARTY-NOTICES.txt, LGPL-3.0.txt"

system32="$WINEPREFIX/drive_c/windows/system32"
for program in zorvik-configurator zorvik-cli; do
    exe="$folder/$program.exe"
    dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | sort -fu)
    for dll in $dlls; do
        [[ "${dll,,}" == api-ms-win-* ]] || [ -n "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ] ||
            fail "$program.exe imports $dll, which Windows does not provide"
    done
    # The version resource's strings are UTF-16.
    texts=$(strings -el "$exe")
    grep -qx "$version" <<<"$texts" || fail "$program.exe carries no version $version"
    grep -qx "$program.exe" <<<"$texts" || fail "$program.exe names no original file name"
    grep -qE '^Entry 2 [0-9a-f]+ [0-9a-f]*[1-9a-f][0-9a-f]* Resource Directory' <<<"$(x86_64-w64-mingw32-objdump -p "$exe")" ||
        fail "$program.exe has no resources"
    echo "$program.exe: $(wc -w <<<"$dlls") DLLs, all Windows' own ($(xargs <<<"$dlls")); version $version"
done
echo "zip_test: passed"
