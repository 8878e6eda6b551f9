#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up a Debian machine for Suggerimento and builds it, then
#   ./build.sh run      opens the window with the sample tips;
#   ./build.sh test     runs the whole test suite;
#   ./build.sh package  makes the Debian package and the archive in build/;
#   ./build.sh windows  cross-builds it for Windows, makes the folder for
#                       Windows users and runs the tests under Wine.
# Missing Debian packages are installed with apt-get (through sudo when not
# root); without root and without sudo it names them, and the command that
# installs them as root, and ends with status 1. Sourced, it only defines
# its lists and functions.

# What the program needs to build; what the Debian package needs beside it
# (dpkg-shlibdeps and file read its dependencies off the executable); what
# only its tests need (which a plain configuration leaves out, saying so,
# where they are missing).
BUILD_PACKAGES=(cmake make g++ qt6-base-dev libgl-dev qt6-translations-l10n)
PACKAGE_PACKAGES=(dpkg-dev file)
TEST_PACKAGES=(xvfb xauth xdotool x11-apps openbox wmctrl inotify-tools desktop-file-utils
    dpkg-dev file lintian appstream man-db clang libclang-rt-14-dev util-linux fonts-dejavu-core
    dbus-daemon dbus-bin at-spi2-core clang-format git)

install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' \
            || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    if ! { as_root apt-get update -qq \
        && as_root env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends "${missing[@]}"; }; then
        # No sudo, or sudo refused, or asked for a password no one knew.
        [ "$(id -u)" -eq 0 ] || cannot_install "${missing[@]}"
        return 1
    fi
}

# Runs a command as root: itself when root, else through sudo; fails where
# neither can.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        return 1
    fi
}

cannot_install() {
    cat >&2 <<EOF
build.sh: these Debian packages are missing, and only root can install them:
    $*
Run
    su -c 'apt-get update && apt-get install --no-install-recommends $*'
and give root's password, then run this command again.
EOF
}

# build DIR [TARGET...] -- [CMAKE-OPTION...]: every target of the
# configuration, or only those named.
build() {
    local dir=$1 targets=()
    shift
    while [ "$1" != -- ]; do
        targets+=(--target "$1")
        shift
    done
    shift
    cmake -S . -B "$dir" "$@"
    cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
}

# A minute of libFuzzer on the tips reader, from the seeds in
# tests/fuzz/corpus; what it finds is left in build-fuzz/ as crash-*.
fuzz() {
    cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DSUGGERIMENTO_FUZZ=ON \
        -DSUGGERIMENTO_WERROR=ON -DBUILD_TESTING=OFF
    cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_tipstext
    mkdir -p build-fuzz/corpus
    local seconds=60 pid status=0
    build-fuzz/tests/fuzz/fuzz_tipstext -max_total_time=$seconds -timeout=10 \
        -print_final_stats=1 -artifact_prefix=build-fuzz/ build-fuzz/corpus tests/fuzz/corpus \
        >build-fuzz/fuzz.log 2>&1 &
    pid=$!
    # Every ten seconds, from libFuzzer's latest line: the inputs run so
    # far, the coverage, the inputs kept, the speed.
    local waited=0
    while kill -0 "$pid" 2>/dev/null; do
        sleep 1
        waited=$((waited + 1))
        if [ $((waited % 10)) -eq 0 ] && kill -0 "$pid" 2>/dev/null; then
            echo "fuzz: $waited s of $seconds: $(grep -E '^#[0-9]+' build-fuzz/fuzz.log | tail -n 1 \
                | sed -E 's/^#([0-9]+).*(cov: [0-9]+).*(corp: [^ ]+).*(exec\/s: [0-9]+).*/\1 runs, \2, \3, \4/')"
        fi
    done
    wait "$pid" || status=$?
    if [ "$status" -ne 0 ]; then
        cat build-fuzz/fuzz.log
        return 1
    fi
    grep -E '^#[0-9]+[[:space:]]+DONE|^stat::' build-fuzz/fuzz.log
}

