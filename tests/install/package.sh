#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The packages cpack makes from the build: a Debian package whose
# dependencies on the Qt libraries were found in the executable, which
# Debian's own checkers accept, and an archive, both with the layout of the
# install rule. The tips file and the autostart entry are the package's
# conffiles; as root, dpkg shows in a scratch root that it keeps an
# administrator's tips, and gives a deleted one back as the documents say.
# Where dpkg-shlibdeps or file cannot run, cpack makes no Debian package,
# which would depend on nothing.
# Usage: package.sh CPACK BUILD-DIR CONFIG VERSION APPSTREAM-ID
#     BINDIR PROGRAMDIR DATADIR MANDIR DOCDIR SYSCONFDIR DEB-SYSCONFDIR
source "$(dirname "$0")/../e2e/lib.sh"
CPACK=$1 BUILD=$2 CONFIG=$3 VERSION=$4 ID=$5
BINDIR=$6 PROGRAMDIR=$7 DATADIR=$8 MANDIR=$9 DOCDIR=${10} SYSCONFDIR=${11} DEB_SYSCONFDIR=${12}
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

echo "-- the Debian package: named $SUGGERIMENTO_PROGRAM, of the project's version, depending on the Qt libraries it links"
[ "$(dpkg-deb -f "$deb" Package)" = "$SUGGERIMENTO_PROGRAM" ] \
    || fail "the package is not named $SUGGERIMENTO_PROGRAM"
[ "$(dpkg-deb -f "$deb" Version)" = "$VERSION" ] \
    || fail "the package's version is $(dpkg-deb -f "$deb" Version), not $VERSION"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libc6; do
    grep -qE "(^|, )$library( |,|\$)" <<<"$depends" || fail "no dependency on $library in \"$depends\""
done

echo "-- the Debian package holds the installed files under /usr and $DEB_SYSCONFDIR, the link on the PATH as a relative link"
found=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)
[ "$found" = "$DEB_LAYOUT" ] || fail "the package's files differ from the expected ones:
$(diff <(echo "$DEB_LAYOUT") <(echo "$found") || true)"
listed=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | grep " ./usr/$link -> " || true)
[ -n "$listed" ] || fail "/usr/$link is not a link in the package"
case "$listed" in *" -> /"*) fail "the link is absolute: $listed" ;; esac

echo "-- the tips file and the autostart entry are conffiles, regular files; the tips beside the program lead to them"
deb_tips="$DEB_SYSCONFDIR/$conf_tips" deb_autostart="$DEB_SYSCONFDIR/$autostart"
conffiles=$(dpkg-deb -I "$deb" conffiles) || fail "the package has no conffiles"
[ "$conffiles" = "$(printf '%s\n' "$deb_tips" "$deb_autostart")" ] \
    || fail "the package's conffiles are not $deb_tips and $deb_autostart: $conffiles"
contents=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv)
for file in $conffiles; do
    grep -qE "^-.* \.$file\$" <<<"$contents" || fail "the conffile $file is not a regular file in the package"
done
# Between /usr and /etc the link is absolute, as Debian wants links between
# top-level folders.
listed=$(grep " ./usr/$tips -> " <<<"$contents" || true)
[ "${listed##* -> }" = "$deb_tips" ] || fail "/usr/$tips does not lead to $deb_tips: $listed"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ".$deb_tips" | cmp -s - "$BUILD/$SUGGERIMENTO_TIPS_FILE" \
    || fail "$deb_tips is not the sample tips"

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
said=$(desktop-file-validate "$root$deb_autostart" 2>&1) && [ -z "$said" ] \
    || fail "the package's $deb_autostart is not a clean desktop entry: $said"
grep -qxF "Exec=/usr/$launcher" "$root$deb_autostart" || fail "$deb_autostart does not start /usr/$launcher"
[ -x "$root/usr/$launcher" ] || fail "the package has no /usr/$launcher"

echo "-- the package's description is in English, as Debian asks: its synopsis is the metadata's English summary"
summary=$(sed -n 's|^ *<summary>\(.*\)</summary>$|\1|p' "$root/usr/$metainfo")
# sed reads to the end: head, closing the pipe early, would end dpkg-deb with
# SIGPIPE now and then, which pipefail takes for a failure.
synopsis=$(dpkg-deb -f "$deb" Description | sed -n 1p)
[ -n "$summary" ] && [ "$synopsis" = "$summary" ] \
    || fail "the package's synopsis \"$synopsis\" is not the metadata's summary \"$summary\""

