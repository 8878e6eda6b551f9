#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The project configures on a machine that has only what the build needs:
# in a mount namespace of its own, every program that build.sh's test
# packages installed is covered by /dev/null, which no one may execute.
# There a plain configuration goes through, leaves out the tests whose tools
# are missing and says so in one line, naming them and the Debian packages
# that bring them back; a configuration that asks for those tests by their
# option stops and names what is missing. It needs root, as CI has, and
# mount namespaces; without them it is skipped.
# Usage: without_tools.sh CMAKE SOURCE-DIR BUILD-DIR GENERATOR CXX-COMPILER
#     PROGRAM=DEBIAN-PACKAGE... (every tool a test of the suite looks for)
set -euo pipefail

skip() {
    echo "SKIP: $*"
    exit 77
}

if [ "${1:-}" != --in-namespace ]; then
    [ "$(id -u)" -eq 0 ] || skip "only root may cover programs in a mount namespace of its own"
    command -v unshare >/dev/null || skip "no unshare (Debian: util-linux)"
    command -v dpkg-query >/dev/null || skip "not a Debian system: no dpkg-query to list the test packages' files"
    unshare --mount --propagation private true 2>/dev/null \
        || skip "this machine gives no mount namespace (unshare --mount failed)"
    exec unshare --mount --propagation private -- "$0" --in-namespace "$@"
fi
shift

source "$(dirname "$0")/../e2e/lib.sh"
CMAKE=$1 SOURCE=$2 BUILD=$3 GENERATOR=$4 CXX=$5
shift 5
TOOLS=("$@")
[ ${#TOOLS[@]} -gt 0 ] || fail "no test tools given"

# build.sh's list of the packages only the tests need.
eval "$(sed -n '/^TEST_PACKAGES=(/,/)/p' "$SOURCE/build.sh")"
[ ${#TEST_PACKAGES[@]} -gt 0 ] || fail "no TEST_PACKAGES in $SOURCE/build.sh"

echo "-- every program of the test packages is covered: ${TEST_PACKAGES[*]}"
covered=0
while IFS= read -r program; do
    mount --bind /dev/null "$program" || fail "cannot cover $program"
    covered=$((covered + 1))
done < <(for package in "${TEST_PACKAGES[@]}"; do
    dpkg-query -L "$package" 2>/dev/null || true
done | grep -E '/(s?bin|libexec)/[^/]+$' | while IFS= read -r file; do
    [ -f "$file" ] && [ -x "$file" ] && realpath "$file"
done | LC_ALL=C sort -u)
[ "$covered" -gt 0 ] || fail "none of the test packages is installed: nothing to cover"
echo "   $covered programs"

# Where find_program looks on Linux: the PATH and the usual folders, and
# the folder of programs that are not for the PATH.
IFS=: read -r -a folders <<<"$PATH"
folders+=(/usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin /usr/libexec)
declare -A packages=()
for entry in "${TOOLS[@]}"; do
    tool=${entry%%=*}
    packages[${entry#*=}]=1
    for folder in "${folders[@]}"; do
        [ ! -x "$folder/$tool" ] || [ -d "$folder/$tool" ] \
            || fail "$folder/$tool can still run: add its Debian package to TEST_PACKAGES in build.sh"
    done
done
[ -x "$CXX" ] || command -v "$CXX" >/dev/null \
    || fail "the compiler $CXX comes from a test package"

configure() {
    local dir=$1
    shift
    "$CMAKE" -S "$SOURCE" -B "$E2E_WORK/$dir" -G "$GENERATOR" -DCMAKE_CXX_COMPILER="$CXX" "$@" \
        >"$E2E_WORK/$dir.log" 2>&1
}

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
CTEST=$(dirname "$CMAKE")/ctest
tests_in() { "$CTEST" -N --test-dir "$1" | sed -n 's/^ *Test *#[0-9]*: //p' | sort; }
all=$(tests_in "$BUILD")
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

echo "configure_without_tools: 4 passed, 0 failed"