# Every test, asked for by name: a missing tool stops the configuration
# instead of leaving its tests out, and nothing an earlier configuration of
# the same folder cached makes the suite smaller.
SUITE=(-DBUILD_TESTING=ON -DSUGGERIMENTO_E2E=ON -DSUGGERIMENTO_INSTALL_TEST=ON
    -DSUGGERIMENTO_FORMAT_TEST=ON -DSUGGERIMENTO_FUZZ=OFF -DSUGGERIMENTO_WERROR=ON)

# The Windows build: Debian's MinGW-w64 compilers, a Qt for Windows built
# from Debian's own sources of the host's Qt, and Wine to run the tests.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 cmake ninja-build
    dpkg-dev qt6-base-dev qt6-translations-l10n xvfb xauth xdotool x11-apps openbox wmctrl
    fonts-dejavu-core)
# Only what the program and its tests need: QtCore, QtGui, QtWidgets, QtTest,
# the Windows platform plugin and the offscreen one, with Qt's own copies of
# the libraries Windows lacks. Debian's sources lack the tablet header, and
# the Windows plugin does not link without Direct2D.
QT_WINDOWS_FLAGS=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=ON
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_system_libpng=OFF -DFEATURE_system_jpeg=OFF)

windows_unavailable() {
    echo "build.sh windows: $*" >&2
    echo "build.sh windows: the Windows build needs MinGW-w64 (g++-mingw-w64-x86-64-posix)," \
        "Wine (wine, wine64) and Debian's sources of qt6-base; ./build.sh test needs none of them." >&2
    exit 1
}

