#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The project configures on a fresh Debian machine, which has only what the
# build needs: in a mount namespace of its own, every program that build.sh's
# test packages installed is covered by /dev/null, which no one may execute,
# but those of the packages every Debian system has (Essential, or of
# priority required: util-linux, which gives unshare and setpriv). There a
# plain configuration goes through, leaves out the tests whose tools are
# missing and says so in one line, naming them and the Debian packages that
# bring them back; a configuration that asks for those tests by their option
# stops and names what is missing. What was left out is measured against the
# whole suite that build.sh test asks for, configured first with every tool
# in view: on a machine that lacks some of them there is nothing to compare
# with, and the test is skipped, as it is without mount namespaces.
# Usage: without_tools.sh CMAKE SOURCE-DIR GENERATOR CXX-COMPILER
#     PROGRAM=DEBIAN-PACKAGE... (every tool a test of the suite looks for)
set -euo pipefail

skip() {
    echo "SKIP: $*"
    exit 77
}

if [ "${1:-}" != --in-namespace ]; then
    command -v unshare >/dev/null || skip "no unshare (Debian: util-linux)"
    command -v dpkg-query >/dev/null || skip "not a Debian system: no dpkg-query to list the test packages' files"
    # A mount namespace whose mounts stay in it. Root makes its mounts
    # private, but in a chroot, whose root is not a mount point, their
    # propagation cannot be changed: there it is left as it is, and tried
    # below. A user without root takes a user namespace of its own too, in
    # which the kernel turns every shared mount into a slave.
    if [ "$(id -u)" -eq 0 ]; then
        for propagation in private unchanged; do
            if unshare --mount --propagation "$propagation" true 2>/dev/null; then
                exec unshare --mount --propagation "$propagation" -- "$0" --in-namespace "$@"
            fi
        done
    fi
    said=$(unshare --user --map-root-user --mount --propagation unchanged true 2>&1) \
        || skip "this machine gives $(id -un) no mount namespace (unshare --mount failed: $said)"
    exec unshare --user --map-root-user --mount --propagation unchanged -- "$0" --in-namespace "$@"
fi
shift

# A mount made here must not reach the machine's mounts, where it would
# outlive the namespace: a shared mount would carry it there.
probe=$(mktemp -d)
mount -t tmpfs probe "$probe" || skip "cannot mount in this mount namespace"
if awk -v probe="$probe" 'BEGIN { gsub(/ /, "\\040", probe); gsub(/\t/, "\\011", probe) }
    $5 == probe { found = 1 } END { exit !found }' "/proc/$PPID/mountinfo"; then
    umount "$probe"
    rmdir "$probe"
    skip "the root lies on a shared mount, which would carry every program covered here out of \
the namespace (make it a mount point of its own: mount --bind ROOT ROOT)"
fi
umount "$probe"
rmdir "$probe"

