#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up a Debian machine for Suggerimento and builds it, then
#   ./build.sh run      opens the window with the sample tips;
#   ./build.sh test     runs the whole test suite;
#   ./build.sh package  makes the Debian package and the archive in build/.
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
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || {
            cannot_install "${missing[@]}"
            return 1
        }
        sudo=(sudo)
    fi
    if ! { "${sudo[@]}" apt-get update -qq \
        && "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends "${missing[@]}"; }; then
        # sudo refused, or asked for a password no one knew.
        [ ${#sudo[@]} -eq 0 ] || cannot_install "${missing[@]}"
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
    *)
        echo "usage: $0 run|test|package" >&2
        exit 2
        ;;
    esac
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    main "$@"
fi
