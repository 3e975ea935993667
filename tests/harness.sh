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

# ours PID: the process still runs below this shell (a child, or a program one of them
# started). A PID whose process has ended is free, and on a busy machine soon another
# program's: never signal it.
ours() {
    local pid=$1
    while [[ -n "$pid" && "$pid" -gt 1 ]]; do
        pid=$(ps -o ppid= -p "$pid" 2>/dev/null | tr -d ' ')
        [[ "$pid" == "$$" ]] && return 0
    done
    return 1
}

# stop PID: ends a process this test started (PID may be empty), by force after 2.5 s.
stop() {
    local pid=$1
    [[ -n "$pid" ]] || return 0
    if ! ours "$pid"; then
        wait "$pid" 2>/dev/null
        return 0
    fi
    kill "$pid" 2>/dev/null
    poll 50 exited "$pid" || kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

# The generator's stored settings, in the private HOME or XDG_CONFIG_HOME of the test.
settings_file() {
    echo "${XDG_CONFIG_HOME:-$HOME/.config}/Kellwick/Varnel Generator.ini"
}

# write_settings KEY=VALUE...: the generator's stored settings before it starts; the
# keys not given keep the defaults (all nine must be there, or none is read).
write_settings() {
    local file key
    local -A values=([Fs]=1 [Buffers]=2 [BufferSize]=2 [SoundQ]=1 [WaveForm]=0
        [Flashscreenwhenfinished]=0 [DisableScreensaver]=0 [FreqSlider1]=0 [PositiveOffset]=0)
    for key in "$@"; do
        values[${key%%=*}]=${key#*=}
    done
    file=$(settings_file)
    mkdir -p "$(dirname "$file")"
    {
        echo "[General]"
        for key in "${!values[@]}"; do
            echo "$key=${values[$key]}"
        done
    } >"$file"
}

# test_workspace NAME: the test's own folder (work) and the processes it starts (add
# each PID to started); when the test ends they are ended and the folder is removed.
test_workspace() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-$1.XXXXXX") || exit 1
    started=()
    trap end_workspace EXIT
}
end_workspace() {
    local pid
    local -a running=()
    for pid in "${started[@]}"; do
        ours "$pid" && running+=("$pid")
    done
    for pid in "${running[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${running[@]}"; do
        poll 40 exited "$pid" || kill -9 "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
