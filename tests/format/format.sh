#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every C++ source of the checkout, those git tracks and those it would add,
# is as clang-format leaves it with the project's .clang-format: a file it
# would change fails the test, named, with the command that formats it. A
# source with a line out of place, given as one of the checkout's, is
# flagged first, so that a clang-format that reads no style, or another one,
# cannot pass everything unseen.
# Usage: format.sh CLANG-FORMAT GIT SOURCE-DIR BUILD-DIR
source "$(dirname "$0")/../e2e/lib.sh"
CLANG_FORMAT=$1 GIT=$2 SOURCE=$3 BUILD=$4

skip() {
    echo "SKIP: $*"
    exit 77
}

# The checkout may be another user's, which git otherwise refuses to read.
git_in_source() { "$GIT" -c safe.directory="$SOURCE" -C "$SOURCE" "$@"; }
git_in_source rev-parse --git-dir >/dev/null 2>&1 \
    || skip "$SOURCE is not a git checkout, so there is no list of its sources"
mapfile -d '' -t files < <(git_in_source ls-files -z --cached --others --exclude-standard \
    -- '*.cpp' '*.h')
sources=()
build=$(realpath -m "$BUILD")/
for file in "${files[@]}"; do
    # Deleted from the working tree, not yet from git; or made by the
    # build, in a build folder inside the checkout that git does not ignore.
    [ -e "$SOURCE/$file" ] || continue
    [[ $(realpath -m "$SOURCE/$file") != "$build"* ]] || continue
    sources+=("$file")
done
[[ " ${sources[*]} " == *" main.cpp "* ]] || fail "main.cpp is not among the sources: ${sources[*]}"
echo "   $("$CLANG_FORMAT" --version), $SOURCE/.clang-format"

echo "-- a source out of the project's format is flagged"
printf 'int main()\n{\n        return 0;\n}\n' >"$E2E_WORK/misplaced.cpp"
if "$CLANG_FORMAT" --dry-run --Werror --assume-filename="$SOURCE/main.cpp" \
    <"$E2E_WORK/misplaced.cpp" >"$E2E_WORK/control.log" 2>&1; then
    fail "clang-format passes a body indented by eight: $(cat "$E2E_WORK/control.log")"
fi
grep -q 'clang-format-violations' "$E2E_WORK/control.log" \
    || fail "clang-format did not fail on the format: $(cat "$E2E_WORK/control.log")"

echo "-- the ${#sources[@]} C++ sources are as clang-format leaves them"
status=0
(cd "$SOURCE" && "$CLANG_FORMAT" --dry-run --Werror "${sources[@]}") >"$E2E_WORK/format.log" 2>&1 \
    || status=$?
mapfile -t flagged < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*\[-Wclang-format-violations\]$/\1/p' \
    "$E2E_WORK/format.log" | LC_ALL=C sort -u)
if [ ${#flagged[@]} -gt 0 ]; then
    cat "$E2E_WORK/format.log" >&2
    printf 'not in the format of .clang-format: %s\n' "${flagged[@]}" >&2
    fail "${#flagged[@]} files would change; format them with (cd $SOURCE && $CLANG_FORMAT -i ${flagged[*]})"
fi
[ "$status" -eq 0 ] || fail "clang-format failed: $(cat "$E2E_WORK/format.log")"

echo "format: 2 passed, 0 failed"
