#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window's own close control, under a real window manager that the test
# starts: the manager's request to close the window (the request its close
# button makes, sent here with wmctrl) and Alt+F4 pressed as a real key each
# end the program with status 0.
# Usage: wm.sh PATH-TO-suggerimento
source "$(dirname "$0")/lib.sh"
EXE=$(realpath "$1")
start_display

# Alt+F4 closes the active window, as in every desktop's default.
start_openbox '<keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>'

app="$E2E_WORK/app"
install_program "$EXE" "$app"
printf 'Un suggerimento.\r\nUn altro.\r\n' >"$app/$SUGGERIMENTO_TIPS_FILE"

# start_managed: starts the program and waits until the manager has taken
# its window in and made it active.
start_managed() {
    start_program "$app/$SUGGERIMENTO_PROGRAM"
    find_window "Suggerimento del giorno"
    local id
    id=$(printf '0x%08x' "$WINDOW")
    managed() { wmctrl -l | grep -q "^$id "; }
    wait_until 20 managed || fail "openbox did not manage the window"
    active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$WINDOW" ]; }
    wait_until 20 active || fail "the window did not become active"
    # The manager names the window active as it asks for the focus; its
    # Close acts on the window that has the focus, which a loaded machine
    # gives a moment later.
    wait_until 20 has_focus || fail "the window did not take the keyboard's focus"
}

echo "-- the manager's close request (wmctrl -c) ends the program with status 0"
start_managed
wmctrl -i -c "$WINDOW"
expect_exit 0

echo "-- Alt+F4, a real key press that the manager takes, ends it with status 0"
start_managed
key alt+F4
expect_exit 0

echo "wm: 2 passed, 0 failed"
