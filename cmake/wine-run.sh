#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program of the cross-build under Wine, as the build's
# emulator (CMAKE_CROSSCOMPILING_EMULATOR): the programs it runs at build
# time and the tests.
#   wine-run.sh PREFIX FOLDERS PROGRAM [ARGUMENT...]
# PREFIX is the Wine prefix of the build folder, made on first use; FOLDERS
# a :-separated list of the folders of the DLLs the program needs (Qt's and
# the compiler's), empty for a folder that must run as it is, with nothing
# else installed.
set -eu
prefix=$1
folders=$2
shift 2

export WINEPREFIX="$prefix"
# No Mono nor Gecko offered at the prefix's first start, and none of Wine's
# own chatter in a test's output.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine hands a Windows program no QT_ variable of the Unix environment,
# only WINEQT_X, as QT_X: the tests' QT_QPA_PLATFORM and the like go over so.
for variable in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    eval "export WINE$variable=\"\$$variable\""
done
# With no console, Qt writes its messages, and QtTest its results, to the
# debugger's output. (The offscreen platform on Windows finds fonts only in
# the folder that QT_QPA_FONTDIR names: the tests name one.)
export WINEQT_FORCE_STDERR_LOGGING=1
path=""
old_ifs=$IFS
IFS=:
for folder in $folders; do
    [ -n "$folder" ] || continue
    path="$path${path:+;}Z:$(printf '%s' "$folder" | tr / '\\')"
done
IFS=$old_ifs
export WINEPATH="$path"

# A cold prefix stalls the first programs for a minute: it is made, and
# started once, before the first program runs, by one of the programs that
# ask at once.
if [ ! -f "$prefix/.suggerimento-ready" ]; then
    mkdir -p "$prefix"
    (
        flock 9
        if [ ! -f "$prefix/.suggerimento-ready" ]; then
            wineboot -i >/dev/null 2>&1 || true
            wine cmd /c exit >/dev/null 2>&1 || true
            touch "$prefix/.suggerimento-ready"
        fi
    ) 9>"$prefix.lock"
fi
exec wine "$@"