# A deb-src line for each deb line of the configured mirrors, in a file of
# its own, so that apt-get source finds the host's Qt.
windows_add_sources() {
    local version=$1
    if apt-cache showsrc qt6-base 2>/dev/null | grep -qx "Version: $version"; then
        return 0
    fi
    local list=/etc/apt/sources.list.d/suggerimento-src.sources text=""
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        text=$(sed 's/^Types:.*\bdeb\b.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources)
    elif [ -f /etc/apt/sources.list ]; then
        list=/etc/apt/sources.list.d/suggerimento-src.list
        text=$(sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list)
    fi
    [ -n "$text" ] || windows_unavailable "no Debian mirror is configured in /etc/apt."
    printf '%s\n' "$text" | as_root tee "$list" >/dev/null \
        || windows_unavailable "adding the deb-src entry $list needs root or sudo."
    as_root apt-get update -qq || windows_unavailable "apt-get update failed."
    apt-cache showsrc qt6-base 2>/dev/null | grep -qx "Version: $version" \
        || windows_unavailable "the mirrors hold no sources of qt6-base $version."
}

# Builds Qt for Windows into the cache, once for each Qt version, compiler
# and set of flags; prints its folder.
windows_qt() {
    local version compiler key cache
    version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
    compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
    key=$(printf '%s\n' "$version" "$compiler" "${QT_WINDOWS_FLAGS[@]}" \
        | cat - cmake/mingw-w64.cmake | sha256sum | cut -c1-12)
    # Not in a folder under the program's name, which the suite watches as
    # the user's own settings of the program.
    cache="${XDG_CACHE_HOME:-$HOME/.cache}/qt6-windows-cross/${version%%+*}-$key"
    if [ -f "$cache/lib/cmake/Qt6/Qt6Config.cmake" ]; then
        echo "$cache"
        return 0
    fi
    windows_add_sources "$version" >&2
    local work="$cache.build"
    rm -rf "$work" "$cache"
    mkdir -p "$work"
    (
        cd "$work"
        # apt's own user cannot write into a private folder of root's.
        apt-get source -qq "qt6-base=$version" 2>&1 | grep -v 'unsandboxed as root' || true
    ) >&2
    # QT_WINDOWS_JOBS: the jobs of the Qt build, all the CPUs unless given.
    local source jobs=${QT_WINDOWS_JOBS:-$(nproc)}
    source=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
    [ -n "$source" ] || windows_unavailable "apt-get source qt6-base=$version brought no sources."
    echo "build.sh windows: building Qt $version for Windows into $cache ($jobs jobs)" >&2
    cmake -S "$source" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_CROSSCOMPILING_EMULATOR= \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_INSTALL_PREFIX="$cache" "${QT_WINDOWS_FLAGS[@]}" >"$work/configure.log" 2>&1 \
        || { tail -n 40 "$work/configure.log" >&2; exit 1; }
    cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 \
        || { tail -n 40 "$work/build.log" >&2; exit 1; }
    cmake --install "$work/build" >/dev/null
    rm -rf "$work"
    echo "$cache"
}

# Cross-builds the program for Windows with warnings as errors, makes the
# folder for Windows users (build-windows/suggerimento-VERSION-windows.zip)
# and runs the Windows build's tests under Wine, on a display of their own.
windows() {
    local apt_ok=yes
    install_missing "${WINDOWS_PACKAGES[@]}" || apt_ok=""
    command -v x86_64-w64-mingw32-g++-posix >/dev/null \
        || windows_unavailable "MinGW-w64's x86_64-w64-mingw32-g++-posix cannot be found${apt_ok:+ after installing it}."
    command -v wine >/dev/null && [ -x /usr/lib/wine/wine64 ] \
        || windows_unavailable "Wine (wine64) cannot be found${apt_ok:+ after installing it}."
    [ -n "$apt_ok" ] || windows_unavailable "the packages above could not be installed."
    local qt
    qt=$(windows_qt)
    cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
        -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DSUGGERIMENTO_QT_TRANSLATIONS=/usr/share/qt6/translations \
        -DBUILD_TESTING=ON -DSUGGERIMENTO_E2E=ON -DSUGGERIMENTO_WERROR=ON
    cmake --build build-windows --parallel "$(nproc)"
    # The tests need a display for Wine's windows, the end-to-end ones a
    # display server of their own too.
    local status=0
    xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        ctest --test-dir build-windows --output-on-failure --parallel "$(nproc)" || status=$?
    WINEPREFIX="$PWD/build-windows/wineprefix" wineserver -k 2>/dev/null || true
    [ "$status" -eq 0 ] || exit "$status"
    echo "build.sh windows: the folder for Windows is" build-windows/*-windows.zip
}

main() {
    set -euo pipefail
    cd "$(dirname "$0")"
    case "${1:-}" in
    run)
        # The tests whose tools are missing are left out, even where an earlier
        # ./build.sh test asked for them in the same folder.
        install_missing "${BUILD_PACKAGES[@]}"
        # Only the program: its sample tips are put beside it when the
        # folder is configured, Qt's Italian catalogue is compiled into it.
        build build suggerimento -- -DSUGGERIMENTO_E2E=AUTO -DSUGGERIMENTO_INSTALL_TEST=AUTO
        exec build/suggerimento
        ;;
    test)
        install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
        build build -- "${SUITE[@]}" -DSUGGERIMENTO_SANITIZE=OFF
        ctest --test-dir build --output-on-failure --parallel "$(nproc)"
        # The whole suite again, every target under ASan and UBSan.
        build build-sanitize -- "${SUITE[@]}" -DSUGGERIMENTO_SANITIZE=ON
        ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)"
        fuzz
        ;;
    package)
        install_missing "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
        # The same configuration as run's; cpack builds every target of it
        # before it installs them into the packages.
        build build -- -DSUGGERIMENTO_E2E=AUTO -DSUGGERIMENTO_INSTALL_TEST=AUTO
        (cd build && cpack) | tee build/cpack.log
        local deb
        deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' build/cpack.log)
        echo "Install the package, as root: apt install $deb"
        ;;
    windows)
        windows
        ;;
    *)
        echo "usage: $0 run|test|package|windows" >&2
        exit 2
        ;;
    esac
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    main "$@"
fi
