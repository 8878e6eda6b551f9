#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bus table: the program started as a user starts it, under Xvfb, with
# a session bus and an accessibility bus that are healthy, stopped, a
# socket that is never read, or a server that authenticates and then never
# replies; the accessibility bus found through the session bus, or named in
# AT_SPI_BUS_ADDRESS, as some sessions have it. The window is on screen soon whatever the buses do, Esc ends it
# with status 0, and only where a bus holds are screen readers given up.
# Usage: buses.sh PATH-TO-suggerimento PATH-TO-busfault
source "$(dirname "$0")/lib.sh"
EXE=$(realpath "$1")
BUSFAULT=$(realpath "$2")
start_display

app="$E2E_WORK/app"
install_program "$EXE" "$app"
printf 'Un suggerimento qualsiasi.\r\n' >"$app/$SUGGERIMENTO_TIPS_FILE"
# The rows name the accessibility bus where they mean to.
unset AT_SPI_BUS_ADDRESS

# What the window may take to be on screen: a watchdog; the time it took
# is printed, and the program's aim is two seconds.
WINDOW_WATCHDOG_MS=10000
GIVEN_UP="senza i lettori di schermo"

# serve KIND NAME: a bus of KIND (healthy, stopped, silent, mute) at
# $E2E_WORK/NAME.sock; sets BUS to its address.
serve() {
    local socket="$E2E_WORK/$2.sock" log="$E2E_WORK/$2.log" pid
    rm -f "$socket"
    case "$1" in
        healthy | stopped)
            dbus-daemon --session --nofork --nopidfile --address="unix:path=$socket" \
                --print-address >"$log" 2>&1 &
            pid=$!
            wait_until 20 test -s "$log" || fail "the bus $2 did not start"
            ;;
        silent | mute)
            "$BUSFAULT" "$1" "$socket" >"$log" 2>&1 &
            pid=$!
            wait_until 20 grep -q ready "$log" || fail "the fault $1 did not start: $(cat "$log")"
            ;;
    esac
    E2E_PIDS+=("$pid")
    SERVERS+=("$pid")
    [ "$1" != stopped ] || { kill -STOP "$pid"; STOPPED+=("$pid"); }
    BUS="unix:path=$socket"
}

# connected_to ADDRESS: the program holds a connection of its own there.
connected_to() {
    local name
    for name in $(dbus-send --bus="$1" --print-reply=literal --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.ListNames 2>/dev/null); do
        [[ $name == :* ]] || continue
        dbus-send --bus="$1" --print-reply=literal --dest=org.freedesktop.DBus \
            /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" \
            2>/dev/null | grep -qw "$PROGRAM_PID" && return 0
    done
    return 1
}

end_servers() {
    local pid
    for pid in "${STOPPED[@]}"; do kill -CONT "$pid" 2>/dev/null || true; done
    for pid in "${SERVERS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

# row BUS KIND: the session bus (session), the accessibility bus that the
# session bus names (a11y) or the one named in AT_SPI_BUS_ADDRESS (named)
# is of KIND, the other one healthy.
row() {
    local which=$1 kind=$2 session a11y named=() start elapsed
    SERVERS=()
    STOPPED=()
    if [ "$which" = session ]; then
        serve "$kind" session-$kind
        session=$BUS
    elif [ "$which" = named ]; then
        serve healthy session-for-named-$kind
        session=$BUS
        serve "$kind" named-$kind
        a11y=$BUS
        named=("AT_SPI_BUS_ADDRESS=$a11y")
    else
        serve healthy session-for-a11y-$kind
        session=$BUS
        serve "$kind" a11y-$kind
        a11y=$BUS
        # The accessibility bus's service, as a screen reader's user has it.
        DBUS_SESSION_BUS_ADDRESS=$session "$BUSFAULT" a11y "$a11y" >"$E2E_WORK/service.log" 2>&1 &
        E2E_PIDS+=($!)
        SERVERS+=($!)
        wait_until 20 grep -q ready "$E2E_WORK/service.log" \
            || fail "the accessibility service did not start: $(cat "$E2E_WORK/service.log")"
    fi

    start=$(date +%s%N)
    DBUS_SESSION_BUS_ADDRESS=$session start_program env "${named[@]}" "$app/$SUGGERIMENTO_PROGRAM"
    WINDOW=""
    while [ -z "$WINDOW" ]; do
        WINDOW=$(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '^Suggerimento del giorno$' \
            2>/dev/null | head -n 1 || true)
        elapsed=$((($(date +%s%N) - start) / 1000000))
        kill -0 "$PROGRAM_PID" 2>/dev/null || fail "$which bus $kind: the program ended: $(cat "$E2E_WORK/program.log")"
        [ -n "$WINDOW" ] || [ "$elapsed" -lt "$WINDOW_WATCHDOG_MS" ] \
            || fail "$which bus $kind: no window after $elapsed ms"
        [ -n "$WINDOW" ] || sleep 0.02
    done
    printf '   %-7s bus %-8s window on screen after %5d ms\n' "$which" "$kind" "$elapsed"

    if [ "$kind" = healthy ]; then
        # Screen readers keep the window: Qt's bridge is on the bus.
        if [ "$which" = session ]; then
            wait_until 10 connected_to "$session" || fail "the program is not on the session bus"
        else
            wait_until 10 connected_to "$a11y" || fail "the program is not on the accessibility bus"
        fi
        ! grep -q "$GIVEN_UP" "$E2E_WORK/program.log" \
            || fail "$which bus healthy: screen readers were given up"
    else
        wait_until 10 grep -q "$GIVEN_UP" "$E2E_WORK/program.log" \
            || fail "$which bus $kind: no word that screen readers were given up"
    fi
    # It answers the keyboard, and ends as it should, never aborted.
    wait_until 10 has_focus || fail "$which bus $kind: the window did not open active"
    key Escape
    expect_exit 0
    end_servers
}

echo "-- the time to the window with each bus"
for which in session a11y named; do
    for kind in healthy stopped silent mute; do
        row "$which" "$kind"
    done
done
echo "PASS"
