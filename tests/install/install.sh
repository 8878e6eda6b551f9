#!/usr/bin/env bash
# The install rule into a temporary prefix: the layout a user and a packager
# expect, and the installed program, started through its link on the PATH,
# reading the installed tips file.
# Usage: install.sh CMAKE BUILD-DIR CONFIG SAMPLE-TIPS BINDIR PROGRAMDIR DATADIR
# (the last three relative to the prefix, as GNUInstallDirs gives them).
source "$(dirname "$0")/../e2e/lib.sh"
CMAKE=$1 BUILD=$2 CONFIG=$3 SAMPLE=$4 BINDIR=$5 PROGRAMDIR=$6 DATADIR=$7
source "$(dirname "$0")/manifest.sh"

prefix="$E2E_WORK/prefix"
"$CMAKE" --install "$BUILD" --prefix "$prefix" --config "$CONFIG" >"$E2E_WORK/install.log" 2>&1 \
    || fail "the install failed: $(cat "$E2E_WORK/install.log")"

echo "-- the prefix holds the program, its tips, the link, the desktop entry and the icons, and nothing else"
link="$BINDIR/suggerimento"
program="$PROGRAMDIR/suggerimento"
tips="$PROGRAMDIR/verza.clv"
entry="$DATADIR/applications/suggerimento.desktop"
icon32="$DATADIR/icons/hicolor/32x32/apps/suggerimento.png"
iconsvg="$DATADIR/icons/hicolor/scalable/apps/suggerimento.svg"
expected=$(printf '%s\n' "$link" "$program" "$tips" "$entry" "$icon32" "$iconsvg" | LC_ALL=C sort)
found=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[ "$found" = "$expected" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$found") || true)"

[ -f "$prefix/$program" ] && [ -x "$prefix/$program" ] || fail "$program is not an executable file"
cmp -s "$SAMPLE" "$prefix/$tips" || fail "$tips is not a byte-exact copy of $SAMPLE"

echo "-- the link is relative and leads to the program"
[ -L "$prefix/$link" ] || fail "$link is not a symbolic link"
target=$(readlink "$prefix/$link")
case "$target" in /*) fail "$link points to the absolute $target" ;; esac
[ "$(realpath "$prefix/$link")" = "$(realpath "$prefix/$program")" ] \
    || fail "$link leads to $(realpath "$prefix/$link"), not to $program"

echo "-- the desktop entry names the program, its link and its icon"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/$entry" || fail "$entry is not a valid desktop entry"
else
    echo "   (desktop-file-validate not found: the entry's syntax goes unchecked)"
fi
has_line() { grep -qxF "$1" "$prefix/$entry" || fail "$entry has no line \"$1\""; }
has_line "[Desktop Entry]"
has_line "Type=Application"
has_line "Name=Suggerimento del giorno"
has_line "Exec=$(basename "$link")"
has_line "Icon=$(basename "$icon32" .png)"
grep -qE '^Categories=(.*;)?Utility;' "$prefix/$entry" || fail "$entry is not in the Utility category"
grep -qE '^Comment=.+' "$prefix/$entry" || fail "$entry has no comment"

echo "-- the icons: a 32 x 32 PNG and a scalable SVG"
[ "$(od -An -tx1 -N8 "$prefix/$icon32" | tr -d ' \n')" = 89504e470d0a1a0a ] \
    || fail "$icon32 is not a PNG"
[ "$(od -An -tu1 -j16 -N8 "$prefix/$icon32" | tr -s ' \n' ' ')" = " 0 0 0 32 0 0 0 32 " ] \
    || fail "$icon32 is not 32 x 32"
grep -q '<svg[ >]' "$prefix/$iconsvg" && grep -q '</svg>' "$prefix/$iconsvg" \
    || fail "$iconsvg is not an SVG picture"
if command -v xmllint >/dev/null; then
    xmllint --noout "$prefix/$iconsvg" || fail "$iconsvg is not well-formed"
fi

echo "-- started through the link, the program reads the installed tips file and stays open"
# The program has no output of its own; the kernel reports who reads the
# tips file. Only the program touches the prefix from here on.
export HOME="$E2E_WORK/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
events="$E2E_WORK/events"
inotifywait -m -e open,access,close_nowrite --format '%e %f' "$prefix/$PROGRAMDIR" \
    >"$events" 2>"$E2E_WORK/watch.log" &
WATCH_PID=$!
E2E_PIDS+=("$WATCH_PID")
watching() { grep -q 'Watches established' "$E2E_WORK/watch.log"; }
wait_until 10 watching || fail "inotifywait did not start: $(cat "$E2E_WORK/watch.log")"

start_program "$prefix/$link"
read_tips() { grep -qx 'ACCESS verza.clv' "$events" && grep -qx 'CLOSE_NOWRITE,CLOSE verza.clv' "$events"; }
wait_until 20 read_tips || fail "the program never read $prefix/$tips; events seen:
$(cat "$events")"
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended: $(cat "$E2E_WORK/program.log")"
kill "$PROGRAM_PID" "$WATCH_PID"
wait "$PROGRAM_PID" "$WATCH_PID" 2>/dev/null || true

echo "install: 5 passed, 0 failed"
