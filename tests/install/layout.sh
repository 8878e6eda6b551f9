# SPDX-License-Identifier: MIT
# shellcheck shell=bash
#
# Source with ID, BINDIR, PROGRAMDIR, DATADIR, MANDIR and DOCDIR set (the
# folders relative to the prefix, as GNUInstallDirs gives them): the files
# that an install and the packages hold, and LAYOUT, all of them sorted.
link="$BINDIR/suggerimento"
program="$PROGRAMDIR/suggerimento"
tips="$PROGRAMDIR/verza.clv"
entry="$DATADIR/applications/suggerimento.desktop"
icon32="$DATADIR/icons/hicolor/32x32/apps/suggerimento.png"
iconsvg="$DATADIR/icons/hicolor/scalable/apps/suggerimento.svg"
metainfo="$DATADIR/metainfo/$ID.metainfo.xml"
copyright="$DOCDIR/copyright"
changelog="$DOCDIR/changelog.gz"
man_en="$MANDIR/man1/suggerimento.1.gz"
man_it="$MANDIR/it/man1/suggerimento.1.gz"
LAYOUT=$(printf '%s\n' "$link" "$program" "$tips" "$entry" "$icon32" "$iconsvg" "$metainfo" \
    "$copyright" "$changelog" "$man_en" "$man_it" | LC_ALL=C sort)
