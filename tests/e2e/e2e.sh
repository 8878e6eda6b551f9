#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The built program, started as a user starts it, under Xvfb: real key
# presses draw tips, write the setting and close the window.
# Usage: e2e.sh PATH-TO-suggerimento
source "$(dirname "$0")/lib.sh"
EXE=$(realpath "$1")
start_display

tips_fixture() {
    local i
    for i in $(seq 1 40); do
        printf 'Suggerimento di prova numero %d: %s.\r\n' "$i" "$(printf 'parola %.0s' $(seq 1 "$i"))"
    done
}

echo "-- Alt+S draws another tip, Esc ends the program with status 0"
app="$E2E_WORK/app"
install_program "$EXE" "$app"
tips_fixture >"$app/$SUGGERIMENTO_TIPS_FILE"
start_program "$app/$SUGGERIMENTO_PROGRAM"
find_window "Suggerimento del giorno"
wait_until 10 has_focus || fail "the window did not open active"
draw_on_alt_s
key Escape
expect_exit 0

echo "-- a file name, and after -- words like Qt's options, change nothing: a real window opens; Enter ends it"
start_program "$app/$SUGGERIMENTO_PROGRAM" "$app/nota.txt" -- -platform offscreen -style=nonesuch
find_window "Suggerimento del giorno"
wait_until 10 has_focus || fail "the window did not open active"
key Return
expect_exit 0

echo "-- a mouse click on OK ends the program with status 0"
start_program "$app/$SUGGERIMENTO_PROGRAM"
find_window "Suggerimento del giorno"
wait_until 10 has_focus || fail "the window did not open active"
wait_settled >/dev/null
# OK's centre.
click_at 312 20
expect_exit 0

echo "-- a long tip: Page Down and Page Up scroll it from OK; a click on it leaves the focus on Successivo"
long="$E2E_WORK/long"
install_program "$EXE" "$long"
for i in $(seq 1 400); do printf 'parola%d ' "$i"; done >"$long/$SUGGERIMENTO_TIPS_FILE"
start_program "$long/$SUGGERIMENTO_PROGRAM"
find_window "Suggerimento del giorno"
wait_until 10 has_focus || fail "the window did not open active"
top=$(wait_settled)
key Next
paged=$(wait_settled)
[ "$paged" != "$top" ] || fail "Page Down did not scroll the tip"
key Prior
[ "$(wait_settled)" = "$top" ] || fail "Page Up did not scroll back to the tip's start"
key Tab
xdotool mousemove --window "$WINDOW" 60 80 click 1
wait_settled >/dev/null
# Enter on Successivo draws the one tip again; had the click taken the
# focus, Enter would have clicked OK and ended the program.
key Return
wait_settled >/dev/null
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "Enter after a click on the tip closed the window"
key Escape
expect_exit 0

echo "-- without a tips file the window still opens, and Esc closes it"
bare="$E2E_WORK/bare"
install_program "$EXE" "$bare"
start_program "$bare/$SUGGERIMENTO_PROGRAM"
find_window "Suggerimento del giorno"
wait_until 10 has_focus || fail "the window did not open active"
key Escape
expect_exit 0

echo "-- a copy under another name stores the setting under that name, at the click"
renamed="$E2E_WORK/renamed"
install_program "$EXE" "$renamed" consiglio
tips_fixture >"$renamed/$SUGGERIMENTO_TIPS_FILE"
store="$XDG_CONFIG_HOME/consiglio/consiglio.conf"
start_program "$renamed/consiglio"
find_window "Suggerimento del giorno"
wait_until 10 has_focus || fail "the window did not open active"
[ ! -e "$store" ] || fail "start-up wrote the setting"
key alt+m
stored() { grep -qxF "$SETTING_LINE=0" "$store" 2>/dev/null; }
wait_until 10 stored || fail "no \"0\" stored in $store"
kill -9 "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null || true
grep -qxF "[$SUGGERIMENTO_SETTINGS_SECTION]" "$store" \
    || fail "no [$SUGGERIMENTO_SETTINGS_SECTION] section in $store"
stored || fail "the value did not survive the kill"
[ ! -e "$XDG_CONFIG_HOME/$SUGGERIMENTO_PROGRAM" ] || fail "something was stored under the original name"

echo "-- the box reached by Alt+M is drawn as the box reached by Tab, its focus frame and all"
one="$E2E_WORK/one"
install_program "$EXE" "$one"
printf 'Un solo suggerimento, perché la finestra sia ogni volta la stessa.\r\n' >"$one/$SUGGERIMENTO_TIPS_FILE"
one_store="$XDG_CONFIG_HOME/$SUGGERIMENTO_PROGRAM/$SUGGERIMENTO_PROGRAM.conf"
unticked() { grep -qxF "$SETTING_LINE=0" "$one_store" 2>/dev/null; }
# unticked_by KEYS...: the window as it shows the box unticked by KEYS, with
# the pointer out of the way, so that nothing is drawn hovered.
unticked_by() {
    rm -f "$one_store"
    xdotool mousemove 1000 740
    start_program "$one/$SUGGERIMENTO_PROGRAM"
    find_window "Suggerimento del giorno"
    wait_until 10 has_focus || fail "the window did not open active"
    wait_settled >/dev/null
    "$@"
    wait_until 10 unticked || fail "$* did not untick the box"
    xdotool mousemove 1000 740
    wait_settled
    key Escape
    expect_exit 0
}
by_tab=$(unticked_by key Tab Tab space)
by_mouse=$(unticked_by click_box)
[ "$by_mouse" != "$by_tab" ] || fail "Tab draws no focus frame here: nothing to compare"
[ "$(unticked_by key alt+m)" = "$by_tab" ] || fail "the box reached by Alt+M is drawn otherwise"

echo "e2e: 7 passed, 0 failed"
