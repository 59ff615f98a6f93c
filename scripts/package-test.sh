#!/usr/bin/env bash
# Builds the Debian package and checks it without installing it here: its fields and contents, then,
# unpacked into a temporary folder, the menu entry, the manual pages, that the programs find their
# libraries on this machine, and their --version. Whatever this machine has installed, an earlier
# zorvik-configurator included, stays as it was.
#
#   scripts/package-test.sh [--clean-root] [BUILD_DIR]
#
# BUILD_DIR is a configured build to package (scripts/test.sh passes its own); without it the
# package is built from an optimised build in build-package. --clean-root also installs the package
# with apt-get into a fresh minimal Debian 12 (debootstrap from the mirror this machine's apt uses, a
# few minutes, needs the network and root), where nothing but its Depends can bring in what it needs.
# ZORVIK_CLEAN_ROOT_BASE may name a pristine debootstrap tree to copy instead of bootstrapping a new
# one.
set -euo pipefail
cd "$(dirname "$0")/.."

clean_root=false
if [ "${1:-}" = "--clean-root" ]; then
    clean_root=true
    shift
fi
build_dir=${1:-}

readonly suite=bookworm
mirror=""
# Before the build, so a machine without one fails at once.
if [ "$clean_root" = true ] && [ -z "${ZORVIK_CLEAN_ROOT_BASE:-}" ]; then
    mirror=$(./scripts/debian-mirror.sh "$suite")
fi

./scripts/setup.sh

if [ -z "$build_dir" ]; then
    build_dir=build-package
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVIK_BUILD_TESTS=OFF
fi
cmake --build "$build_dir" -j "$(nproc)" --target zorvik-configurator zorvik-cli zorvik-unit-sim manual_pages \
    package_changelog

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
rm -f "$build_dir"/zorvik-configurator_*.deb
(cd "$build_dir" && cpack -G DEB)
debs=("$build_dir"/zorvik-configurator_"$version"_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "package-test: no package for version $version in $build_dir" >&2; exit 1; }

failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}

field() { dpkg-deb -f "$deb" "$1"; }
contains() { grep -qF -- "$2" <<<"$1"; }
depends_on() { grep -qE "(^|, )${2//./\\.}( |,|\$)" <<<"$1"; }
depends=$(field Depends)
echo "Depends: $depends"
check "package name" [ "$(field Package)" = zorvik-configurator ]
check "package version $version" [ "$(field Version)" = "$version" ]
for library in libc6 libqt6core6 libqt6widgets6 libqt6serialport6 libqcustomplot2.1-qt6; do
    check "depends on $library" depends_on "$depends" "$library"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
expected=(
    ./usr/bin/zorvik-configurator ./usr/bin/zorvik-cli ./usr/bin/zorvik-unit-sim
    ./usr/share/applications/zorvik-configurator.desktop
    ./usr/share/man/man1/zorvik-configurator.1.gz ./usr/share/man/man1/zorvik-cli.1.gz
    ./usr/share/man/man1/zorvik-unit-sim.1.gz
    ./usr/share/doc/zorvik-configurator/copyright ./usr/share/doc/zorvik-configurator/changelog.gz
    ./usr/share/doc/zorvik-configurator/THIRD-PARTY-NOTICES.txt
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/zorvik-configurator.png")
done
for path in "${expected[@]}"; do
    check "package holds $path" grep -qxF -- "$path" <<<"$contents"
done

quietly() { "$@" >/dev/null; }

# lintian_errors: lintian finds no error in the package (warnings are shown, not counted).
lintian_errors() {
    local found
    found=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null) || true
    [ -z "$found" ] || echo "$found" >&2
    ! grep -q '^E: ' <<<"$found"
}
check "lintian finds no error" lintian_errors

# finds_libraries PROGRAM: ldd resolves every library PROGRAM needs.
finds_libraries() {
    local resolved
    resolved=$(ldd "$1" 2>&1) || {
        echo "$resolved" >&2
        return 1
    }
    ! grep 'not found' <<<"$resolved" >&2
}

# check_programs WHERE BIN_DIR [RUN...]: runs the programs in BIN_DIR, through the command prefix RUN
# if given.
# --version is answered after the application object exists, so it also proves the Qt platform
# plugin loads.
check_programs() {
    local where=$1 bin=$2 shown
    shift 2
    shown=$("$@" env QT_QPA_PLATFORM=offscreen "$bin/zorvik-configurator" --version 2>/dev/null) ||
        shown="failed with status $?"
    echo "$where: zorvik-configurator --version: $shown"
    check "zorvik-configurator --version ($where)" [ "$shown" = "zorvik-configurator $version" ]
    shown=$("$@" "$bin/zorvik-cli" --version 2>/dev/null) || shown="failed with status $?"
    echo "$where: zorvik-cli --version: $shown"
    check "zorvik-cli --version ($where)" contains "$shown" "$version"
    check "zorvik-unit-sim --help ($where)" quietly "$@" "$bin/zorvik-unit-sim" --help
}

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
unpacked=$(mktemp -d)
chroot_dir=""
cleanup() {
    if [ -n "$chroot_dir" ]; then
        $sudo umount "$chroot_dir/proc" 2>/dev/null || true
        $sudo rm -rf "$chroot_dir"
    fi
    rm -rf "$unpacked"
}
trap cleanup EXIT

dpkg-deb -x "$deb" "$unpacked"
check "desktop entry is valid" desktop-file-validate "$unpacked/usr/share/applications/zorvik-configurator.desktop"
for page in zorvik-configurator zorvik-cli zorvik-unit-sim; do
    warnings=$(zcat "$unpacked/usr/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 groff -K utf8 -Tutf8 -man -ww -z 2>&1)
    check "manual page $page has no groff warnings" [ -z "$warnings" ]
    [ -z "$warnings" ] || echo "$warnings" >&2
done
for program in zorvik-configurator zorvik-cli zorvik-unit-sim; do
    check "$program finds its libraries here" finds_libraries "$unpacked/usr/bin/$program"
done
check_programs unpacked "$unpacked/usr/bin"

if [ "$clean_root" = true ]; then
    chroot_dir=$(mktemp -d /tmp/zorvik-clean-root.XXXXXX)
    if ! command -v debootstrap >/dev/null; then
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends debootstrap
    fi
    if [ -n "${ZORVIK_CLEAN_ROOT_BASE:-}" ]; then
        $sudo cp -a "$ZORVIK_CLEAN_ROOT_BASE/." "$chroot_dir/"
    else
        echo "clean root: $suite from $mirror"
        $sudo debootstrap --variant=minbase "$suite" "$chroot_dir" "$mirror"
    fi
    $sudo cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
    $sudo cp "$deb" "$chroot_dir/tmp/"
    $sudo mount -t proc proc "$chroot_dir/proc"
    in_root() { $sudo chroot "$chroot_dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
    in_root apt-get update -qq
    in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "/tmp/$(basename "$deb")"
    check_programs "clean Debian 12" /usr/bin in_root
fi

if [ "$failures" -ne 0 ]; then
    echo "package-test: $failures check(s) failed" >&2
    exit 1
fi
echo "package-test: $(basename "$deb") passed"
