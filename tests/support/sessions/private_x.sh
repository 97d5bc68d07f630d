# A private X server with a window manager, for the end-to-end tests and the
# benchmark. Sourced; needs `work` (a folder of the caller's) and the array
# `background_pids`, to which it adds the server and the window manager.
#   start_private_x WIDTHxHEIGHT   sets and exports DISPLAY; returns 1, saying
#                                  which, when the server or openbox does not start
#                                  in three tries

# -displayfd picks a free display number and writes it once the server accepts clients.
private_x_display_written() { grep -qsx '[0-9]\+' "$work/display"; }
# openbox publishes the current desktop once it manages the screen.
private_x_manager_ready() { xdotool get_desktop >/dev/null 2>&1; }

# private_x_wait <seconds> <command...>: polls the command until it succeeds or time runs out.
private_x_wait() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

# One try: the server on a free display, then the window manager on it.
private_x_try() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    private_x_server=$!
    background_pids+=($private_x_server)
    private_x_wait 10 private_x_display_written || { echo "Xvfb did not start" >&2; return 1; }
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
    # The window manager is what lets keys reach the window it activates. Its own
    # settings stay in the caller's folder, away from the user's.
    mkdir -p "$work/wm-home"
    env HOME="$work/wm-home" XDG_CONFIG_HOME="$work/wm-home/.config" openbox --sm-disable \
        >"$work/openbox.log" 2>&1 &
    private_x_manager=$!
    background_pids+=($private_x_manager)
    private_x_wait 10 private_x_manager_ready || { echo "openbox did not start" >&2; return 1; }
}

# Under a heavy load a server that said it was ready has, rarely, refused the
# window manager; then a fresh server is tried. Each failed try's logs are kept
# beside the last ones (xvfb.log.1, openbox.log.1).
start_private_x() {
    local try log
    private_x_server="" private_x_manager=""
    for try in 1 2 3; do
        private_x_try "$1" && return 0
        echo "private X server: try $try failed (display ${DISPLAY:-none}; the server $(kill -0 "$private_x_server" 2>/dev/null && echo still running || echo gone))" >&2
        kill $private_x_manager $private_x_server 2>/dev/null || true
        wait $private_x_manager $private_x_server 2>/dev/null || true
        for log in xvfb openbox; do [ -f "$work/$log.log" ] && mv "$work/$log.log" "$work/$log.log.$try"; done
        : >"$work/display"
        unset DISPLAY
    done
    return 1
}
