#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The same sources make the same packages, byte for byte, wherever they are
# built: two copies of the sources, in two folders of different names and
# depths, each configured and built as a packager would (no tests), one in
# a build folder inside its sources and one beside them, and packed with
# cpack. The Debian packages and
# the archives must be identical; when they are not, the files that differ
# are named, and for the executable its build ID, which the path of a
# build folder left in the binary changes.
# Usage: reproducible.sh CMAKE CPACK SOURCE-DIR GENERATOR CXX-COMPILER CONFIG [PREFIX-PATH]
source "$(dirname "$0")/../e2e/lib.sh"
CMAKE=$1 CPACK=$2 SOURCE=$3 GENERATOR=$4 CXX=$5 CONFIG=$6 PREFIX_PATH=${7:-}

# The two builds run side by side, each on half the cores the test was given.
jobs=$(($(nproc) / 2))
[ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le 4 ] || jobs=4

# copy_sources DEST: the project's files as a clone holds them (those git
# tracks, and new ones it does not ignore), without any build folder.
copy_sources() {
    mkdir -p "$1"
    if git -C "$SOURCE" rev-parse --show-toplevel >/dev/null 2>&1; then
        (cd "$SOURCE" && git ls-files -z --cached --others --exclude-standard \
            | while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done \
            | tar --null -T - -cf -) | tar -xf - -C "$1"
    else
        # Sources without git (a tarball, a copy): all but the build
        # folders, which are folders alone; build.sh and buildfacts.h.in
        # are sources.
        local excluded=(--no-wildcards --exclude=./.git) folder
        while IFS= read -r -d '' folder; do
            excluded+=(--exclude="$folder")
        done < <(cd "$SOURCE" && find . -mindepth 1 -maxdepth 1 -type d -name 'build*' -print0)
        (cd "$SOURCE" && tar "${excluded[@]}" -cf - .) | tar -xf - -C "$1"
    fi
}

# build_packages SOURCES BUILD: configures, builds and packs; the packages
# land in BUILD/packages.
build_packages() {
    local options=(-G "$GENERATOR" -DCMAKE_CXX_COMPILER="$CXX" -DBUILD_TESTING=OFF)
    [ -z "$PREFIX_PATH" ] || options+=(-DCMAKE_PREFIX_PATH="$PREFIX_PATH")
    # A multi-config generator takes the configuration at build time.
    options+=(-DCMAKE_BUILD_TYPE="$CONFIG")
    "$CMAKE" -S "$1" -B "$2" "${options[@]}" >"$2.log" 2>&1 \
        && "$CMAKE" --build "$2" --config "$CONFIG" --parallel "$jobs" >>"$2.log" 2>&1 \
        && "$CPACK" --config "$2/CPackConfig.cmake" -C "$CONFIG" -G "DEB;TGZ" -B "$2/packages" \
            >>"$2.log" 2>&1
}

first="$E2E_WORK/a"
second="$E2E_WORK/another-folder/deeper"
copy_sources "$first/src"
copy_sources "$second/suggerimento-sources"

echo "-- the same sources, built and packed in two folders"
build_packages "$first/src" "$first/src/build" &
one=$!
build_packages "$second/suggerimento-sources" "$second/b" &
two=$!
wait "$one" || fail "the build in $first failed: $(tail -n 40 "$first/src/build.log")"
wait "$two" || fail "the build in $second failed: $(tail -n 40 "$second/b.log")"

# differences A B: the package's files that differ, and the build IDs.
differences() {
    local unpacked="$E2E_WORK/unpacked" side
    for side in 1 2; do
        mkdir -p "$unpacked/$side"
        case "${!side}" in
        *.deb) dpkg-deb -x "${!side}" "$unpacked/$side" ;;
        *) tar -xzf "${!side}" -C "$unpacked/$side" ;;
        esac
    done
    diff -rq --no-dereference "$unpacked/1" "$unpacked/2" | sed "s|$unpacked/||g" || true
    local exe
    for exe in $(cd "$unpacked/1" && find . -type f -perm -u+x); do
        readelf -n "$unpacked/1/$exe" "$unpacked/2/$exe" 2>/dev/null | grep 'Build ID' \
            | sed "s|^|   $exe: |" || true
    done
    rm -rf "$unpacked"
}

echo "-- the Debian packages are the same, byte for byte"
debs=("$first"/src/build/packages/*.deb "$second"/b/packages/*.deb)
[ ${#debs[@]} -eq 2 ] && [ -f "${debs[0]}" ] && [ -f "${debs[1]}" ] \
    || fail "not one .deb from each build: ${debs[*]}"
cmp -s "${debs[@]}" || fail "the two Debian packages differ:
$(differences "${debs[@]}")"

echo "-- the archives are the same, byte for byte"
archives=("$first"/src/build/packages/*.tar.gz "$second"/b/packages/*.tar.gz)
[ ${#archives[@]} -eq 2 ] && [ -f "${archives[0]}" ] && [ -f "${archives[1]}" ] \
    || fail "not one .tar.gz from each build: ${archives[*]}"
cmp -s "${archives[@]}" || fail "the two archives differ:
$(differences "${archives[@]}")"

echo "reproducible: 2 passed, 0 failed"
