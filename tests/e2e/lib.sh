# SPDX-License-Identifier: MIT
# Helpers for tests that start the built program as a user would: a private
# Xvfb display, a temporary home, a program folder of its own, real key
# presses through XTEST. Source it, then call start_display.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../home.sh"

# The facts fixed at build time, from CTest's environment: the tips file's
# name, the program's and the setting's address.
: "${SUGGERIMENTO_TIPS_FILE:?}" "${SUGGERIMENTO_PROGRAM:?}" "${SUGGERIMENTO_LAUNCHER:?}"
: "${SUGGERIMENTO_SETTINGS_SECTION:?}" "${SUGGERIMENTO_SETTINGS_KEY:?}"
# The key's line as the store writes it, a space as %20, for grep -x.
SETTING_LINE="${SUGGERIMENTO_SETTINGS_KEY// /%20}"

E2E_WORK=$(mktemp -d)
chmod 755 "$E2E_WORK"
E2E_PIDS=()

# Only what is still this shell's child is killed: the number of one that
# ended and was waited for may be another's by now, on a busy machine a
# window server of another test.
e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        [ "$(ps -o ppid= -p "$pid" 2>/dev/null | tr -d ' ')" = "$$" ] || continue
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -n "${E2E_DISPLAY_PID:-}" ] && ! kill -0 "$E2E_DISPLAY_PID" 2>/dev/null; then
        echo "The display server $DISPLAY had ended: $(cat "$E2E_WORK/display.log")" >&2
    fi
    exit 1
}

# wait_until SECONDS COMMAND...: polls COMMAND until it succeeds.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