source "$(dirname "$0")/../e2e/lib.sh"
CMAKE=$1 SOURCE=$2 GENERATOR=$3 CXX=$4
shift 4
TOOLS=("$@")
[ ${#TOOLS[@]} -gt 0 ] || fail "no test tools given"

# build.sh's list of the packages only the tests need, and the options with
# which build.sh test asks for every test; sourced, it defines no more.
source "$SOURCE/build.sh"
[ ${#TEST_PACKAGES[@]} -gt 0 ] || fail "no TEST_PACKAGES in $SOURCE/build.sh"
[ ${#SUITE[@]} -gt 0 ] || fail "no SUITE in $SOURCE/build.sh"

# Where find_program looks on Linux: the PATH and the usual folders, and
# the folder of programs that are not for the PATH.
IFS=: read -r -a folders <<<"$PATH"
folders+=(/usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin /usr/libexec /usr/lib/at-spi2-core)
runs() {
    local folder
    for folder in "${folders[@]}"; do
        [ ! -x "$folder/$1" ] || [ -d "$folder/$1" ] || return 0
    done
    return 1
}

absent=()
for entry in $(printf '%s\n' "${TOOLS[@]}" | sort -u); do
    runs "${entry%%=*}" || absent+=("${entry%%=*} (Debian: ${entry#*=})")
done
[ ${#absent[@]} -eq 0 ] || skip "this machine lacks test tools, so there is no whole suite to \
compare with: ${absent[*]}"

CTEST=$(dirname "$CMAKE")/ctest
configure() {
    local dir=$1
    shift
    "$CMAKE" -S "$SOURCE" -B "$E2E_WORK/$dir" -G "$GENERATOR" -DCMAKE_CXX_COMPILER="$CXX" "$@" \
        >"$E2E_WORK/$dir.log" 2>&1
}
tests_in() { "$CTEST" -N --test-dir "$1" | sed -n 's/^ *Test *#[0-9]*: //p' | sort; }

echo "-- with every tool in view, the whole suite configures: ${SUITE[*]}"
configure whole "${SUITE[@]}" -DSUGGERIMENTO_SANITIZE=OFF \
    || fail "the whole suite does not configure: $(cat "$E2E_WORK/whole.log")"
all=$(tests_in "$E2E_WORK/whole")

# The packages that every Debian system has stay in view.
hidden=() kept_packages=()
for package in "${TEST_PACKAGES[@]}"; do
    if dpkg-query -W -f='${Essential} ${Priority}\n' "$package" 2>/dev/null \
        | grep -qE '^yes |required$'; then
        kept_packages+=("$package")
    else
        hidden+=("$package")
    fi
done
[ ${#kept_packages[@]} -eq 0 ] || echo "   in view, as on every Debian system: ${kept_packages[*]}"
echo "-- every program of the other test packages is covered: ${hidden[*]}"
covered=0
while IFS= read -r program; do
    mount --bind /dev/null "$program" || fail "cannot cover $program"
    covered=$((covered + 1))
done < <(for package in "${hidden[@]}"; do
    dpkg-query -L "$package" 2>/dev/null || true
done | grep -E '/(s?bin|libexec)/[^/]+$' | while IFS= read -r file; do
    [ -f "$file" ] && [ -x "$file" ] && realpath "$file"
done | LC_ALL=C sort -u)
[ "$covered" -gt 0 ] || fail "none of the test packages is installed: nothing to cover"
echo "   $covered programs"

declare -A packages=()
for entry in "${TOOLS[@]}"; do
    tool=${entry%%=*} package=${entry#*=}
    [[ " ${kept_packages[*]} " != *" $package "* ]] || continue
    packages[$package]=1
    ! runs "$tool" || fail "$tool can still run: add its Debian package to TEST_PACKAGES in build.sh"
done
[ -x "$CXX" ] || command -v "$CXX" >/dev/null \
    || fail "the compiler $CXX comes from a test package"

echo "-- a plain configuration goes through"
configure plain || fail "the configuration without the test tools failed:
$(cat "$E2E_WORK/plain.log")"

echo "-- it says in one line which tests it left out, and which Debian packages bring them back"
mapfile -t lines < <(grep -E '^-- Tests left out' "$E2E_WORK/plain.log" || true)
[ ${#lines[@]} -eq 1 ] || fail "not one line on the tests left out:
$(cat "$E2E_WORK/plain.log")"
line=${lines[0]}
echo "   $line"
[[ $line != *";"* ]] || fail "the line is a CMake list: $line"
for package in "${!packages[@]}"; do
    [[ $line == *"$package"* ]] || fail "the line does not name the Debian package $package"
done
kept=$(tests_in "$E2E_WORK/plain")
left_out=$(comm -23 <(echo "$all") <(echo "$kept"))
[ -n "$left_out" ] || fail "no test was left out, though their tools are missing"
[ -n "$kept" ] || fail "every test was left out"
for test in $left_out; do
    named="[( ]${test}[,:]"
    [[ $line =~ $named ]] || fail "the line does not name the test $test left out"
done
echo "   kept: $(tr "\n" " " <<<"$kept")"

echo "-- asked for by their options, the tests stop the configuration, naming what is missing"
for request in SUGGERIMENTO_E2E:Xvfb SUGGERIMENTO_INSTALL_TEST:lintian; do
    option=${request%%:*} tool=${request#*:}
    ! configure "$option" -D"$option"=ON || fail "-D$option=ON configured without $tool"
    grep -q "CMake Error" "$E2E_WORK/$option.log" && grep -q "$tool" "$E2E_WORK/$option.log" \
        || fail "-D$option=ON did not stop naming $tool:
$(cat "$E2E_WORK/$option.log")"
done

echo "configure_without_tools: 5 passed, 0 failed"