echo "-- the archive holds the files of an install under one top folder, without the autostart entry"
found=$(tar -tzf "${archives[0]}" | grep -v '/$' | sed 's|^[^/]*/||' | LC_ALL=C sort)
[ "$found" = "$ARCHIVE_LAYOUT" ] || fail "the archive's files differ from the expected ones:
$(diff <(echo "$ARCHIVE_LAYOUT") <(echo "$found") || true)"
listed=$(tar -tvzf "${archives[0]}" | grep "/$tips -> " || true)
[ "${listed##* -> }" = "$(realpath -ms --relative-to="/$PROGRAMDIR" "/$SYSCONFDIR/$conf_tips")" ] \
    || fail "the archive's $tips is not a relative link to $SYSCONFDIR/$conf_tips: $listed"

echo "-- without dpkg-shlibdeps or without file, cpack makes no Debian package, and names dpkg-dev and file"
# Each is covered by /dev/null, which no one may run, in a mount namespace
# of this step's own, whose mounts reach no other; a user who is not root
# makes it inside a user namespace of their own.
skipped=0
namespace=(unshare --mount --propagation private)
[ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user --mount --propagation private)
if "${namespace[@]}" true 2>/dev/null; then
    for tool in dpkg-shlibdeps file; do
        program=$(realpath "$(command -v "$tool")") || fail "no $tool"
        refused="$E2E_WORK/without-$tool"
        if "${namespace[@]}" -- sh -c 'mount --bind /dev/null "$1" && shift && exec "$@"' \
            sh "$program" "$CPACK" --config "$BUILD/CPackConfig.cmake" -C "$CONFIG" -G DEB -B "$refused" \
            >"$E2E_WORK/refused.log" 2>&1; then
            fail "cpack made a Debian package without $tool: $(cat "$E2E_WORK/refused.log")"
        fi
        made=$(find "$refused" -name '*.deb' 2>/dev/null || true)
        [ -z "$made" ] || fail "cpack left a Debian package without $tool: $made"
        said=$(tr -s ' \n' ' ' <"$E2E_WORK/refused.log")
        for name in "$tool cannot be found" dpkg-dev "apt-get install --no-install-recommends dpkg-dev file"; do
            [[ $said == *"$name"* ]] || fail "cpack's refusal without $tool does not say \"$name\": $said"
        done
    done
else
    echo "   skipped: no mount namespace with mounts of its own here (${namespace[*]} failed)"
    skipped=1
fi

echo "-- dpkg keeps an administrator's tips on reinstall, gives back deleted ones when asked, asks when the packaged ones change, leaves them on remove, purges them"
if [ "$(id -u)" -ne 0 ]; then
    echo "   skipped: dpkg installs into a scratch root only as root"
    echo "package: $((9 - skipped)) passed, 0 failed, $((skipped + 1)) skipped"
    exit 0
fi
# A root of its own with an empty database; the real system's database and
# log are never touched. The package has no maintainer scripts, so nothing
# runs inside the root; its dependencies are not there, which is forced.
# dpkg reads the host's /etc/dpkg/dpkg.cfg.d whatever --root says, and many
# machines answer the conffile prompt there (force-confold in container
# images), as DPKG_FORCE may: every answer is refused first, so that only
# the one a step gives by name decides.
scratch="$E2E_WORK/dpkg-root"
mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates"
: >"$scratch/var/lib/dpkg/status"
in_scratch() {
    env -u DPKG_FORCE dpkg --root="$scratch" --log=/dev/null \
        --refuse-confold --refuse-confnew --refuse-confdef --refuse-confmiss --refuse-confask \
        --force-depends "$@" </dev/null >>"$E2E_WORK/dpkg.log" 2>&1
}
in_scratch -i "$deb" || fail "dpkg could not install the package: $(cat "$E2E_WORK/dpkg.log")"
cmp -s "$scratch$deb_tips" "$BUILD/$SUGGERIMENTO_TIPS_FILE" || fail "the installed $deb_tips is not the sample"
[ "$(readlink "$scratch/usr/$tips")" = "$deb_tips" ] || fail "/usr/$tips does not lead to $deb_tips"
printf 'Il suggerimento della nostra ditta.\r\n' >>"$scratch$deb_tips"
cp "$scratch$deb_tips" "$E2E_WORK/edited"
in_scratch -i "$deb" || fail "dpkg could not reinstall the package: $(cat "$E2E_WORK/dpkg.log")"
cmp -s "$scratch$deb_tips" "$E2E_WORK/edited" || fail "reinstalling replaced the edited $deb_tips"
[ "$(readlink "$scratch/usr/$tips")" = "$deb_tips" ] || fail "after the reinstall /usr/$tips does not lead to $deb_tips"

