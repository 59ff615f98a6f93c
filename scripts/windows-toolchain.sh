#!/usr/bin/env bash
# Prints where the Qt toolchain archive for the Windows build is, and exits 1 when there is none:
# $ZORVIK_WINDOWS_TOOLCHAIN when set, otherwise shared/toolchains/qt-6.8-mingw-w64.tar.xz in the folder
# that holds the clone (as the clone is reached, and as it really is behind any link), or in the folder
# that holds the clone a git worktree belongs to.
set -euo pipefail
cd "$(dirname "$0")/.."

readonly relative=shared/toolchains/qt-6.8-mingw-w64.tar.xz

if [ -n "${ZORVIK_WINDOWS_TOOLCHAIN:-}" ]; then
    candidates=("$ZORVIK_WINDOWS_TOOLCHAIN")
else
    candidates=("$(pwd -L)/../$relative" "$(pwd -P)/../$relative")
    # <clone>/.git for a clone and for each of its worktrees.
    if common=$(git rev-parse --path-format=absolute --git-common-dir 2>/dev/null); then
        candidates+=("$(dirname "$(dirname "$common")")/$relative")
    fi
fi
for candidate in "${candidates[@]}"; do
    if [ -f "$candidate" ]; then
        readlink -f "$candidate"
        exit 0
    fi
done
exit 1
