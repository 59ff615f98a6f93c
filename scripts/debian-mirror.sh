#!/usr/bin/env bash
# Prints the archive address this machine's apt already uses for SUITE's main component, so a
# bootstrapped root fetches from the same mirror as the host instead of one written here.
#
#   scripts/debian-mirror.sh SUITE [APT_DIR]
#
# Reads APT_DIR/sources.list (one-line "deb URI suite components" entries) and then
# APT_DIR/sources.list.d/*.list and *.sources (deb822 stanzas with Types, URIs, Suites, Components),
# in apt's order; the first enabled "deb" entry for exactly SUITE (not SUITE-updates or
# SUITE-security) with "main" wins. APT_DIR is /etc/apt unless given. Exits 1 when there is none.
set -euo pipefail

suite=${1:?usage: debian-mirror.sh SUITE [APT_DIR]}
apt_dir=${2:-/etc/apt}

# One-line format: options in brackets may hold spaces, and "#" starts a comment.
from_one_line() {
    awk -v suite="$suite" '
        { sub(/#.*/, ""); gsub(/\[[^]]*\]/, " ") }
        $1 != "deb" || $3 != suite { next }
        { for (i = 4; i <= NF; i++) if ($i == "main") { print $2; next } }
    ' "$1"
}

# deb822: stanzas end at a blank line, field names ignore case, indented lines continue a field
# (a Signed-By key block) and are of no interest here.
from_deb822() {
    awk -v suite="$suite" '
        function has(list, word,    words, n, i) {
            n = split(list, words, /[ \t]+/)
            for (i = 1; i <= n; i++) if (words[i] == word) return 1
            return 0
        }
        function stanza_end() {
            if (has(types, "deb") && has(suites, suite) && has(components, "main") &&
                tolower(enabled) != "no" && split(uris, first, /[ \t]+/) > 0)
                print first[1]
            types = uris = suites = components = enabled = ""
        }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { stanza_end(); next }
        /^[ \t]/ { next }
        {
            colon = index($0, ":")
            name = tolower(substr($0, 1, colon - 1))
            value = substr($0, colon + 1)
            gsub(/^[ \t]+|[ \t]+$/, "", value)
            if (name == "types") types = value
            else if (name == "uris") uris = value
            else if (name == "suites") suites = value
            else if (name == "components") components = value
            else if (name == "enabled") enabled = value
        }
        END { stanza_end() }
    ' "$1"
}

read_files=()
found=""
# apt reads sources.list.d in byte order.
LC_ALL=C
for file in "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*; do
    [ -f "$file" ] || continue
    case $file in
        *.list) found=$(from_one_line "$file") ;;
        *.sources) found=$(from_deb822 "$file") ;;
        *) continue ;;
    esac
    read_files+=("$file")
    if [ -n "$found" ]; then
        echo "${found%%$'\n'*}"
        exit 0
    fi
done

echo "debian-mirror: no enabled 'deb' entry for suite $suite with component main in" \
    "${read_files[*]:-$apt_dir/sources.list or $apt_dir/sources.list.d/*.list, *.sources (none exist)}" >&2
exit 1
