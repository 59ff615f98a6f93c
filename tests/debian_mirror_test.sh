#!/usr/bin/env bash
# scripts/debian-mirror.sh against small apt configurations in both formats: each case writes an apt
# folder and names the address it must print for bookworm, or "none" for a failure with a message.
#
#   debian_mirror_test.sh SCRIPT
set -euo pipefail

script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect CASE WANTED: runs the lookup on $work/CASE.
expect() {
    local name=$1 wanted=$2 shown status=0
    shown=$("$script" bookworm "$work/$name" 2>"$work/$name.err") || status=$?
    if [ "$wanted" = none ]; then
        if [ "$status" -eq 1 ] && [ -z "$shown" ] && grep -q 'no enabled .deb. entry for suite bookworm' "$work/$name.err"; then
            echo "ok: $name: none ($(cat "$work/$name.err"))"
            return
        fi
    elif [ "$status" -eq 0 ] && [ "$shown" = "$wanted" ]; then
        echo "ok: $name: $shown"
        return
    fi
    echo "FAILED: $name: wanted $wanted, got status $status, '$shown', '$(cat "$work/$name.err")'" >&2
    failures=$((failures + 1))
}

# at CASE FILE: stdin becomes $work/CASE/FILE.
at() {
    mkdir -p "$(dirname "$work/$1/$2")"
    cat >"$work/$1/$2"
}

at deb822 sources.list.d/debian.sources <<'EOF'
Types: deb
URIs: file:/srv/updates
Suites: bookworm-updates
Components: main

# A stanza's comment, and field names in any case.
types: deb-src deb
uris: file:/srv/main file:/srv/second
SUITES: bookworm bookworm-updates
Components: main contrib
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 URIs: file:/srv/inside-the-key
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb
URIs: file:/srv/security
Suites: bookworm-security
Components: main
EOF
expect deb822 file:/srv/main

at deb822-skips sources.list.d/a.sources <<'EOF'
Types: deb
URIs: file:/srv/disabled
Suites: bookworm
Components: main
Enabled: no

Types: deb-src
URIs: file:/srv/sources-only
Suites: bookworm
Components: main

Types: deb
URIs: file:/srv/contrib-only
Suites: bookworm
Components: contrib non-free
EOF
at deb822-skips sources.list.d/b.sources <<'EOF'
Types: deb
URIs: file:/srv/main
Suites: bookworm
Components: main
EOF
expect deb822-skips file:/srv/main

at one-line sources.list <<'EOF'
# deb file:/srv/commented bookworm main
deb-src file:/srv/sources-only bookworm main
deb file:/srv/security bookworm-security main
deb file:/srv/contrib-only bookworm contrib non-free
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] file:/srv/main bookworm contrib main # trailing
deb file:/srv/later bookworm main
EOF
expect one-line file:/srv/main

# apt reads sources.list before sources.list.d, and .list files there too.
at apt-order sources.list <<'EOF'
deb file:/srv/security bookworm-security main
EOF
at apt-order sources.list.d/extra.list <<'EOF'
deb file:/srv/from-list-d bookworm main
EOF
at apt-order sources.list.d/z.sources <<'EOF'
Types: deb
URIs: file:/srv/later
Suites: bookworm
Components: main
EOF
expect apt-order file:/srv/from-list-d

at none sources.list.d/debian.sources <<'EOF'
Types: deb
URIs: file:/srv/security
Suites: bookworm-security
Components: main
EOF
at none sources.list.d/old.list.disabled <<'EOF'
deb file:/srv/disabled bookworm main
EOF
at none sources.list <<'EOF'
deb file:/srv/other trixie main
EOF
expect none none

mkdir -p "$work/empty"
expect empty none

if [ "$failures" -ne 0 ]; then
    echo "debian_mirror_test: $failures case(s) failed" >&2
    exit 1
fi
echo "debian_mirror_test: passed"