start_display() {
    local fifo="$E2E_WORK/displayfd"
    mkfifo "$fifo"
    # Without -noreset the server resets whenever its last client leaves,
    # and drops a client that connects meanwhile: a program started just as
    # xdotool or the program before it ended could not open its window.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" \
        >"$E2E_WORK/display.log" 2>&1 &
    E2E_DISPLAY_PID=$!
    E2E_PIDS+=($!)
    disown $!
    local number
    read -r -t 20 number <"$fifo" || fail "Xvfb did not start"
    export DISPLAY=":$number"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    use_home "$E2E_WORK/home" "$E2E_WORK/runtime"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# other_user: sets USER_NAME and AS_USER, the words before a command that
# runs it as a user whom a file's permissions bind. Root may read and write
# any file, so as root that is "nobody", who is given the test's folder;
# any other user is bound by its own files' permissions, and is that user.
other_user() {
    if [ "$(id -u)" -ne 0 ]; then
        USER_NAME=$(id -un)
        AS_USER=()
        return
    fi
    USER_NAME=nobody
    AS_USER=(setpriv --reuid="$USER_NAME" --regid=nogroup --clear-groups --)
    local said
    said=$("${AS_USER[@]}" true 2>&1) || fail "root cannot become $USER_NAME: $said"
    reachable_by "$USER_NAME"
}

# give_to_user PATH...: gives each PATH to the other user, where that is
# not the one running the test.
give_to_user() {
    [ "$(id -u)" -ne 0 ] || chown "$USER_NAME:nogroup" "$@"
}

# reachable_by USER: fails, saying why, where USER may not enter the test's
# folder (the sandboxes are in a folder of a private home). USER may not
# reach the source tree either: in the sanitizer build the programs it runs
# read a copy of the leak suppressions in the test's folder.
reachable_by() {
    setpriv --reuid="$1" --regid=nogroup --clear-groups -- test -x "$E2E_WORK" \
        || fail "$1 may not enter $E2E_WORK; configure with -DSUGGERIMENTO_TEST_SANDBOXES=FOLDER," \
            "a folder that every user may pass through"
    if [[ ${LSAN_OPTIONS:-} =~ suppressions=([^:]*) ]] \
        && [ "${BASH_REMATCH[1]}" != "$E2E_WORK/lsan.supp" ]; then
        cp "${BASH_REMATCH[1]}" "$E2E_WORK/lsan.supp"
        chmod 644 "$E2E_WORK/lsan.supp"
        export LSAN_OPTIONS=${LSAN_OPTIONS/"${BASH_REMATCH[1]}"/"$E2E_WORK/lsan.supp"}
    fi
}

# install_program EXE FOLDER [NAME]: copies the executable alone into FOLDER,
# both open to every user whatever the umask, as an install makes them.
install_program() {
    mkdir -p "$2"
    chmod 755 "$2"
    install -m 755 "$1" "$2/${3:-$SUGGERIMENTO_PROGRAM}"
}

# start_program PATH: starts it in the background; sets PROGRAM_PID.
start_program() {
    "$@" >"$E2E_WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
    E2E_PIDS+=("$PROGRAM_PID")
}

# find_window TITLE: sets WINDOW to the program's visible window with TITLE
# (--all: xdotool's default takes a window of the process or of the title).
find_window() {
    WINDOW=""
    local deadline=$((SECONDS + 20))
    while [ -z "$WINDOW" ]; do
        WINDOW=$(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name "^$1\$" 2>/dev/null | head -n 1 || true)
        [ -n "$WINDOW" ] || [ "$SECONDS" -lt "$deadline" ] \
            || fail "no window \"$1\" appeared: $(cat "$E2E_WORK/program.log")"
        [ -n "$WINDOW" ] || sleep 0.05
    done
}

has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$WINDOW" ]; }

# snapshot: a checksum of what the window shows now.
snapshot() { xwd -silent -id "$WINDOW" | md5sum | cut -d' ' -f1; }

# wait_settled: waits until two snapshots in a row agree; prints the checksum.
wait_settled() {
    local previous="" current
    local deadline=$((SECONDS + 10))
    while :; do
        current=$(snapshot)
        [ "$current" = "$previous" ] && break
        [ "$SECONDS" -lt "$deadline" ] || fail "the window never settled"
        previous=$current
        sleep 0.1
    done
    echo "$current"
}

key() { xdotool key --clearmodifiers "$@"; }

# draw_on_alt_s: presses Alt+S until the window shows another tip; a draw
# may give the tip shown, so a few presses are allowed.
draw_on_alt_s() {
    local before after attempt
    before=$(wait_settled)
    for attempt in 1 2 3 4 5; do
        key alt+s
        after=$(wait_settled)
        [ "$after" = "$before" ] || return 0
    done
    fail "Alt+S never showed another tip"
}

# start_openbox KEYBOARD: starts openbox with a configuration of the
# test's own, whose keyboard section is KEYBOARD (XML), so that the
# system's cannot change the keys, and waits until it manages the display.
start_openbox() {
    cat >"$E2E_WORK/rc.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">$1</openbox_config>
XML
    openbox --sm-disable --config-file "$E2E_WORK/rc.xml" >"$E2E_WORK/wm.log" 2>&1 &
    E2E_PIDS+=($!)
    disown $!
    wm_running() { wmctrl -m 2>/dev/null | grep -q '^Name: Openbox'; }
    wait_until 20 wm_running || fail "openbox did not start: $(cat "$E2E_WORK/wm.log")"
}

# click_at X Y: a real click at (X, Y) of the window's design, 361 x 219
# pixels at the design font. The design grows with the font as a whole, so
# a point stays where it is in proportion to the window's size now.
click_at() {
    local geometry width height
    geometry=$(xdotool getwindowgeometry --shell "$WINDOW")
    width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
    height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    [ -n "$width" ] && [ -n "$height" ] || fail "no size for the window: $geometry"
    xdotool mousemove --window "$WINDOW" $(($1 * width / 361)) $(($2 * height / 219)) click 1
}

# click_box: a real click on the check box's caption.
click_box() { click_at 60 206; }

# expect_exit STATUS: waits for the program to end and checks its status.
expect_exit() {
    local status=0
    wait_until 20 sh -c "! kill -0 $PROGRAM_PID 2>/dev/null" || fail "the program did not end"
    wait "$PROGRAM_PID" || status=$?
    [ "$status" -eq "$1" ] || fail "exit status $status, expected $1: $(cat "$E2E_WORK/program.log")"
}
