#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# build.sh run by a user who is not root and has no sudo, as on a Debian
# installed with a root password, or whom sudo refuses: it names the missing
# packages and the command that installs them as root, and ends with a
# status that says it could not. Run as root (as CI does), it becomes the
# user nobody; run as anyone else, it stays that user. Either way the PATH
# holds only what build.sh's package query needs, and no apt-get.
# Usage: without_sudo.sh BUILD.SH
set -euo pipefail
source "$(dirname "$0")/../e2e/lib.sh"

skip() {
    echo "SKIP: $*"
    exit 77
}
command -v dpkg-query >/dev/null || skip "not a Debian system: no dpkg-query"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || skip "no setpriv to become another user (Debian: util-linux)"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

# The user nobody may read the copy, if not the checkout.
install -m 644 "$1" "$E2E_WORK/build.sh"
mkdir -m 755 "$E2E_WORK/bin" "$E2E_WORK/refusing"
for tool in bash dpkg-query grep id cat; do
    ln -s "$(command -v "$tool")" "$E2E_WORK/bin/$tool"
    ln -s "$(command -v "$tool")" "$E2E_WORK/refusing/$tool"
done
# The sudo of a user who is not in the sudoers file.
printf '#!/bin/sh\necho "$(id -un) is not in the sudoers file." >&2\nexit 1\n' \
    >"$E2E_WORK/refusing/sudo"
chmod 755 "$E2E_WORK/refusing/sudo"

# install_packages PATH PACKAGE...: build.sh's step that installs the
# missing ones, with its status in $status, its error output in
# $E2E_WORK/err.
install_packages() {
    local path=$1
    shift
    status=0
    "${as_user[@]}" env -i PATH="$path" bash -c \
        'source "$1" && shift && install_missing "$@"' bash "$E2E_WORK/build.sh" "$@" \
        >"$E2E_WORK/out" 2>"$E2E_WORK/err" || status=$?
}

installed=$(dpkg-query -W -f='${Package}\n' bash)
missing=(suggerimento-no-such-package-a suggerimento-no-such-package-b)

echo "-- with every package installed, it goes on, without a word"
install_packages "$E2E_WORK/bin" "$installed"
[ "$status" -eq 0 ] || fail "status $status with nothing missing: $(cat "$E2E_WORK/err")"
[ ! -s "$E2E_WORK/out" ] && [ ! -s "$E2E_WORK/err" ] \
    || fail "it spoke with nothing missing: $(cat "$E2E_WORK/out" "$E2E_WORK/err")"

for case in "no sudo:bin" "a sudo that refuses:refusing"; do
    echo "-- with packages missing and ${case%%:*}, it names them and the command for root, and fails"
    install_packages "$E2E_WORK/${case#*:}" "$installed" "${missing[@]}"
    cat "$E2E_WORK/err"
    [ "$status" -ne 0 ] || fail "status 0, though nothing could be installed"
    ! grep -q 'command not found' "$E2E_WORK/err" || fail "it ran what is not there"
    command_line=$(grep -F "su -c 'apt-get update && apt-get install" "$E2E_WORK/err") \
        || fail "no command to run as root"
    for package in "${missing[@]}"; do
        [[ $command_line == *" $package"* ]] || fail "the command does not install $package"
    done
    [[ $command_line != *" $installed"* ]] || fail "the command installs $installed, which is there"
    # The user types su's command, and su asks for root's password.
    grep -qF "and give root's password" "$E2E_WORK/err" || fail "it does not say whose password su asks for"
    ! grep -qi "as root, run" "$E2E_WORK/err" || fail "it tells root to run su"
done

echo "without_sudo: 3 passed, 0 failed"
