# Shared by the sound's end-to-end test and its benchmark: a private PipeWire
# (with WirePlumber, its ALSA plugin and its PulseAudio server) for this process
# alone, with no hardware and one null sink, "ostrel_null", as the default
# output. Sourced; the script sets `work` (a folder of its own) first, then
# calls start_pipewire and, at its end, stop_pipewire.
readonly pipewire_sink=ostrel_null

pipewire_pids=()

# start_pipewire: returns 1 with a message on stderr when PipeWire cannot run here.
start_pipewire() {
    local tool
    for tool in pipewire wireplumber wpctl pipewire-pulse dbus-daemon; do
        command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup --test installs it)" >&2; return 1; }
    done
    [[ -e /etc/alsa/conf.d/99-pipewire-default.conf ]] ||
        { echo "pipewire-alsa is missing (scripts/setup --test installs it)" >&2; return 1; }
    export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
    mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" "$XDG_STATE_HOME"
    chmod 700 "$XDG_RUNTIME_DIR"
    cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/ostrel-null-sink.conf" <<CONF
context.objects = [
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = "$pipewire_sink"
            node.description = "Ostrel null sink"
            media.class      = Audio/Sink
            object.linger    = true
            audio.position   = [ FL FR ]
        }
    }
]
CONF
    # WirePlumber needs a session bus; a private one, gone with the session.
    dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid" ||
        { echo "dbus-daemon cannot start" >&2; return 1; }
    pipewire_pids+=("$(cat "$work/bus.pid")")
    export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
    pipewire >"$work/pipewire.log" 2>&1 &
    pipewire_pids+=($!)
    sleep 0.5
    wireplumber >"$work/wireplumber.log" 2>&1 &
    pipewire_pids+=($!)
    pipewire-pulse >"$work/pipewire-pulse.log" 2>&1 &
    pipewire_pids+=($!)
    local tries=0
    until wpctl inspect @DEFAULT_AUDIO_SINK@ 2>/dev/null | grep -q "node.name = \"$pipewire_sink\""; do
        if ((++tries > 100)); then
            echo "PipeWire did not make $pipewire_sink the default sink:" >&2
            cat "$work"/pipewire*.log "$work/wireplumber.log" >&2
            return 1
        fi
        sleep 0.1
    done
}

stop_pipewire() {
    local pid
    for pid in "${pipewire_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pipewire_pids[@]}"; do
        local tries=0
        while kill -0 "$pid" 2>/dev/null && ((++tries < 50)); do sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    pipewire_pids=()
}
