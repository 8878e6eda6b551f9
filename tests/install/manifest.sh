# SPDX-License-Identifier: MIT
# Source after tests/e2e/lib.sh, with BUILD set: every install from the build
# folder rewrites its install_manifest.txt, which lists what the user installed
# from it for removal; the test's own installs must leave it as it was.
MANIFEST="$BUILD/install_manifest.txt"
if [ -e "$MANIFEST" ]; then
    cp -p "$MANIFEST" "$E2E_WORK/install_manifest.txt"
fi
restore_manifest() {
    if [ -e "$E2E_WORK/install_manifest.txt" ]; then
        cp -p "$E2E_WORK/install_manifest.txt" "$MANIFEST"
    else
        rm -f "$MANIFEST"
    fi
}
trap 'restore_manifest; e2e_cleanup' EXIT
