#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a window test as a screen reader's user runs the program: on X11,
# under a private Xvfb, with a private D-Bus session and the AT-SPI bus, so
# that Qt's bridge to screen readers is active (QAccessible::isActive()).
# Usage: atspi.sh AT-SPI-BUS-LAUNCHER TEST-EXECUTABLE [ARGUMENT...]
source "$(dirname "$0")/lib.sh"
AT_SPI_BUS_LAUNCHER=$1
shift
start_display
# A copy of the test, so that the tips file it puts beside itself stays here.
install_program "$1" "$E2E_WORK/tests" "$(basename "$1")"
TEST_EXE="$E2E_WORK/tests/$(basename "$1")"
shift

cat >"$E2E_WORK/inner.sh" <<'INNER'
set -euo pipefail
"$AT_SPI_BUS_LAUNCHER" --launch-immediately >"$E2E_WORK/at-spi.log" 2>&1 &
launcher=$!
trap 'kill "$launcher" 2>/dev/null || true; wait "$launcher" 2>/dev/null || true' EXIT
has_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
deadline=$((SECONDS + 20))
until has_bus; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: no AT-SPI bus" >&2; exit 1; }
    sleep 0.05
done
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 SUGGERIMENTO_EXPECT_SCREEN_READER=1 \
    "$@"
INNER
export E2E_WORK AT_SPI_BUS_LAUNCHER
dbus-run-session -- bash "$E2E_WORK/inner.sh" "$TEST_EXE" "$@"