# Deleted, the conffiles stay deleted through a reinstall; the documents'
# way back, dpkg -i --force-confmiss with the package's file, restores the
# packaged ones.
rm "$scratch$deb_tips" "$scratch$deb_autostart"
in_scratch -i "$deb" || fail "dpkg could not reinstall the package: $(cat "$E2E_WORK/dpkg.log")"
[ ! -e "$scratch$deb_tips" ] && [ ! -e "$scratch$deb_autostart" ] \
    || fail "a plain reinstall gave back the deleted conffiles, which dpkg keeps deleted"
in_scratch -i --force-confmiss "$deb" \
    || fail "dpkg -i --force-confmiss failed: $(cat "$E2E_WORK/dpkg.log")"
cmp -s "$scratch$deb_tips" "$BUILD/$SUGGERIMENTO_TIPS_FILE" \
    || fail "dpkg -i --force-confmiss did not give back the sample $deb_tips"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ".$deb_autostart" | cmp -s - "$scratch$deb_autostart" \
    || fail "dpkg -i --force-confmiss did not give back $deb_autostart"
cp "$E2E_WORK/edited" "$scratch$deb_tips"

# A later version whose sample tips changed: dpkg stops to ask, and, told
# to keep the administrator's file, puts the new sample beside it.
newer="$E2E_WORK/newer"
dpkg-deb -R "$deb" "$newer"
sed -i "s/^Version: .*/Version: $VERSION+1/" "$newer/DEBIAN/control"
printf 'Un nuovo suggerimento di esempio.\r\n' >>"$newer$deb_tips"
(cd "$newer" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z \
    | xargs -0 md5sum >DEBIAN/md5sums)
dpkg-deb --root-owner-group -b "$newer" "$E2E_WORK/newer.deb" >/dev/null
if in_scratch -i "$E2E_WORK/newer.deb"; then
    fail "dpkg replaced or kept the edited tips without asking: $(cat "$E2E_WORK/dpkg.log")"
fi
grep -q 'conffile prompt' "$E2E_WORK/dpkg.log" || fail "dpkg did not ask about $deb_tips: $(cat "$E2E_WORK/dpkg.log")"
in_scratch --force-confold -i "$E2E_WORK/newer.deb" \
    || fail "dpkg could not upgrade, keeping the tips: $(cat "$E2E_WORK/dpkg.log")"
cmp -s "$scratch$deb_tips" "$E2E_WORK/edited" || fail "the upgrade replaced the edited $deb_tips"
cmp -s "$scratch$deb_tips.dpkg-dist" "$newer$deb_tips" || fail "the new sample is not beside it as .dpkg-dist"

in_scratch -r "$SUGGERIMENTO_PROGRAM" || fail "dpkg could not remove the package: $(cat "$E2E_WORK/dpkg.log")"
[ ! -e "$scratch/usr/$program" ] && [ ! -L "$scratch/usr/$tips" ] || fail "dpkg -r left the program"
cmp -s "$scratch$deb_tips" "$E2E_WORK/edited" || fail "dpkg -r did not leave the edited $deb_tips"
in_scratch -P "$SUGGERIMENTO_PROGRAM" || fail "dpkg could not purge the package: $(cat "$E2E_WORK/dpkg.log")"
[ ! -e "$scratch$deb_tips" ] && [ ! -e "$scratch$deb_autostart" ] || fail "dpkg -P left the conffiles"

echo "package: $((10 - skipped)) passed, 0 failed, $skipped skipped"
