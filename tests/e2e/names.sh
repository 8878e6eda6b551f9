#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The built program copied under odd names into odd folders, as users do:
# a folder named in Latin-1 (unpacked from an old Windows archive), leading
# dots, dots inside, spaces. Under Xvfb each copy shows the tip beside it,
# and a real mouse click on the check box stores the value under the
# program's own file name, and nowhere else.
# Usage: names.sh PATH-TO-suggerimento
source "$(dirname "$0")/lib.sh"
EXE=$(realpath "$1")
start_display

tip='Un solo suggerimento, lo stesso in ogni cartella.'

# open_program PATH: starts the program at PATH with the pointer out of the way, so
# that no control shows it hovering; waits until the window is active.
open_program() {
    xdotool mousemove 1000 740
    start_program "$1"
    find_window "Suggerimento del giorno"
    wait_until 10 has_focus || fail "the window of $1 did not open active"
}

echo "-- the tip as a plain folder shows it, and the missing-file message, which differs"
install_program "$EXE" "$E2E_WORK/app"
printf '%s\r\n' "$tip" >"$E2E_WORK/app/$SUGGERIMENTO_TIPS_FILE"
open_program "$E2E_WORK/app/$SUGGERIMENTO_PROGRAM"
shown=$(wait_settled)
key Escape
expect_exit 0
install_program "$EXE" "$E2E_WORK/bare"
open_program "$E2E_WORK/bare/$SUGGERIMENTO_PROGRAM"
[ "$(wait_settled)" != "$shown" ] || fail "the tip and the missing-file message look alike"
key Escape
expect_exit 0

# check FOLDER NAME STORE [replace]: the program as NAME in FOLDER shows the
# tip, and a click stores "0" in STORE/STORE.conf, the only file written.
# With "replace", the executable is replaced by a copy before the click, as
# an upgrade replaces it while it runs.
check() {
    local folder="$E2E_WORK/rows/$1" name=$2 store="$XDG_CONFIG_HOME/$3/$3.conf"
    install_program "$EXE" "$folder" "$name"
    printf '%s\r\n' "$tip" >"$folder/$SUGGERIMENTO_TIPS_FILE"
    rm -rf "$XDG_CONFIG_HOME"
    open_program "$folder/$name"
    [ "$(wait_settled)" = "$shown" ] || fail "$folder/$name does not show the tip beside it"
    if [ "${4:-}" = replace ]; then
        rm "$folder/$name"
        cp "$EXE" "$folder/$name"
    fi
    click_at 20 206
    stored() { grep -qxF "$SETTING_LINE=0" "$store" 2>/dev/null; }
    wait_until 10 stored || fail "$folder/$name stored no \"0\" in $store: $(find "$XDG_CONFIG_HOME" 2>&1)"
    local written
    written=$(find "$XDG_CONFIG_HOME" -type f)
    [ "$written" = "$store" ] || fail "$folder/$name wrote $written"
    kill -0 "$PROGRAM_PID" 2>/dev/null || fail "$folder/$name ended at the click"
    key Escape
    expect_exit 0
}

replacement=$'\xef\xbf\xbd' # U+FFFD in UTF-8
echo "-- a folder named in Latin-1"
check $'caff\xe8' suggerimento suggerimento
echo "-- a folder named in Latin-1 inside another, a name with a dot"
check $'caff\xe8/v 2.0' suggerimento.1 suggerimento.1
echo "-- leading dots"
check .nascosta .consiglio .consiglio
echo "-- dots inside"
check versione-1.0 consiglio-1.0 consiglio-1.0
echo "-- spaces"
check 'Il mio programma' 'consiglio del giorno' 'consiglio del giorno'
echo "-- a program named in Latin-1 is stored under the name as it reads"
check strumenti $'caff\xe8' "caff$replacement"
echo "-- .exe is a Windows ending: here it is part of the name"
check win consiglio.exe consiglio.exe

echo "-- an executable replaced while it runs keeps its name"
check upgrade "$SUGGERIMENTO_PROGRAM" "$SUGGERIMENTO_PROGRAM" replace

echo "names: 9 passed, 0 failed"
