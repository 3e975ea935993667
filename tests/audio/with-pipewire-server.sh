#!/usr/bin/env bash
# Runs a command with a private PipeWire session of its own, as most current Linux
# desktops have it: a session bus, pipewire, its session manager wireplumber and its
# PulseAudio server pipewire-pulse, with a null sink ("varnel_null") as the default
# output, whose monitor records what was played (through pipewire-pulse, PULSE_SERVER).
#
#   with-pipewire-server.sh ROUTE CACHE-FOLDER COMMAND...
#
# ROUTE is how ALSA's default device (and so PortAudio's) reaches the session:
#   A  ALSA's pulse plugin into pipewire-pulse;
#   B  PipeWire's own ALSA plugin. It comes from the pipewire-alsa package, which
#      conflicts with the pulseaudio package in Debian, so it is downloaded once into
#      CACHE-FOLDER and unpacked there, never installed.
# Everything lives in a temporary folder that becomes HOME and XDG_RUNTIME_DIR, so
# nothing of the user's own sound set-up is touched. The session needs neither
# systemd-logind nor a system bus: WirePlumber's Bluetooth monitor, the one part that
# asks for them, is turned off. Exits 77 (skipped) with the reason when the session
# cannot be started, except under CI=true, where that fails (scripts/install-deps
# --test brings everything). The command finds the processes in
# VARNEL_PIPEWIRE_PID, VARNEL_WIREPLUMBER_PID and VARNEL_PIPEWIRE_PULSE_PID.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"

[[ $# -ge 3 ]] || { echo "usage: $0 A|B CACHE-FOLDER COMMAND..." >&2; exit 2; }
route=$1
cache=$2
shift 2
[[ "$route" == A || "$route" == B ]] || { echo "$0: route must be A or B" >&2; exit 2; }
for tool in dbus-daemon pipewire wireplumber pipewire-pulse pactl parec; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps --test)"
done

findPlugin() {
    find "$cache/pipewire-alsa" -name libasound_module_pcm_pipewire.so 2>/dev/null | head -n 1
}
plugin=
if [[ "$route" == B ]]; then
    plugin=$(findPlugin)
    if [[ -z "$plugin" ]]; then
        # Fetched beside the cache and moved into place whole: tests that run at the
        # same time may fetch it together, and only one copy wins.
        mkdir -p "$cache" || skip "cannot create $cache"
        fetch=$(mktemp -d "$cache/pipewire-alsa.XXXXXX") || skip "cannot write to $cache"
        if (cd "$fetch" && timeout 120 apt-get download -q pipewire-alsa >download.log 2>&1 &&
            dpkg-deb -x pipewire-alsa_*.deb root); then
            mv -T "$fetch" "$cache/pipewire-alsa" 2>/dev/null || rm -rf "$fetch"
        else
            reason=$(tail -n 1 "$fetch/download.log" 2>/dev/null)
            rm -rf "$fetch"
            skip "pipewire-alsa could not be downloaded: ${reason:-no reason given}"
        fi
        plugin=$(findPlugin)
        [[ -n "$plugin" ]] || skip "the pipewire-alsa package holds no ALSA plugin"
    fi
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/varnel-pipewire.XXXXXX") || skip "no temporary folder"
pids=()
cleanup() {
    # Last started first; a stopped process is woken so that it can die.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -CONT "${pids[i]}" 2>/dev/null
        kill "${pids[i]}" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 40); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$dir"
}
trap cleanup EXIT

mkdir -p "$dir/home/.config/pipewire/pipewire.conf.d" "$dir/home/.config/wireplumber/bluetooth.lua.d" \
    "$dir/runtime"
chmod 700 "$dir/runtime"
export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home/.config"
export XDG_STATE_HOME="$dir/home/.local/state" XDG_DATA_HOME="$dir/home/.local/share"
unset PULSE_SINK PULSE_SOURCE ALSA_CONFIG_PATH PIPEWIRE_REMOTE DISPLAY WAYLAND_DISPLAY
# Errors only, into our own logs rather than the journal; and the debug messages of the
# PulseAudio server, which report a stream it ran dry of ("underrun read:").
export PIPEWIRE_DEBUG="1,mod.protocol-pulse:4" PIPEWIRE_LOG_SYSTEMD=false

# Without real-time scheduling a busy machine (a parallel test run) makes the graph
# miss its short cycles, heard as dropouts: cycles of at least 1024 frames (21 ms) make
# them rarer. This is the server's own cycle; the client's buffers are as requested.
cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/varnel-null-sink.conf" <<'CONF'
context.properties = {
    default.clock.min-quantum = 1024
}
context.objects = [
    {   factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = varnel_null
            node.description = "Varnel null sink"
            media.class      = Audio/Sink
            audio.position   = [ FL FR ]
            object.linger    = true
            monitor.channel-volumes = true
        }
    }
]
CONF

