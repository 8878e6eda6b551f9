#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The display table: the window and the launcher started as a user starts
# them, against every way the display can fail them: nothing answering, a
# socket nobody reads (X11 and Wayland), a real Xvfb stopped, our
# authorisation refused, no file descriptors left, a screen of 256 colours,
# a platform that cannot start, the server killed or the window killed
# while it is open. Each row ends in the window drawn or in one Italian
# line naming the true reason and status 1, within a watchdog; the time it
# took is printed, and the program's aim is two seconds.
# Usage: display.sh PATH-TO-suggerimento PATH-TO-suggerimento-avvio PATH-TO-busfault
source "$(dirname "$0")/lib.sh"
WINDOW_EXE=$(realpath "$1")
LAUNCHER_EXE=$(realpath "$2")
BUSFAULT=$(realpath "$3")
start_display
unset XDG_SESSION_TYPE XAUTHORITY
GOOD_DISPLAY=$DISPLAY
WATCHDOG_S=10

# Nothing is stored: the launcher starts the window beside it.
app="$E2E_WORK/app"
install_program "$WINDOW_EXE" "$app"
install_program "$LAUNCHER_EXE" "$app" "$SUGGERIMENTO_LAUNCHER"
printf 'Un suggerimento.\r\n' >"$app/$SUGGERIMENTO_TIPS_FILE"
window_line='Impossibile aprire la finestra "Suggerimento del giorno"'
lost_line='La finestra "Suggerimento del giorno" si è chiusa'

# free_display: sets FREE to a display number with no server's socket, lock
# or abstract socket, above those that Xvfb -displayfd hands out here.
free_display() {
    local n
    # From a number of its own, so that runs side by side seldom meet.
    for n in $(seq $((900 + RANDOM % 60)) 989); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ] \
            && ! grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix; then
            FREE=$n
            return
        fi
    done
    fail "no free display number"
}

# extra_display ARG...: another Xvfb with ARGs; sets EXTRA to its name and
# EXTRA_PID.
extra_display() {
    local fifo="$E2E_WORK/extrafd" number
    rm -f "$fifo"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -nolisten tcp -noreset "$@" 3>"$fifo" >"$E2E_WORK/extra.log" 2>&1 &
    EXTRA_PID=$!
    E2E_PIDS+=($!)
    read -r -t 20 number <"$fifo" || fail "the extra Xvfb did not start: $(cat "$E2E_WORK/extra.log")"
    EXTRA=":$number"
}

end_extra() {
    kill -CONT "$EXTRA_PID" 2>/dev/null || true
    kill "$EXTRA_PID" 2>/dev/null || true
    wait "$EXTRA_PID" 2>/dev/null || true
}

# fault KIND SOCKET: busfault serving SOCKET; sets FAULT_PID.
fault() {
    "$BUSFAULT" "$1" "$2" >"$E2E_WORK/fault.log" 2>&1 &
    FAULT_PID=$!
    E2E_PIDS+=($!)
    wait_until 20 grep -q ready "$E2E_WORK/fault.log" || fail "busfault did not start: $(cat "$E2E_WORK/fault.log")"
}

end_fault() {
    kill "$FAULT_PID" 2>/dev/null || true
    wait "$FAULT_PID" 2>/dev/null || true
}

# authority FILE NUMBER COOKIE: an authority file, as xauth writes it, with
# one MIT-MAGIC-COOKIE-1 entry for display NUMBER on any host; COOKIE is 32
# hexadecimal digits.
authority() {
    local length
    length=$(printf '%04x' "${#2}")
    {
        printf '\xff\xff\x00\x00'
        printf "\\x${length:0:2}\\x${length:2:2}%s" "$2"
        printf '\x00\x12MIT-MAGIC-COOKIE-1\x00\x10'
        printf "$(sed 's/../\\x&/g' <<<"$3")"
    } >"$1"
}

