#!/usr/bin/env bash
# The packages cpack makes from the build: a Debian package whose
# dependencies on the Qt libraries were found in the executable, and an
# archive, both with the layout of the install rule.
# Usage: package.sh CPACK BUILD-DIR CONFIG BINDIR PROGRAMDIR DATADIR
source "$(dirname "$0")/../e2e/lib.sh"
CPACK=$1 BUILD=$2 CONFIG=$3 BINDIR=$4 PROGRAMDIR=$5 DATADIR=$6
source "$(dirname "$0")/manifest.sh"

out="$E2E_WORK/packages"
"$CPACK" --config "$BUILD/CPackConfig.cmake" -C "$CONFIG" -G "DEB;TGZ" -B "$out" \
    >"$E2E_WORK/cpack.log" 2>&1 || fail "cpack failed: $(cat "$E2E_WORK/cpack.log")"
debs=("$out"/*.deb)
archives=("$out"/*.tar.gz)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one .deb in $out: $(ls "$out")"
[ ${#archives[@]} -eq 1 ] && [ -f "${archives[0]}" ] || fail "not one .tar.gz in $out: $(ls "$out")"
deb=${debs[0]}

expected=$(printf '%s\n' "$BINDIR/suggerimento" "$PROGRAMDIR/suggerimento" "$PROGRAMDIR/verza.clv" \
    "$DATADIR/applications/suggerimento.desktop" \
    "$DATADIR/icons/hicolor/32x32/apps/suggerimento.png" \
    "$DATADIR/icons/hicolor/scalable/apps/suggerimento.svg" | LC_ALL=C sort)

echo "-- the Debian package: named suggerimento, depending on the Qt libraries it links"
[ "$(dpkg-deb -f "$deb" Package)" = suggerimento ] || fail "the package is not named suggerimento"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libc6; do
    grep -qE "(^|, )$library( |,|\$)" <<<"$depends" || fail "no dependency on $library in \"$depends\""
done

echo "-- the Debian package holds the installed files under /usr, the link as a relative link"
found=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | LC_ALL=C sort)
[ "$found" = "$expected" ] || fail "the package's files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$found") || true)"
link=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | grep " ./usr/$BINDIR/suggerimento -> " || true)
[ -n "$link" ] || fail "/usr/$BINDIR/suggerimento is not a link in the package"
case "$link" in *" -> /"*) fail "the link is absolute: $link" ;; esac

echo "-- the archive holds the same files under one top folder"
found=$(tar -tzf "${archives[0]}" | grep -v '/$' | sed 's|^[^/]*/||' | LC_ALL=C sort)
[ "$found" = "$expected" ] || fail "the archive's files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$found") || true)"

echo "package: 3 passed, 0 failed"
