#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The built program under Xvfb with scale factors in its environment that
# could give no window on the screen: each is set aside with one Italian
# line and the window opens at its design size, as without it; a factor
# that fits is Qt's, and says nothing.
# Then too little memory or stack for a start (ulimit -v, -s): the window,
# or "Memoria insufficiente." and status 1, never a fault or a wait.
# Usage: environment.sh PATH-TO-suggerimento
source "$(dirname "$0")/lib.sh"
EXE=$(realpath "$1")
start_display
# What the program says is compared whole: the checked build's leak
# checker, which lists the suppressions it used at the end, lists none.
[ -z "${LSAN_OPTIONS:-}" ] || export LSAN_OPTIONS="$LSAN_OPTIONS:print_suppressions=0"
app="$E2E_WORK/app"
install_program "$EXE" "$app"
printf 'Un suggerimento.\r\n' >"$app/$SUGGERIMENTO_TIPS_FILE"

passed=0
# shown VARIABLE=VALUE WIDTH HEIGHT LINE: the window opens WIDTH x HEIGHT,
# and LINE is what it said on stderr ("" for nothing); Esc ends it.
shown() {
    local assignment=$1 width=$2 height=$3 line=$4
    echo "-- $assignment: a window of ${width} x ${height}"
    start_program env "$assignment" "$app/$SUGGERIMENTO_PROGRAM"
    find_window "Suggerimento del giorno"
    local geometry
    geometry=$(xdotool getwindowgeometry --shell "$WINDOW")
    grep -qx "WIDTH=$width" <<<"$geometry" && grep -qx "HEIGHT=$height" <<<"$geometry" \
        || fail "$assignment: the window is not ${width} x ${height}: $geometry"
    wait_until 10 has_focus || fail "$assignment: the window did not open active"
    key Escape
    expect_exit 0
    [ "$(cat "$E2E_WORK/program.log")" = "$line" ] \
        || fail "$assignment: it said \"$(cat "$E2E_WORK/program.log")\", not \"$line\""
    passed=$((passed + 1))
}

aside() {
    shown "$1" 361 219 "$SUGGERIMENTO_PROGRAM: $1 non dà una finestra sullo schermo; la finestra si apre senza questo valore."
}

for value in 0 0.0 -0 1e-300 inf nan -1 100 abc; do
    aside "QT_SCALE_FACTOR=$value"
done
for value in 0 -1 inf 100 "1;nan"; do
    aside "QT_SCREEN_SCALE_FACTORS=$value"
done
for value in 20000 -96; do
    aside "QT_FONT_DPI=$value"
done
shown QT_SCALE_FACTOR=2 722 438 ""
shown QT_SCREEN_SCALE_FACTORS=1.5 542 329 ""
shown QT_FONT_DPI=192 722 438 ""

# The window has no text entry: Qt loads no input method where none is
# configured, and the one configured where there is.
compose_plugin() { grep -q libcomposeplatforminputcontextplugin "/proc/$PROGRAM_PID/maps"; }
for configured in unset compose; do
    loaded=loaded
    [ "$configured" != unset ] || loaded="not loaded"
    echo "-- QT_IM_MODULE $configured: the compose input method $loaded"
    if [ "$configured" = unset ]; then
        start_program env -u QT_IM_MODULE "$app/$SUGGERIMENTO_PROGRAM"
    else
        start_program env QT_IM_MODULE="$configured" "$app/$SUGGERIMENTO_PROGRAM"
    fi
    find_window "Suggerimento del giorno"
    wait_until 10 has_focus || fail "QT_IM_MODULE $configured: the window did not open active"
    if [ "$configured" = unset ]; then
        ! compose_plugin || fail "an input method was loaded where none is configured"
    else
        compose_plugin || fail "QT_IM_MODULE=$configured was not followed"
    fi
    key Escape
    expect_exit 0
    passed=$((passed + 1))
done

# limited LIMITS: starts the program under those limits of ulimit's.
limited() {
    local limits=$1
    start_program bash -c "ulimit $limits && exec \"\$0\"" "$app/$SUGGERIMENTO_PROGRAM"
}

# The stack: Qt's own threads and the program's, and the main thread's.
for limits in "-s 64" "-s 64 -v 200000"; do
    echo "-- ulimit $limits: the window, its keys"
    if [[ $limits == *-v* ]] && ! bash -c "ulimit -v 200000 && exec \"\$0\" --version" \
        "$app/$SUGGERIMENTO_PROGRAM" >/dev/null 2>&1; then
        echo "   skipped: this build cannot start at all under ulimit -v (AddressSanitizer's shadow)"
        continue
    fi
    limited "$limits"
    find_window "Suggerimento del giorno"
    wait_until 10 has_focus || fail "ulimit $limits: the window did not open active"
    key alt+m
    wait_until 10 grep -qxF "$SETTING_LINE=0" "$XDG_CONFIG_HOME/$SUGGERIMENTO_PROGRAM/$SUGGERIMENTO_PROGRAM.conf" \
        || fail "ulimit $limits: Alt+M stored nothing"
    key Escape
    expect_exit 0
    [ ! -s "$E2E_WORK/program.log" ] || fail "ulimit $limits: it said $(cat "$E2E_WORK/program.log")"
    rm -rf "${XDG_CONFIG_HOME:?}/$SUGGERIMENTO_PROGRAM"
    passed=$((passed + 1))
done

# Memory: a start that has not the room for it says so before Qt starts.
echo "-- ulimit -v 85000: \"Memoria insufficiente.\", status 1"
if bash -c "ulimit -v 200000 && exec \"\$0\" --version" "$app/$SUGGERIMENTO_PROGRAM" >/dev/null 2>&1; then
    limited "-v 85000"
    expect_exit 1
    [ "$(cat "$E2E_WORK/program.log")" = "$SUGGERIMENTO_PROGRAM: Memoria insufficiente." ] \
        || fail "ulimit -v 85000: it said \"$(cat "$E2E_WORK/program.log")\""
    passed=$((passed + 1))
else
    echo "   skipped: this build cannot start at all under ulimit -v (AddressSanitizer's shadow)"
fi

echo "environment: $passed passed, 0 failed"