# ended WHO ROW EXPECTED ENV...: starts WHO (window or launcher) with the
# environment changed by ENV (env's arguments), and wants one line,
# "EXPECTED.", and status 1 before the watchdog.
ended() {
    local who=$1 row=$2 expected=$3 start elapsed status=0
    shift 3
    local program="$app/$SUGGERIMENTO_PROGRAM"
    [ "$who" = window ] || program="$app/$SUGGERIMENTO_LAUNCHER"
    start=$(date +%s%N)
    env "$@" timeout -s KILL "$WATCHDOG_S" "$program" >"$E2E_WORK/out" 2>"$E2E_WORK/err" || status=$?
    elapsed=$((($(date +%s%N) - start) / 1000000))
    [ "$status" -ne 137 ] || fail "$row, $who: still running after $WATCHDOG_S s: $(cat "$E2E_WORK/err")"
    [ "$status" -eq 1 ] || fail "$row, $who: status $status, expected 1: $(cat "$E2E_WORK/err")"
    [ ! -s "$E2E_WORK/out" ] || fail "$row, $who: printed: $(cat "$E2E_WORK/out")"
    # The leak checker's summary of what it let pass may follow, in the
    # sanitizer build.
    local said
    said=$(sed '/^-\{20,\}$/,$d' "$E2E_WORK/err")
    [ "$said" = "$expected." ] || fail "$row, $who: said \"$said\", expected \"$expected.\""
    printf '   %-38s %-8s ended after %5d ms\n' "$row" "$who" "$elapsed"
}

# drawn WHO ROW ENV...: the window comes, drawn, and Esc ends it with 0.
drawn() {
    local who=$1 row=$2 start elapsed
    shift 2
    local program="$app/$SUGGERIMENTO_PROGRAM"
    [ "$who" = window ] || program="$app/$SUGGERIMENTO_LAUNCHER"
    start=$(date +%s%N)
    start_program env "$@" "$program"
    find_window "Suggerimento del giorno"
    elapsed=$((($(date +%s%N) - start) / 1000000))
    wait_settled >/dev/null
    wait_until 10 has_focus || fail "$row, $who: the window did not open active"
    key Escape
    expect_exit 0
    # Nothing against the display, and no word of a window that cannot
    # be painted (the sanitizers' own summary may follow).
    ! grep -q -e "^$window_line" -e "^$lost_line" -e QPainter "$E2E_WORK/program.log" \
        || fail "$row, $who: said: $(cat "$E2E_WORK/program.log")"
    printf '   %-38s %-8s window after %5d ms\n' "$row" "$who" "$elapsed"
}

# lost WHO ROW HOW: the window open on a display of its own, then the
# server killed (HOW=server) or the window killed as xkill does (HOW=client).
lost() {
    local who=$1 row=$2 how=$3 status=0 program="$app/$SUGGERIMENTO_PROGRAM"
    [ "$who" = window ] || program="$app/$SUGGERIMENTO_LAUNCHER"
    extra_display
    DISPLAY=$EXTRA start_program "$program"
    DISPLAY=$EXTRA find_window "Suggerimento del giorno"
    if [ "$how" = server ]; then
        kill "$EXTRA_PID"
    else
        DISPLAY=$EXTRA xdotool windowkill "$WINDOW"
    fi
    wait_until "$WATCHDOG_S" sh -c "! kill -0 $PROGRAM_PID 2>/dev/null" || fail "$row, $who: the program did not end"
    wait "$PROGRAM_PID" || status=$?
    [ "$status" -eq 1 ] || fail "$row, $who: status $status, expected 1: $(cat "$E2E_WORK/program.log")"
    local expected="$lost_line: la connessione al display grafico (DISPLAY=$EXTRA) si è interrotta: il suo server è terminato, o ha chiuso la finestra."
    [ "$(cat "$E2E_WORK/program.log")" = "$expected" ] \
        || fail "$row, $who: said \"$(cat "$E2E_WORK/program.log")\", expected \"$expected\""
    printf '   %-38s %-8s ended with one line\n' "$row" "$who"
    end_extra
}

