# SPDX-License-Identifier: MIT
# shellcheck shell=bash
#
# Source with ID, BINDIR, PROGRAMDIR, DATADIR, MANDIR, DOCDIR and SYSCONFDIR
# set (the folders relative to the prefix, as GNUInstallDirs gives them) and
# DEB_SYSCONFDIR (the package's configuration folder, /etc): the files that
# an install and the packages hold, and, all of them sorted,
#   LAYOUT          an install into a prefix, relative to it;
#   DEB_LAYOUT      the Debian package, relative to /, with the prefix /usr;
#   ARCHIVE_LAYOUT  the archive, relative to its top folder: a prefix without
#                   the autostart entry, which could not name the launcher.
link="$BINDIR/suggerimento"
program="$PROGRAMDIR/suggerimento"
launcher="$PROGRAMDIR/suggerimento-avvio"
tips="$PROGRAMDIR/verza.clv"
entry="$DATADIR/applications/suggerimento.desktop"
icon32="$DATADIR/icons/hicolor/32x32/apps/suggerimento.png"
iconsvg="$DATADIR/icons/hicolor/scalable/apps/suggerimento.svg"
metainfo="$DATADIR/metainfo/$ID.metainfo.xml"
copyright="$DOCDIR/copyright"
changelog="$DOCDIR/changelog.gz"
man_en="$MANDIR/man1/suggerimento.1.gz"
man_it="$MANDIR/it/man1/suggerimento.1.gz"
# Under the configuration folder.
conf_tips="suggerimento/verza.clv"
autostart="xdg/autostart/suggerimento-avvio.desktop"

under_prefix=("$link" "$program" "$launcher" "$tips" "$entry" "$icon32" "$iconsvg" "$metainfo"
    "$copyright" "$changelog" "$man_en" "$man_it")
LAYOUT=$(printf '%s\n' "${under_prefix[@]}" "$SYSCONFDIR/$conf_tips" "$SYSCONFDIR/$autostart" \
    | LC_ALL=C sort)
DEB_LAYOUT=$(printf 'usr/%s\n' "${under_prefix[@]}"
    printf '%s\n' "${DEB_SYSCONFDIR#/}/$conf_tips" "${DEB_SYSCONFDIR#/}/$autostart")
DEB_LAYOUT=$(LC_ALL=C sort <<<"$DEB_LAYOUT")
ARCHIVE_LAYOUT=$(printf '%s\n' "${under_prefix[@]}" "$SYSCONFDIR/$conf_tips" | LC_ALL=C sort)