# Bluetooth's monitor wants the system bus, and its logind module the seat of a login
# session; where either is missing (a container, a chroot, many CI runners) WirePlumber
# ends. The null sink needs neither. Read after Debian's 50-bluez-config.lua, before
# the monitor is loaded.
cat >"$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/60-varnel-no-bluetooth.lua" <<'LUA'
bluez_monitor.enabled = false
bluez_monitor.properties["with-logind"] = false
LUA

# The servers get no real-time scheduling here (that needs rtkit on the system bus); where
# allowed (as root, as in CI) they run ahead of the rest of a busy machine instead.
# Elsewhere nice only warns, into the log. Each process logs into a file of its own,
# NAME.log, so that a failure quotes the one that ended.
start() {
    nice -n -10 "$@" >>"$dir/$1.log" 2>&1 &
    pids+=($!)
}

dbus-daemon --session --address="unix:path=$dir/runtime/bus" --nofork --nopidfile --nosyslog \
    >>"$dir/dbus-daemon.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/runtime/bus"
for _ in $(seq 100); do
    [[ -S "$dir/runtime/bus" ]] && break
    sleep 0.02
done
[[ -S "$dir/runtime/bus" ]] ||
    skip "the session bus did not start: $(tail -n 2 "$dir/dbus-daemon.log" | tr '\n' ' ')"

start pipewire
pipewire_pid=${pids[-1]}
for _ in $(seq 100); do
    [[ -S "$dir/runtime/pipewire-0" ]] && break
    sleep 0.02
done
start wireplumber
wireplumber_pid=${pids[-1]}
start pipewire-pulse
pulse_pid=${pids[-1]}
export PULSE_SERVER="unix:$dir/runtime/pulse/native"

# Sets reason to the process of the session that has ended, with its exit status and
# the end of its log; fails while all run.
ended() {
    local name pid status
    for name in pipewire wireplumber pipewire-pulse; do
        case $name in
        pipewire) pid=$pipewire_pid ;;
        wireplumber) pid=$wireplumber_pid ;;
        pipewire-pulse) pid=$pulse_pid ;;
        esac
        kill -0 "$pid" 2>/dev/null && continue
        wait "$pid"
        status=$?
        reason="$name ended with status $status: $(grep -v '^\[D\]' "$dir/$name.log" | tail -n 3 |
            tr '\n' ' ')"
        return 0
    done
    return 1
}

ready=
reason=
for _ in $(seq 200); do
    if [[ "$(pactl get-default-sink 2>/dev/null)" == varnel_null ]]; then
        ready=1
        break
    fi
    ended && break
    sleep 0.05
done
if [[ -z "$ready" ]]; then
    [[ -n "$reason" ]] || ended ||
        reason="all of it runs, but after 10 s the default sink is \"$(pactl get-default-sink 2>&1)\", not varnel_null"
    skip "the PipeWire session did not start: $reason"
fi

if [[ "$route" == A ]]; then
    cat >"$HOME/.asoundrc" <<'ASOUND'
pcm.!default { type pulse }
ctl.!default { type pulse }
ASOUND
else
    cat >"$HOME/.asoundrc" <<ASOUND
pcm_type.pipewire { lib "$plugin" }
pcm.!default { type pipewire playback_node "-1" capture_node "-1" }
ASOUND
fi

export VARNEL_SOUND_SERVER="pipewire-$route" VARNEL_PULSE_MONITOR=varnel_null.monitor
export VARNEL_PIPEWIRE_PID="$pipewire_pid" VARNEL_WIREPLUMBER_PID="$wireplumber_pid"
export VARNEL_PIPEWIRE_PULSE_PID="$pulse_pid"
# The process that ends or freezes the sound on either route when killed or stopped.
export VARNEL_KILL_PID="$pipewire_pid" VARNEL_FREEZE_PID="$pipewire_pid"
# Route A's streams go through pipewire-pulse, which logs each one it ran dry of; route
# B's reach PipeWire directly, which keeps no such report.
if [[ "$route" == A ]]; then
    export VARNEL_SERVER_LOG="$dir/pipewire-pulse.log" VARNEL_SERVER_UNDERRUN='\] underrun read:'
fi
if [[ "$route" == B ]]; then
    # Debian's pulse hook would make a running PulseAudio server ALSA's default device;
    # the program under test finds none. The recorder reaches the server through this.
    export VARNEL_RECORD_SERVER="$PULSE_SERVER" PULSE_SERVER="unix:$dir/runtime/no-server"
fi
"$@"
exit $?