# The rows, for the window and for the launcher that starts it.
rows=0
for who in window launcher; do
    echo "-- $who"
    drawn "$who" "a healthy display" DISPLAY="$GOOD_DISPLAY"

    free_display
    ended "$who" "nothing answering" "$window_line: il display grafico indicato non è raggiungibile (DISPLAY=:$FREE)" \
        DISPLAY=":$FREE"

    silent="accetta la connessione ma non risponde: il suo server è fermo o bloccato"
    free_display
    fault silent "/tmp/.X11-unix/X$FREE"
    ended "$who" "an X socket nobody reads" "$window_line: il display grafico indicato (DISPLAY=:$FREE) $silent" \
        DISPLAY=":$FREE"
    end_fault
    rm -f "/tmp/.X11-unix/X$FREE"

    extra_display
    kill -STOP "$EXTRA_PID"
    ended "$who" "a stopped Xvfb" "$window_line: il display grafico indicato (DISPLAY=$EXTRA) $silent" \
        DISPLAY="$EXTRA"
    end_extra

    fault silent "$XDG_RUNTIME_DIR/wayland-silent"
    ended "$who" "a Wayland socket nobody reads" \
        "$window_line: il display grafico indicato (WAYLAND_DISPLAY=wayland-silent) $silent" \
        -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-silent
    end_fault

    free_display
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    authority "$E2E_WORK/server.auth" "$FREE" "$cookie"
    Xvfb ":$FREE" -auth "$E2E_WORK/server.auth" -nolisten tcp -noreset >"$E2E_WORK/extra.log" 2>&1 &
    EXTRA_PID=$!
    E2E_PIDS+=($!)
    wait_until 20 test -S "/tmp/.X11-unix/X$FREE" || fail "Xvfb :$FREE did not start: $(cat "$E2E_WORK/extra.log")"
    ended "$who" "our authorisation refused" \
        "$window_line: il display grafico indicato (DISPLAY=:$FREE) rifiuta l'autorizzazione letta da XAUTHORITY=$E2E_WORK/none.auth, che non esiste" \
        DISPLAY=":$FREE" XAUTHORITY="$E2E_WORK/none.auth"
    authority "$E2E_WORK/other.auth" "$FREE" "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
    ended "$who" "another cookie, from HOME" \
        "$window_line: il display grafico indicato (DISPLAY=:$FREE) rifiuta l'autorizzazione letta da $E2E_WORK/h/.Xauthority (XAUTHORITY non è impostata)" \
        DISPLAY=":$FREE" HOME="$E2E_WORK/h" \
        sh -c 'mkdir -p "$HOME" && cp "$0" "$HOME/.Xauthority" && exec "$@"' "$E2E_WORK/other.auth"
    # xdotool and xwd need the cookie too.
    (
        export DISPLAY=":$FREE" XAUTHORITY="$E2E_WORK/server.auth"
        drawn "$who" "the server's own cookie"
    ) || exit 1
    end_extra

    ended "$who" "no file descriptors left" \
        "$window_line: il programma ha esaurito i descrittori di file che può aprire (ulimit -n 6)" \
        DISPLAY="$GOOD_DISPLAY" sh -c 'ulimit -n 6 && exec "$@"' sh

    extra_display -screen 0 640x480x8
    ended "$who" "a screen of 256 colours" \
        "$window_line: il display grafico indicato (DISPLAY=$EXTRA) ha solo 8 bit per punto, e la finestra ne richiede almeno 15" \
        DISPLAY="$EXTRA"
    end_extra

    ended "$who" "a framebuffer with no device" \
        "$window_line: la piattaforma grafica \"linuxfb\" indicata da QT_QPA_PLATFORM non si avvia" \
        -u DISPLAY QT_QPA_PLATFORM=linuxfb:fb=/nonexistent/fb0
    ended "$who" "Wayland's EGL platform, no display" \
        "$window_line: nessun display grafico trovato (DISPLAY e WAYLAND_DISPLAY non sono impostate)" \
        -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland-egl
    # Qt's X11 platform takes its display from DISPLAY alone; what follows
    # its name are further displays, tried once that one is open.
    free_display
    ended "$who" "xcb with options, DISPLAY gone" \
        "$window_line: il display grafico indicato non è raggiungibile (DISPLAY=:$FREE)" \
        DISPLAY=":$FREE" QT_QPA_PLATFORM=xcb:display=:1999

    lost "$who" "the server killed" server
    lost "$who" "the window killed (xkill)" client
    rows=$((rows + 15))
done
echo "display: $rows passed, 0 failed"
