#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A tips file that exists but that its user may not read. The built program
# under Xvfb shows the report, a real key press dismisses it, and it ends
# with status 1 having stored nothing; the window's test of the same case
# checks the report's words, which a message box does not give away here.
# Both run as a user whom the file's permissions bind: the user running the
# suite, or "nobody" where that is root, who may read any file (CI runs the
# suite as root). The same user also meets a settings file that it may not
# write.
# Usage: hard.sh PATH-TO-suggerimento PATH-TO-tst_hardinputs PATH-TO-tst_setting
source "$(dirname "$0")/lib.sh"
EXE=$(realpath "$1")
TEST_EXE=$(realpath "$2")
SETTING_TEST_EXE=$(realpath "$3")
start_display

other_user

# The other user gets a home, a runtime folder and a temporary folder of its
# own, writable, so that a setting it stored would be seen.
use_home "$E2E_WORK/home-$USER_NAME" "$E2E_WORK/runtime-$USER_NAME"
export TMPDIR="$E2E_WORK/tmp-$USER_NAME"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
give_to_user "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"

echo "-- a tips file without read permission: the report, Enter, status 1"
app="$E2E_WORK/app"
install_program "$EXE" "$app"
printf 'Non si legge.\r\n' >"$app/$SUGGERIMENTO_TIPS_FILE"
chmod 200 "$app/$SUGGERIMENTO_TIPS_FILE"
"${AS_USER[@]}" test -x "$app/$SUGGERIMENTO_PROGRAM" || fail "$USER_NAME may not run $app/$SUGGERIMENTO_PROGRAM"
"${AS_USER[@]}" test ! -r "$app/$SUGGERIMENTO_TIPS_FILE" || fail "$USER_NAME may read the tips file"

start_program "${AS_USER[@]}" "$app/$SUGGERIMENTO_PROGRAM"
# The report has the window's title; only the report ends with status 1.
find_window "Suggerimento del giorno"
wait_until 10 has_focus || fail "the report did not open active"
key Return
expect_exit 1
[ -z "$(ls -A "$XDG_CONFIG_HOME" 2>/dev/null)" ] \
    || fail "the failed start stored something: $(find "$XDG_CONFIG_HOME")"

echo "-- the same in the window's test: the report's words, status 1, nothing stored"
tests="$E2E_WORK/tests"
install_program "$TEST_EXE" "$tests" tst_hardinputs
give_to_user "$tests"
QT_QPA_PLATFORM=offscreen "${AS_USER[@]}" "$tests/tst_hardinputs" unreadableTipsFile \
    >"$E2E_WORK/test.log" 2>&1 || fail "$(cat "$E2E_WORK/test.log")"
grep -q '^PASS   : TestHardInputs::unreadableTipsFile()' "$E2E_WORK/test.log" \
    || fail "the test did not pass: $(cat "$E2E_WORK/test.log")"

echo "-- a read-only settings file that already holds the value: the click is reported"
install_program "$SETTING_TEST_EXE" "$tests" tst_setting
QT_QPA_PLATFORM=offscreen "${AS_USER[@]}" "$tests/tst_setting" readOnlyMalformedFileIsReported \
    >"$E2E_WORK/test.log" 2>&1 || fail "$(cat "$E2E_WORK/test.log")"
grep -q '^PASS   : TestSetting::readOnlyMalformedFileIsReported()' "$E2E_WORK/test.log" \
    || fail "the test did not pass: $(cat "$E2E_WORK/test.log")"

echo "hard: 3 passed, 0 failed"
