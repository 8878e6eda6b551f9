#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window and the launcher started from a terminal, as users and
# administrators start them: --help, --version, a mistyped option, one of
# Qt's, a file name as a desktop passes one, or none, each with a display,
# with none, and with one that is not there. Each ends with its status and
# its own words, in Italian, and never aborts; only a start with a display
# and no option opens the window.
# Usage: options.sh PATH-TO-suggerimento PATH-TO-suggerimento-avvio VERSION
source "$(dirname "$0")/lib.sh"
WINDOW_EXE=$(realpath "$1")
LAUNCHER_EXE=$(realpath "$2")
VERSION=$3
start_display
unset XDG_SESSION_TYPE
GOOD_DISPLAY=$DISPLAY

# A display that is not there: a number with no server's socket, lock or
# abstract socket.
GONE_DISPLAY=""
for n in $(seq 990 999); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ] \
        && ! grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix; then
        GONE_DISPLAY=":$n"
        break
    fi
done
[ -n "$GONE_DISPLAY" ] || fail "no free display number to name"

# The launcher starts the window beside it, which shows the tips: nothing
# is stored.
app="$E2E_WORK/app"
install_program "$WINDOW_EXE" "$app"
install_program "$LAUNCHER_EXE" "$app" "$SUGGERIMENTO_LAUNCHER"
printf 'Un suggerimento.\r\n' >"$app/$SUGGERIMENTO_TIPS_FILE"

# with_display KIND COMMAND...: runs COMMAND with a display, none or a gone one.
with_display() {
    case "$1" in
    display) shift; env DISPLAY="$GOOD_DISPLAY" "$@" ;;
    none) shift; env -u DISPLAY -u WAYLAND_DISPLAY "$@" ;;
    gone) shift; env -u WAYLAND_DISPLAY DISPLAY="$GONE_DISPLAY" "$@" ;;
    esac
}

# run_ended KIND PROGRAM ARG...: runs it to its end (a watchdog kills it
# after 30 s); sets STATUS, OUT and ERR.
run_ended() {
    local kind=$1
    shift
    STATUS=0
    with_display "$kind" timeout -s KILL 30 "$@" >"$E2E_WORK/out" 2>"$E2E_WORK/err" || STATUS=$?
    OUT=$(cat "$E2E_WORK/out")
    ERR=$(cat "$E2E_WORK/err")
}

usage_line() { echo "Uso: $1 [OPZIONE]"; }
no_display="nessun display grafico trovato (DISPLAY e WAYLAND_DISPLAY non sono impostate)"
gone="il display grafico indicato non è raggiungibile (DISPLAY=$GONE_DISPLAY)"
window_line='Impossibile aprire la finestra "Suggerimento del giorno"'
unknown_line() {
    echo "Opzione non riconosciuta: \"$2\". Usare \"$1 --help\" per l'elenco delle opzioni."
}

# check PROGRAM-NAME ARGS KIND: one cell of the table; ARGS are words
# joined by "|".
check() {
    local name=$1 arg=$2 kind=$3 program="$app/$1"
    local args=()
    [ "$arg" = none ] || IFS='|' read -ra args <<<"$arg"
    local what="$name ${args[*]:-(no argument)}, display: $kind"
    case "$arg" in
    --nonesuch | -V | -platform*)
        # No window, whatever the display: the line names the option.
        run_ended "$kind" "$program" "${args[@]}"
        [ "$STATUS" -eq 2 ] || fail "$what: status $STATUS, expected 2: $ERR"
        [ -z "$OUT" ] || fail "$what: printed: $OUT"
        [ "$ERR" = "$(unknown_line "$name" "${args[0]}")" ] || fail "$what: said \"$ERR\""
        ;;
    --help | --version)
        run_ended "$kind" "$program" "${args[@]}"
        [ "$STATUS" -eq 0 ] || fail "$what: status $STATUS: $ERR"
        [ -z "$ERR" ] || fail "$what: said on stderr: $ERR"
        if [ "$arg" = --help ]; then
            [ "$(head -n 1 "$E2E_WORK/out")" = "$(usage_line "$name")" ] \
                || fail "$what: printed: $OUT"
            grep -q -- '^  -h, --help  ' "$E2E_WORK/out" || fail "$what: no -h, --help in: $OUT"
            grep -q -- '^      --version  ' "$E2E_WORK/out" || fail "$what: no --version in: $OUT"
        else
            [ "$OUT" = "$name $VERSION" ] || fail "$what: printed: $OUT"
        fi
        ;;
    *)
        if [ "$kind" = display ]; then
            # DISPLAY is the good one already. The window opens, as the
            # launcher's start of it does; Esc ends both with status 0.
            start_program "$program" "${args[@]}"
            find_window "Suggerimento del giorno"
            wait_until 10 has_focus || fail "$what: the window did not open active"
            key Escape
            expect_exit 0
            return
        fi
        run_ended "$kind" "$program" "${args[@]}"
        local expected
        if [ "$kind" = none ] && [ "$name" = "$SUGGERIMENTO_LAUNCHER" ]; then
            expected="Suggerimenti all'accesso non mostrati: $no_display."
        elif [ "$kind" = none ]; then
            expected="$window_line: $no_display."
        else
            # The launcher cannot tell that a display named is gone: the
            # window it starts in its place says so.
            expected="$window_line: $gone."
        fi
        [ "$STATUS" -eq 1 ] || fail "$what: status $STATUS, expected 1: $ERR"
        [ -z "$OUT" ] || fail "$what: printed: $OUT"
        [ "$ERR" = "$expected" ] || fail "$what: said \"$ERR\", expected \"$expected\""
        ;;
    esac
}

cells=0
for name in "$SUGGERIMENTO_PROGRAM" "$SUGGERIMENTO_LAUNCHER"; do
    for arg in --help --version --nonesuch -V "-platform|offscreen" "$E2E_WORK/nota.txt" none; do
        for kind in display none gone; do
            echo "-- $name $arg, display: $kind"
            check "$name" "$arg" "$kind"
            cells=$((cells + 1))
        done
    done
done

echo "-- the help on a full disk, or with no standard output: status 1 and why, for both"
for name in "$SUGGERIMENTO_PROGRAM" "$SUGGERIMENTO_LAUNCHER"; do
    for where in full closed; do
        status=0
        if [ "$where" = full ]; then
            "$app/$name" --help >/dev/full 2>"$E2E_WORK/err" || status=$?
            reason="spazio esaurito sul dispositivo"
        else
            "$app/$name" --help >&- 2>"$E2E_WORK/err" || status=$?
            reason="descrittore di file non valido"
        fi
        [ "$status" -eq 1 ] || fail "$name --help, output $where: status $status"
        [ "$(cat "$E2E_WORK/err")" = "Impossibile scrivere sullo standard output: $reason." ] \
            || fail "$name --help, output $where, said: $(cat "$E2E_WORK/err")"
    done
done

echo "options: $((cells + 1)) passed, 0 failed"
