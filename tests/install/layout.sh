# SPDX-License-Identifier: MIT
# shellcheck shell=bash
#
# Source after tests/e2e/lib.sh (for the facts fixed at build time) with
# ID, BINDIR, PROGRAMDIR, DATADIR, MANDIR, DOCDIR and SYSCONFDIR
# set (the folders relative to the prefix, as GNUInstallDirs gives them) and
# DEB_SYSCONFDIR (the package's configuration folder, /etc): the files that
# an install and the packages hold, and, all of them sorted,
#   LAYOUT          an install into a prefix, relative to it;
#   DEB_LAYOUT      the Debian package, relative to /, with the prefix /usr;
#   ARCHIVE_LAYOUT  the archive, relative to its top folder: a prefix without
#                   the autostart entry, which could not name the launcher.
name=$SUGGERIMENTO_PROGRAM
link="$BINDIR/$name"
program="$PROGRAMDIR/$name"
launcher="$PROGRAMDIR/$SUGGERIMENTO_LAUNCHER"
tips="$PROGRAMDIR/$SUGGERIMENTO_TIPS_FILE"
entry="$DATADIR/applications/$name.desktop"
icon32="$DATADIR/icons/hicolor/32x32/apps/$name.png"
iconsvg="$DATADIR/icons/hicolor/scalable/apps/$name.svg"
metainfo="$DATADIR/metainfo/$ID.metainfo.xml"
copyright="$DOCDIR/copyright"
changelog="$DOCDIR/changelog.gz"
man_en="$MANDIR/man1/$name.1.gz"
man_it="$MANDIR/it/man1/$name.1.gz"
# Under the configuration folder.
conf_tips="$name/$SUGGERIMENTO_TIPS_FILE"
autostart="xdg/autostart/$SUGGERIMENTO_LAUNCHER.desktop"

under_prefix=("$link" "$program" "$launcher" "$tips" "$entry" "$icon32" "$iconsvg" "$metainfo"
    "$copyright" "$changelog" "$man_en" "$man_it")
LAYOUT=$(printf '%s\n' "${under_prefix[@]}" "$SYSCONFDIR/$conf_tips" "$SYSCONFDIR/$autostart" \
    | LC_ALL=C sort)
DEB_LAYOUT=$(printf 'usr/%s\n' "${under_prefix[@]}"
    printf '%s\n' "${DEB_SYSCONFDIR#/}/$conf_tips" "${DEB_SYSCONFDIR#/}/$autostart")
DEB_LAYOUT=$(LC_ALL=C sort <<<"$DEB_LAYOUT")
ARCHIVE_LAYOUT=$(printf '%s\n' "${under_prefix[@]}" "$SYSCONFDIR/$conf_tips" | LC_ALL=C sort)
