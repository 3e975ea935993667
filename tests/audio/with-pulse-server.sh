#!/usr/bin/env bash
# Runs a command with a private PulseAudio server of its own: a null sink
# ("varnel_null") whose monitor records what was played, reached through its own unix
# socket (PULSE_SERVER), with ALSA's default device (and so PortAudio's) routed to it.
# Everything lives in a temporary folder that becomes HOME and XDG_RUNTIME_DIR, so
# nothing of the user's own sound set-up is touched. Works as root too (user mode).
# Exits 77 (skipped) with the reason when no server can be started, except under
# CI=true, where that fails (scripts/install-deps --test brings everything).
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"

for tool in pulseaudio pactl parec; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps --test)"
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/varnel-pulse.XXXXXX") || skip "no temporary folder"
server=
cleanup() {
    if [[ -n "$server" ]]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap cleanup EXIT

mkdir -p "$dir/home" "$dir/runtime"
chmod 700 "$dir/runtime"
export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home/.config"
unset DBUS_SESSION_BUS_ADDRESS PULSE_SINK PULSE_SOURCE ALSA_CONFIG_PATH
cat >"$HOME/.asoundrc" <<'ASOUND'
pcm.!default { type pulse }
ctl.!default { type pulse }
ASOUND

# The null sink needs norewinds=1: with rewinds the recording loses the start of a tone.
# Without DISPLAY the server cannot find (or start) a desktop's session bus either.
# VARNEL_PULSE_LOG_LEVEL (error, warn, notice, info or debug) sets what the server logs
# in $VARNEL_PULSE_DIR/server.log; the soak reads the server's own underrun reports there.
env -u DISPLAY -u WAYLAND_DISPLAY pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --realtime=no \
    --high-priority=no --log-level="${VARNEL_PULSE_LOG_LEVEL:-notice}" --log-time=1 \
    --log-target=file:"$dir/server.log" \
    --load="module-null-sink sink_name=varnel_null norewinds=1" \
    --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" &
server=$!
export PULSE_SERVER="unix:$dir/native"

for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
if ! pactl info >/dev/null 2>&1; then
    reason=$(grep -E '^E:' "$dir/server.log" 2>/dev/null | tail -n 2 | tr '\n' ' ')
    server=
    skip "PulseAudio did not start: ${reason:-no reason given}"
fi
pactl set-default-sink varnel_null

export VARNEL_PULSE_PID="$server" VARNEL_PULSE_DIR="$dir" VARNEL_PULSE_MONITOR=varnel_null.monitor
# Where the server reports a stream it ran dry of (logged at the debug level).
export VARNEL_SERVER_LOG="$dir/server.log" VARNEL_SERVER_UNDERRUN="end of underrun"
# The process that ends or freezes the sound when it is killed or stopped.
export VARNEL_KILL_PID="$server" VARNEL_FREEZE_PID="$server" VARNEL_SOUND_SERVER=pulseaudio
"$@"
exit $?
