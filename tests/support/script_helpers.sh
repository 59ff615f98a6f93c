# For the tests written in bash (desktop_test.sh, windows/wine_smoke_test.sh), sourced once test_name
# is set: a scratch folder ($work) and the processes started ($pids), both gone when the test ends;
# failing with the test's name; waiting for a condition.

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "$test_name: FAILED: $*" >&2
    exit 1
}

# seconds_since START: the seconds from START (as `date +%s.%N` gives it) until now.
seconds_since() { echo "$(date +%s.%N) - $1" | bc; }

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, false if it never did.
wait_for() {
    local tries=$(($1 * 10))
    shift
    for ((i = 0; i < tries; i++)); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}
