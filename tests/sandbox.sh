#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every test of the suite runs through here, in a sandbox of its own: a
# fresh folder, wiped before each run, holds its home, its XDG folders and
# its temporary folder, and is its current folder. A test that writes
# outside it fails: the real user's settings of the suite's programs (and
# QSettings' other places for them) and the folder of the test's executable
# are listed, with times and sizes, before and after the test, and must not
# differ.
#
#   sandbox.sh run [--skip STATUS] SANDBOX NAMES program|script COMMAND [ARGUMENT...]
#       runs COMMAND in SANDBOX; "program" runs a copy of the executable
#       COMMAND from SANDBOX/bin, so that whatever the test puts beside its
#       executable (a tips file) stays in the sandbox, even after a kill;
#       STATUS is the one with which the test says it was skipped;
#   sandbox.sh setup SANDBOXES BUILD NAMES [EXECUTABLE...]
#       before the suite: removes what earlier runs left beside the test
#       executables, and notes the real settings and the build folder but
#       for SANDBOXES, the folder of every test's sandbox;
#   sandbox.sh check SANDBOXES BUILD NAMES
#       after the suite: the real settings and the build folder are as noted.
# NAMES is a :-separated list of the names (shell patterns) under which the
# suite's programs store settings.
set -euo pipefail
source "$(dirname "$0")/home.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The invoking user's own places, as the programs would find them outside
# the sandbox.
REAL_HOME=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
REAL_PLACES=(
    "${XDG_CONFIG_HOME:-$REAL_HOME/.config}"
    "${XDG_DATA_HOME:-$REAL_HOME/.local/share}"
    "${XDG_CACHE_HOME:-$REAL_HOME/.cache}"
    "${XDG_STATE_HOME:-$REAL_HOME/.local/state}"
    /etc/xdg
)

# A line for each file and folder found: a file's kind, size and time of
# change; a folder's name alone, since its time changes with every entry
# made and removed inside it, even for a moment (an install's scratch files).
FORMAT=(\( -type d -printf '%p d\n' \) -o -printf '%p %y %s %T@\n')

# listing PATH...: every file and folder under each PATH, sorted.
listing() {
    local path
    for path in "$@"; do
        if [ -e "$path" ] || [ -L "$path" ]; then
            find "$path" "${FORMAT[@]}" 2>/dev/null || true
        fi
    done | LC_ALL=C sort -u
}

# settings NAMES: the listing of the real settings of the programs NAMES,
# and of the folder that QStandardPaths' test mode would use in the real home.
settings() {
    local names place name
    IFS=: read -r -a names <<<"$1"
    local found=("$REAL_HOME/.qttest")
    for place in "${REAL_PLACES[@]}"; do
        [ -d "$place" ] || continue
        for name in "${names[@]}"; do
            while IFS= read -r -d '' path; do found+=("$path"); done \
                < <(find "$place" -mindepth 1 -maxdepth 1 \( -name "$name" -o -name "$name.conf" \) \
                    -print0 2>/dev/null)
        done
    done
    listing "${found[@]}"
}

# compare WHAT BEFORE AFTER: fails, showing the difference, where they differ.
compare() {
    if [ "$2" != "$3" ]; then
        fail "$1 changed outside the sandbox:
$(diff <(echo "$2") <(echo "$3") | grep '^[<>]' || true)"
    fi
}

# wipe FOLDER: removes FOLDER, whatever its tests made unreadable in it,
# and the temporary folder it links to, if any.
wipe() {
    [ -e "$1" ] || [ -L "$1" ] || return 0
    if [ -L "$1/tmp" ]; then
        wipe "$(readlink "$1/tmp")"
    fi
    chmod -R u+rwx "$1" 2>/dev/null || true
    rm -rf "$1"
}

# passable FOLDER: whether other users may pass through every folder on the
# way to FOLDER.
passable() {
    local folder=$1
    while [ "$folder" != / ]; do
        folder=$(dirname "$folder")
        [ $((0$(stat -c %a "$folder") & 1)) -ne 0 ] || return 1
    done
}

