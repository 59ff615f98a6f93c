# shellcheck shell=bash
# Sourced by the scripts that run the checks, so that a step that hangs ends with a message naming it
# instead of stalling the whole run.

# within SECONDS STEP COMMAND...: runs COMMAND, with everything it starts, for at most SECONDS (then TERM,
# and KILL 10 s later); its status, or 124 with STEP named on stderr once the time is up.
within() {
    local limit=$1 step=$2 status
    shift 2
    # timeout runs COMMAND in a process group of its own, which a terminal's Ctrl+C does not reach: it is
    # passed on, and the wait goes on until COMMAND has ended.
    timeout --kill-after=10 "$limit" "$@" &
    local pid=$!
    trap 'kill -INT "$pid" 2>/dev/null' INT
    while status=0 && wait "$pid" || status=$?; kill -0 "$pid" 2>/dev/null; do :; done
    trap - INT
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "$step: still running after $limit s; stopped" >&2
        status=124
    fi
    return "$status"
}
