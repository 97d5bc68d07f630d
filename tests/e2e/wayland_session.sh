# A private Wayland session for the end-to-end scripts: weston on its headless back end, a
# private session bus with the accessibility bus on it, and the program's widgets reached
# through that bus, as a screen reader reaches them. Wayland lets no outside program send
# keys or clicks, so a button is pressed through its accessible action instead.
# Sourced after x_session.sh, whose waits, failure report and clean-up it shares.
readonly wayland_socket=ostrel-e2e
readonly at_spi_launcher=/usr/libexec/at-spi-bus-launcher
readonly accessible_root=/org/a11y/atspi/accessible/root

weston_listening() { [[ -S $work/runtime/$wayland_socket ]]; }

# weston's own log says why when it cannot start; fail() prints every log of $work.
start_weston() {
    mkdir -p "$work/home"
    mkdir -m 700 "$work/runtime"
    # --no-config: no weston.ini of the developer's; --idle-time=0: the screen never locks.
    env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
        weston --backend=headless-backend.so --socket="$wayland_socket" --idle-time=0 --no-config \
        --log="$work/weston.log" >/dev/null 2>&1 &
    background_pids+=($!)
    wait_until "$wait_limit_s" weston_listening || fail "weston did not start on its headless back end"
    display_env=(WAYLAND_DISPLAY="$wayland_socket" QT_QPA_PLATFORM=wayland)
}

session_bus_has() { busctl --address="$session_bus_address" status "$1" >/dev/null 2>&1; }

# A session bus that only this test uses (no service is started on demand), and on it
# the accessibility bus launcher; the programs then find the accessibility bus as they do
# in a desktop session. Sets `a11y_bus`.
start_accessibility_bus() {
    cat >"$work/session-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/session-bus</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    dbus-daemon --config-file="$work/session-bus.conf" --nofork >"$work/session-bus.log" 2>&1 &
    background_pids+=($!)
    session_bus_address="unix:path=$work/session-bus"
    wait_until "$wait_limit_s" session_bus_has org.freedesktop.DBus || fail "the private session bus did not start"
    env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
        DBUS_SESSION_BUS_ADDRESS="$session_bus_address" \
        "$at_spi_launcher" --launch-immediately >"$work/at-spi.log" 2>&1 &
    background_pids+=($!)
    wait_until "$wait_limit_s" session_bus_has org.a11y.Bus || fail "the accessibility bus did not start"
    a11y_bus=$(busctl --address="$session_bus_address" call org.a11y.Bus /org/a11y/bus org.a11y.Bus GetAddress)
    a11y_bus=${a11y_bus#s \"}
    a11y_bus=${a11y_bus%\"}
}

# For a sanitizer build: the leaks Qt's Wayland platform leaves at exit are not ours.
# Stacks are walked in full: a leak made in a library unloaded before the check
# shows its first frames unnamed, and only the frames below them say whose it is.
wayland_lsan_options="${LSAN_OPTIONS:+$LSAN_OPTIONS:}fast_unwind_on_malloc=0:print_suppressions=0:suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wayland_leaks.supp"

a11y() { timeout "$wait_limit_s" busctl --address="$a11y_bus" "$@"; }

# Prints the program's unique name on the accessibility bus, found by its process id.
program_on_a11y_bus() {
    a11y list --no-legend 2>/dev/null | awk -v pid="$program_pid" '$1 ~ /^:/ && $2 == pid { print $1; exit }'
}

# Prints the object paths of an accessible's children, one a line.
accessible_children() {
    a11y call "$a11y_name" "$1" org.a11y.atspi.Accessible GetChildren 2>/dev/null |
        grep -o '"/[^"]*"' | tr -d '"'
}

accessible_name() {
    local name
    name=$(a11y get-property "$a11y_name" "$1" org.a11y.atspi.Accessible Name 2>/dev/null) || return 1
    name=${name#s \"}
    printf '%s\n' "${name%\"}"
}

accessible_role() {
    local role
    role=$(a11y call "$a11y_name" "$1" org.a11y.atspi.Accessible GetRoleName 2>/dev/null) || return 1
    role=${role#s \"}
    printf '%s\n' "${role%\"}"
}

# Prints the program's top-level windows as "path<TAB>role<TAB>name", one a line.
top_level_windows() {
    local path
    for path in $(accessible_children "$accessible_root"); do
        printf '%s\t%s\t%s\n' "$path" "$(accessible_role "$path")" "$(accessible_name "$path")"
    done
}

# find_accessible <path> <role> <name>: prints the path of the first accessible below
# <path>, depth first, with that role and name.
find_accessible() {
    local child
    for child in $(accessible_children "$1"); do
        if [[ $(accessible_role "$child") == "$2" && $(accessible_name "$child") == "$3" ]]; then
            printf '%s\n' "$child"
            return 0
        fi
        find_accessible "$child" "$2" "$3" && return 0
    done
    return 1
}

main_window_accessible() {
    main_window=$(top_level_windows | awk -F '\t' '$2 == "dialog" && $3 == "Ostrel" { print $1; exit }')
    [[ -n $main_window ]]
}

a11y_name_known() { a11y_name=$(program_on_a11y_bus) && [[ -n $a11y_name ]]; }

# start_wayland_program <settings folder> [NAME=value...]: the program on weston with
# Qt's own Wayland platform, its client side of the protocol logged (WAYLAND_DEBUG) to
# show what it asked the compositor for. Sets program_pid, a11y_name and main_window.
start_wayland_program() {
    isolated_env "$1"
    "${isolated[@]}" LSAN_OPTIONS="$wayland_lsan_options" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        WAYLAND_DEBUG=client "${@:2}" "$program" \
        >"$work/$scenario.log" 2>&1 &
    program_pid=$!
    wait_until "$start_limit_s" a11y_name_known || fail "the program did not appear on the accessibility bus"
    wait_until "$start_limit_s" main_window_accessible || fail "the main window did not appear"
}

# press_button <window path> <caption>: the push button's first action, "Press".
press_button() {
    local button
    button=$(find_accessible "$1" "push button" "$2") || fail "no button \"$2\" in the window"
    [[ $(a11y call "$a11y_name" "$button" org.a11y.atspi.Action GetName i 0) == 's "Press"' ]] ||
        fail "the first action of \"$2\" is not Press"
    [[ $(a11y call "$a11y_name" "$button" org.a11y.atspi.Action DoAction i 0) == 'b true' ]] ||
        fail "\"$2\" refused to be pressed"
}

# The client's own protocol log, without the program's other output.
wayland_requests() { grep -E '^\[ *[0-9]+\.[0-9]+\] ' "$work/$scenario.log"; }
program_messages() { grep -vE '^\[ *[0-9]+\.[0-9]+\] ' "$work/$scenario.log" || true; }