# system_temp: prints the system's temporary folder that every user may
# pass through, where programs may run (the tests run copies of theirs from
# there) and whose name is short (see run): the first such of TMPDIR, /tmp
# and /var/tmp, as a /tmp mounted noexec is not. Where there is none, the
# other user's tests say that it cannot enter the sandbox.
system_temp() {
    local folder
    for folder in ${TMPDIR:+"$TMPDIR"} /tmp /var/tmp; do
        [ ${#folder} -le 25 ] && [ -d "$folder" ] && [ -w "$folder" ] && passable "$folder/." \
            || continue
        findmnt -n -o OPTIONS --target "$folder" | tr , '\n' | grep -x noexec >/dev/null && continue
        echo "$folder"
        return 0
    done
    return 1
}

# The build folder, but for the sandboxes, CTest's own logs and the build
# system's notes (the package test builds what is out of date).
build_listing() {
    find "$1" \( -path "$1/Testing" -o -path "$2" -o -name CMakeFiles \) -prune -o "${FORMAT[@]}" 2>/dev/null \
        | LC_ALL=C sort
}

run() {
    local skip=""
    if [ "$1" = --skip ]; then
        skip=$2
        shift 2
    fi
    local sandbox=$1 names=$2 kind=$3 command=$4
    shift 4
    case $sandbox in
    /*) ;;
    *) fail "the sandbox $sandbox is not an absolute path" ;;
    esac
    local watched=()
    if [ "$kind" = program ]; then
        command=$(realpath "$command")
        watched+=("$(dirname "$command")")
    fi

    wipe "$sandbox"
    # The XDG folders are named but not made, as in a new user's home.
    mkdir -p "$sandbox/home" "$sandbox/runtime"
    # Other users (tests run some programs as "nobody") may pass through
    # the sandbox; its runtime folder is its user's alone, as the XDG Base
    # Directory rules ask.
    chmod 755 "$sandbox" "$sandbox/home"
    chmod 700 "$sandbox/runtime"
    # What a test gives another user lies in its temporary folder. Where root
    # runs the suite (the one user who needs another, to whom permissions
    # apply) and the build lies in a folder only its owner may enter (a
    # checkout in mktemp -d), that folder is made in the system's, and the
    # sandbox links to it, so that the next run wipes it even after a kill.
    # So it is too where the sandbox lies deep: the tests make sockets in
    # their temporary folder, 46 bytes below it at most, and libdbus takes
    # a socket's path of 99 bytes at most.
    local tmp=$sandbox/tmp
    local system
    if { [ ${#tmp} -le 53 ] && { [ "$(id -u)" -ne 0 ] || passable "$sandbox"; }; } \
        || ! system=$(system_temp); then
        mkdir "$tmp"
    else
        tmp=$(mktemp -d "$system/suggerimento-sandbox.XXXXXX")
        ln -s "$tmp" "$sandbox/tmp"
    fi
    chmod 755 "$tmp"
    if [ "$kind" = program ]; then
        mkdir "$sandbox/bin"
        cp "$command" "$sandbox/bin/"
        command="$sandbox/bin/$(basename "$command")"
    fi

    local settings_before beside_before
    settings_before=$(settings "$names")
    beside_before=$(listing "${watched[@]}")

    local status=0
    (
        use_home "$sandbox/home" "$sandbox/runtime"
        export TMPDIR=$tmp
        cd "$sandbox"
        exec "$command" "$@"
    ) || status=$?

    compare "The real settings" "$settings_before" "$(settings "$names")"
    compare "The executable's folder" "$beside_before" "$(listing "${watched[@]}")"
    # A sandbox that passed, or was skipped, holds nothing to look at.
    [ "$status" -ne 0 ] && [ "$status" != "$skip" ] || wipe "$sandbox"
    return "$status"
}

setup() {
    local sandboxes=$1 build=$2 names=$3 executable folder state=$1/.suite
    shift 3
    for executable in "$@"; do
        folder=$(dirname "$executable")
        # A folder of the build's own, not one made for the executable.
        [ ! -e "$folder/CMakeFiles" ] || fail "$executable does not lie in a folder of its own"
        find "$folder" -mindepth 1 -maxdepth 1 ! -name "$(basename "$executable")" \
            -printf 'Removing %p, left beside a test executable\n' -exec rm -rf {} +
    done
    wipe "$state"
    mkdir -p "$state"
    settings "$names" >"$state/settings"
    build_listing "$build" "$sandboxes" >"$state/build"
}

check() {
    local sandboxes=$1 build=$2 names=$3 state=$1/.suite
    [ -f "$state/settings" ] && [ -f "$state/build" ] || fail "no notes of $state from before the suite"
    compare "The real settings" "$(cat "$state/settings")" "$(settings "$names")"
    compare "The build folder" "$(cat "$state/build")" "$(build_listing "$build" "$sandboxes")"
    echo "Nothing was written outside the sandboxes."
}

action=$1
shift
case $action in
run | setup | check) "$action" "$@" ;;
*) fail "usage: sandbox.sh run|setup|check ..." ;;
esac
