#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tips at login, as a session starts them: the install rule's autostart
# entry, its Exec command run as the session runs it (no shell), under Xvfb,
# with the check box's state stored by real clicks on the installed window.
# Nothing stored or "1": the window opens; "0": the launcher ends at once,
# with status 0, and no window.
# Usage: login.sh CMAKE BUILD-DIR CONFIG PATH-TO-tst_autostart
source "$(dirname "$0")/lib.sh"
CMAKE=$1 BUILD=$2 CONFIG=$3 TEST_EXE=$(realpath "$4")
source "$(dirname "$0")/../install/manifest.sh"

# A blank in the prefix: the entry must quote its command.
prefix="$E2E_WORK/login prefix"
"$CMAKE" --install "$BUILD" --prefix "$prefix" --config "$CONFIG" >"$E2E_WORK/install.log" 2>&1 \
    || fail "the install failed: $(cat "$E2E_WORK/install.log")"
entries=("$prefix"/etc/xdg/autostart/*.desktop)
[ ${#entries[@]} -eq 1 ] && [ -f "${entries[0]}" ] || fail "not one autostart entry: ${entries[*]}"
entry=${entries[0]}
desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"

# entry_command FILE: sets COMMAND to the words of FILE's Exec, read as the
# desktop entry is read: first a string's escapes, then quoting.
# Field codes have no place in this entry.
entry_command() {
    local lines value="" quoted="" word="" in_word="" i c
    lines=$(grep -c '^Exec=' "$1" || true)
    [ "$lines" -eq 1 ] || fail "$1 has $lines Exec lines"
    local raw
    raw=$(sed -n 's/^Exec=//p' "$1")
    for ((i = 0; i < ${#raw}; i++)); do
        c=${raw:i:1}
        if [ "$c" = '\' ]; then
            i=$((i + 1))
            case "${raw:i:1}" in
            s) c=' ' ;; n) c=$'\n' ;; t) c=$'\t' ;; r) c=$'\r' ;; '\') c='\' ;;
            *) fail "Exec has an unknown escape: $raw" ;;
            esac
        fi
        value+=$c
    done
    COMMAND=()
    for ((i = 0; i < ${#value}; i++)); do
        c=${value:i:1}
        if [ -n "$quoted" ]; then
            if [ "$c" = '"' ]; then
                quoted=""
            elif [ "$c" = '\' ]; then
                i=$((i + 1))
                word+=${value:i:1}
            else
                word+=$c
            fi
        elif [ "$c" = '"' ]; then
            quoted=yes in_word=yes
        elif [ "$c" = ' ' ]; then
            [ -z "$in_word" ] || COMMAND+=("$word")
            word="" in_word=""
        elif [ "$c" = '%' ]; then
            [ "${value:i+1:1}" = '%' ] || fail "Exec has a field code: $value"
            i=$((i + 1))
            word+='%' in_word=yes
        else
            word+=$c in_word=yes
        fi
    done
    [ -z "$quoted" ] || fail "Exec has an open quote: $value"
    [ -z "$in_word" ] || COMMAND+=("$word")
}
entry_command "$entry"
[ ${#COMMAND[@]} -eq 1 ] || fail "Exec is not one word: ${COMMAND[*]}"
[ -x "${COMMAND[0]}" ] || fail "Exec names ${COMMAND[0]}, not an executable"
grep -qxF "TryExec=${COMMAND[0]}" "$entry" || fail "TryExec is not the launcher ${COMMAND[0]}"

start_display
store="$XDG_CONFIG_HOME/$SUGGERIMENTO_PROGRAM/$SUGGERIMENTO_PROGRAM.conf"
tips=$(realpath "$prefix/etc/$SUGGERIMENTO_PROGRAM/$SUGGERIMENTO_TIPS_FILE")
stored() { grep -qxF "$SETTING_LINE=$1" "$store" 2>/dev/null; }

# Who opens the tips file, which the window reaches through the link beside it.
watch_tips() {
    # Made before inotifywait starts, which may be after the first look.
    : >"$E2E_WORK/events"
    : >"$E2E_WORK/watch.log"
    inotifywait -m -e open --format '%e %f' "$(dirname "$tips")" \
        >"$E2E_WORK/events" 2>"$E2E_WORK/watch.log" &
    WATCH_PID=$!
    E2E_PIDS+=("$WATCH_PID")
    wait_until 10 grep -q 'Watches established' "$E2E_WORK/watch.log" \
        || fail "inotifywait did not start: $(cat "$E2E_WORK/watch.log")"
}
stop_watching() {
    kill "$WATCH_PID"
    wait "$WATCH_PID" 2>/dev/null || true
    : >"$E2E_WORK/watch.log"
}
tips_opened() { grep -qx "OPEN $(basename "$tips")" "$E2E_WORK/events"; }

echo "-- nothing stored: the login opens the window, which reads the tips through the link"
[ ! -e "$XDG_CONFIG_HOME" ] || fail "the store exists before the first login"
watch_tips
start_program "${COMMAND[@]}"
find_window "Suggerimento del giorno"
wait_until 10 has_focus || fail "the window did not open active"
wait_until 10 tips_opened || fail "the window never opened $tips"
stop_watching

echo "-- a click on the box stores 0; Esc ends the window, and the launcher with its status"
wait_settled >/dev/null
click_box
wait_until 10 stored 0 || fail "the click stored no 0 in $store"
key Escape
expect_exit 0

echo "-- 0 stored: the launcher ends at once with status 0, silently, shows no window and touches nothing"
before=$(ls -l --time-style=+%s.%N "$store"; md5sum "$store")
watch_tips
start_program "${COMMAND[@]}"
expect_exit 0
[ ! -s "$E2E_WORK/program.log" ] || fail "the launcher said: $(cat "$E2E_WORK/program.log")"
if xdotool search --onlyvisible --name '^Suggerimento del giorno$' >/dev/null 2>&1; then
    fail "a window opened"
fi
tips_opened && fail "the launcher opened the tips file"
stop_watching
[ "$(ls -l --time-style=+%s.%N "$store"; md5sum "$store")" = "$before" ] \
    || fail "the launcher changed the store"
[ "$(ls -A "$(dirname "$store")")" = "$(basename "$store")" ] \
    || fail "the launcher left files in the store's folder: $(ls -A "$(dirname "$store")")"

echo "-- 0 stored, no display and a platform that does not start: the same, since the launcher needs none"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=nonesuch "${COMMAND[@]}" \
    >"$E2E_WORK/program.log" 2>&1 || fail "status $? without a display: $(cat "$E2E_WORK/program.log")"
[ ! -s "$E2E_WORK/program.log" ] || fail "the launcher said: $(cat "$E2E_WORK/program.log")"

echo "-- 0 stored, and neither a display nor a platform named: the same, as the store is read first"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "${COMMAND[@]}" \
    >"$E2E_WORK/program.log" 2>&1 || fail "status $? without a display: $(cat "$E2E_WORK/program.log")"
[ ! -s "$E2E_WORK/program.log" ] || fail "the launcher said: $(cat "$E2E_WORK/program.log")"

echo "-- ticked again by hand: the window, started from its link, opens ticked; two clicks store 0, then 1"
start_program "$prefix/bin/$SUGGERIMENTO_PROGRAM"
find_window "Suggerimento del giorno"
wait_until 10 has_focus || fail "the window did not open active"
wait_settled >/dev/null
click_box
wait_until 10 stored 0 || fail "the first click stored no 0"
click_box
wait_until 10 stored 1 || fail "the second click stored no 1"
key Escape
expect_exit 0

echo "-- 1 stored: the login opens the window"
start_program "${COMMAND[@]}"
find_window "Suggerimento del giorno"
wait_until 10 has_focus || fail "the window did not open active"
key Escape
expect_exit 0

echo "-- a versioned install (suggerimento -> suggerimento-1.0): the window stores where the launcher reads"
programdir=$(dirname "$(realpath "${COMMAND[0]}")")
mv "$programdir/$SUGGERIMENTO_PROGRAM" "$programdir/$SUGGERIMENTO_PROGRAM-1.0"
ln -s "$SUGGERIMENTO_PROGRAM-1.0" "$programdir/$SUGGERIMENTO_PROGRAM"
versioned="$XDG_CONFIG_HOME/$SUGGERIMENTO_PROGRAM-1.0/$SUGGERIMENTO_PROGRAM-1.0.conf"
start_program "${COMMAND[@]}"
find_window "Suggerimento del giorno"
wait_until 10 has_focus || fail "the versioned window did not open"
wait_settled >/dev/null
click_box
wait_until 10 grep -qxF "$SETTING_LINE=0" "$versioned" \
    || fail "the versioned window stored no 0 in $versioned: $(find "$XDG_CONFIG_HOME")"
key Escape
expect_exit 0
start_program "${COMMAND[@]}"
expect_exit 0
if xdotool search --onlyvisible --name '^Suggerimento del giorno$' >/dev/null 2>&1; then
    fail "the launcher opened the versioned window, though it stored 0"
fi
rm "$programdir/$SUGGERIMENTO_PROGRAM"
mv "$programdir/$SUGGERIMENTO_PROGRAM-1.0" "$programdir/$SUGGERIMENTO_PROGRAM"

echo "-- a store its user may not read: the tips are shown (as nobody where root runs the suite, since root reads any file)"
other_user
tests="$E2E_WORK/tests"
install_program "$TEST_EXE" "$tests" tst_autostart
give_to_user "$tests"
(cd "$tests" && HOME="$tests" TMPDIR="$tests" QT_QPA_PLATFORM=offscreen \
    "${AS_USER[@]}" ./tst_autostart unreadableStoreShowsTips) >"$E2E_WORK/test.log" 2>&1 \
    || fail "$(cat "$E2E_WORK/test.log")"
grep -q '^PASS   : TestAutostart::unreadableStoreShowsTips()' "$E2E_WORK/test.log" \
    || fail "the test did not pass: $(cat "$E2E_WORK/test.log")"

echo "login: 9 passed, 0 failed"
