#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The folder for Windows users, unpacked from its zip and run under Wine
# with nothing else on the path, on a display of its own: real key presses
# draw tips, write the setting to the registry and close the window; the
# tips file in each of its encodings, the missing file, and the launcher's
# choice, under a window manager.
# Usage: windows.sh WINE-RUN PREFIX ZIP
source "$(dirname "$0")/lib.sh"
WINE_RUN=$1
PREFIX=$2
ZIP=$3
start_display
# The window on the Windows platform, with nothing of the tests' own.
unset QT_QPA_FONTDIR
# Wine leaves the focus to a window manager, as on a desktop: openbox, with
# a configuration of the test's own that binds no key the window uses.
start_openbox "<keyboard/>"

folder="$E2E_WORK/unpacked"
mkdir -p "$folder"
(cd "$folder" && cmake -E tar xf "$ZIP")
folder=$(find "$folder" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -f "$folder/$SUGGERIMENTO_PROGRAM.exe" ] || fail "no $SUGGERIMENTO_PROGRAM.exe in $ZIP"
[ -f "$folder/$SUGGERIMENTO_LAUNCHER.exe" ] || fail "no $SUGGERIMENTO_LAUNCHER.exe in $ZIP"
[ -f "$folder/$SUGGERIMENTO_TIPS_FILE" ] || fail "no $SUGGERIMENTO_TIPS_FILE in $ZIP"

# The registry of the prefix, which the build's own tests share: the
# program's key is removed before and after.
KEY="HKCU\\Software\\$SUGGERIMENTO_PROGRAM"
registry() { WINEPREFIX="$PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine reg "$@"; }
# stored VALUE: the registry holds VALUE under the setting's key.
stored() {
    registry query "$KEY\\$SUGGERIMENTO_PROGRAM\\$SUGGERIMENTO_SETTINGS_SECTION" \
        /v "$SUGGERIMENTO_SETTINGS_KEY" 2>/dev/null | tr -d '\r' \
        | grep -qE "^ *$SUGGERIMENTO_SETTINGS_KEY +REG_SZ +$1\$"
}
forget() { registry delete "$KEY" /f >/dev/null 2>&1 || true; }
forget
trap 'forget; e2e_cleanup' EXIT

# run EXE: starts a program of the folder under Wine, with no DLL folder of
# the build's: only what the folder holds.
run() {
    start_program "$WINE_RUN" "$PREFIX" "" "$@"
}

# Wine's windows are found by their title; the program's own process is
# Wine's.
find_window() {
    WINDOW=""
    local deadline=$((SECONDS + 60))
    while [ -z "$WINDOW" ]; do
        WINDOW=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        [ -n "$WINDOW" ] || [ "$SECONDS" -lt "$deadline" ] \
            || fail "no window \"$1\" appeared: $(cat "$E2E_WORK/program.log")"
        [ -n "$WINDOW" ] || sleep 0.1
    done
}
no_window() { ! xdotool search --onlyvisible --name '^Suggerimento del giorno$' >/dev/null 2>&1; }

open_window() {
    run "$@"
    find_window "Suggerimento del giorno"
    wait_until 20 has_focus || fail "the window did not open active"
}

echo "-- the sample tips: Alt+S draws another tip, Esc ends the program with status 0"
open_window "$folder/$SUGGERIMENTO_PROGRAM.exe"
draw_on_alt_s
stored 0 && fail "start-up stored the setting"
key Escape
expect_exit 0

echo "-- Alt+M stores \"0\", then \"1\", in the registry"
open_window "$folder/$SUGGERIMENTO_PROGRAM.exe"
wait_settled >/dev/null
key alt+m
wait_until 20 stored 0 || fail "Alt+M stored no \"0\" under $KEY"
key alt+m
wait_until 20 stored 1 || fail "the second Alt+M stored no \"1\" under $KEY"
key Escape
expect_exit 0

echo "-- the launcher: with \"1\" stored it opens the window and ends with it"
run "$folder/$SUGGERIMENTO_LAUNCHER.exe"
find_window "Suggerimento del giorno"
wait_until 20 has_focus || fail "the launcher's window did not open active"
key alt+m
wait_until 20 stored 0 || fail "Alt+M in the launcher's window stored no \"0\""
key Escape
expect_exit 0

echo "-- the launcher: with \"0\" stored it ends at once with status 0, and opens no window"
run "$folder/$SUGGERIMENTO_LAUNCHER.exe"
expect_exit 0
no_window || fail "the launcher opened the window with \"0\" stored"
forget

# One tip, so that the window shows it at once; the same words in UTF-8,
# UTF-16 with its mark and Windows-1252 draw the same window.
tip='Il caffè è pronto: così sia, perché è già l'"'"'ora.'
utf16() { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; }
cp1252() { iconv -f UTF-8 -t WINDOWS-1252; }
# shown_with TEXT FILTER: SHOWN is what the window shows of the tips file
# TEXT, written through FILTER.
shown_with() {
    printf '%s\r\n' "$1" | "$2" >"$folder/$SUGGERIMENTO_TIPS_FILE"
    open_window "$folder/$SUGGERIMENTO_PROGRAM.exe"
    SHOWN=$(wait_settled)
    key Escape
    expect_exit 0
}
echo "-- a tips file in UTF-8, UTF-16 and Windows-1252 shows the same tip"
shown_with "$tip" cat
utf8=$SHOWN
shown_with "$tip" utf16
[ "$SHOWN" = "$utf8" ] || fail "the UTF-16 file shows another tip than the UTF-8 one"
shown_with "$tip" cp1252
[ "$SHOWN" = "$utf8" ] || fail "the Windows-1252 file shows another tip than the UTF-8 one"
shown_with "${tip//è/e}" cat
[ "$SHOWN" != "$utf8" ] || fail "a tip without its accents looks like the one with them"

echo "-- without the tips file the window opens with the missing-file text, and Esc closes it"
rm "$folder/$SUGGERIMENTO_TIPS_FILE"
open_window "$folder/$SUGGERIMENTO_PROGRAM.exe"
missing=$(wait_settled)
[ "$missing" != "$utf8" ] || fail "the missing-file text looks like a tip"
key Escape
expect_exit 0
stored 0 && fail "the window without tips stored the setting"
echo "windows e2e: all passed"
