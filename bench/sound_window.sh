#!/usr/bin/env bash
# One run of the window for the sound benchmark: ostrelo on the X server of
# DISPLAY with Tick and Beep and no port, started with its own keys (the Tab
# order of a blank port reaches Start), closed by SIGTERM after <seconds>, as
# its close command. Started by tick_monitor, whose turns count from its start.
# Usage: sound_window.sh <ostrelo> <settings folder> <seconds>
set -euo pipefail

readonly program=${1:?usage: $0 <ostrelo> <settings folder> <seconds>}
readonly folder=${2:?usage: $0 <ostrelo> <settings folder> <seconds>}
readonly seconds=${3:?usage: $0 <ostrelo> <settings folder> <seconds>}

mkdir -p "$folder/ostrelo"
printf '[Initial]\nPort=\n1PPS=0\nTick=1\nClick=1\nPreTick=0\n' >"$folder/ostrelo/ostrelo.conf"
env XDG_STATE_HOME="$folder" XDG_CONFIG_HOME="$folder" QT_QPA_PLATFORM=xcb "$program" &
window=$!
trap 'kill -TERM "$window" 2>/dev/null; wait "$window" || true' EXIT
until window_id=$(xdotool search --onlyvisible --pid "$window" --name '^Ostrel$' 2>/dev/null | head -n 1) &&
    [[ -n $window_id ]]; do sleep 0.1; done
xdotool windowactivate --sync "$window_id"
xdotool key --delay 50 Tab Tab Tab Tab space
sleep "$seconds"
