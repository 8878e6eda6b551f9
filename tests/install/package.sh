#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The packages cpack makes from the build: a Debian package whose
# dependencies on the Qt libraries were found in the executable, which
# Debian's own checkers accept, and an archive, both with the layout of the
# install rule.
# Usage: package.sh CPACK BUILD-DIR CONFIG VERSION APPSTREAM-ID
#     BINDIR PROGRAMDIR DATADIR MANDIR DOCDIR
source "$(dirname "$0")/../e2e/lib.sh"
CPACK=$1 BUILD=$2 CONFIG=$3 VERSION=$4 ID=$5
BINDIR=$6 PROGRAMDIR=$7 DATADIR=$8 MANDIR=$9 DOCDIR=${10}
source "$(dirname "$0")/manifest.sh"
source "$(dirname "$0")/layout.sh"

out="$E2E_WORK/packages"
"$CPACK" --config "$BUILD/CPackConfig.cmake" -C "$CONFIG" -G "DEB;TGZ" -B "$out" \
    >"$E2E_WORK/cpack.log" 2>&1 || fail "cpack failed: $(cat "$E2E_WORK/cpack.log")"
debs=("$out"/*.deb)
archives=("$out"/*.tar.gz)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one .deb in $out: $(ls "$out")"
[ ${#archives[@]} -eq 1 ] && [ -f "${archives[0]}" ] || fail "not one .tar.gz in $out: $(ls "$out")"
deb=${debs[0]}

echo "-- the Debian package: named suggerimento, of the project's version, depending on the Qt libraries it links"
[ "$(dpkg-deb -f "$deb" Package)" = suggerimento ] || fail "the package is not named suggerimento"
[ "$(dpkg-deb -f "$deb" Version)" = "$VERSION" ] \
    || fail "the package's version is $(dpkg-deb -f "$deb" Version), not $VERSION"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libc6; do
    grep -qE "(^|, )$library( |,|\$)" <<<"$depends" || fail "no dependency on $library in \"$depends\""
done

echo "-- the Debian package holds the installed files under /usr, the link as a relative link"
found=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | LC_ALL=C sort)
[ "$found" = "$LAYOUT" ] || fail "the package's files differ from the expected ones:
$(diff <(echo "$LAYOUT") <(echo "$found") || true)"
listed=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | grep " ./usr/$link -> " || true)
[ -n "$listed" ] || fail "/usr/$link is not a link in the package"
case "$listed" in *" -> /"*) fail "the link is absolute: $listed" ;; esac

echo "-- every file in the package bears the release's date, as the changelog gives it"
# So that the same sources make the same package; the documents inside are
# compressed without a time, which the install test checks.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/$changelog | gzip -dc >"$E2E_WORK/changelog"
    released=$(TZ=UTC date -d "@$(dpkg-parsechangelog -l "$E2E_WORK/changelog" -S Timestamp)" '+%F %T')
    dated=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{ print $4 " " $5 }' | sort -u)
    [ "$dated" = "$released" ] || fail "the package's files are dated $dated, not $released"
else
    echo "   (SOURCE_DATE_EPOCH is set: the files bear its date instead)"
fi

echo "-- lintian, Debian's package checker, finds no error and no warning"
# Its notes (info) are shown but pass. An override would go into
# usr/share/lintian/overrides/suggerimento, each with its reason beside it;
# the package needs none.
lintian --no-cfg --fail-on error,warning --display-info "$deb" >"$E2E_WORK/lintian.log" 2>&1 \
    || fail "lintian rejects the package:
$(cat "$E2E_WORK/lintian.log")"
grep -E '^[A-Z]: ' "$E2E_WORK/lintian.log" | sed 's/^/   /' || true

echo "-- the package's AppStream metadata and desktop entry are valid, and find each other and the icon"
root="$E2E_WORK/root"
dpkg-deb -x "$deb" "$root"
appstreamcli validate-tree --no-net --strict "$root" >"$E2E_WORK/appstream.log" 2>&1 \
    || fail "the package's AppStream metadata is not valid: $(cat "$E2E_WORK/appstream.log")"
desktop-file-validate "$root/usr/$entry" || fail "the package's $entry is not valid"

echo "-- the package's description is in English, as Debian asks: its synopsis is the metadata's English summary"
summary=$(sed -n 's|^ *<summary>\(.*\)</summary>$|\1|p' "$root/usr/$metainfo")
synopsis=$(dpkg-deb -f "$deb" Description | head -n 1)
[ -n "$summary" ] && [ "$synopsis" = "$summary" ] \
    || fail "the package's synopsis \"$synopsis\" is not the metadata's summary \"$summary\""

echo "-- the archive holds the same files under one top folder"
found=$(tar -tzf "${archives[0]}" | grep -v '/$' | sed 's|^[^/]*/||' | LC_ALL=C sort)
[ "$found" = "$LAYOUT" ] || fail "the archive's files differ from the expected ones:
$(diff <(echo "$LAYOUT") <(echo "$found") || true)"

echo "package: 7 passed, 0 failed"
