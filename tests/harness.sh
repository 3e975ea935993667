# shellcheck shell=bash
# Shared by the test scripts, sourced by each of them: how a test that cannot start what
# it needs says so, and how it waits.

# skip REASON: ends the test as skipped (77) with the reason, or as failed under CI=true,
# where scripts/install-deps --test has brought everything a test needs.
skip() {
    if [[ "${CI:-}" == true ]]; then
        echo "FAIL: $*"
        exit 1
    fi
    echo "SKIPPED: $*"
    exit 77
}

# poll TICKS COMMAND...: runs COMMAND every 50 ms until it succeeds, for at most TICKS
# × 50 ms (and at least once).
poll() {
    local deadline=$((${EPOCHREALTIME//[^0-9]/} + $1 * 50000))
    shift
    while true; do
        "$@" >/dev/null 2>&1 && return 0
        ((${EPOCHREALTIME//[^0-9]/} < deadline)) || return 1
        sleep 0.05
    done
}

# exited PID: the process has ended, reaped or not (a zombie has ended too).
exited() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
    [[ "$state" == Z* ]]
}
